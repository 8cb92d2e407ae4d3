/*
 * Takes the user from the attach button to a finished send. openAttachMenu asks for a choice,
 * runAttachChoice has the picker turn it into files, and these go either through openMediaPreview
 * to sendPreviewedMedia or straight to sendAttachedFiles. Each stage is a coroutine that awaits
 * the next, so the outermost task completes when the whole flow has ended. Menus and sheets hand
 * their choice back as an integer in a QVariant, which attachChoiceOf turns back into an
 * AttachChoice. The context widget may be destroyed during a wait and is therefore held in a
 * QPointer, while the container is held by reference and has to outlive the flow.
 */
#include "features/media/presentation/attach_flow.h"

#include "core/di/provider_container.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/utils/overloaded.h"
#include "core/widgets/tl_bottom_sheet.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_menu_card.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "features/media/application/attach_notices.h"
#include "features/media/application/media_picker.h"
#include "features/media/application/media_preview_selection.h"
#include "features/media/application/media_sender.h"
#include "features/media/presentation/location_picker.h"
#include "features/media/presentation/media_preview_dialog.h"
#include "features/media/presentation/media_preview_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

// A big choice of the attach sheet: icon over its title.
class AttachSheetChoice final : public TlTapTarget {
 public:
  AttachSheetChoice(QString key, QString icon, QString title, QString spoken, int height, bool emphasised,
                    std::function<void()> onTap)
      : TlTapTarget(nullptr, FocusRingOptions{12, false, 2, true}),
        icon_(std::move(icon)),
        title_(std::move(title)),
        spoken_(std::move(spoken)),
        emphasised_(emphasised) {
    setKey(key);
    setMinimumHeight(height);
    setOnTap(std::move(onTap));
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  // The spoken text can say more than the painted title: the camera tile shows the short camera
  // label but is read out as taking a photo or video.
  QString accessibleLabel() const override { return spoken_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    painter.fillPath(path, emphasised_ ? c.brand600 : c.surfaceSunken);
    paintHighlight(painter, rect(), 12);
    const QColor ink = emphasised_ ? c.onBrand : c.ink;
    // Icon and title form a block reaching 26 px above and below the middle. In a 112 px tile the
    // icon spans 30 to 54 and the title 60 to 82; in a 56 px one they span 2 to 26 and 32 to 54. A
    // tile under 52 px would cut both.
    TalvioIcons::paint(painter, QRectF(0, height() / 2.0 - 26, width(), 24), icon_, ink, 24);
    drawTextLine(painter, QRectF(0, height() / 2.0 + 4, width(), 22), title_, TalvioTypography::strongBody(), ink,
                 Qt::AlignCenter);
  }

 private:
  QString icon_;
  QString title_;
  QString spoken_;
  bool emphasised_;
};

// A bottom sheet of the attach flow; closes its route with the chosen value.
class AttachSheetPage final : public TlRouteContent {
 public:
  explicit AttachSheetPage(QString key, QString name) {
    setObjectName(key);
    setAccessibleName(name);
    setAccessibleRole(QAccessible::Dialog);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 8, 16, 16);
    column_->setSpacing(12);
    column_->addWidget(new TlSheetHandle, 0, Qt::AlignHCenter);
  }
  QVBoxLayout* column() const { return column_; }
  QRect placeIn(const QSize& window) const override { return bottomSheetPlacement(*this, window); }
  double cardRadius() const override { return 16; }
  // The returned closure holds a plain pointer to the sheet, so it must not be kept beyond it;
  // here it goes to buttons that the sheet owns through its layout.
  std::function<void()> choose(AttachChoice choice) {
    return [this, choice] { TlModalRoute::closeFrom(this, int(choice)); };
  }

 protected:
  void paintEvent(QPaintEvent*) override { paintBottomSheet(*this, TalvioColorsContext::colors(this).surface); }

 private:
  QVBoxLayout* column_ = nullptr;
};

