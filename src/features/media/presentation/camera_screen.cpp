/*
 * Shows the live camera picture on a modal page and captures one photo or one video into a given
 * folder. Frames from the session go to showPicture and presses of the button to press, while
 * failures and completed captures meet in finish, which closes the route. The route's value
 * carries the outcome: a path for a capture, false for a failure and no value for going back.
 * captureWithCamera opens the page and translates that value into a PickResult.
 */
#include "features/media/presentation/camera_screen.h"

#include "core/diagnostics/developer_log.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "features/media/application/media_picker.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The camera's live picture, fitted into the space without cropping.
class CameraViewfinder final : public QWidget {
 public:
  CameraViewfinder(const QImage* picture, QWidget* parent) : QWidget(parent), picture_(picture) {
    setObjectName(QStringLiteral("camera.viewfinder"));
    setAccessibleName(AppLocalizations::ofOrEnglish(this).mediaScreen().cameraPicture());
    setMinimumHeight(120);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_->isNull()) return;
    // Scales to the largest size that fits and centres it on black: a 640 by 480 picture in a 400
    // by 600 view becomes 400 by 300, starting 150 px down.
    const QSize fitted = picture_->size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *picture_);
  }

 private:
  // Points at the screen's own `picture_`, so a new frame needs only an update() here. The screen
  // must keep that image at the same address.
  const QImage* picture_;
};

// Pads the seconds but not the minutes, and has no hours: 65 gives "1:05" and 3600 gives "60:00".
QString cameraElapsed(int seconds) {
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

CameraScreen::CameraScreen(std::unique_ptr<CameraSession> session, CameraMode mode, QString folder, QWidget* parent)
    : TlRouteContent(parent), session_(std::move(session)), mode_(mode), folder_(std::move(folder)) {
  setObjectName(QStringLiteral("camera.page"));
  setAccessibleRole(QAccessible::Dialog);
  const QString title = mode_ == CameraMode::photo ? AppLocalizations::ofOrEnglish(this).mediaScreen().takeAPhoto()
                                                   : AppLocalizations::ofOrEnglish(this).mediaScreen().recordAVideo();
  setAccessibleName(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new TlTopBar(TlTopBar::Params{title, true});
  // Closes without a value, which captureWithCamera reads as cancelled and not as failed.
  bar->setOnBack(lifetime_.bind([this] { TlModalRoute::closeFrom(this); }));
  column->addWidget(bar);

  viewfinder_ = new CameraViewfinder(&picture_, this);
  column->addWidget(viewfinder_, 1);
  waiting_ = new TlText(AppLocalizations::ofOrEnglish(this).mediaScreen().startingCamera(), TalvioTypography::body(),
                        ColorRole::inkMuted, viewfinder_);
  waiting_->setAlignment(Qt::AlignHCenter);
  waiting_->setLiveRegion(true);
  waiting_->setKey(QStringLiteral("camera.starting"));
  auto* inside = new QVBoxLayout(viewfinder_);
  inside->setContentsMargins(16, 16, 16, 16);
  inside->addStretch(1);
  inside->addWidget(waiting_);
  inside->addStretch(1);

  auto* panel = new QVBoxLayout;
  panel->setContentsMargins(16, 12, 16, 16);
  panel->setSpacing(8);
  elapsed_ = new TlText(QString(), TalvioTypography::small().withWeight(600).tabular(), ColorRole::ink);
  elapsed_->setAlignment(Qt::AlignHCenter);
  elapsed_->setKey(QStringLiteral("camera.elapsed"));
  elapsed_->hide();
  panel->addWidget(elapsed_);
  const bool photo = mode_ == CameraMode::photo;
  button_ = new TlButton(photo ? AppLocalizations::ofOrEnglish(this).mediaScreen().takePhoto()
                               : AppLocalizations::ofOrEnglish(this).mediaScreen().startRecording(),
                         lifetime_.bind([this] { press(); }), TlButtonVariant::primary, TlButtonSize::large);
  button_->setIcon(photo ? tlIcon("camera") : tlIcon("player-record"));
  button_->setKey(photo ? QStringLiteral("camera.shutter") : QStringLiteral("camera.record"));
  button_->setFullWidth(true);
  panel->addWidget(button_);
  column->addLayout(panel);

  // Started once the page stands in its route, so that a camera failing at
  // once still closes it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        session_->start(lifetime_.bind([this](const QImage& image) { showPicture(image); }),
                        lifetime_.bind([this](const QString& failure) { finish(failure, QString()); }));
      },
      Qt::QueuedConnection);
}

