/*
 * Feeds live messages and chat lists to a real NotificationCenter and LocalNotificationPresenter
 * and checks the D-Bus calls that a recording service received. In the fixture a message travels
 * from the rig's transport as a push to the center, which has the presenter show it; clicks come
 * back as responses and end in the list of taps. Settings, policy and gate are read through
 * callbacks into fixture fields, so a test changes them by assignment. Delivery is asynchronous:
 * checks wait for a state, or run the event loop for a fixed time where nothing may happen. The
 * last test builds its own presenters to play several runs.
 */
#include "core/diagnostics/uncaught_errors.h"
#include "core/security/secure_store_keys.h"
#include "features/notifications/application/notification_center.h"
#include "features/notifications/data/local_notification_presenter.h"
#include "features/notifications/notification_fixtures.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"
#include "support/in_memory_secure_store.h"
#include "support/notification_server_recorder.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <qcorotimer.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace notificationstest;

// The transport, rules, host logic and presenter together, speaking D-Bus to
// a recording notification service on the private test bus.
class DesktopNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the private bus the recorder has no service name to answer under, so the test is
    // skipped rather than failed.
    if (!recorder.registered()) GTEST_SKIP() << "no private session bus (run under scripts/with-test-session)";
    presenter = std::make_shared<LocalNotificationPresenter>();
    NotificationCenter::Inputs inputs;
    inputs.presenter = presenter;
    inputs.texts = &AppLocalizations::english();
    // Looks in the fixture's current list, so the center sees what setList() stored last.
    inputs.chatOf = [this](const QString& id) -> std::optional<Chat> {
      for (const Chat& c : list) {
        if (c.id == id) return c;
      }
      return std::nullopt;
    };
    inputs.settings = [this] { return settings; };
    inputs.policyHidesPreviews = [this] { return policyHides; };
    inputs.gate = [this] { return gate; };
    inputs.foreground = [] { return false; };
    inputs.location = [] { return u"/chats"_s; };
    inputs.paused = [](const QDateTime&) { return false; };
    // Stands in for the directory of people. It records each id asked for, and with slowLookups it
    // takes 150 ms, which opens a window for newer messages or a sign-out. The id is taken by
    // value because the coroutine still needs it after the wait.
    inputs.personName = [this](QString id) -> QCoro::Task<std::optional<QString>> {
      lookups.append(id);
      if (slowLookups) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(150);
        co_await timer;
      }
      co_return u"Person "_s + id;
    };
    inputs.handleTap = [this](const NotificationResponse& response) { taps.append(response); };
    inputs.clock = &rig.clock;
    center = std::make_shared<NotificationCenter>(std::move(inputs));
    // The center is not subscribed to anything by itself here; these two listeners carry pushes in
    // from the transport and clicks in from the presenter.
    pushes = rig.transport->received().listen([this](const PushPayload& push) { center->onPush(push); });
    responses = presenter->responses().listen([this](const NotificationResponse& r) { center->onResponse(r); });
    bool initialized = false;
    // The lambda captures nothing and takes its values as parameters, since those are copied into
    // the coroutine's frame. Captures would live in the temporary lambda object, which is gone
    // once the task first suspends.
    [](std::shared_ptr<LocalNotificationPresenter> p, bool* done) -> QCoro::Task<> {
      co_await p->initialize(notificationTextsOf(AppLocalizations::english()));
      *done = true;
    }(presenter, &initialized);
    ASSERT_EVENTUALLY(initialized);
    // No earlier gate is passed, as at program start.
    center->onGate(std::nullopt, gate);
    ASSERT_EVENTUALLY(rig.transport->running());
    // The baseline: three chats with nothing unread and a last message at second 1. Tests send
    // theirs from second 5 on, so they are newer than what the list already knows.
    setList({chat(u"c1"_s, 0, 1, u"u2"_s, u"old"_s), chat(u"c2"_s, 0, 1, u"u3"_s, u"old"_s),
             chat(u"g1"_s, 0, 1, u"u4"_s, u"old"_s, true)});
  }

  // GoogleTest calls this even when SetUp() skipped, with both subscriptions still default
  // constructed.
  void TearDown() override {
    pushes.cancel();
    responses.cancel();
  }

  // Gives the same list to the center, which closes notifications of chats that were read, and to
  // the transport, which may find new messages in it.
  void setList(QList<Chat> chats) {
    list = chats;
    center->onChatList(list);
    rig.chats.add(list);
  }

  // The service shows `count` notifications and the presenter has had the
  // answer to each (it learns a notification's id from that answer).
  bool presented(qsizetype count) { return recorder.open().size() == count && presenter->shown().size() == count; }

  // Sends a message as a live notice alone; the chat list stays as it was until setList(). Passing
  // std::nullopt as the name makes the center ask personName for it.
  void say(const QString& chatId, const QString& id, const QString& sender, int second, const QString& text,
           std::optional<QString> name = u"Ari"_s) {
    rig.live.add(LiveMessage{liveMessage(chatId, id, sender, second, text), name});
  }

  // Declared first and so destroyed last: the service outlives the presenter that talks to it. The
  // rig likewise stays until the center, which holds a pointer to its clock, is gone.
  NotificationServerRecorder recorder;
  TransportRig rig;
  std::shared_ptr<LocalNotificationPresenter> presenter;
  std::shared_ptr<NotificationCenter> center;
  QList<Chat> list;
  std::optional<NotificationSettings> settings = NotificationSettings{true, true, true, true, false};
  // Empty means that the policy is not known yet, which is different from false.
  std::optional<bool> policyHides = false;
  AppGate gate = AppGate::signedIn();
  bool slowLookups = false;
  QStringList lookups;
  QList<NotificationResponse> taps;
  Subscription pushes;
  Subscription responses;
};

