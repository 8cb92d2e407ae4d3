/*
 * Shows one upload's progress bar, its status text and a link that cancels it. The constructor
 * listens to the progress provider for the client id; each value replaces the fraction, from which
 * the painting, the visible text and the accessible value are derived. Cancelling runs in a
 * detached coroutine that works only on its own copies, so it can finish after this widget is
 * gone.
 */
#include "features/media/presentation/upload_status.h"

#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/snack_bar_messenger.h"
#include "features/media/application/media_providers.h"
#include "features/media/application/upload_progress_providers.h"
#include "features/media/domain/media_uploads.h"
#include "features/media/presentation/bubble_link.h"
#include "features/messages/presentation/message_notes.h"
#include "l10n/app_localizations.h"
#include "l10n/media_texts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace talvio {

namespace {

constexpr int kUploadBarHeight = 4;
constexpr int kUploadGap = 6;

// Limits the fraction before rounding to a whole percent: 0.374 gives 37 and 1.2 gives 100.
int uploadPercent(double fraction) { return int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)); }

}  // namespace

UploadStatus::UploadStatus(ProviderContainer& container, QString clientId, QString label, bool outgoingColors,
                           QWidget* parent)
    : KitWidget(parent),
      container_(container),
      clientId_(std::move(clientId)),
      label_(std::move(label)),
      outgoingColors_(outgoingColors) {
  setKey(QStringLiteral("chat.message.") + clientId_ + QStringLiteral(".uploadStatus"));
  cancel_ = new BubbleLink(AppLocalizations::ofOrEnglish(this).media().cancel(), ink(),
                           lifetime_.bind([this] { cancelUpload(); }), true,
                           QStringLiteral("chat.message.") + clientId_ + QStringLiteral(".cancelUpload"), this);
  lifetime_ += container_.listen(
      uploadProgressProvider(clientId_),
      [this](const AsyncValue<std::optional<double>>& value) {
        // A provider without a value and a value without a fraction end the same way: fraction_ is
        // cleared, which drops the percentage and the filled part of the bar.
        const std::optional<double>* current = value.valueOrNull();
        fraction_ = current ? *current : std::nullopt;
        notifyAccessibleChange();
        update();
      },
      true);
}

QColor UploadStatus::ink() const { return outgoingColors_ ? colors().onBubbleOut : colors().ink; }

QString UploadStatus::text() const {
  return fraction_ ? texts().uploadSendingPercent(uploadPercent(*fraction_))
                   : AppLocalizations::ofOrEnglish(this).media().sending();
}

QString UploadStatus::accessibleValue() const {
  return fraction_ ? texts().albumItemPercent(uploadPercent(*fraction_)) : QString();
}

QSize UploadStatus::sizeHint() const {
  // Bar, gap and link are stacked: a link 20 px high makes 4 + 6 + 20 = 30 px.
  return QSize(200, kUploadBarHeight + kUploadGap + cancel_->sizeHint().height());
}

void UploadStatus::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  const QSize link = cancel_->sizeHint();
  cancel_->setGeometry(width() - link.width(), kUploadBarHeight + kUploadGap, link.width(), link.height());
}

void UploadStatus::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = ink();
  QColor track = color;
  // The track is the ink at a quarter of its opacity, so it follows the bubble's colours.
  track.setAlphaF(0.25);
  QPainterPath bar;
  bar.addRoundedRect(QRectF(0, 0, width(), kUploadBarHeight), kUploadBarHeight / 2.0, kUploadBarHeight / 2.0);
  painter.fillPath(bar, track);
  if (fraction_) {
    QPainterPath done;
    // Clamped here too, because fraction_ is stored as received and could stretch the fill past
    // the strip.
    done.addRoundedRect(QRectF(0, 0, width() * std::clamp(*fraction_, 0.0, 1.0), kUploadBarHeight),
                        kUploadBarHeight / 2.0, kUploadBarHeight / 2.0);
    painter.fillPath(done, color);
  }
  // The text stops 8 px before the link; the lower bound keeps the width from turning negative in
  // a narrow strip.
  const QRectF row(0, kUploadBarHeight + kUploadGap, std::max(0, cancel_->x() - 8), cancel_->height());
  drawTextLine(painter, row, text(), TalvioTypography::small().tabular(), color);
}

QString cancelFailureNote(const AppFailure& failure, const MediaTexts& words) {
  return failure.is<AppFailureNotFound>() ? words.alreadySent() : words.cancelFailed();
}

void UploadStatus::cancelUpload() {
  // The messenger is taken first: the bubble goes when the cancel succeeds.
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  const std::shared_ptr<MediaUploads> uploads = container_.read(mediaUploadsProvider);
  // Everything is passed as a parameter because parameters live in the coroutine's frame, while
  // captures would die with the temporary lambda at the first suspension.
  spawn([](std::shared_ptr<MediaUploads> uploads, QString clientId,
           QPointer<SnackBarMessenger> messenger) -> QCoro::Task<> {
    auto cancelling = uploads->cancel(clientId);
    const Result<void> result = co_await std::move(cancelling);
    const Err* err = result.err();
    // Success shows no note, and a failure is told only while the messenger still exists.
    if (!err || !messenger) co_return;
    const MediaTexts& words = AppLocalizations::ofOrEnglish(messenger->host()).media();
    showMessageNote(messenger, cancelFailureNote(err->failure, words));
  }(uploads, clientId_, messenger));
}

}  // namespace talvio
