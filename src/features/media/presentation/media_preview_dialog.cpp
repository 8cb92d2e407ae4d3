/*
 * Shows the picked photos and videos with a caption field before they are sent. The state lives in
 * a MediaPreviewController: presses become calls on it, and its signals bring the changes back.
 * `changed` leads to rebuild, which replaces the tiles and texts, while `captionChanged` leads to
 * renderCaption, which touches the counter and the Send button. Either may change the height, so
 * placeCard then fits the card to its route again. Cancel, the close button and Escape go through
 * the controller's cancel(), and the dialog closes by the closer it gave the controller.
 */
#include "features/media/presentation/media_preview_dialog.h"

#include "core/di/provider_container.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/preview_caption_edit.h"
#include "features/media/presentation/preview_notes.h"
#include "features/media/presentation/preview_picture.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

// The dashed frame of an "Add more" tile: dashes 3w + 1 long, gaps 2w + 1.
void paintPreviewDashedFrame(QPainter& painter, const QRectF& box, const QColor& color, double stroke) {
  QPen pen(color, stroke);
  // QPen counts dashes in pen widths, so the lengths are divided by the stroke: a stroke of 2
  // gives 3.5 and 2.5, drawn as 7 and 5 pixels. The stroke must not be 0.
  pen.setDashPattern({(3 * stroke + 1) / stroke, (2 * stroke + 1) / stroke});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A pen straddles its path, so moving the path in by half the stroke keeps the whole line inside
  // the box.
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
      // The inner block ends this painter before the base class paints, because a widget takes one
      // active painter at a time. The disc comes first so that the icon lands on top of it.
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
  // The tile is 6 larger than its 112 picture area, above and to the right, where the remove
  // button sticks out: at x = 94 and 24 wide it ends at 118. `index` counts from 0 and is fixed
  // for the tile's life; spoken labels use index + 1.
  PreviewDialogTile(const PreviewItem& item, int index, std::function<void()> onRemove) : item_(item) {
    setFixedSize(118, 118);
    setObjectName(QStringLiteral("preview.dialog.tile.") + QString::number(index));
    const bool video = item.isVideo();
    setAccessibleName(video ? AppLocalizations::ofOrEnglish(this).mediaPreviewVideoNumber(index + 1)
                            : AppLocalizations::ofOrEnglish(this).mediaPreviewPhotoNumber(index + 1));
    if (!video) {
      // Twice the picture area in physical pixels, rounded up: 224 at a pixel ratio of 1, 336 at
      // 1.5. The ratio is read once, when the tile is made.
      const int side = int(std::ceil(devicePixelRatioF() * 112 * 2));
      auto* picture = new PreviewPicture(item.file, side, true, this);
      picture->setGeometry(0, 6, 112, 112);
    }
    auto* remove = new PreviewRemoveButton(
        tlIcon("x"),
        video ? AppLocalizations::ofOrEnglish(this).mediaScreen().removeVideo(index + 1)
              : AppLocalizations::ofOrEnglish(this).mediaScreen().removePhoto(index + 1),
        std::move(onRemove), QStringLiteral("preview.dialog.remove.") + QString::number(index), 24, 14);
    // Becoming a child after the picture puts the button above it; the other way round the picture
    // would cover its lower left part.
    remove->setParent(this);
    remove->move(94, 0);
  }

 protected:
  // Drawn for photos as well, beneath the PreviewPicture that occupies the same area; a video has
  // no such child and keeps this icon and label.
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
                 video ? AppLocalizations::ofOrEnglish(this).mediaScreen().video()
                       : AppLocalizations::ofOrEnglish(this).mediaScreen().photo(),
                 TalvioTypography::small().withWeight(600), c.inkMuted, Qt::AlignCenter);
  }

 private:
  // A copy, since the list the item came from is local to rebuild while the tile goes on painting.
  PreviewItem item_;
};