TEST_F(DesktopNotifications, AMessageFromAnotherClientShowsOneNotificationWithItsText) {
  say(u"c1"_s, u"m1"_s, u"u2"_s, 5, u"Lunch at noon?"_s);
  // The chat list then reports the same message.
  Chat grown = chat(u"c1"_s, 1, 5, u"u2"_s, u"Lunch at noon?"_s);
  // Unread goes from 0 to 1 for the message the live notice already brought, so both sources now
  // report m1.
  setList({grown, list[1], list[2]});
  ASSERT_EVENTUALLY_EQ(recorder.calls().size(), 1);
  // The condition is never true, so the loop runs the full 100 ms and a duplicate would have time
  // to arrive.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  ASSERT_EQ(recorder.calls().size(), 1);
  const auto shown = recorder.calls().first();
  EXPECT_EQ(shown.appName, u"Talvio"_s);
  // In a direct chat the title comes from the chat, "Peer u2", and not from the name "Ari" sent
  // with the message.
  EXPECT_EQ(shown.summary, u"Peer u2"_s);
  EXPECT_EQ(shown.body, u"Lunch at noon?"_s);
  // The list alternates keys and labels; the key "default" stands for a click on the notification
  // itself.
  EXPECT_EQ(shown.actions.mid(0, 1), QStringList{u"default"_s});
  EXPECT_TRUE(shown.actions.contains(u"Mark as read"_s));
  // The desktop finds the program's name, icon and notification settings by it.
  EXPECT_EQ(shown.hints.value(u"desktop-entry"_s).toString(), u"talvio"_s);

  // A second message of the chat replaces the first notification.
  ASSERT_EVENTUALLY(presented(1));
  say(u"c1"_s, u"m2"_s, u"u2"_s, 6, u"Or one?"_s);
  ASSERT_EVENTUALLY_EQ(recorder.calls().size(), 2);
  EXPECT_EQ(recorder.calls()[1].replaces, shown.id);
  EXPECT_EQ(recorder.open().size(), 1);
  // The count line appears from the second message on; the first body had none.
  EXPECT_EQ(recorder.open().first().body, u"Or one?\n2 new messages"_s);
}

TEST_F(DesktopNotifications, MutedChatsStayQuietUnlessTheMessageMentionsTheUser) {
  Chat muted = list[0].withMutedUntil(mutedForever());
  setList({muted, list[1], list[2]});
  // Sent before the mention, so a notification for it would be the first call and fail the check
  // of the body below.
  say(u"c1"_s, u"m1"_s, u"u2"_s, 5, u"quiet"_s);
  Message mention = liveMessage(u"c1"_s, u"m2"_s, u"u2"_s, 6, u"@you look"_s);
  // The mention is taken from this list of ids; the "@you" in the text is for the reader.
  mention.mentions = {me};
  rig.live.add(LiveMessage{mention, u"Ari"_s});
  ASSERT_EVENTUALLY_EQ(recorder.calls().size(), 1);
  EXPECT_EQ(recorder.calls().first().body, u"@you look"_s);
  // Normal urgency: a critical one would pass do-not-disturb and never expire.
  EXPECT_EQ(recorder.calls().first().hints.value(u"urgency"_s).toInt(), 1);
  EXPECT_EQ(recorder.calls().first().hints.value(u"sound-name"_s).toString(), u"message-new-instant"_s);
}

