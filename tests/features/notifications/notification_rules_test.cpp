/*
 * Checks the notification rules as plain calls, with no backend: whether a push is shown or
 * skipped, whether its chat is on screen, which words the notification carries, and how payloads,
 * ids and settings are read back. A decision's PushShown flags are what the text builders take, so
 * the tests hand them such values directly. The chat stack and the list of recent pushes keep
 * state between calls, so within their tests each expectation depends on the calls before it.
 */
#include "core/router/app_routes.h"
#include "features/notifications/domain/notification_rules.h"
#include "features/notifications/domain/notification_settings.h"
#include "features/notifications/domain/push_payload.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace Qt::StringLiterals;

// Each call gives the same message id and time, so two calls with the same arguments are the same
// message. mentionsMe is not set here; the decision table sets it for each row.
PushNewMessage message(const QString& chatId = u"c1"_s, const QString& text = u"Hello there"_s, bool group = false) {
  PushNewMessage push;
  push.chatId = chatId;
  push.messageId = u"m1"_s;
  push.senderId = u"u2"_s;
  push.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
  push.isGroup = group;
  push.preview = TextContent{text};
  return push;
}

// The values go by position: enabled, sound, showPreview, showSender, orgHidesPreviews. Swapping
// two of them still compiles.
const NotificationSettings previewsOn{true, true, true, true, false};

// The rows fix which rule wins when several apply. The row with a chat both on screen and muted
// must give chatOnScreen, and a mention lifts a mute but not notifications that are turned off.
TEST(NotificationRules, DecisionsFollowTheOrderOfTheRules) {
  struct Case {
    const char* name;
    PushMoment moment;
    bool mention;
    NotificationSettings settings;
    PushDecision expected;
  };
  // By position: muted, chat on screen, session present, paused, text hidden by policy. Only the
  // session is set, so nothing in this moment holds a push back.
  const PushMoment ok{false, false, true, false, false};
  const NotificationSettings off{false, true, true, true, false};
  const Case cases[] = {
      {"no session", {false, false, false, false, false}, true, previewsOn, PushSkipped{PushSkipReason::noSession}},
      {"off beats a mention", ok, true, off, PushSkipped{PushSkipReason::notificationsOff}},
      {"paused", {false, false, true, true, false}, true, previewsOn, PushSkipped{PushSkipReason::paused}},
      {"on screen before muted",
       {true, true, true, false, false},
       true,
       previewsOn,
       PushSkipped{PushSkipReason::chatOnScreen}},
      {"muted", {true, false, true, false, false}, false, previewsOn, PushSkipped{PushSkipReason::muted}},
      {"a mention breaks a mute",
       {true, false, true, false, false},
       true,
       previewsOn,
       PushShown{true, true, true, true}},
      {"policy hides the text",
       {false, false, true, false, true},
       false,
       previewsOn,
       PushShown{true, false, true, false}},
      {"organisation hides the text",
       ok,
       false,
       {true, false, true, false, true},
       PushShown{false, false, false, false}},
  };
  for (const Case& c : cases) {
    PushNewMessage push = message();
    push.mentionsMe = c.mention;
    // The decisions are compared in text form, so a row notices only differences that toString
    // writes out.
    EXPECT_EQ(toString(decidePush(c.moment, push, c.settings)), toString(c.expected)) << c.name;
  }
  // This is the moment in which a mention got through above; a reaction in the same muted chat is
  // still skipped.
  PushReaction reaction{u"c1"_s, u"m1"_s, u"u2"_s, u"👍"_s, QDateTime::currentDateTimeUtc(), false, true};
  EXPECT_EQ(decideReaction({true, false, true, false, false}, reaction, previewsOn),
            PushDecision(PushSkipped{PushSkipReason::muted}));
}

