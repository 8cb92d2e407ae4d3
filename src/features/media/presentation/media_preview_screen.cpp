/*
 * Builds the full-window preview shown before media is sent: header, one large page, thumbnail
 * strip, note, caption row and counter. Taps, swipes and Escape are passed to the controller or
 * its selection and change no widget directly. When the controller emits changed, rebuild() reads
 * the selection afresh and redraws from it; captionChanged runs only renderCaption(), and probed
 * updates the details of the page if it shows that item. The constructor makes the controller
 * before the widgets that use it and calls rebuild() last, because rebuild() touches widgets from
 * the whole layout.
 */
#include "features/media/presentation/media_preview_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_theme.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_modal_route.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/media_swipe_pager.h"
#include "features/media/presentation/media_thumb_strip.h"
#include "features/media/presentation/preview_caption_edit.h"
#include "features/media/presentation/preview_notes.h"
#include "features/media/presentation/preview_picture.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

// One item large: a photo fitted, or a video's badge and details.
class PreviewScreenPage final : public QWidget {
 public:
  PreviewScreenPage(const PreviewItem& item, int index, int count, const QString& details)
      : item_(item), index_(index), count_(count) {
    setObjectName(QStringLiteral("preview.page.") + QString::number(index));
    const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
    if (item.isVideo()) {
      // A photo page keeps details_ empty and a video page keeps picture_ null; the paint and
      // resize code relies on that split.
      setDetails(details);
    } else {
      setAccessibleName(texts.mediaPreviewPhotoOf(index + 1, count));
      picture_ = new PreviewPicture(item.file, 2048, false, this);
    }
  }

