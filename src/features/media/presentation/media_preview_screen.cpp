#include "features/media/presentation/media_preview_screen.h"

#include "core/network/backend_capabilities.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_theme.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/media/application/media_picker.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/media_swipe_pager.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"
#include "l10n/message_labels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

// One item large: a photo fitted, or a video's badge and details.
class PreviewScreenPage final : public QWidget {
 public:
  PreviewScreenPage(const PreviewItem& item, int index, int count) : item_(item) {
    setObjectName(QStringLiteral("preview.page.") + QString::number(index));
    const AppLocalizations& texts = AppLocalizations::english();
    if (item.isVideo()) {
      details_ = formatFileSize(item.file.sizeBytes);
      if (item.file.duration) details_ = formatMediaDuration(*item.file.duration) + QStringLiteral(" · ") + details_;
      setAccessibleName(texts.mediaPreviewVideoOf(index + 1, count) + QStringLiteral(", ") + details_);
    } else {
      setAccessibleName(texts.mediaPreviewPhotoOf(index + 1, count));
      picture_ = new PreviewPicture(item.file, 2048, false, this);
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (picture_) picture_->setGeometry(rect());
  }
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = TalvioColorsContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(box, c.surfaceRaised);
    if (!item_.isVideo()) {
      if (picture_ && !picture_->hasPicture()) {
        TalvioIcons::paint(painter, QRectF(0, height() / 2.0 - 36, width(), 40), tlIcon("photo"), c.inkMuted, 40);
        drawTextLine(painter, QRectF(0, height() / 2.0 + 8, width(), 20), MediaScreenTexts::photo(),
                     TalvioTypography::small().withWeight(600), c.inkMuted, Qt::AlignCenter);
      }
      return;
    }
    const QRectF badge(width() / 2.0 - 32, height() / 2.0 - 32, 64, 64);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlphaFactor(c.overlay, 0.5));
    painter.drawEllipse(badge);
    TalvioIcons::paint(painter, badge, tlIcon("player-play"), c.onBubbleOut, 28);
    const TextStyle style = TalvioTypography::small().tabular();
    const QRectF pill(12, height() - 12 - 24, textWidth(details_, style) + 16, 24);
    QPainterPath p;
    p.addRoundedRect(pill, 12, 12);
    painter.fillPath(p, c.overlay);
    drawTextLine(painter, pill, details_, style, c.onBubbleOut, Qt::AlignCenter);
  }

 private:
  PreviewItem item_;
  PreviewPicture* picture_ = nullptr;
  QString details_;
};

class PreviewScreenThumb final : public TlTapTarget {
 public:
  PreviewScreenThumb(const PreviewItem& item, int index, bool selected, std::function<void()> onTap)
      : TlTapTarget(nullptr, FocusRingOptions{10, false, 2, true}), video_(item.isVideo()), selected_(selected) {
    setKey(QStringLiteral("preview.thumb.") + QString::number(index));
    setFixedSize(56, 56);
    setAccessibleName(video_ ? AppLocalizations::english().mediaPreviewVideoNumber(index + 1)
                             : AppLocalizations::english().mediaPreviewPhotoNumber(index + 1));
    if (!video_) {
      auto* picture = new PreviewPicture(item.file, int(std::ceil(devicePixelRatioF() * 112)), true, this);
      picture->setGeometry(rect());
    }
    setOnTap(std::move(onTap));
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QAccessible::State accessibleState() const override {
    QAccessible::State state = TlTapTarget::accessibleState();
    state.selected = selected_;
    return state;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(box, c.surfaceRaised);
    if (video_) TalvioIcons::paint(painter, QRectF(rect()), tlIcon("video"), c.inkMuted, 20);
  }

 private:
  bool video_;
  bool selected_;
};

}  // namespace

