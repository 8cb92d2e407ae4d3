// Avatars, person and chat rows, ticks and the thread's elements.
#include "gallery.h"

#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_bubble_attachment.h"
#include "core/widgets/tl_bubble_quote.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_call_entry.h"
#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_check_mark.h"
#include "core/widgets/tl_day_pill.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_message_tick.h"
#include "core/widgets/tl_people_list_header.h"
#include "core/widgets/tl_people_picker_footer.h"
#include "core/widgets/tl_people_search_state.h"
#include "core/widgets/tl_people_skeleton.h"
#include "core/widgets/tl_person_row.h"
#include "core/widgets/tl_thread_line.h"
#include "core/widgets/tl_thread_skeleton.h"

namespace talvio::gallery {

namespace {

// A fixed-width cell for controls that stretch.
QWidget* sized(QWidget* widget, int width) {
  // The width is fixed first, and the height then follows from it for controls that can work it
  // out, such as text that wraps. Others keep their own height. The same widget is returned, so
  // the call can stand inside a cell.
  widget->setFixedWidth(width);
  if (widget->hasHeightForWidth()) widget->setFixedHeight(widget->heightForWidth(width));
  return widget;
}

// Shows the avatar once in each listed size, then the kinds of names and marks it has to cope
// with. The sheet is returned without a parent; the window that renders it takes it over through
// its layout.
QWidget* buildAvatars() {
  auto* sheet = new Sheet(QStringLiteral("Avatars"));
  std::vector<std::pair<QString, QWidget*>> sizes;
  // Caption and size stand together in one list. It is written out by hand, so a size added to the
  // enum needs an entry here to be shown.
  const std::pair<const char*, TlAvatarSize> all[] = {
      {"sm", TlAvatarSize::sm}, {"md", TlAvatarSize::md},   {"list", TlAvatarSize::list}, {"lg", TlAvatarSize::lg},
      {"xl", TlAvatarSize::xl}, {"xxl", TlAvatarSize::xxl}, {"call", TlAvatarSize::call}};
  for (const auto& [name, size] : all) {
    // The same name is used in each size, so the cells differ in nothing but the size.
    sizes.push_back({QString::fromLatin1(name), new TlAvatar(QStringLiteral("Anna Lind"), size)});
  }
  sheet->addRow(QStringLiteral("sizes"), sizes);
  // The first flag marks a group and the second presence. The group cell sets both, so it shows
  // what becomes of the presence mark on a group. The last three cells try names that are hard to
  // shorten: an empty one, one in a script with combining marks, and one that starts with an emoji
  // made of several code points.
  sheet->addRow(
      QStringLiteral("kinds"),
      {{QStringLiteral("online 40"), new TlAvatar(QStringLiteral("Anna"), TlAvatarSize::md, false, true)},
       {QStringLiteral("online 48"), new TlAvatar(QStringLiteral("Ben Ode"), TlAvatarSize::list, false, true)},
       {QStringLiteral("group"), new TlAvatar(QStringLiteral("Design team"), TlAvatarSize::list, true, true)},
       {QStringLiteral("no name"), new TlAvatar(QString(), TlAvatarSize::list)},
       {QStringLiteral("khmer"),
        new TlAvatar(QString::fromUtf16(u"\u179F\u17D2\u179A\u17B8 \u1785\u17B6\u1793"), TlAvatarSize::lg)},
       {QStringLiteral("emoji"),
        new TlAvatar(QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 team"), TlAvatarSize::lg)}});
  return sheet;
}

// Shows the message ticks and the check marks, which are small enough to share one page.
QWidget* buildTicks() {
  auto* sheet = new Sheet(QStringLiteral("Message ticks and check marks"));
  // The colour is handed in with each tick, so the pairs of state and colour seen here are chosen
  // by this row. Sent and read share a colour and have to be told apart by their shape.
  sheet->addRow(QStringLiteral("ticks"),
                {{QStringLiteral("sending"), new TlMessageTickMark(TlMessageTick::sending, ColorRole::inkMuted)},
                 {QStringLiteral("sent"), new TlMessageTickMark(TlMessageTick::sent, ColorRole::brand600)},
                 {QStringLiteral("read"), new TlMessageTickMark(TlMessageTick::read, ColorRole::brand600)},
                 {QStringLiteral("failed"), new TlMessageTickMark(TlMessageTick::failed, ColorRole::danger)}});
  // The second argument is given only in the disabled cells, where it is false. Both values of the
  // mark are shown with it, since a disabled mark must still tell on from off.
  sheet->addRow(QStringLiteral("check"), {{QStringLiteral("on"), new TlCheckMark(true)},
                                          {QStringLiteral("on, disabled"), new TlCheckMark(true, false)},
                                          {QStringLiteral("off"), new TlCheckMark(false)},
                                          {QStringLiteral("off, disabled"), new TlCheckMark(false, false)}});
  return sheet;
}

// Shows person rows at rest and hovered, with search highlights, in the denser layouts, and
// selected. The rows are all 340 wide, so differences in height and spacing come from their
// settings.
QWidget* buildPersonRows() {
  auto* sheet = new Sheet(QStringLiteral("Person rows"));
  // Does nothing, which is enough because the gallery only takes pictures. The rows still get a
  // handler, as they would in a list that can be tapped.
  const auto tap = [] {};
  sheet->addRow(QStringLiteral("regular"),
                {{QStringLiteral("online, subtitle"), sized(new TlPersonRow({.name = QStringLiteral("Anna Lind"),
                                                                             .subtitle = QStringLiteral("+1 555 0100"),
                                                                             .online = true,
                                                                             .onTap = tap}),
                                                            340)},
                 {QStringLiteral("hover"), [&] {
                    // The row needs a name here because hover() returns nothing. The lambda is
                    // called on the spot, builds the row, sends it the event and hands it on as
                    // the cell.
                    auto* row = new TlPersonRow({.name = QStringLiteral("Ben Ode"), .onTap = tap});
                    hover(row);
                    return sized(row, 340);
                  }()}});
  // Highlights are pairs of start and end, with the end left out: 0 to 3 marks "Ann" in the name,
  // and 10 to 14 marks "Oslo" in "Designer, Oslo". Changing a text means counting its offsets
  // again.
  sheet->addRow(QStringLiteral("search"),
                {{QStringLiteral("highlights"), sized(new TlPersonRow({.name = QStringLiteral("Anna Lind"),
                                                                       .subtitle = QStringLiteral("Designer, Oslo"),
                                                                       .nameHighlights = {{0, 3}},
                                                                       .subtitleHighlights = {{10, 14}},
                                                                       .onTap = tap,
                                                                       .density = TlPersonRowDensity::dense}),
                                                      340)},
                 {QStringLiteral("compact"), sized(new TlPersonRow({.name = QStringLiteral("Cleo Moss"),
                                                                    .subtitle = QStringLiteral("Product"),
                                                                    .onTap = tap,
                                                                    .density = TlPersonRowDensity::compact}),
                                                   340)}});
  // The second row is selected and disabled at once, as for a member who cannot be picked again.
  // It keeps its tap handler, so the disabled look has to come from the enabled flag and not from
  // a missing callback.
  sheet->addRow(QStringLiteral("selection"),
                {{QStringLiteral("selected"),
                  sized(new TlPersonRow({.name = QStringLiteral("Anna Lind"), .selected = true, .onTap = tap}), 340)},
                 {QStringLiteral("already in the group"),
                  sized(new TlPersonRow({.name = QStringLiteral("Ben Ode"),
                                         .subtitle = QStringLiteral("Already in the group"),
                                         .selected = true,
                                         .enabled = false,
                                         .onTap = tap}),
                        340)}});
  return sheet;
}

// Shows chat rows for direct chats and groups, with the marks that can stand beside the title and
// the preview: ticks, unread counts, pinned and muted.
QWidget* buildChatRows() {
  auto* sheet = new Sheet(QStringLiteral("Chat list rows"));
  const auto tap = [] {};
  // Takes the config by value, so that it can add the handler and then move the config into the
  // row. The handler is captured by reference, which holds because the lambda is used only inside
  // this function.
  const auto row = [&](TlChatListItemConfig config) {
    // Replaces whatever handler the config had, so the cells below need not set one.
    config.onTap = tap;
    return sized(new TlChatListItem(std::move(config)), 380);
  };
  // One row has an unread count and no tick, the other a tick and no count, so each mark is seen
  // by itself at the end of its row.
  sheet->addRow(QStringLiteral("direct"),
                {{QStringLiteral("unread, online"), row({.title = QStringLiteral("Anna Lind"),
                                                         .online = true,
                                                         .time = QStringLiteral("09:41"),
                                                         .preview = QStringLiteral("See you at the station"),
                                                         .unreadCount = 3})},
                 {QStringLiteral("read tick, pinned"), row({.title = QStringLiteral("Ben Ode"),
                                                            .time = QStringLiteral("Yesterday"),
                                                            .tick = TlMessageTick::read,
                                                            .preview = QStringLiteral("Thanks!"),
                                                            .pinned = true})}});
  // The count of 1200 has four digits, to show what a large number does to the badge and to the
  // room left for the preview. The second row puts the failed tick on the selected background,
  // where its colour must still stand out.
  sheet->addRow(QStringLiteral("group"),
                {{QStringLiteral("muted, unread"), row({.title = QStringLiteral("Design team"),
                                                        .isGroup = true,
                                                        .time = QStringLiteral("Mon"),
                                                        .preview = QStringLiteral("Cleo: new mockups are up"),
                                                        .unreadCount = 1200,
                                                        .muted = true})},
                 {QStringLiteral("selected, failed"), row({.title = QStringLiteral("Weekend trip"),
                                                           .isGroup = true,
                                                           .time = QStringLiteral("12:02"),
                                                           .tick = TlMessageTick::failed,
                                                           .preview = QStringLiteral("Photo"),
                                                           .selected = true})}});
  // In the last cell the title and the time are both long, and they compete for the same 380
  // pixels. It shows which of them gives way.
  sheet->addRow(QStringLiteral("dense"), {{QStringLiteral("sending"), row({.title = QStringLiteral("Anna Lind"),
                                                                           .time = QStringLiteral("09:42"),
                                                                           .tick = TlMessageTick::sending,
                                                                           .preview = QStringLiteral("On my way"),
                                                                           .dense = true})},
                                          {QStringLiteral("long title and time"),
                                           row({.title = QStringLiteral("A very long chat title that does not fit"),
                                                .time = QStringLiteral("A long time label that takes room"),
                                                .tick = TlMessageTick::sent,
                                                .preview = QStringLiteral("Short")})}});
  return sheet;
}

// Shows what stands between the bubbles of a thread: call entries, system lines, the day and
// loading pills, and the skeleton shown while messages load.
QWidget* buildThread() {
  auto* sheet = new Sheet(QStringLiteral("Thread elements"));
  // The entries keep the size they ask for. The first has an action with its label, the second has
  // neither and sets the video icon instead, so both forms are seen.
  sheet->addRow(
      QStringLiteral("calls"),
      {{QStringLiteral("missed, call back"), new TlCallEntry({.label = QStringLiteral("Missed call · 09:41"),
                                                              .alert = true,
                                                              .actionLabel = QStringLiteral("Call back"),
                                                              .onAction = [] {}})},
       {QStringLiteral("video"),
        new TlCallEntry({.label = QStringLiteral("Outgoing video call · 4:12 · 10:05"), .icon = TlCallIcon::video})}});
  // Only the system line is given a width, because its text is meant to fill the thread. The two
  // pills are as wide as their own text.
  sheet->addRow(
      QStringLiteral("lines"),
      {{QStringLiteral("system"), sized(new TlThreadLine(QStringLiteral("Anna added Ben to the group")), 300)},
       {QStringLiteral("day"), new TlDayPill(QStringLiteral("Today"))},
       {QStringLiteral("loading"), new TlLoadingPill(QStringLiteral("Loading earlier messages"))}});
  auto* narrow = new TlThreadSkeleton(QStringLiteral("Loading messages"), false);
  // Only the width is chosen here; the height is the one the skeleton asks for. The flag passed
  // above selects the layout for one pane or two, so width and flag have to be kept in step by
  // hand.
  narrow->setFixedSize(300, narrow->sizeHint().height());
  auto* wide = new TlThreadSkeleton(QStringLiteral("Loading messages"), true);
  wide->setFixedSize(480, wide->sizeHint().height());
  sheet->addRow(QStringLiteral("skeleton"),
                {{QStringLiteral("one pane, 300"), narrow}, {QStringLiteral("two panes"), wide}});
  return sheet;
}

// Builds one bubble and gives it a final size. The grid would otherwise have to settle a width for
// text that can wrap.
QWidget* bubbleCell(TlMessageBubbleConfig config) {
  auto* bubble = new TlMessageBubble(std::move(config));
  // A short bubble keeps its own width and a long one is held to 300: a hint of 180 stays 180,
  // while 420 becomes 300 and the text wraps.
  const int width = std::min(bubble->sizeHint().width(), 300);
  // The height is asked for the width just chosen; the height from the size hint would belong to
  // the unwrapped text.
  bubble->setFixedSize(width, bubble->heightForWidth(width));
  return bubble;
}

// Shows message bubbles with text, with the extra lines a group message can have, and with media.
// Children and quotes are created in place and handed over as plain pointers inside the config.
QWidget* buildBubbles() {
  auto* sheet = new Sheet(QStringLiteral("Message bubbles"));
  // The direction is given twice, here for the text and as outgoing for the bubble. The two must
  // agree, or the text is drawn for the other side.
  const auto text = [](const char* body, bool out) { return new TlBubbleText(QString::fromUtf8(body), {}, out); };
  // The received bubble has no tick, while both sent ones do. The last one is highlighted as well,
  // so the highlight is seen on an outgoing bubble.
  sheet->addRow(QStringLiteral("text"),
                {{QStringLiteral("received"), bubbleCell({.child = text("See you at the station at nine?", false),
                                                          .time = QStringLiteral("09:41")})},
                 {QStringLiteral("sent, read"), bubbleCell({.outgoing = true,
                                                            .child = text("On my way", true),
                                                            .time = QStringLiteral("09:42"),
                                                            .tick = TlMessageTick::read})},
                 {QStringLiteral("sending, highlighted"), bubbleCell({.outgoing = true,
                                                                      .child = text("Found it", true),
                                                                      .time = QStringLiteral("09:43"),
                                                                      .tick = TlMessageTick::sending,
                                                                      .highlighted = true})}});
  // Mentions are given as start and end offsets, with the end left out: in the first text 0 to 5
  // is "@Anna" and 15 to 19 is "@Ben". In the second, 5 to 10 is "@Cleo", and the highlight from 0
  // to 4 covers "Sure". The first mention is marked as the reader's own, so both kinds stand side
  // by side. The quotes take the same direction flag as the text.
  sheet->addRow(
      QStringLiteral("group"),
      {{QStringLiteral("name, forward, quote, edited"),
        bubbleCell(
            {.child = new TlBubbleText(
                 QStringLiteral("@Anna yes, and @Ben too"),
                 {{.start = 0, .end = 5, .isMe = true, .onTap = [] {}}, {.start = 15, .end = 19, .onTap = [] {}}},
                 false, {{10, 13}}),
             .time = QStringLiteral("10:02"),
             .senderName = QStringLiteral("Cleo Moss"),
             .forwardedFrom = QStringLiteral("Forwarded from Ben Ode"),
             .quote = new TlBubbleQuote(QStringLiteral("Anna Lind"),
                                        QStringLiteral("Are we all coming to the station on Saturday morning?"), false),
             .editedLabel = QStringLiteral("Edited")})},
       {QStringLiteral("sent with quote and mention"),
        bubbleCell({.outgoing = true,
                    .child = new TlBubbleText(QStringLiteral("Sure @Cleo"), {{.start = 5, .end = 10}}, true, {{0, 4}}),
                    .time = QStringLiteral("10:03"),
                    .tick = TlMessageTick::sent,
                    .quote = new TlBubbleQuote(QStringLiteral("Cleo Moss"), QStringLiteral("Coming?"), true)})}});
  // The failed cell reports its failure through the media style and has no tick. The sticker cell
  // is bare and uses an avatar as its picture, so the page needs no image file; being highlighted
  // too, it shows how a highlight looks without the usual bubble.
  sheet->addRow(QStringLiteral("media"),
                {{QStringLiteral("file"),
                  bubbleCell({.child = new TlBubbleAttachment(QStringLiteral("file"), QStringLiteral("report.pdf"),
                                                              QStringLiteral("2.4 MB")),
                              .time = QStringLiteral("11:00")})},
                 {QStringLiteral("failed"),
                  bubbleCell({.outgoing = true,
                              .child = new TlBubbleAttachment(QStringLiteral("photo"), QStringLiteral("beach.jpg")),
                              .time = QStringLiteral("11:01"),
                              .mediaStyle = TlBubbleMediaStyle{.edgeToEdge = true, .failed = true}})},
                 {QStringLiteral("sticker, highlighted"),
                  bubbleCell({.outgoing = true,
                              .child = new TlAvatar(QStringLiteral("Sticker"), TlAvatarSize::xl),
                              .time = QStringLiteral("11:02"),
                              .tick = TlMessageTick::sent,
                              .bare = true,
                              .highlighted = true})}});
  return sheet;
}

// Shows what a people list displays when it has no rows to show, its loading skeleton and header,
// and the footer of the people picker.
QWidget* buildPeopleStates() {
  auto* sheet = new Sheet(QStringLiteral("People list states and picker footer"));
  const auto panel = [](TlPeopleSearchState::Config config) {
    auto* state = new TlPeopleSearchState(std::move(config));
    // One size for all panels, so the icon, texts and button can be compared from cell to cell.
    state->setFixedSize(320, 340);
    return state;
  };
  // The first title has a quotation mark inside the quoted search text, to show that it is drawn
  // as typed. That panel has no action, while the other two offer to try again, so the layout is
  // seen with and without the button.
  sheet->addRow(QStringLiteral("panels"),
                {{QStringLiteral("no results"),
                  panel({.icon = QStringLiteral("user-search"),
                         .title = QStringLiteral("Nobody found for \"an\"na\""),
                         .body = QStringLiteral("Check the spelling, or search by phone number. Only people with a "
                                                "Talvio account appear here.")})},
                 {QStringLiteral("offline"),
                  panel({.icon = QStringLiteral("wifi-off"),
                         .title = QStringLiteral("Search needs a connection"),
                         .body = QStringLiteral("Talvio cannot connect right now. People appear again when you are "
                                                "back online."),
                         .actionLabel = QStringLiteral("Try again"),
                         .onAction = [] {}})},
                 {QStringLiteral("failed"), panel({.icon = QStringLiteral("alert-triangle"),
                                                   .title = QStringLiteral("People could not be loaded"),
                                                   .body = QStringLiteral("Something went wrong. Try again."),
                                                   .actionLabel = QStringLiteral("Try again"),
                                                   .onAction = [] {}})}});
  auto* skeleton = new TlPeopleSkeleton(TlPersonRowDensity::dense);
  // The height is cut to six rows, half of the twelve the caption speaks of. It is counted in the
  // skeleton's own row height, so it follows the density.
  skeleton->setFixedSize(320, 6 * skeleton->rowHeight());
  auto* compact = new TlPeopleSkeleton(TlPersonRowDensity::compact);
  // The same six rows at the compact density, with a narrower width to show how the bars shrink.
  compact->setFixedSize(200, 6 * compact->rowHeight());
  sheet->addRow(QStringLiteral("skeleton"),
                {{QStringLiteral("dense (6 of 12)"), skeleton},
                 {QStringLiteral("compact, narrow"), compact},
                 {QStringLiteral("header"), sized(new TlPeopleListHeader(QStringLiteral("Contacts")), 240)}});
  // Takes the buttons by value and moves them into the footer.
  const auto footer = [](int count, std::vector<QWidget*> buttons, bool dense, int width) {
    auto* bar = new TlPeoplePickerFooter(count, std::move(buttons), dense);
    // The height depends on the width, because buttons that do not fit side by side are stacked
    // and need more room. Fixing both keeps the grid from stretching or cutting the bar.
    bar->setFixedSize(width, bar->heightForWidth(width));
    return bar;
  };
  // The widths choose the layout: a single short button fits on one line at 360, while two long
  // labels at 280 have to be stacked. In the cell with nobody picked the button gets no callback,
  // which is how the buttons page makes a disabled one.
  sheet->addRow(
      QStringLiteral("footer"),
      {{QStringLiteral("one line"), footer(3, {new TlButton(QStringLiteral("Next"), [] {})}, false, 360)},
       {QStringLiteral("dense, nobody"),
        footer(0, {new TlButton(QStringLiteral("Add"), nullptr, TlButtonVariant::primary, TlButtonSize::desktop)}, true,
               300)},
       {QStringLiteral("stacked and wrapped"),
        footer(12,
               {new TlButton(
                    QStringLiteral("Cancel and go back"), [] {}, TlButtonVariant::secondary),
                new TlButton(QStringLiteral("Add the selected people"), [] {})},
               false, 280)}});
  return sheet;
}

// The calls are chained so that one constant registers all the pages. addSection returns true, so
// the chain runs to its end, and from left to right, which is the order the pages are rendered in.
// A call that returned false would keep the later pages out. The names go into the file names, as
// in person_rows-dark.png, so two pages with the same name would overwrite each other's pictures.
const bool registered =
    addSection({QStringLiteral("avatars"), &buildAvatars}) && addSection({QStringLiteral("ticks"), &buildTicks}) &&
    addSection({QStringLiteral("person_rows"), &buildPersonRows}) &&
    addSection({QStringLiteral("chat_rows"), &buildChatRows}) && addSection({QStringLiteral("thread"), &buildThread}) &&
    addSection({QStringLiteral("bubbles"), &buildBubbles}) &&
    addSection({QStringLiteral("people_states"), &buildPeopleStates});

}  // namespace

}  // namespace talvio::gallery