// Builds the first sheet of narrow windows. It is returned without a parent, for the caller to
// hand to a route.
AttachSheetPage* attachSheet(const MediaScreenTexts& words) {
  auto* sheet = new AttachSheetPage(QStringLiteral("attach.sheet"), words.attach());
  auto* heading = new TlText(words.photosAndVideos(), TalvioTypography::heading(), ColorRole::ink);
  sheet->column()->addWidget(heading);
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(12);
  // Here takePhoto stands for the camera as a whole: openAttachMenu answers it with a second sheet
  // that asks for photo or video.
  tiles->addWidget(new AttachSheetChoice(QStringLiteral("attach.camera"), QStringLiteral("camera"), words.camera(),
                                         words.takePhotoOrVideo(), 112, true, sheet->choose(AttachChoice::takePhoto)));
  tiles->addWidget(new AttachSheetChoice(QStringLiteral("attach.gallery"), QStringLiteral("photo"), words.gallery(),
                                         words.choosePhotosAndVideos(), 112, false,
                                         sheet->choose(AttachChoice::gallery)));
  // The tiles have no parent until this call; joining the sheet's layout makes them children of
  // the sheet, which then deletes them.
  sheet->column()->addLayout(tiles);
  auto* limits = new TlText(words.attachLimits(), TalvioTypography::small(), ColorRole::inkMuted);
  limits->setAlignment(Qt::AlignHCenter);
  sheet->column()->addWidget(limits);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(12);
  actions->addWidget(new AttachSheetChoice(QStringLiteral("attach.file"), QStringLiteral("file"), words.file(),
                                           words.file(), 56, false, sheet->choose(AttachChoice::file)));
  actions->addWidget(new AttachSheetChoice(QStringLiteral("attach.location"), QStringLiteral("map-pin"),
                                           words.location(), words.location(), 56, false,
                                           sheet->choose(AttachChoice::location)));
  sheet->column()->addLayout(actions);
  return sheet;
}

// The second sheet, whose items carry AttachChoice numbers like the first, so that one conversion
// serves both.
AttachSheetPage* cameraSheet(const MediaScreenTexts& words) {
  auto* sheet = new AttachSheetPage(QStringLiteral("attach.cameraSheet"), words.camera());
  auto* card = new TlMenuCard(
      {TlMenuItem{int(AttachChoice::takePhoto), QStringLiteral("camera"), words.takeAPhoto(),
                  QStringLiteral("attach.camera.photo")},
       TlMenuItem{int(AttachChoice::recordVideo), QStringLiteral("video"), words.recordAVideo(),
                  QStringLiteral("attach.camera.video")}},
      [sheet](const QVariant& value) { TlModalRoute::closeFrom(sheet, value); }, 400, false, words.camera());
  sheet->column()->addWidget(card);
  return sheet;
}

// Returns nothing for a sheet closed without a value. A failed toInt yields 0, which is also the
// number of gallery, so `ok` must be checked before the cast. The range test relies on location
// being the last enumerator: 4 is accepted and 5 refused, and a choice added after location needs
// a new bound.
std::optional<AttachChoice> attachChoiceOf(const QVariant& value) {
  bool ok = false;
  const int n = value.toInt(&ok);
  if (!value.isValid() || !ok || n < 0 || n > int(AttachChoice::location)) return std::nullopt;
  return AttachChoice(n);
}

}  // namespace

// Computes where the card's bottom right corner should be, then steps back by the card's size.
// QRect::right() is one less than left plus width, hence the + 1. For a button at x 300, 40 wide,
// with its top at 700, the corner is (332, 688), and a 220 by 98 card starts at (112, 590).
// Without an anchor the corner sits near the window's bottom right.
QPoint attachPopoverPosition(const std::optional<QRect>& anchor, const QSize& card, const QSize& window) {
  const QPoint point = anchor ? QPoint(anchor->right() + 1 - 8, anchor->top() - 12)
                              : QPoint(window.width() - 24, window.height() - 96);
  // The inner max keeps the upper bound from falling below 8, since std::clamp is undefined when
  // its bounds cross. In a window 200 wide the bound would be -28; it becomes 8, and the card runs
  // over the right edge.
  const int x = std::clamp(point.x() - card.width(), 8, std::max(8, window.width() - card.width() - 8));
  const int y = std::clamp(point.y() - card.height(), 8, std::max(8, window.height() - card.height() - 8));
  return {x, y};
}