MediaPreviewScreen::MediaPreviewScreen(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                                       std::shared_ptr<std::optional<MediaPreviewSend>> outcome, QWidget* parent)
    : TlRouteContent(parent), container_(container), chatId_(std::move(chatId)), outcome_(std::move(outcome)) {
  setObjectName(QStringLiteral("preview.screen"));
  setAccessibleRole(QAccessible::Dialog);
  setAccessibleName(QStringLiteral("Preview before sending"));
  setFocusPolicy(Qt::StrongFocus);
  ThemeScope::install(this, talvioDarkTheme());
  selection_ = new MediaPreviewSelection(files, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 20);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 6, 4, 6);
  header->addWidget(new MediaIconButton(tlIcon("x"), MediaScreenTexts::cancel(),
                                        lifetime_.bind([this] { cancel(); }), QStringLiteral("preview.cancel")));
  auto* words = new QVBoxLayout;
  words->setSpacing(0);
  title_ = new TlText(QString(), TalvioTypography::heading().tabular(), ColorRole::ink);
  title_->setKey(QStringLiteral("preview.title"));
  title_->setHeading(true);
  title_->setLiveRegion(true);
  subtitle_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  subtitle_->setMaxLines(1);
  words->addWidget(title_);
  words->addWidget(subtitle_);
  header->addLayout(words, 1);
  remove_ = new MediaIconButton(tlIcon("trash"), QStringLiteral("Remove this one"),
                                lifetime_.bind([this] {
                                  if (selection_->items().size() > 1) selection_->removeAt(selection_->currentIndex());
                                }),
                                QStringLiteral("preview.remove"));
  header->addWidget(remove_);
  column->addLayout(header);

  auto* stage = new QWidget;
  stage->setObjectName(QStringLiteral("preview.pages"));
  pageRow_ = new QHBoxLayout(stage);
  pageRow_->setContentsMargins(16, 0, 16, 0);
  page_ = new QWidget;
  pageRow_->addWidget(page_);
  column->addWidget(stage, 1);
  // A drag across the page moves to the next or previous item.
  swipe_ = new MediaSwipePager(stage, {[this] { return page_; }, [] { return true; }, [this](int delta) {
                                         const int target = selection_->currentIndex() + delta;
                                         if (target >= 0 && target < selection_->items().size()) selection_->select(target);
                                       }});
  strip_ = new QWidget;
  column->addWidget(strip_);
  note_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  note_->setLiveRegion(true);
  note_->setContentsMargins(16, 8, 16, 0);
  column->addWidget(note_);

  auto* captionRow = new QHBoxLayout;
  captionRow->setContentsMargins(16, 12, 16, 0);
  captionRow->setSpacing(8);
  caption_ = new PreviewCaptionEdit;
  caption_->setObjectName(QStringLiteral("preview.caption"));
  caption_->setMinimumHeight(44);
  caption_->setMaximumHeight(120);
  caption_->setSend(lifetime_.bind([this] { send(); }));
  captionRow->addWidget(caption_, 1);
  send_ = new MediaIconButton(tlIcon("send"), MediaScreenTexts::send(), {}, QStringLiteral("preview.send"), 48,
                              20, ColorRole::onBrand);
  captionRow->addWidget(send_, 0, Qt::AlignBottom);
  column->addLayout(captionRow);
  counter_ = new TlText(QString(), TalvioTypography::small().tabular(), ColorRole::inkMuted);
  counter_->setKey(QStringLiteral("preview.counter"));
  counter_->setContentsMargins(16, 4, 72, 0);
  column->addWidget(counter_);

  connect(selection_, &MediaPreviewSelection::changed, this, [this] { rebuild(); });
  connect(caption_, &QPlainTextEdit::textChanged, this, [this] { rebuild(); });
  rebuild();
}

MediaPreviewScreen::~MediaPreviewScreen() {
  selection_->dispose();
  lifetime_.end();
}

QString MediaPreviewScreen::chatName() const {
  const auto* chat = container_.read(openChatProvider(chatId_)).valueOrNull();
  const QString name = chat && *chat ? chatTitleOf(**chat) : QString();
  return displayPersonName(name, AppLocalizations::english());
}