// Has no remove button to make room for, so it is 112 wide, but it keeps the height of 118 and the
// offset of 6 so that its frame lines up with the pictures beside it.
class PreviewAddMoreTile final : public TlTapTarget {
 public:
  explicit PreviewAddMoreTile(std::function<void()> onTap) : TlTapTarget(nullptr, FocusRingOptions{10, false, 2, true}) {
    setKey(QStringLiteral("preview.dialog.addMore"));
    setFixedSize(112, 118);
    setOnTap(std::move(onTap));
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return AppLocalizations::ofOrEnglish(this).mediaScreen().addMore(); }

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
    drawTextLine(painter, QRectF(area.left(), area.top() + 58, area.width(), 18),
                 AppLocalizations::ofOrEnglish(this).mediaScreen().addMore(), TalvioTypography::small().withWeight(600),
                 c.brand600, Qt::AlignCenter);
  }
};

}  // namespace

// The base gets an empty body and two bare buttons, which are filled in and wired below. Texts for
// the buttons are looked up through `parent`, as the dialog itself does not exist yet while the
// base's arguments are made.
MediaPreviewDialog::MediaPreviewDialog(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                                       std::shared_ptr<std::optional<MediaPreviewSend>> outcome, QWidget* parent)
    : TlFramedDialog(Params{QString(), {}, 560, std::nullopt, QStringLiteral("preview.dialog.close"), std::nullopt},
                     new QWidget,
                     {new TlButton(AppLocalizations::ofOrEnglish(parent).mediaScreen().cancel(), {},
                                   TlButtonVariant::secondary, TlButtonSize::desktop),
                      new TlButton(AppLocalizations::ofOrEnglish(parent).mediaScreen().send(), {},
                                   TlButtonVariant::primary, TlButtonSize::desktop)},
                     parent) {
  setObjectName(QStringLiteral("preview.dialog"));
  controller_ = new MediaPreviewController(container, std::move(chatId), std::move(files), std::move(outcome), this);
  // The route's result is true after sending and an empty QVariant otherwise, so the opener can
  // tell the two apart.
  controller_->setCloser(lifetime_.bind([this](bool sent) { TlModalRoute::closeFrom(this, sent ? QVariant(true) : QVariant()); }));
  const QList<TlButton*> buttons = footer()->findChildren<TlButton*>();
  for (TlButton* button : buttons) {
    // The buttons are told apart by label, so this text must equal the one given to the base
    // above; whichever button differs is taken for Send. Send gets its handler later, in
    // renderCaption.
    if (button->label() == AppLocalizations::ofOrEnglish(this).mediaScreen().cancel()) {
      button->setKey(QStringLiteral("preview.dialog.cancel"));
      button->setOnPressed(lifetime_.bind([this] { controller_->cancel(); }));
    } else {
      button->setKey(QStringLiteral("preview.dialog.send"));
      send_ = button;
    }
  }
  closeButton()->setOnPressed(lifetime_.bind([this] { controller_->cancel(); }));

  auto* column = new QVBoxLayout(body());
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(10);
  tiles_ = new QWidget;
  tiles_->setObjectName(QStringLiteral("preview.dialog.tiles"));
  column->addWidget(tiles_);
  note_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  column->addWidget(note_);
  column->addWidget(new TlText(AppLocalizations::ofOrEnglish(this).mediaScreen().captionLabel(),
                               TalvioTypography::small().withWeight(600), ColorRole::ink));
  caption_ = new PreviewCaptionEdit(controller_, QStringLiteral("preview.dialog.caption"));
  caption_->setMinimumHeight(52);
  caption_->setMaximumHeight(110);
  column->addWidget(caption_);
  counter_ = new TlText(QString(), TalvioTypography::small().tabular(), ColorRole::inkMuted);
  column->addWidget(counter_);
  footnote_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  footnote_->setKey(QStringLiteral("preview.dialog.note"));
  column->addWidget(footnote_);

  connect(controller_, &MediaPreviewController::changed, this, [this] { rebuild(); });
  connect(controller_, &MediaPreviewController::captionChanged, this, [this] { renderCaption(); });
  // Comes last because it fills widgets made above and needs the controller and `send_` in place.
  rebuild();
}