QCoro::Task<> sendPreviewedMedia(QWidget* context, ProviderContainer& container, QString caption, QString chatId,
                                 QList<LocalFile> files) {
  QPointer<QWidget> where(context);
  // Read once before the wait, so that the send and the closing notice work with the same reply
  // target even if the composer's changes in between.
  const std::optional<QString> replyTo = composerReplyTo(container, chatId);
  QList<std::pair<int, LocalFile>> items;
  // Pairs each file with its position in the confirmed list, counted from 0.
  for (int i = 0; i < files.size(); ++i) items.append({i, files[i]});
  // The shared pointer lives in the coroutine's frame and keeps the sender alive while the send is
  // suspended.
  const std::shared_ptr<MediaSender> sender = container.read(mediaSenderProvider);
  auto sending = sender->sendAlbum(chatId, items, caption, replyTo);
  const MediaSendReport report = co_await std::move(sending);
  finishMediaSend(container, chatId, report, AppLocalizations::ofOrEnglish(where), replyTo);
}

QCoro::Task<> sendAttachedFiles(QWidget* context, ProviderContainer& container, QString chatId, QList<LocalFile> files,
                                bool asFiles) {
  QPointer<QWidget> where(context);
  const std::optional<QString> replyTo = composerReplyTo(container, chatId);
  const std::shared_ptr<MediaSender> sender = container.read(mediaSenderProvider);
  auto sending = sender->send(chatId, files, asFiles, replyTo);
  const MediaSendReport report = co_await std::move(sending);
  // Uses `where` and not `context`, because the widget may have gone during the send: the QPointer
  // then reads as null, where the raw pointer would dangle.
  finishMediaSend(container, chatId, report, AppLocalizations::ofOrEnglish(where), replyTo);
}

QCoro::Task<> openMediaPreview(QWidget* context, ProviderContainer& container, QString chatId, QList<LocalFile> files) {
  if (files.isEmpty() || !context) co_return;
  QPointer<QWidget> where(context);
  // Shared with the preview, so the answer can still be read here after the preview widget has
  // been destroyed.
  auto outcome = std::make_shared<std::optional<MediaPreviewSend>>();
  // A dialog in wide windows, a full-window page in narrow ones.
  TlRouteContent* preview = nullptr;
  if (WidthClassContext::isTwoPane(*context)) {
    preview = new MediaPreviewDialog(container, chatId, files, outcome);
  } else {
    preview = new MediaPreviewScreen(container, chatId, files, outcome);
  }
  TlModalRoute* route = TlModalRoute::open(context, preview);
  auto waiting = route->result();
  // Only the closing of the route matters, and its value is dropped. What the user confirmed is in
  // `outcome`, which stays empty when nothing was confirmed.
  co_await std::move(waiting);
  if (!*outcome || (*outcome)->files.isEmpty()) co_return;
  auto sending = sendPreviewedMedia(where, container, (*outcome)->caption, chatId, (*outcome)->files);
  co_await std::move(sending);
}