TEST_F(DesktopNotifications, TheBodyIsEscapedWhereTheServerReadsMarkupAndSilenceIsAsked) {
  // Built by hand and shown through the presenter directly, so the center's rules play no part.
  // Nothing here asks for a sound, which is why the hints must ask for silence.
  ChatNotification note;
  note.chatId = u"c1"_s;
  note.title = u"Ari <dev>"_s;
  note.body = u"<a href=\"x\">link</a> & <img src=\"y\">"_s;
  note.summary = u"2 new messages"_s;
  note.previewShown = true;
  // The presenter and the note are passed by value, so the coroutine keeps its own hold on them
  // while it waits for the service.
  auto show = [](std::shared_ptr<LocalNotificationPresenter> p, ChatNotification n, bool* done) -> QCoro::Task<> {
    co_await p->initialize(notificationTextsOf(AppLocalizations::english()));
    co_await p->showChat(std::move(n));
    *done = true;
  };
  bool plainShown = false;
  show(presenter, note, &plainShown);
  ASSERT_EVENTUALLY(plainShown);
  EXPECT_EQ(recorder.calls().last().body, note.body + u"\n2 new messages"_s) << "a plain-text server shows it as it is";
  EXPECT_TRUE(recorder.calls().last().hints.value(u"suppress-sound"_s).toBool());
  EXPECT_FALSE(recorder.calls().last().hints.contains(u"sound-name"_s));

  recorder.setCapabilities({u"actions"_s, u"body"_s, u"body-markup"_s, u"body-hyperlinks"_s});
  // A new presenter is initialized after the change, so it meets a server that announces markup.
  auto reading = std::make_shared<LocalNotificationPresenter>();
  bool markupShown = false;
  show(reading, note, &markupShown);
  ASSERT_EVENTUALLY(markupShown);
  // Quotes are escaped as well as angle brackets and ampersands, while the line break before the
  // count stays a plain one.
  EXPECT_EQ(recorder.calls().last().body,
            u"&lt;a href=&quot;x&quot;&gt;link&lt;/a&gt; &amp; &lt;img src=&quot;y&quot;&gt;\n2 new messages"_s);
  EXPECT_EQ(recorder.calls().last().summary, note.title) << "the title is never markup";
}

TEST_F(DesktopNotifications, PreviewsStayHiddenWhileThePolicyIsUnknown) {
  policyHides.reset();
  say(u"g1"_s, u"m1"_s, u"u4"_s, 5, u"secret plan"_s);
  ASSERT_EVENTUALLY_EQ(recorder.calls().size(), 1);
  // The chat's name and the sender are still shown; only the text "secret plan" is held back.
  EXPECT_EQ(recorder.calls().first().summary, u"Team g1"_s);
  EXPECT_EQ(recorder.calls().first().body, u"New message from Ari"_s);
  EXPECT_TRUE(recorder.calls().first().actions.contains(u"Open Talvio"_s));
}

TEST_F(DesktopNotifications, ATapOpensTheChatOnlyForNotificationsOfThisSession) {
  say(u"c1"_s, u"m1"_s, u"u2"_s, 5, u"tap me"_s);
  ASSERT_EVENTUALLY(presented(1));
  const quint32 id = recorder.open().first().id;
  // Cleared first, so a token found later can have come only from this click.
  qunsetenv("XDG_ACTIVATION_TOKEN");
  recorder.invoke(id, u"default"_s, u"click-token"_s);
  ASSERT_EVENTUALLY_EQ(taps.size(), 1);
  EXPECT_EQ(taps.first(), (NotificationResponse{u"c1"_s, NotificationAction::open}));
  // The click's token is there for the window's activation that follows.
  EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), u"click-token"_s);
  // The environment belongs to the whole process, so the token would otherwise reach later tests.
  qunsetenv("XDG_ACTIVATION_TOKEN");
  EXPECT_EQ(center->stack().count(u"c1"_s), 0) << "opening the chat clears its count";

  // A button whose payload names another chat, and an id this run never showed, lead nowhere.
  recorder.invoke(id, payloadFor(u"c2"_s, NotificationAction::markRead));
  recorder.invoke(id + 100, u"default"_s);
  // The valid click goes last: if either of the two before it produced a tap, the size or the last
  // entry would not match.
  recorder.invoke(id, payloadFor(u"c1"_s, NotificationAction::markRead));
  ASSERT_EVENTUALLY_EQ(taps.size(), 2);
  EXPECT_EQ(taps.last(), (NotificationResponse{u"c1"_s, NotificationAction::markRead}));
}