// Ends the callbacks bound through `lifetime_` before the base class and the child widgets are
// torn down.
MediaPreviewDialog::~MediaPreviewDialog() { lifetime_.end(); }

// Makes the tiles afresh from the controller's selection and does not patch the old ones. The
// caption field is left alone, so its text, cursor and focus survive a change of items.
void MediaPreviewDialog::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  MediaPreviewSelection* selection = controller_->selection();
  const QList<PreviewItem> items = selection->items();
  titleText()->setText(
      texts.mediaPreviewDialogTitle(int(items.size()), controller_->chatName(AppLocalizations::ofOrEnglish(this))));
  setAccessibleName(titleText()->text());

  std::vector<QWidget*> widgets;
  for (int i = 0; i < items.size(); ++i) {
    // The captured index is good until the next rebuild, which numbers the tiles anew.
    widgets.push_back(new PreviewDialogTile(items[i], i, lifetime_.bind([this, i] { controller_->removeAt(i); })));
  }
  if (selection->canAddMore()) {
    widgets.push_back(new PreviewAddMoreTile(lifetime_.bind([this] { controller_->addMore(window()); })));
  }
  auto* wrap = new TlWrap(widgets, 6, 6, Qt::AlignLeft);
  wrap->setObjectName(QStringLiteral("preview.dialog.tiles"));
  // Four tiles to a row in the dialog's width; the card is sized from this.
  const int rows = (int(widgets.size()) + 3) / 4;
  wrap->setMinimumHeight(rows * 118 + std::max(0, rows - 1) * 6);
  tiles_->parentWidget()->layout()->replaceWidget(tiles_, wrap);
  // Deleted later, not at once: the rebuild may have been started by a press on one of these very
  // tiles, whose handler is still running.
  tiles_->deleteLater();
  tiles_ = wrap;

  showPreviewNote(*note_, controller_->note(AppLocalizations::ofOrEnglish(this)));
  footnote_->setText(controller_->footnote(AppLocalizations::ofOrEnglish(this)));
  renderCaption();
  // Needed even though renderCaption may have placed the card already: it does so just for the
  // counter, while tiles, note and footnote can change the height too.
  placeCard();
}

void MediaPreviewDialog::renderCaption() {
  // Asks whether the counter would show within the dialog, which also works before the dialog
  // itself is on screen; isVisible() would be false then.
  const bool counted = counter_->isVisibleTo(this);
  showPreviewCounter(*counter_, controller_->counter(AppLocalizations::ofOrEnglish(this)));
  if (send_) {
    // Send gets an empty handler while canSend() is false, so a press has nothing to run. This is
    // set again at each caption change and each rebuild.
    send_->setOnPressed(controller_->canSend() ? lifetime_.bind([this] { controller_->send(); })
                                               : std::function<void()>());
  }
  // Typing moves the card only when the counter has just appeared or gone.
  if (counter_->isVisibleTo(this) != counted) placeCard();
}

// Outside a route it just marks the size as stale.
void MediaPreviewDialog::placeCard() {
  updateGeometry();
  // The card follows its content (tiles added or removed, a note or the counter shown).
  if (auto* route = TlModalRoute::of(this)) {
    // Applies pending layout changes now, so that placeIn works with the new content and not with
    // the former sizes.
    layout()->activate();
    setGeometry(placeIn(route->size()));
    route->update();
  }
}

void MediaPreviewDialog::keyPressEvent(QKeyEvent* event) {
  // Taken here and accepted, so the controller gets to handle the cancel and the base class does
  // not see the key.
  if (event->key() == Qt::Key_Escape) {
    controller_->cancel();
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