QCoro::Task<> runAttachChoice(QWidget* context, ProviderContainer& container, QString chatId, AttachChoice choice) {
  QPointer<QWidget> where(context);
  const std::shared_ptr<MediaPicker> picker = container.read(mediaPickerProvider);
  QWidget* parent = context ? context->window() : nullptr;
  // Starts as cancelled, so a choice without a picker ends quietly. That is the case for location,
  // which openAttachMenu handles before it gets here.
  PickResult result = PickCancelled{};
  switch (choice) {
    case AttachChoice::gallery: {
      auto picking = picker->pickPhotosAndVideos(parent, MediaPreviewSelection::capacity);
      result = co_await std::move(picking);
      break;
    }
    case AttachChoice::takePhoto: {
      auto picking = picker->takePhoto(parent);
      result = co_await std::move(picking);
      break;
    }
    case AttachChoice::recordVideo: {
      auto picking = picker->recordVideo(parent);
      result = co_await std::move(picking);
      break;
    }
    case AttachChoice::file: {
      auto picking = picker->pickFiles(parent);
      result = co_await std::move(picking);
      break;
    }
    case AttachChoice::location:
      break;
  }
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(where);
  // Gets a value only when the picker returned files. The three failures show a notice and a
  // cancelled pick shows nothing; all four then leave at the check below.
  std::optional<QList<LocalFile>> files;
  std::visit(Overloaded{
                 [&](const PickedFiles& picked) { files = picked.files; },
                 [](const PickCancelled&) {},
                 [&](const PickFailed&) { showAttachNotice(container, chatId, AttachFailed{}, texts); },
                 [&](const PickDenied&) { showAttachNotice(container, chatId, AttachDenied{}, texts); },
                 [&](const PickNoCamera&) { showAttachNotice(container, chatId, AttachNoCamera{}, texts); },
             },
             result);
  if (!files) co_return;
  // The file choice skips the preview even for photos, since the user asked to send them as files.
  // Other picks that cannot be previewed are sent directly too, but with `asFiles` false.
  if (choice != AttachChoice::file && isPreviewable(*files)) {
    if (!where) co_return;
    auto previewing = openMediaPreview(where, container, chatId, *files);
    co_await std::move(previewing);
    co_return;
  }
  auto sending = sendAttachedFiles(where, container, chatId, *files, choice == AttachChoice::file);
  co_await std::move(sending);
}

QCoro::Task<> openAttachMenu(QWidget* context, ProviderContainer& container, QString chatId,
                             std::optional<QRect> anchor) {
  QPointer<QWidget> where(context);
  if (!where) co_return;
  const bool twoPane = WidthClassContext::isTwoPane(*where);
  std::optional<AttachChoice> choice;
  if (twoPane) {
    QWidget* window = where->window();
    // The card's size is needed before the menu exists: two rows of 48 px plus 2 px make 98. Keep
    // the row count and the width of 220 in step with the menu opened below, or the popover will
    // miss its place above the button.
    const QSize card(220, 2 * 48 + 2);
    const QPoint local = attachPopoverPosition(anchor, card, window->size());
    // The position was worked out in window coordinates, like the anchor, and the menu takes
    // global ones.
    auto showing = showTlContextMenu(where, window->mapToGlobal(local),
                                     {TlMenuItem{int(AttachChoice::gallery), QStringLiteral("photo"),
                                                 AppLocalizations::ofOrEnglish(context).mediaScreen().photoOrVideo(),
                                                 QStringLiteral("attach.popover.media")},
                                      TlMenuItem{int(AttachChoice::file), QStringLiteral("file"),
                                                 AppLocalizations::ofOrEnglish(context).mediaScreen().file(),
                                                 QStringLiteral("attach.popover.file")}},
                                     AppLocalizations::ofOrEnglish(context).mediaScreen().attach(), 220);
    const std::optional<QVariant> picked = co_await std::move(showing);
    if (picked) choice = attachChoiceOf(*picked);
  } else {
    auto* route = TlModalRoute::open(where, attachSheet(AppLocalizations::ofOrEnglish(where).mediaScreen()));
    auto waiting = route->result();
    choice = attachChoiceOf(co_await std::move(waiting));
    if (choice == AttachChoice::takePhoto && where) {
      auto* camera = TlModalRoute::open(where, cameraSheet(AppLocalizations::ofOrEnglish(where).mediaScreen()));
      auto asking = camera->result();
      // Replaces the first answer, so closing the camera sheet without a pick ends the flow and
      // does not fall back to taking a photo.
      choice = attachChoiceOf(co_await std::move(asking));
    }
  }
  // The widget is checked again because it may have been destroyed while a menu or sheet was open.
  if (!choice || !where) co_return;
  if (*choice == AttachChoice::location) {
    auto picking = openLocationPicker(where, container, chatId);
    co_await std::move(picking);
    co_return;
  }
  auto running = runAttachChoice(where, container, chatId, *choice);
  co_await std::move(running);
}

}  // namespace talvio