// The id has to match a whole path segment: "c1" and "c10" differ in both directions, so a prefix
// test would fail here.
TEST(NotificationRules, ChatPathsCompareTheChatIdAndIncludeScreensBelow) {
  struct Case {
    QString path;
    QString chatId;
    bool onScreen;
  };
  // An escaped slash belongs to the id while a bare one ends it: "a%20b%2Fc" reads as "a b/c", but
  // "/chats/a b/c" does not name that chat. An empty id matches nothing, even on "/chats/".
  const std::vector<Case> cases = {
      {u"/chats/c1"_s, u"c1"_s, true},
      {u"/chats/c1/info"_s, u"c1"_s, true},
      {u"/chats/c10"_s, u"c1"_s, false},
      {u"/chats/c1"_s, u"c10"_s, false},
      {u"/chats/a%20b%2Fc"_s, u"a b/c"_s, true},
      {u"/chats/a b/c"_s, u"a b/c"_s, false},
      // The router's own encoding leaves quotes and brackets as they are.
      {AppRoutes::chat(u"it's (1)"_s), u"it's (1)"_s, true},
      {AppRoutes::chat(u"it's (1)"_s) + u"/media"_s, u"it's (1)"_s, true},
      // Hex digits in either case.
      {u"/chats/%c3%bc"_s, u"\u00fc"_s, true},
      {u"/chats/%C3%BC"_s, u"\u00fc"_s, true},
      {u"/chats/"_s, QString(), false},
      {u"/settings"_s, u"settings"_s, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isChatPath(c.path, c.chatId), c.onScreen) << c.path.toStdString();
}

TEST(NotificationRules, ContentCountsPerChatAndHidesWhatTheDecisionHides) {
  const auto& texts = AppLocalizations::english();
  // One stack serves the whole test, so each part uses its own chat id to start counting from one.
  ChatNotificationStack stack;
  // The first value allows the sender's name and the second the message text, so the title stays
  // and the body falls back to a general phrase.
  const PushShown hidden{true, false, true, false};
  auto first = chatNotificationFor(u"Nila"_s, hidden, texts, message(), u"Nila"_s, stack);
  EXPECT_EQ(first.title, u"Nila"_s);
  EXPECT_EQ(first.body, u"New message"_s);
  // The stack counts calls and not message ids: the same message given twice reads as two.
  // Dropping repeats has to happen earlier.
  auto second = chatNotificationFor(u"Nila"_s, hidden, texts, message(), u"Nila"_s, stack);
  EXPECT_EQ(second.body, u"2 new messages"_s);
  // With the text hidden the body already holds the count, so there is no separate summary.
  EXPECT_FALSE(second.summary.has_value());
  EXPECT_FALSE(second.previewShown);

  // Direct chat with names hidden: the title would name the sender.
  EXPECT_EQ(
      chatNotificationFor(u"Nila"_s, PushShown{false, false, true, false}, texts, message(u"c2"_s), {}, stack).title,
      u"Talvio"_s);
  // A blank title falls back to the product name.
  EXPECT_EQ(chatNotificationFor(u"   "_s, hidden, texts, message(u"c3"_s), {}, stack).title, u"Talvio"_s);

  const PushShown shown{true, true, true, false};
  // The sender's name is trimmed before it goes in front of the text. A single message gives no
  // list of lines.
  auto group1 = chatNotificationFor(u"Team"_s, shown, texts, message(u"g"_s, u"one"_s, true), u" Ari "_s, stack);
  EXPECT_EQ(group1.body, u"Ari: one"_s);
  EXPECT_TRUE(group1.lines.isEmpty());
  auto group2 = chatNotificationFor(u"Team"_s, shown, texts, message(u"g"_s, u"two"_s, true), u"Ari"_s, stack);
  EXPECT_EQ(group2.body, u"Ari: two"_s);
  EXPECT_EQ(group2.summary, std::optional<QString>(u"2 new messages"_s));
  EXPECT_EQ(group2.lines, (QStringList{u"Ari: one"_s, u"Ari: two"_s}));

  // These five bring the chat to seven messages. No sender name is given, so their lines hold the
  // text alone.
  for (int i = 3; i <= 7; ++i)
    chatNotificationFor(u"Team"_s, shown, texts, message(u"g"_s, QString::number(i), true), {}, stack);
  // The eighth message is added directly to read the stack's own result. The count covers all
  // eight, but the lines kept are "4" to "8", so the oldest three have been dropped.
  const auto [count, lines] = stack.add(u"g"_s, u"8"_s);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(lines.size(), ChatNotificationStack::maxLines);
  EXPECT_EQ(lines.first(), u"4"_s);
}

// In a direct chat the title already names the person who reacted, so the body leaves the name
// out.
TEST(NotificationRules, ReactionsNameTheReactorOnlyInGroups) {
  const auto& texts = AppLocalizations::english();
  PushReaction reaction{u"g"_s, u"m1"_s, u"u2"_s, u"🎉"_s, QDateTime::currentDateTimeUtc(), true, false};
  EXPECT_EQ(reactionNotificationFor(u"Team"_s, {true, true, true, false}, texts, reaction, u"Ari"_s).body,
            u"Ari reacted 🎉 to your message"_s);
  reaction.isGroup = false;
  const auto direct = reactionNotificationFor(u"Ari"_s, {true, true, true, false}, texts, reaction, u"Ari"_s);
  EXPECT_EQ(direct.body, u"Reacted 🎉 to your message"_s);
  EXPECT_EQ(direct.title, u"Ari"_s);
  // Hiding the text hides the emoji too.
  EXPECT_EQ(reactionNotificationFor(u"Ari"_s, {true, false, true, false}, texts, reaction, {}).body,
            u"New reaction to your message"_s);
}

// The exact strings matter: a payload without an action leaves the key out, and reading it back
// gives open.
TEST(NotificationRules, PayloadsAreStrictAndBounded) {
  EXPECT_EQ(payloadFor(u"c1"_s), uR"({"chatId":"c1"})"_s);
  EXPECT_EQ(payloadFor(u"c1"_s, NotificationAction::markRead), uR"({"chatId":"c1","action":"mark_read"})"_s);
  struct Case {
    QString payload;
    QString actionId;
    std::optional<NotificationResponse> expected;
  };
  // The action id wins over an action missing from the payload, and it may also carry a whole
  // payload itself when the first argument is empty. A wrong type, an empty chat id or a
  // non-object gives no response at all. Length counts as well: a 300-character id is refused, and
  // so is a long payload whose chat id is fine.
  const Case cases[] = {
      {payloadFor(u"c1"_s), {}, NotificationResponse{u"c1"_s, NotificationAction::open}},
      {payloadFor(u"c1"_s), u"mark_read"_s, NotificationResponse{u"c1"_s, NotificationAction::markRead}},
      {{}, payloadFor(u"c1"_s, NotificationAction::reply), NotificationResponse{u"c1"_s, NotificationAction::reply}},
      {u"not json"_s, u"neither"_s, std::nullopt},
      {u"[1]"_s, {}, std::nullopt},
      {uR"({"chatId":""})"_s, {}, std::nullopt},
      {uR"({"chatId":7})"_s, {}, std::nullopt},
      {uR"({"chatId":"c1","action":5})"_s, {}, std::nullopt},
      {uR"({"chatId":")"_s + QString(300, u'x') + u"\"}"_s, {}, std::nullopt},
      {uR"({"chatId":"c1","pad":")"_s + QString(4000, u'x') + u"\"}"_s, {}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(responseOf(c.payload, c.actionId), c.expected) << c.payload.left(40).toStdString();
}

TEST(NotificationRules, NotificationIdsAreStable31BitHashes) {
  // The mask clears the top bit, so 0xE40C292C becomes 0x640C292C and the id stays non-negative as
  // a signed 32-bit number. Fixed expected values also rule out a hash that is seeded anew for
  // each run.
  EXPECT_EQ(notificationIdFor(QString()), 0x811C9DC5u & 0x7FFFFFFFu);
  EXPECT_EQ(notificationIdFor(u"a"_s), 0xE40C292Cu & 0x7FFFFFFFu);
  EXPECT_EQ(notificationIdFor(u"c1"_s), notificationIdFor(u"c1"_s));
}

TEST(NotificationRules, RecentForgetsTheOldestPastItsCapacity) {
  Recent recent;
  // This adds 501 ids, which pushes out "0". The newest is then still known, while "0" counts as
  // new again.
  for (int i = 0; i <= 500; ++i) EXPECT_TRUE(recent.addMessageId(QString::number(i)));
  EXPECT_FALSE(recent.addMessageId(u"500"_s));
  EXPECT_TRUE(recent.addMessageId(u"0"_s));
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(5, Qt::UTC);
  EXPECT_TRUE(recent.addReaction(u"m"_s, u"u"_s, u"👍"_s, at));
  EXPECT_FALSE(recent.addReaction(u"m"_s, u"u"_s, u"👍"_s, at));
  // The time is part of what makes a reaction the same one, so the same emoji without a time is
  // new.
  EXPECT_TRUE(recent.addReaction(u"m"_s, u"u"_s, u"👍"_s, std::nullopt));
}

TEST(NotificationSettingsForms, StoredJsonAndWireFormsReadStrictly) {
  const NotificationSettings settings{false, true, true, false, true};
  EXPECT_EQ(NotificationSettings::fromJson(settings.toJson()), settings);
  // A missing orgHidesPreviews reads as false, while a missing "sound" below makes the whole read
  // throw.
  EXPECT_FALSE(NotificationSettings::fromJson(
                   Json::parse(R"({"enabled":true,"sound":true,"showPreview":false,"showSender":true})"))
                   .orgHidesPreviews);
  EXPECT_ANY_THROW(
      NotificationSettings::fromJson(Json::parse(R"({"enabled":true,"showPreview":false,"showSender":true})")));
  EXPECT_ANY_THROW(DeviceNotificationSettingsDto::fromJson(Json::parse(R"({"preview":"yes"})")));
  const auto dto =
      DeviceNotificationSettingsDto::fromJson(Json::parse(R"({"preview":null,"sound":false,"orgHidesPreviews":true})"));
  // A null preview counts as not sent, and the organisation's rule is read but never written back,
  // so only "sound" remains.
  EXPECT_EQ(dto.toJson().dump(), R"({"sound":false})");
  const auto merged = dto.applyTo(settings);
  EXPECT_FALSE(merged.sound);
  EXPECT_TRUE(merged.showPreview);
  // The wire form has no "enabled", so applying it keeps the device's own value.
  EXPECT_FALSE(merged.enabled);
}

}  // namespace
}  // namespace talvio
