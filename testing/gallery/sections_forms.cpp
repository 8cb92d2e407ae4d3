// Text fields, full-screen states, banners and bars, dialogs, list rows, the
// mute choice and device rows.
#include "gallery.h"

#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_device_row.h"
#include "core/widgets/tl_dialog.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_marks.h"
#include "core/widgets/tl_mute_dialog.h"
#include "core/widgets/tl_mute_sheet.h"
#include "core/widgets/tl_select_row.h"
#include "core/widgets/tl_switch_row.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_top_bar.h"

#include <QVBoxLayout>

namespace talvio::gallery {

namespace {

// A cell of a fixed size around `widget`.
QWidget* sized(QWidget* widget, int width, int height = -1) {
  // Adding the widget to the layout makes the box its parent, so the box owns it from here on. The
  // widget should be fully set up by now, because its height is measured once and the box keeps
  // that size.
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(widget);
  // A negative height, the default, asks for measuring: height for width if the widget supports
  // it, otherwise its size hint. Zero counts as an explicit height and would collapse the cell.
  if (height < 0) height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
  box->setFixedSize(width, height);
  return box;
}

// The hint is the same whatever the label, so the password and phone examples carry it too until
// the caller sets another.
TlTextField* field(const QString& label) {
  auto* f = new TlTextField;
  f->setLabel(label);
  f->setHint(QStringLiteral("Your name"));
  return f;
}

// Each field gets its state before sized() wraps it, since helper or error text set afterwards
// could need more height than the fixed box offers.
QWidget* buildTextFields() {
  auto* sheet = new Sheet(QStringLiteral("Text fields"));
  auto* filled = field(QStringLiteral("Name"));
  filled->setText(QStringLiteral("Ana Kask"));
  auto* hovered = field(QStringLiteral("Name"));
  hover(hovered);
  auto* focused = field(QStringLiteral("Name"));
  // Switches on the ring without moving keyboard focus, which one widget at a time can hold; the
  // focused error below does the same, so both can show.
  focused->focusRing()->setFocused(true);
  auto* disabled = field(QStringLiteral("Name"));
  disabled->setFieldEnabled(false);
  sheet->addRow(QStringLiteral("states"), {{QStringLiteral("rest"), sized(field(QStringLiteral("Name")), 240)},
                                           {QStringLiteral("text"), sized(filled, 240)},
                                           {QStringLiteral("hover"), sized(hovered, 240)},
                                           {QStringLiteral("focused"), sized(focused, 240)},
                                           {QStringLiteral("disabled"), sized(disabled, 240)}});
  auto* helper = field(QStringLiteral("Password"));
  helper->setObscure(true);
  helper->setText(QStringLiteral("secret"));
  helper->setHelper(QStringLiteral("At least 8 characters"));
  auto* error = field(QStringLiteral("Password"));
  error->setObscure(true);
  error->setText(QStringLiteral("secret"));
  error->setError(QStringLiteral("Wrong password"));
  // Left without text and obscuring, unlike the error example before it, so this cell shows the
  // error on an empty field.
  auto* errorFocused = field(QStringLiteral("Password"));
  errorFocused->setError(QStringLiteral("Wrong password"));
  errorFocused->focusRing()->setFocused(true);
  auto* phone = field(QStringLiteral("Phone number"));
  phone->setPrefixText(QStringLiteral("+358"));
  phone->setSize(TlTextFieldSize::medium);
  // Built directly because field() would give it a label and the name hint.
  auto* search = new TlTextField;
  search->setSearch(true);
  search->setHint(QStringLiteral("Search"));
  search->setSize(TlTextFieldSize::compact);
  sheet->addRow(QStringLiteral("kinds"), {{QStringLiteral("helper"), sized(helper, 240)},
                                          {QStringLiteral("error"), sized(error, 240)},
                                          {QStringLiteral("error focused"), sized(errorFocused, 240)},
                                          {QStringLiteral("prefix, medium"), sized(phone, 240)},
                                          {QStringLiteral("search, compact"), sized(search, 240)}});
  return sheet;
}

// Wording, icon and actions are the same for each call, so cells differ just by tone, layout and
// compactness. Both action callbacks are empty; the keys given beside them are plain strings
// passed on to the widget.
TlFullScreenState* state(TlStateTone tone, TlStateLayout layout, bool compact = false) {
  TlFullScreenStateParams p;
  p.icon = QStringLiteral("alert-circle");
  p.title = QStringLiteral("Page not found");
  p.body = QStringLiteral("This page does not exist or is no longer available.");
  p.tone = tone;
  p.layout = layout;
  p.compact = compact;
  p.actions = {
      {QStringLiteral("Back to chats"), [] {}, TlButtonVariant::primary, QStringLiteral("router.notFound.back"), false},
      {QStringLiteral("Retry"), [] {}, TlButtonVariant::secondary, QStringLiteral("retry"), true}};
  return new TlFullScreenState(p);
}

QWidget* buildStates() {
  auto* sheet = new Sheet(QStringLiteral("Full-screen states"));
  // Explicit heights bypass the measuring in sized(), so these cells keep the given area instead
  // of shrinking to their content. The page layout gets 360 by 560, the others 320 by 420.
  sheet->addRow(
      QStringLiteral("centred"),
      {{QStringLiteral("brand"), sized(state(TlStateTone::brand, TlStateLayout::centered), 320, 420)},
       {QStringLiteral("neutral"), sized(state(TlStateTone::neutral, TlStateLayout::centered), 320, 420)},
       {QStringLiteral("danger, compact"), sized(state(TlStateTone::danger, TlStateLayout::centered, true), 320, 420)},
       {QStringLiteral("warning, page"), sized(state(TlStateTone::warning, TlStateLayout::page), 360, 560)}});
  return sheet;
}

QWidget* buildBanners() {
  auto* sheet = new Sheet(QStringLiteral("Banners and bars"));
  // Returns a new button on each call: a widget has one parent, so the info banner and the inline
  // banner could not share one instance.
  auto action = [] {
    return std::vector<QWidget*>{new TlButton(
        QStringLiteral("Retry"), [] {}, TlButtonVariant::secondary, TlButtonSize::small)};
  };
  sheet->addRow(
      QStringLiteral("tones"),
      {{QStringLiteral("warning"),
        sized(new TlBanner(TlBannerTone::warning, QStringLiteral("You are offline."), QStringLiteral("No connection")),
              300)},
       {QStringLiteral("danger"),
        sized(new TlBanner(TlBannerTone::danger, QStringLiteral("Your password must be changed.")), 300)},
       {QStringLiteral("success"), sized(new TlBanner(TlBannerTone::success, QStringLiteral("Saved.")), 300)},
       {QStringLiteral("info, actions"),
        sized(new TlBanner(TlBannerTone::info, QStringLiteral("A new device signed in."), QStringLiteral("New device"),
                           action()),
              300)}});
  sheet->addRow(
      QStringLiteral("inline"),
      {{QStringLiteral("600 wide"),
        sized(new TlBanner(TlBannerTone::warning, QStringLiteral("Messages will send when you are back online."),
                           QStringLiteral("Offline"), action(), true),
              600)}});
  // The flags are positional. Going by the captions below, the third value turns on busy, the
  // fourth large and the fifth the divider, so a new bool placed among these members would shift
  // their meaning without a compile error.
  auto* busy = new TlTopBar({QStringLiteral("Connecting"), true, true});
  auto* actions = new TlTopBar({QStringLiteral("Devices"), true, false, false, true},
                               {new TlButton(
                                   QStringLiteral("Edit"), [] {}, TlButtonVariant::ghost, TlButtonSize::small)});
  sheet->addRow(
      QStringLiteral("top bar"),
      {{QStringLiteral("back, divider, action"), sized(actions, 360, 56)},
       {QStringLiteral("busy"), sized(busy, 360, 56)},
       {QStringLiteral("large"), sized(new TlTopBar({QStringLiteral("Chats"), true, false, true}), 360, 56)}});
  return sheet;
}

QWidget* buildDialogs() {
  auto* sheet = new Sheet(QStringLiteral("Dialogs and the mute choice"));
  auto* confirm =
      new TlDialog(QStringLiteral("Block Ana?"), QStringLiteral("She will not be able to message or call you."),
                   {new TlButton(
                        QStringLiteral("Cancel"), [] {}, TlButtonVariant::secondary, TlButtonSize::desktop),
                    new TlButton(
                        QStringLiteral("Block"), [] {}, TlButtonVariant::danger, TlButtonSize::desktop)});
  TlFramedDialog::Params framed;
  framed.title = QStringLiteral("Report message");
  framed.onClose = [] {};
  framed.maxWidth = 460;
  framed.closeKey = QStringLiteral("report.close");
  auto* body = new TlText(QStringLiteral("Tell us what is wrong with this message."), TalvioTypography::body(),
                          ColorRole::inkMuted);
  // sized() serves here as a fixed 420 by 80 content area inside the dialog; the finished dialog
  // goes through sized() again as a gallery cell.
  auto* framedDialog =
      new TlFramedDialog(framed, sized(body, 420, 80),
                         {new TlButton(
                             QStringLiteral("Send report"), [] {}, TlButtonVariant::primary, TlButtonSize::desktop)});
  auto* mute = new TlMuteDialog(QStringLiteral("Mute Ana"), MuteDuration::forever);
  auto* muteSheet = new TlMuteSheet(QStringLiteral("Mute Ana"), MuteDuration::forever);
  // Heights are worked out as arguments, before sized() puts the dialog in its box. The framed and
  // mute dialogs get an area 48 wider than their cell (420 + 48 = 468, 360 + 48 = 408), while the
  // sheet gets exactly its cell width of 380. Change a cell width and its area together, or the
  // height will be computed for another width.
  sheet->addRow(QStringLiteral("frames"),
                {{QStringLiteral("confirm"), sized(confirm, 400, confirm->heightForWidth(400))},
                 {QStringLiteral("framed"), sized(framedDialog, 420, framedDialog->placeIn(QSize(468, 900)).height())},
                 {QStringLiteral("mute dialog"), sized(mute, 360, mute->placeIn(QSize(408, 900)).height())},
                 {QStringLiteral("mute sheet"), sized(muteSheet, 380, muteSheet->placeIn(QSize(380, 900)).height())}});
  return sheet;
}

// sections_lists.cpp has a function of the same name; the unnamed namespaces keep the two apart,
// so both files must stay separate translation units.
QWidget* buildLists() {
  auto* sheet = new Sheet(QStringLiteral("List sections and rows"));
  TlListRow::Params theme;
  theme.title = QStringLiteral("Theme");
  theme.icon = QStringLiteral("sun");
  theme.value = QStringLiteral("System");
  theme.chevron = true;
  TlListRow::Params lock;
  lock.title = QStringLiteral("App lock");
  lock.icon = QStringLiteral("lock");
  lock.subtitle = QStringLiteral("Ask for a PIN when you come back");
  lock.chevron = true;
  TlListRow::Params signOut;
  signOut.title = QStringLiteral("Sign out");
  signOut.icon = QStringLiteral("logout");
  signOut.destructive = true;
  auto* hovered = new TlListRow(theme, [] {});
  hover(hovered);
  auto* focused = new TlListRow(lock, [] {});
  focused->focusRing()->setFocused(true);
  auto* section = new TlListSection({hovered, focused, new TlListRow(signOut, [] {})}, QStringLiteral("SETTINGS"));
  TlListRow::Params light;
  light.title = QStringLiteral("Light");
  light.selected = true;
  TlListRow::Params dark;
  dark.title = QStringLiteral("Dark");
  // Set outright so that the row does not depend on the default, which the settings rows above
  // leave in place.
  dark.selected = false;
  auto* choices = new TlListSection({new TlListRow(light, [] {}), new TlListRow(dark, [] {})}, QStringLiteral("THEME"));
  TlSelectRow::Params select;
  select.title = QStringLiteral("Lock after");
  select.value = 60;
  select.options = {0, 60, 300};
  // Values are in seconds and shown in whole minutes: 0 gives "At once", 60 gives "1 min" and 300
  // gives "5 min". Integer division drops the remainder, so an added option of 90 would also read
  // "1 min", and 30 would read "0 min".
  select.labelFor = [](const QVariant& v) {
    return v.toInt() == 0 ? QStringLiteral("At once") : QStringLiteral("%1 min").arg(v.toInt() / 60);
  };
  select.onChanged = [](const QVariant&) {};
  select.fieldKey = QStringLiteral("appLock.autoLock.select");
  // The second and third switches receive an empty callback, so there is no handler to run for
  // them, and they differ in the final flag as well as in their value.
  auto* switches = new TlListSection(
      {new TlSwitchRow(QStringLiteral("App lock"), QStringLiteral("Ask for a PIN"), true, [](bool) {}),
       new TlSwitchRow(QStringLiteral("Biometrics"), QStringLiteral("Not available"), false, {}, true),
       new TlSwitchRow(QStringLiteral("Required"), QStringLiteral("Set by your administrator"), true, {}, false),
       new TlSelectRow(select)});
  sheet->addRow(QStringLiteral("sections"),
                {{QStringLiteral("hover, focus, destructive"), sized(section, 340, section->sizeHint().height())},
                 {QStringLiteral("single choice"), sized(choices, 300, choices->sizeHint().height())},
                 {QStringLiteral("switches, select"), sized(switches, 360, switches->sizeHint().height())}});
  return sheet;
}

QWidget* buildDeviceRows() {
  auto* sheet = new Sheet(QStringLiteral("Device rows"));
  TlDeviceRow::Params current;
  current.icon = QStringLiteral("device-desktop");
  current.title = QStringLiteral("Work laptop");
  current.detail = QStringLiteral("Linux · Active now");
  current.status = TlDeviceStatus::thisDevice;
  TlDeviceRow::Params other;
  other.icon = QStringLiteral("device-mobile");
  other.title = QStringLiteral("Phone");
  other.detail = QStringLiteral("Android · 2 hours ago");
  // Status is left at its default here, and the error text must be set before sized() measures the
  // row, as it can add height.
  other.error = QStringLiteral("Could not sign this device out. Try again.");
  auto* failing = new TlDeviceRow(
      other, {new TlButton(
                 QStringLiteral("Sign out"), [] {}, TlButtonVariant::dangerGhost, TlButtonSize::small)});
  sheet->addRow(QStringLiteral("rows"), {{QStringLiteral("this device"), sized(new TlDeviceRow(current), 380)},
                                         {QStringLiteral("actions, error"), sized(failing, 380)}});
  return sheet;
}

// Runs during static initialisation, so the sections are registered without an explicit call. The
// && chain goes from left to right and stops at the first false: if "banners" failed, "dialogs",
// "lists" and "devices" would not be registered.
const bool registered =
    addSection({QStringLiteral("text-fields"), &buildTextFields}) &&
    addSection({QStringLiteral("states"), &buildStates}) && addSection({QStringLiteral("banners"), &buildBanners}) &&
    addSection({QStringLiteral("dialogs"), &buildDialogs}) && addSection({QStringLiteral("lists"), &buildLists}) &&
    addSection({QStringLiteral("devices"), &buildDeviceRows});

}  // namespace

}  // namespace talvio::gallery
