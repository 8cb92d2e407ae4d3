#include "features/media/presentation/media_preview_dialog.h"

#include "core/di/provider_container.h"
#include "core/network/backend_capabilities.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/media/application/media_picker.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/media_image.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QCoroFuture>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace talvio {

namespace {

QCoro::Task<QImage> previewDecodeFile(QString path, QString mimeType, int side) {
  auto decoding = QtConcurrent::run(
      [path = std::move(path), mimeType, side] { return decodeMediaPictureFile(path, mimeType, side); });
  co_return co_await decoding;
}

// The dashed frame of an "Add more" tile: dashes 3w + 1 long, gaps 2w + 1.
void paintPreviewDashedFrame(QPainter& painter, const QRectF& box, const QColor& color, double stroke) {
  QPen pen(color, stroke);
  pen.setDashPattern({(3 * stroke + 1) / stroke, (2 * stroke + 1) / stroke});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double inset = stroke / 2;
  painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 10, 10);
}

// The remove button on its disc, drawn above the item's picture.
class PreviewRemoveButton final : public MediaIconButton {
 public:
  using MediaIconButton::MediaIconButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      const TalvioColors c = TalvioColorsContext::colors(this);
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(c.border, 1));
      painter.setBrush(c.surface);
      painter.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    }
    MediaIconButton::paintEvent(event);
  }
};

// One item: its picture (a stand-in for videos), and a remove button.
class PreviewDialogTile final : public QWidget {
 public:
  PreviewDialogTile(const PreviewItem& item, int index, std::function<void()> onRemove) : item_(item) {
    setFixedSize(118, 118);
    setObjectName(QStringLiteral("preview.dialog.tile.") + QString::number(index));
    const bool video = item.isVideo();
    setAccessibleName(video ? AppLocalizations::english().mediaPreviewVideoNumber(index + 1)
                            : AppLocalizations::english().mediaPreviewPhotoNumber(index + 1));
    if (!video) {
      const int side = int(std::ceil(devicePixelRatioF() * 112 * 2));
      auto* picture = new PreviewPicture(item.file, side, true, this);
      picture->setGeometry(0, 6, 112, 112);
    }
    auto* remove = new PreviewRemoveButton(tlIcon("x"),
                                       video ? MediaScreenTexts::removeVideo(index + 1)
                                             : MediaScreenTexts::removePhoto(index + 1),
                                       std::move(onRemove), QStringLiteral("preview.dialog.remove.") +
                                                                QString::number(index),
                                       24, 14);
    remove->setParent(this);
    remove->move(94, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = TalvioColorsContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 6, 112, 112);
    QPainterPath path;
    path.addRoundedRect(area, 10, 10);
    painter.fillPath(path, c.surfaceSunken);
    const bool video = item_.isVideo();
    TalvioIcons::paint(painter, QRectF(area.left(), area.top() + 30, area.width(), 24),
                       video ? QStringLiteral("video") : QStringLiteral("photo"), c.inkMuted, 24);
    drawTextLine(painter, QRectF(area.left(), area.top() + 58, area.width(), 18),
                 video ? MediaScreenTexts::video() : MediaScreenTexts::photo(),
                 TalvioTypography::small().withWeight(600), c.inkMuted, Qt::AlignCenter);
  }

 private:
  PreviewItem item_;
};

class PreviewAddMoreTile final : public TlTapTarget {
 public:
  explicit PreviewAddMoreTile(std::function<void()> onTap) : TlTapTarget(nullptr, FocusRingOptions{10, false, 2, true}) {
    setKey(QStringLiteral("preview.dialog.addMore"));
    setFixedSize(112, 118);
    setOnTap(std::move(onTap));
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return MediaScreenTexts::addMore(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 6, 112, 112);
    paintHighlight(painter, area, 10);
    paintPreviewDashedFrame(painter, area, c.borderStrong, 2);
    TalvioIcons::paint(painter, QRectF(area.left(), area.top() + 30, area.width(), 24), tlIcon("plus"),
                       c.brand600, 24);
    drawTextLine(painter, QRectF(area.left(), area.top() + 58, area.width(), 18), MediaScreenTexts::addMore(),
                 TalvioTypography::small().withWeight(600), c.brand600, Qt::AlignCenter);
  }
};

}  // namespace