bool MediaPreviewScreen::canSend() const {
  return !selection_->isEmpty() && previewCaptionFits(caption_->toPlainText());
}

void MediaPreviewScreen::send() {
  if (!canSend()) return;
  *outcome_ = MediaPreviewSend{selection_->files(), caption_->toPlainText()};
  TlModalRoute::closeFrom(this, true);
}

void MediaPreviewScreen::cancel() { TlModalRoute::closeFrom(this); }

void MediaPreviewScreen::addMore() {
  if (picking_ || !selection_->canAddMore()) return;
  picking_ = true;
  const std::shared_ptr<MediaPicker> picker = container_.read(mediaPickerProvider);
  const int limit = MediaPreviewSelection::capacity - int(selection_->items().size());
  lifetime_.run(picker->pickPhotosAndVideos(window(), limit), [this](const PickResult& result) {
    picking_ = false;
    if (const auto* picked = std::get_if<PickedFiles>(&result)) {
      selection_->add(picked->files);
    } else if (!std::holds_alternative<PickCancelled>(result)) {
      selection_->showPickFailed();
    }
  });
}

void MediaPreviewScreen::rebuild() {
  const AppLocalizations& texts = AppLocalizations::english();
  const QList<PreviewItem> items = selection_->items();
  const int count = int(items.size());
  const int current = selection_->currentIndex();
  if (count == 1) {
    title_->setText(items[0].isVideo() ? QStringLiteral("1 video") : QStringLiteral("1 photo"));
  } else {
    title_->setText(texts.mediaViewerCount(current + 1, count));
  }
  subtitle_->setText(texts.mediaPreviewTo(chatName()));
  remove_->setVisible(count > 1);

  QWidget* page = count > 0 ? static_cast<QWidget*>(new PreviewScreenPage(items[current], current, count))
                            : new QWidget;
  delete pageRow_->replaceWidget(page_, page);
  page_->deleteLater();
  page_ = page;

  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("preview.strip"));
  if (count > 1) {
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 12, 16, 0);
    row->setSpacing(8);
    for (int i = 0; i < count; ++i) {
      row->addWidget(new PreviewScreenThumb(items[i], i, i == current, lifetime_.bind([this, i] { selection_->select(i); })));
    }
    if (selection_->canAddMore()) {
      auto* more = new MediaIconButton(tlIcon("plus"), MediaScreenTexts::addMore(),
                                       lifetime_.bind([this] { addMore(); }), QStringLiteral("preview.addMore"), 56, 24,
                                       ColorRole::ink);
      row->addWidget(more);
    }
    row->addStretch(1);
  }
  delete layout()->replaceWidget(strip_, strip);
  strip_->deleteLater();
  strip_ = strip;

  const auto note = previewNote(*selection_, texts, container_.read(backendCapabilitiesProvider).mixedAlbums);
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
    counter_->setColorRole(full ? ColorRole::danger : ColorRole::inkMuted);
  }
  send_->setAction(canSend() ? lifetime_.bind([this] { send(); }) : std::function<void()>());
}

void MediaPreviewScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancel();
    event->accept();
    return;
  }
  TlRouteContent::keyPressEvent(event);
}

void MediaPreviewScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TalvioColors c = TalvioColorsContext::colors(this);
  painter.fillRect(rect(), c.surfaceSunken);
  // The round Send button's disc.
  const QRect send = send_->geometry();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(send_->interactive() ? c.brand600 : withAlphaFactor(c.brand600, 0.45));
  painter.drawEllipse(QRectF(send));
  if (selection_->items().size() > 1) {
    const QString n = QString::number(selection_->items().size());
    const QRectF badge(send.right() - 14, send.top() - 4, 20, 18);
    QPainterPath pill;
    pill.addRoundedRect(badge, 9, 9);
    painter.fillPath(pill, c.surface);
    drawTextLine(painter, badge, n, TalvioTypography::caption(), c.ink, Qt::AlignCenter);
  }
}

}  // namespace talvio