TEST_F(DesktopNotifications, ReadingAChatClosesOnlyItsNotificationAndSignOutClearsAll) {
  say(u"c1"_s, u"m1"_s, u"u2"_s, 5, u"one"_s);
  say(u"c2"_s, u"m2"_s, u"u3"_s, 5, u"two"_s);
  say(u"g1"_s, u"m3"_s, u"u4"_s, 5, u"three"_s);
  // Raises the unread counts to 1, 3 and 1, so that the next list can lower them.
  setList({chat(u"c1"_s, 1, 5, u"u2"_s, u"one"_s), chat(u"c2"_s, 3, 5, u"u3"_s, u"two"_s),
           chat(u"g1"_s, 1, 5, u"u4"_s, u"three"_s, true)});
  ASSERT_EVENTUALLY(presented(3));
  // Taken while the notification is still open, as the service reports closings by id.
  const quint32 c1 = *presenter->shown().idOf(u"c1"_s);

  // Read elsewhere: c1 drops to 0; c2 only drops to 1 and keeps its notification.
  setList({chat(u"c1"_s, 0, 5, u"u2"_s, u"one"_s), chat(u"c2"_s, 1, 5, u"u3"_s, u"two"_s),
           chat(u"g1"_s, 1, 5, u"u4"_s, u"three"_s, true)});
  ASSERT_EVENTUALLY_EQ(recorder.open().size(), 2);
  EXPECT_EQ(recorder.closedByClient(), QList<quint32>{c1});
  EXPECT_EQ(recorder.calls().size(), 3) << "the others are neither closed nor shown again";

  // The field changes before the call, so a rule that reads the gate through the callback agrees
  // with the transition announced.
  gate = AppGate::signedOut();
  center->onGate(AppGate::signedIn(), gate);
  EXPECT_EVENTUALLY(recorder.open().isEmpty());
  EXPECT_EQ(presenter->shown().size(), 0);
}

TEST_F(DesktopNotifications, ASlowNameLookUpNeverLetsAnOlderMessageReplaceANewerOne) {
  slowLookups = true;
  // This message has no name and waits 150 ms for its look-up, while the next one has its name
  // ready. The calls must still come in the order of arrival: "first", then "second".
  say(u"g1"_s, u"m1"_s, u"u4"_s, 5, u"first"_s, std::nullopt);
  say(u"g1"_s, u"m2"_s, u"u5"_s, 6, u"second"_s, u"Bo"_s);
  ASSERT_EVENTUALLY_EQ(recorder.calls().size(), 2);
  EXPECT_EQ(recorder.calls()[0].body, u"Person u4: first"_s);
  EXPECT_EQ(recorder.calls()[1].body, u"Bo: second\n2 new messages"_s);
  EXPECT_EQ(recorder.open().size(), 1);

  // A look-up that ends after sign-out shows nothing.
  say(u"g1"_s, u"m3"_s, u"u6"_s, 7, u"late"_s, std::nullopt);
  // The look-ups so far are u4 and u6, since Bo's name came with the message. Waiting for the
  // second one places the sign-out inside its 150 ms.
  ASSERT_EVENTUALLY_EQ(lookups.size(), 2);
  gate = AppGate::signedOut();
  center->onGate(AppGate::signedIn(), gate);
  ASSERT_EVENTUALLY(center->idle());
  // Longer than the 150 ms look-up, so a late notification would show up here.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(250));
  EXPECT_EQ(recorder.calls().size(), 2);
  EXPECT_TRUE(recorder.open().isEmpty());
}