PreviewCaptionEdit::PreviewCaptionEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("preview.dialog.caption"));
  setPlaceholderText(MediaScreenTexts::captionHint());
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = toPlainText();
    const QString limited = previewCaptionLimited(text);
    if (limited == text) return;
    QSignalBlocker block(this);
    setPlainText(limited);
    moveCursor(QTextCursor::End);
    Q_EMIT textChanged();
  });
}

void PreviewCaptionEdit::keyPressEvent(QKeyEvent* event) {
  if (previewCaptionKey(*event, composing_, true, send_)) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void PreviewCaptionEdit::inputMethodEvent(QInputMethodEvent* event) {
  composing_ = !event->preeditString().isEmpty();
  QPlainTextEdit::inputMethodEvent(event);
}

PreviewPicture::PreviewPicture(LocalFile file, int decodeSide, bool cover, QWidget* parent)
    : QWidget(parent), cover_(cover) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  lifetime_.run(previewDecodeFile(file.path, file.mimeType, decodeSide), [this](const QImage& image) {
    picture_ = image;
    update();
  });
}

PreviewPicture::~PreviewPicture() { lifetime_.end(); }

void PreviewPicture::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 10, 10);
  painter.setClipPath(clip);
  const QSizeF size = QSizeF(picture_.size()).scaled(QSizeF(this->size()), cover_ ? Qt::KeepAspectRatioByExpanding
                                                                                   : Qt::KeepAspectRatio);
  QRectF target(QPointF(0, 0), size);
  target.moveCenter(QRectF(rect()).center());
  painter.drawImage(target, picture_);
}

MediaPreviewDialog::MediaPreviewDialog(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                                       std::shared_ptr<std::optional<MediaPreviewSend>> outcome, QWidget* parent)
    : TlFramedDialog(
          Params{QString(), {}, 560, std::nullopt, QStringLiteral("preview.dialog.close"), std::nullopt},
          new QWidget,
          {new TlButton(MediaScreenTexts::cancel(), {}, TlButtonVariant::secondary, TlButtonSize::desktop),
           new TlButton(MediaScreenTexts::send(), {}, TlButtonVariant::primary, TlButtonSize::desktop)},
          parent),
      container_(container),
      chatId_(std::move(chatId)),
      outcome_(std::move(outcome)) {
  setObjectName(QStringLiteral("preview.dialog"));
  selection_ = new MediaPreviewSelection(files, this);
  const QList<TlButton*> buttons = footer()->findChildren<TlButton*>();
  for (TlButton* button : buttons) {
    if (button->label() == MediaScreenTexts::cancel()) {
      button->setKey(QStringLiteral("preview.dialog.cancel"));
      button->setOnPressed(lifetime_.bind([this] { cancel(); }));
    } else {
      button->setKey(QStringLiteral("preview.dialog.send"));
      send_ = button;
    }
  }
  closeButton()->setOnPressed(lifetime_.bind([this] { cancel(); }));

  auto* column = new QVBoxLayout(body());
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(10);
  tiles_ = new QWidget;
  tiles_->setObjectName(QStringLiteral("preview.dialog.tiles"));
  column->addWidget(tiles_);
  note_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  note_->setLiveRegion(true);
  column->addWidget(note_);
  column->addWidget(new TlText(MediaScreenTexts::captionLabel(), TalvioTypography::small().withWeight(600),
                               ColorRole::ink));
  caption_ = new PreviewCaptionEdit;
  caption_->setMinimumHeight(52);
  caption_->setMaximumHeight(110);
  caption_->setSend(lifetime_.bind([this] { send(); }));
  column->addWidget(caption_);
  counter_ = new TlText(QString(), TalvioTypography::small().tabular(), ColorRole::inkMuted);
  counter_->setKey(QStringLiteral("preview.counter"));
  counter_->setAlignment(Qt::AlignRight);
  column->addWidget(counter_);
  footnote_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  footnote_->setKey(QStringLiteral("preview.dialog.note"));
  column->addWidget(footnote_);

  connect(selection_, &MediaPreviewSelection::changed, this, [this] { rebuild(); });
  connect(caption_, &QPlainTextEdit::textChanged, this, [this] { rebuild(); });
  lifetime_ += container_.listen(
      openChatProvider(chatId_), [this](const AsyncValue<std::optional<Chat>>&) { rebuild(); }, true);
  rebuild();
}

MediaPreviewDialog::~MediaPreviewDialog() {
  selection_->dispose();
  lifetime_.end();
}