// The callbacks given to the session, the buttons and the timer capture `this` and go through
// `lifetime_`, so it is ended before the members they use are destroyed.
CameraScreen::~CameraScreen() { lifetime_.end(); }

void CameraScreen::showPicture(const QImage& image) {
  picture_ = image;
  waiting_->hide();
  viewfinder_->update();
}

// One press takes the photo; for a video the first press starts recording and the second stops it.
// `busy_` is never cleared, because once a photo or a stop is under way the page's only remaining
// step is to close, and further presses must not start another.
void CameraScreen::press() {
  if (busy_) return;
  if (mode_ == CameraMode::photo) {
    busy_ = true;
    button_->setBusy(true);
    path_ = QDir(folder_).filePath(QStringLiteral("photo.jpg"));
    session_->takePhoto(path_, lifetime_.bind([this](const QString& failure) { finish(failure, path_); }));
    return;
  }
  if (!recording_) {
    const QString suffix = session_->videoSuffix();
    if (suffix.isEmpty()) {
      finish(QStringLiteral("no video encoder"), QString());
      return;
    }
    path_ = QDir(folder_).filePath(QStringLiteral("video.") + suffix);
    // Starting reports its failure at once as a returned text, empty on success, unlike takePhoto
    // and stopRecording, which answer through a callback.
    const QString failure = session_->startRecording(path_);
    if (!failure.isEmpty()) {
      finish(failure, QString());
      return;
    }
    recording_ = true;
    seconds_ = 0;
    elapsed_->setText(cameraElapsed(0));
    elapsed_->show();
    button_->setLabel(AppLocalizations::ofOrEnglish(this).mediaScreen().stopRecording());
    button_->setIcon(tlIcon("player-stop"));
    // Set up once per page, since `recording_` does not go back to false.
    lifetime_.every(std::chrono::seconds(1), [this] { tick(); });
    return;
  }
  busy_ = true;
  button_->setBusy(true);
  session_->stopRecording(lifetime_.bind([this](const QString& failure) { finish(failure, path_); }));
}

void CameraScreen::tick() {
  // Holds the shown time still while the stopped video is being completed.
  if (!recording_ || busy_) return;
  elapsed_->setText(cameraElapsed(++seconds_));
}

void CameraScreen::finish(const QString& failure, const QString& path) {
  // An empty failure text is not enough to succeed: the file must also exist at the path. Callers
  // with nothing to deliver pass an empty path and so land here as well.
  if (!failure.isEmpty() || path.isEmpty() || !QFileInfo(path).isFile()) {
    developerLog(QStringLiteral("talvio.media"), LogLevel::warning,
                 QStringLiteral("camera capture failed: ") + (failure.isEmpty() ? QStringLiteral("no file") : failure));
    TlModalRoute::closeFrom(this, false);
    return;
  }
  TlModalRoute::closeFrom(this, path);
}

void CameraScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TalvioColorsContext::colors(this).surface);
}

QCoro::Task<PickResult> captureWithCamera(QWidget* parent, std::unique_ptr<CameraSession> session, CameraMode mode,
                                          QString folder) {
  if (!parent || !session) co_return PickFailed{};
  auto* route = TlModalRoute::open(parent, new CameraScreen(std::move(session), mode, folder));
  auto waiting = route->result();
  const QVariant result = co_await std::move(waiting);
  // The string is tested first because a path is a valid QVariant too. Of the rest, a valid value
  // is the false sent by finish, and an invalid one means the page was closed without a result.
  if (result.typeId() == QMetaType::QString) co_return PickedFiles{{pickedFileAt(result.toString())}};
  if (result.isValid()) co_return PickFailed{};
  co_return PickCancelled{};
}

}  // namespace talvio