  const PreviewItem& item() const { return item_; }
  const QString& details() const { return details_; }
  // Puts the video wording into the accessible name, so it is meant for video pages only. Called
  // again when better details arrive, it replaces both the spoken name and the text of the pill.
  void setDetails(const QString& details) {
    details_ = details;
    setAccessibleName(AppLocalizations::ofOrEnglish(this).mediaPreviewVideoOf(index_ + 1, count_) + QStringLiteral(", ") + details_);
    update();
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
      // The picture is a child and covers this painting once it has something to show; until then
      // an icon and a word stand in. At a height of 400 the icon's box spans 164 to 204 and the
      // word's 208 to 228, so the pair sits around the middle.
      if (picture_ && !picture_->hasPicture()) {
        TalvioIcons::paint(painter, QRectF(0, height() / 2.0 - 36, width(), 40), tlIcon("photo"), c.inkMuted, 40);
        drawTextLine(painter, QRectF(0, height() / 2.0 + 8, width(), 20), AppLocalizations::ofOrEnglish(this).mediaScreen().photo(),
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
    // The pill grows with its text, 8 px spare on each side, and stays 12 px off the left and
    // bottom edges: on a page 400 high it spans 364 to 388.
    const QRectF pill(12, height() - 12 - 24, textWidth(details_, style) + 16, 24);
    QPainterPath p;
    p.addRoundedRect(pill, 12, 12);
    painter.fillPath(p, c.overlay);
    drawTextLine(painter, pill, details_, style, c.onBubbleOut, Qt::AlignCenter);
  }

 private:
  PreviewItem item_;
  int index_;
  int count_;
  PreviewPicture* picture_ = nullptr;
  QString details_;
};

// A thumbnail of the strip: the photo (or a video's icon), framed strongly
// when it is the item on screen.
class PreviewScreenThumb final : public TlTapTarget {
 public:
  PreviewScreenThumb(const PreviewItem& item, int index, bool selected, std::function<void()> onTap)
      : TlTapTarget(nullptr, FocusRingOptions{10, false, 2, true}), video_(item.isVideo()), selected_(selected) {
    setKey(QStringLiteral("preview.thumb.") + QString::number(index));
    setFixedSize(56, 56);
    setAccessibleName(video_ ? AppLocalizations::ofOrEnglish(this).mediaPreviewVideoNumber(index + 1)
                             : AppLocalizations::ofOrEnglish(this).mediaPreviewPhotoNumber(index + 1));
    if (!video_) {
      // Twice the 56 px side, scaled by the screen's pixel ratio and rounded up so that a
      // fractional ratio never falls short: 1.25 gives 140, 1.1 gives 124.
      picture_ = new PreviewPicture(item.file, int(std::ceil(devicePixelRatioF() * 112)), true, this);
      // Without this the picture would take the clicks meant for the tap target beneath it; the
      // frame below needs the same.
      picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
      picture_->setGeometry(rect());
    }
    // A parent paints under its children, so a border drawn in paintEvent() would vanish behind
    // the picture. This extra child is created after the picture, hence stacked above it, and
    // eventFilter() paints it.
    frame_ = new QWidget(this);
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame_->setGeometry(rect());
    frame_->installEventFilter(this);
    setOnTap(std::move(onTap));
  }
  QSize sizeHint() const override { return {56, 56}; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QAccessible::State accessibleState() const override {
    QAccessible::State state = TlTapTarget::accessibleState();
    state.selected = selected_;
    state.selectable = true;
    return state;
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(box, c.surfaceRaised);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != frame_ || event->type() != QEvent::Paint) return TlTapTarget::eventFilter(watched, event);
    const TalvioColors c = colors();
    QPainter painter(frame_);
    painter.setRenderHint(QPainter::Antialiasing);
    // Over the picture: the icon while it has none, then the frame.
    if (video_) {
      TalvioIcons::paint(painter, QRectF(frame_->rect()), tlIcon("video"), c.inkMuted, 20);
    } else if (picture_ && !picture_->hasPicture()) {
      TalvioIcons::paint(painter, QRectF(frame_->rect()), tlIcon("photo"), c.inkMuted, 20);
    }
    // A stroke is centred on its path, so the path is inset by half the pen: 1 px for the selected
    // frame, 0.5 px for the others. The whole line then stays inside the 56 px box instead of
    // being clipped.
    const double width = selected_ ? 2 : 1;
    painter.setPen(QPen(selected_ ? c.onBubbleOut : withAlphaFactor(c.onBubbleOut, 0.3), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(frame_->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
    // The paint event ends here: the frame has nothing of its own to draw.
    return true;
  }

 private:
  bool video_;
  // Fixed for the life of the thumbnail; a change of selection shows because rebuild() makes new
  // thumbnails.
  bool selected_;
  PreviewPicture* picture_ = nullptr;
  QWidget* frame_ = nullptr;
};

}  // namespace

MediaPreviewScreen::MediaPreviewScreen(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                                       std::shared_ptr<std::optional<MediaPreviewSend>> outcome, QWidget* parent)
    : TlRouteContent(parent) {
  setObjectName(QStringLiteral("preview.screen"));
  setAccessibleRole(QAccessible::Dialog);
  setAccessibleName(AppLocalizations::ofOrEnglish(this).mediaScreen().previewBeforeSending());
  setFocusPolicy(Qt::StrongFocus);
  ThemeScope::install(this, talvioDarkTheme());
  controller_ = new MediaPreviewController(container, std::move(chatId), std::move(files), std::move(outcome), this);
  // The route's result tells the two ways out apart: true after sending, an empty QVariant after
  // cancelling.
  controller_->setCloser(lifetime_.bind([this](bool sent) { TlModalRoute::closeFrom(this, sent ? QVariant(true) : QVariant()); }));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 20);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 6, 4, 6);
  header->addWidget(new MediaIconButton(tlIcon("x"), AppLocalizations::ofOrEnglish(this).mediaScreen().cancel(),
                                        lifetime_.bind([this] { controller_->cancel(); }),
                                        QStringLiteral("preview.cancel")));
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
  remove_ =
      new MediaIconButton(tlIcon("trash"), AppLocalizations::ofOrEnglish(this).mediaScreen().removeThisOne(),
                          lifetime_.bind([this] { controller_->removeCurrent(); }), QStringLiteral("preview.remove"));
  header->addWidget(remove_);
  column->addLayout(header);

  auto* stage = new QWidget;
  stage->setObjectName(QStringLiteral("preview.pages"));
  pageRow_ = new QHBoxLayout(stage);
  pageRow_->setContentsMargins(16, 0, 16, 0);
  // A plain placeholder, so that rebuild() has a widget to replace the first time. It fails the
  // cast to PreviewScreenPage there and so never counts as the same page.
  page_ = new QWidget;
  pageRow_->addWidget(page_);
  column->addWidget(stage, 1);
  // A drag across the page moves to the next or previous item.
  swipe_ = new MediaSwipePager(stage, {[this] { return page_; }, [] { return true; }, [this](int delta) {
                                         MediaPreviewSelection* selection = controller_->selection();
                                         const int target = selection->currentIndex() + delta;
                                         if (target >= 0 && target < selection->items().size()) selection->select(target);
                                       }});
  stripHolder_ = new QWidget;
  auto* stripBox = new QVBoxLayout(stripHolder_);
  stripBox->setContentsMargins(0, 12, 0, 0);
  strip_ = new MediaThumbStrip(16, 8, false);
  strip_->setObjectName(QStringLiteral("preview.strip"));
  strip_->setFixedHeight(56);
  stripBox->addWidget(strip_);
  column->addWidget(stripHolder_);
  // A text paints inside its whole box: its insets are its row's margins.
  note_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  auto* noteRow = new QHBoxLayout;
  noteRow->setContentsMargins(16, 8, 16, 0);
  noteRow->addWidget(note_);
  column->addLayout(noteRow);

  auto* captionRow = new QHBoxLayout;
  captionRow->setContentsMargins(16, 12, 16, 0);
  captionRow->setSpacing(8);
  caption_ = new PreviewCaptionEdit(controller_, QStringLiteral("preview.caption"));
  caption_->setMinimumHeight(44);
  caption_->setMaximumHeight(120);
  captionRow->addWidget(caption_, 1);
  // Starts without an action; renderCaption() gives it one as soon as the controller allows
  // sending.
  send_ = new MediaIconButton(tlIcon("send"), AppLocalizations::ofOrEnglish(this).mediaScreen().send(), {},
                              QStringLiteral("preview.send"), 48, 20, ColorRole::onBrand);
  captionRow->addWidget(send_, 0, Qt::AlignBottom);
  column->addLayout(captionRow);
  // Clear of the Send button's column.
  counter_ = new TlText(QString(), TalvioTypography::small().tabular(), ColorRole::inkMuted);
  auto* counterRow = new QHBoxLayout;
  // The right inset is the row's 16 px margin, the 48 px button and the 8 px gap: 72.
  counterRow->setContentsMargins(16, 4, 72, 0);
  counterRow->addWidget(counter_);
  column->addLayout(counterRow);

  connect(controller_, &MediaPreviewController::changed, this, [this] { rebuild(); });
  connect(controller_, &MediaPreviewController::captionChanged, this, [this] { renderCaption(); });
  // A probe can finish for an item that is not on screen, so the key is compared first. Nothing is
  // lost when it differs, as rebuild() asks for the details again whenever it makes a page.
  connect(controller_, &MediaPreviewController::probed, this, [this](int key) {
    auto* page = dynamic_cast<PreviewScreenPage*>(page_);
    if (page && page->item().key == key) page->setDetails(controller_->videoDetailsOf(page->item()));
  });
  rebuild();
}

// Ends the lifetime that the callbacks are bound to before the members go and the base class
// deletes the child widgets.
MediaPreviewScreen::~MediaPreviewScreen() { lifetime_.end(); }

// Brings every part in line with the selection. The header, strip and note are set anew on each
// call, while the large page is kept where possible so that its picture need not be made again.
void MediaPreviewScreen::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  MediaPreviewSelection* selection = controller_->selection();
  const QList<PreviewItem> items = selection->items();
  const int count = int(items.size());
  const int current = selection->currentIndex();
  if (count == 1) {
    title_->setText(items[0].isVideo() ? texts.mediaScreen().oneVideo() : texts.mediaScreen().onePhoto());
  } else {
    // The index counts from 0 and the title from 1: index 1 of 3 items is passed as 2 and 3.
    title_->setText(texts.mediaViewerCount(current + 1, count));
  }
  subtitle_->setText(texts.mediaPreviewTo(controller_->chatName(AppLocalizations::ofOrEnglish(this))));
  // The last remaining item cannot be removed here; leaving without it is what Cancel is for.
  remove_->setVisible(count > 1);

  // The page stays while the same item shows at the same place.
  auto* shown = dynamic_cast<PreviewScreenPage*>(page_);
  // Index and count matter as well as the key, since both are spoken in the page's accessible
  // name. If a fourth photo joins while the first of three is showing, key and index still match
  // but the count does not, and a new page is made.
  const bool samePage = count > 0 && shown && shown->item().key == items[current].key &&
                        shown->property("index").toInt() == current && shown->property("count").toInt() == count;
  if (!samePage) {
    QWidget* page = new QWidget;
    if (count > 0) {
      page = new PreviewScreenPage(items[current], current, count, controller_->videoDetailsOf(items[current]));
      page->setProperty("index", current);
      page->setProperty("count", count);
    }
    // replaceWidget() hands back the old layout item, which the caller must delete, but leaves the
    // old widget alive. That widget goes through deleteLater() because this may be running inside
    // one of its own events.
    delete pageRow_->replaceWidget(page_, page);
    page_->deleteLater();
    page_ = page;
  }

  stripHolder_->setVisible(count > 1);
  QList<QWidget*> thumbs;
  if (count > 1) {
    for (int i = 0; i < count; ++i) {
      thumbs.append(
          new PreviewScreenThumb(items[i], i, i == current, lifetime_.bind([this, i] { controller_->selection()->select(i); })));
    }
    // Added after the thumbnails, so that entry i of the strip is still item i and reveal() can
    // take the selection's index as it is.
    if (selection->canAddMore()) {
      thumbs.append(new MediaIconButton(tlIcon("plus"), texts.mediaScreen().addMore(),
                                        lifetime_.bind([this] { controller_->addMore(window()); }),
                                        QStringLiteral("preview.addMore"), 56, 24, ColorRole::ink));
    }
  }
  strip_->setEntries(thumbs);
  // Once laid out: the current thumbnail comes into view.
  if (count > 1) {
    QTimer::singleShot(0, this, lifetime_.bind([this] {
      // The selection is read again because items may have been removed or another one chosen
      // before the timer fires.
      MediaPreviewSelection* now = controller_->selection();
      if (now->items().size() > 1) strip_->reveal(now->currentIndex(), true);
    }));
  }

  showPreviewNote(*note_, controller_->note(AppLocalizations::ofOrEnglish(this)));
  renderCaption();
}

// Kept apart from rebuild() so that typing refreshes only the counter and the Send button, not the
// page and strip. An empty function takes the action away while sending is not allowed.
void MediaPreviewScreen::renderCaption() {
  showPreviewCounter(*counter_, controller_->counter(AppLocalizations::ofOrEnglish(this)));
  send_->setAction(controller_->canSend() ? lifetime_.bind([this] { controller_->send(); }) : std::function<void()>());
}

void MediaPreviewScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    controller_->cancel();
    event->accept();
    return;
  }
  TlRouteContent::keyPressEvent(event);
}

void MediaPreviewScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TalvioColors c = TalvioColorsContext::colors(this);
  // The button lies in nested layouts of this widget, not in a container, so its geometry is
  // already in this widget's coordinates. As a child it paints later, over the disc.
  painter.fillRect(rect(), c.surfaceSunken);
  // The round Send button's disc.
  const QRect send = send_->geometry();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(send_->interactive() ? c.brand600 : withAlphaFactor(c.brand600, 0.45));
  painter.drawEllipse(QRectF(send));
  if (controller_->selection()->items().size() > 1) {
    const QString n = QString::number(controller_->selection()->items().size());
    // The count sits on the disc's upper right corner and reaches a little beyond it, into the
    // row's 16 px margin. It is left out for a single item.
    const QRectF badge(send.right() - 14, send.top() - 4, 20, 18);
    QPainterPath pill;
    pill.addRoundedRect(badge, 9, 9);
    painter.fillPath(pill, c.surface);
    drawTextLine(painter, badge, n, TalvioTypography::caption(), c.ink, Qt::AlignCenter);
  }
}

}  // namespace talvio