QString MediaPreviewDialog::chatName() const {
  const auto* chat = container_.read(openChatProvider(chatId_)).valueOrNull();
  const QString name = chat && *chat ? chatTitleOf(**chat) : QString();
  return displayPersonName(name, AppLocalizations::english());
}

bool MediaPreviewDialog::canSend() const {
  return !selection_->isEmpty() && previewCaptionFits(caption_->toPlainText());
}

void MediaPreviewDialog::send() {
  if (!canSend()) return;
  *outcome_ = MediaPreviewSend{selection_->files(), caption_->toPlainText()};
  TlModalRoute::closeFrom(this, true);
}

void MediaPreviewDialog::cancel() { TlModalRoute::closeFrom(this); }

void MediaPreviewDialog::addMore() {
  if (picking_ || !selection_->canAddMore()) return;
  picking_ = true;
  const std::shared_ptr<MediaPicker> picker = container_.read(mediaPickerProvider);
  const int limit = MediaPreviewSelection::capacity - int(selection_->items().size());
  lifetime_.run(picker->pickPhotosAndVideos(window(), limit), [this](const PickResult& result) {
    picking_ = false;
    std::visit(
        [this](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, PickedFiles>) {
            selection_->add(r.files);
          } else if constexpr (!std::is_same_v<R, PickCancelled>) {
            selection_->showPickFailed();
          }
        },
        result);
  });
}

void MediaPreviewDialog::rebuild() {
  const AppLocalizations& texts = AppLocalizations::english();
  const QList<PreviewItem> items = selection_->items();
  titleText()->setText(texts.mediaPreviewDialogTitle(int(items.size()), chatName()));
  setAccessibleName(titleText()->text());

  std::vector<QWidget*> widgets;
  for (int i = 0; i < items.size(); ++i) {
    widgets.push_back(new PreviewDialogTile(items[i], i, lifetime_.bind([this, i] {
      selection_->removeAt(i);
      if (selection_->isEmpty()) cancel();
    })));
  }
  if (selection_->canAddMore()) widgets.push_back(new PreviewAddMoreTile(lifetime_.bind([this] { addMore(); })));
  auto* wrap = new TlWrap(widgets, 6, 6, Qt::AlignLeft);
  wrap->setObjectName(QStringLiteral("preview.dialog.tiles"));
  // Four tiles to a row in the dialog's width; the card is sized from this.
  const int rows = (int(widgets.size()) + 3) / 4;
  wrap->setMinimumHeight(rows * 118 + std::max(0, rows - 1) * 6);
  tiles_->parentWidget()->layout()->replaceWidget(tiles_, wrap);
  tiles_->deleteLater();
  tiles_ = wrap;

  const bool mixedAlbums = container_.read(backendCapabilitiesProvider).mixedAlbums;
  const auto note = previewNote(*selection_, texts, mixedAlbums);
  note_->setVisible(note.has_value());
  if (note) {
    note_->setKey(note->first);
    note_->setText(note->second);
  }
  const QString caption = caption_->toPlainText();
  const std::optional<QString> counter = previewCaptionCounter(caption, texts);
  counter_->setVisible(counter.has_value());
  if (counter) {
    const bool full = !previewCaptionFits(caption + QStringLiteral("x"));
    counter_->setText(*counter);
    counter_->setStyle(full ? TalvioTypography::small().tabular().withWeight(600) : TalvioTypography::small().tabular());
    counter_->setColorRole(full ? ColorRole::danger : ColorRole::inkMuted);
    counter_->setLiveRegion(full);
  }
  footnote_->setText(!mixedAlbums && selection_->isMixed() ? MediaScreenTexts::limitsMixed()
                                                           : MediaScreenTexts::limitsOneMessage());
  if (send_) send_->setOnPressed(canSend() ? lifetime_.bind([this] { send(); }) : std::function<void()>());
  updateGeometry();
  // The card follows its content (tiles added or removed, a note shown).
  if (auto* route = TlModalRoute::of(this)) {
    layout()->activate();
    setGeometry(placeIn(route->size()));
    route->update();
  }
}

void MediaPreviewDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancel();
    event->accept();
    return;
  }
  TlFramedDialog::keyPressEvent(event);
}

void MediaPreviewDialog::showEvent(QShowEvent* event) {
  TlFramedDialog::showEvent(event);
  // After the route has placed its own focus: the caption takes the keyboard.
  QTimer::singleShot(0, caption_, [caption = caption_] { caption->setFocus(Qt::OtherFocusReason); });
}

}  // namespace talvio
