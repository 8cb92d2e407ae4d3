// Chat rows and message rows inside the virtualised list.
#include "gallery.h"

#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_message_bubble_row.h"
#include "core/widgets/tl_virtual_list.h"

namespace talvio::gallery {

namespace {

// Keys are the strings "0" to "999", and the delegate turns a key back into a number to derive the
// row's sample data. The height for each key comes from measure, without building a row.
QWidget* chatList() {
  auto* list = new TlVirtualList;
  // Remainders spread the variants: key 10 is no group (10 % 3 = 1), not online (10 % 4 = 2), has
  // no tick as it is even, and shows 11 unread because 10 % 5 = 0. Adding one keeps key 0 from
  // showing zero unread.
  list->setDelegate({.build = [](const QString& key) -> QWidget* {
                       const int i = key.toInt();
                       auto* row =
                           new TlChatListItem({.title = QStringLiteral("Chat %1").arg(i),
                                               .isGroup = i % 3 == 0,
                                               .online = i % 4 == 1,
                                               .time = QStringLiteral("09:%1").arg(i, 2, 10, QLatin1Char('0')),
                                               .tick = i % 2 ? std::optional(TlMessageTick::read) : std::nullopt,
                                               .preview = QStringLiteral("Message number %1").arg(i),
                                               .unreadCount = i % 5 == 0 ? i + 1 : 0,
                                               .selected = i == 2,
                                               .onTap = [] {}});
                       row->setKey(QStringLiteral("gallery.chat.") + key);
                       return row;
                     },
                     .measure = [](const QString&, int) { return TlChatListItem::rowHeight(false); }});
  QStringList keys;
  for (int i = 0; i < 1000; ++i) keys << QString::number(i);
  list->setKeys(keys);
  list->setFixedSize(380, 300);
  return list;
}

QWidget* thread() {
  // Static storage lets the build callback use this table without capturing it and after thread()
  // has returned.
  static const char* const texts[] = {"See you at the station at nine?", "On my way",
                                      ("The train is late by ten minutes, so I will wait by the big clock "
                                       "near the entrance. Bring the tickets!"),
                                      "Great"};
  auto* list = new TlVirtualList;
  list->setReversed(true);
  list->setSurface(ColorRole::bg);
  // Unlike the chat list, this delegate gives no measure, and its texts differ in length. Key 1 is
  // outgoing, says "On my way" at 09:01 and has a read tick; key 2 is incoming, takes the long
  // text and has none.
  list->setDelegate({.build = [](const QString& key) -> QWidget* {
    const int i = key.toInt();
    const bool out = i % 2 == 1;
    auto* bubble = new TlMessageBubble({.outgoing = out,
                                        .child = new TlBubbleText(QString::fromUtf8(texts[i % 4]), {}, out),
                                        .time = QStringLiteral("09:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                                        .tick = out ? std::optional(TlMessageTick::read) : std::nullopt});
    auto* row = new TlMessageBubbleRow(bubble);
    row->setObjectName(QStringLiteral("gallery.message.") + key);
    return row;
  }});
  QStringList keys;
  for (int i = 0; i < 500; ++i) keys << QString::number(i);
  list->setKeys(keys);
  list->setFixedSize(380, 300);
  return list;
}

QWidget* buildLists() {
  auto* sheet = new Sheet(QStringLiteral("Long lists"));
  sheet->addRow(QStringLiteral("virtualised"), {{QStringLiteral("chats, top"), chatList()},
                                                {QStringLiteral("thread, newest at the bottom"), thread()}});
  return sheet;
}

// This name also exists in the other section files; internal linkage keeps each constant separate,
// and its initialisation performs the registration.
const bool registered = addSection({QStringLiteral("long_lists"), &buildLists});

}  // namespace

}  // namespace talvio::gallery