// A run ends with notifications on screen; the next run closes those whose
// chat was read meanwhile, and the next message of a chat replaces its old
// one. Only while the same notification service runs: the ids are its own,
// and a restarted service gives the same numbers to others.
TEST(EarlierRunNotifications, AreClosedOnceReadAndReplacedByTheChatsNext) {
  const auto notification = [](const QString& chatId, const QString& body) {
    ChatNotification n;
    n.chatId = chatId;
    n.title = u"Peer "_s + chatId;
    n.body = body;
    n.when = at(1);
    return n;
  };
  // Plays one run of the program: a new presenter over the given store, which is the only thing
  // the runs share. Initialization is started without waiting for it, so callers wait for its
  // effects.
  const auto run = [](std::shared_ptr<SecureStore> store) {
    auto presenter = std::make_shared<LocalNotificationPresenter>(QDBusConnection::sessionBus(), store);
    spawn(presenter->initialize(notificationTextsOf(AppLocalizations::english())));
    return presenter;
  };
  // Leaves the other inputs unset, which is enough because these tests only hand chat lists to the
  // center.
  const auto centerOver = [](std::shared_ptr<LocalNotificationPresenter> presenter) {
    NotificationCenter::Inputs inputs;
    inputs.presenter = presenter;
    inputs.texts = &AppLocalizations::english();
    return std::make_shared<NotificationCenter>(std::move(inputs));
  };
  auto store = std::make_shared<InMemorySecureStore>();
  quint32 read = 0;
  quint32 unread = 0;
  {
    // This recorder's lifetime is that of the first notification service; it spans two runs and
    // ends with the outer block.
    NotificationServerRecorder recorder;
    if (!recorder.registered()) GTEST_SKIP() << "no private session bus (run under scripts/with-test-session)";
    {
      // The presenter goes at the end of this inner block, but its notifications stay open at the
      // service. The wait below makes sure their record reached the store first.
      auto first = run(store);
      spawn(first->showChat(notification(u"c-read"_s, u"see you"_s)));
      spawn(first->showChat(notification(u"c-unread"_s, u"news"_s)));
      ASSERT_EVENTUALLY(first->shown().size() == 2 && store->entries().contains(SecureStoreKeys::shownNotifications));
    }
    read = recorder.openFor(u"Peer c-read"_s)->id;
    unread = recorder.openFor(u"Peer c-unread"_s)->id;

    // The next run's first chat list: c-read was read elsewhere meanwhile.
    auto second = run(store);
    auto center = centerOver(second);
    center->onChatList({chat(u"c-read"_s, 0, 1, u"u1"_s, u"see you"_s), chat(u"c-unread"_s, 3, 2, u"u2"_s, u"news"_s)});
    ASSERT_EVENTUALLY_EQ(recorder.closedByClient(), QList<quint32>{read});
    // Holds what an earlier run left on screen and this one has neither closed nor replaced:
    // c-read was closed, c-unread still has 3 unread.
    EXPECT_EQ(second->earlier().keys(), QStringList{u"c-unread"_s});

    spawn(second->showChat(notification(u"c-unread"_s, u"more news"_s)));
    ASSERT_EVENTUALLY_EQ(second->shown().size(), 1);
    // The id came from the stored record, as this run had not shown the chat before. Showing it
    // moves the chat from earlier() to shown().
    EXPECT_EQ(recorder.calls().last().replaces, unread);
    EXPECT_TRUE(second->earlier().isEmpty());
    center->onChatList(
        {chat(u"c-read"_s, 0, 1, u"u1"_s, u"see you"_s), chat(u"c-unread"_s, 0, 3, u"u2"_s, u"more news"_s)});
    // The total over both runs' notifications: c-read from before, and now c-unread. The repeated
    // zero for c-read closes nothing again.
    ASSERT_EVENTUALLY_EQ(recorder.closedByClient().size(), 2);
    EXPECT_TRUE(recorder.open().isEmpty());
    // With nothing left on screen the entry is removed, not kept as an empty list.
    EXPECT_EVENTUALLY(!store->entries().contains(SecureStoreKeys::shownNotifications));

    // Another run leaves one on screen for the restart below.
    spawn(second->showChat(notification(u"c-unread"_s, u"later"_s)));
    ASSERT_EVENTUALLY(store->entries().contains(SecureStoreKeys::shownNotifications));
  }

  // The service restarted: what its predecessor showed is not this one's.
  NotificationServerRecorder restarted;
  ASSERT_TRUE(restarted.registered());
  auto third = run(store);
  auto center = centerOver(third);
  // The chat is reported as read, which would close its old id if the record were still believed.
  center->onChatList({chat(u"c-unread"_s, 0, 3, u"u2"_s, u"later"_s)});
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(restarted.closedByClient().isEmpty());
  EXPECT_TRUE(third->earlier().isEmpty());
  EXPECT_EVENTUALLY(!store->entries().contains(SecureStoreKeys::shownNotifications));
}

}  // namespace
}  // namespace talvio
