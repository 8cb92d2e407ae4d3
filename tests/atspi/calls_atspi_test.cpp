// A call held from the keyboard as a screen reader hears it: the panel holds
// the focus, its controls are named buttons, a control keeps the focus as its
// state changes, the focus comes back after the call, Escape tucks the call
// away behind a bar that is a button, and an incoming call is read out and
// reached with one key.

#include "atspi/atspi_app.h"
#include "core/router/app_routes.h"
#include "core/widgets/focus_order.h"
#include "features/calls/application/call_providers.h"
#include "support/eventually.h"

#include <QSet>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using atspitest::AtSpiAppTest;

class CallsAtSpiTest : public AtSpiAppTest {
 protected:
  std::optional<Call> call() { return container->read(callControllerProvider); }
  template <typename Phase>
  bool in() {
    const auto now = call();
    return now && now->phase.template is<Phase>();
  }
  void openAnna() {
    router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
    ASSERT_TRUE(until([&] {
      QWidget* button = find(QStringLiteral("chat.header.voiceCall"));
      return button && button->isVisible() && button->isEnabled();
    }));
    // The chat places its own first focus on its thread once its messages show.
    ASSERT_TRUE(until([&] {
      for (QWidget* row : app->findChildren<QWidget*>()) {
        if (row->objectName().startsWith(QStringLiteral("chat.message.")) && row->isVisible()) return true;
      }
      return false;
    }));
  }
  // Puts the focus on the control with `key`, as the user would after the chat has opened.
  void focusOn(const QString& key) {
    QWidget* control = find(key);
    ASSERT_NE(control, nullptr) << key.toStdString();
    reader->settle(std::chrono::milliseconds(600));
    for (int attempt = 0; attempt < 5 && focus() != control; ++attempt) {
      control->setFocus(Qt::TabFocusReason);
      reader->settle(std::chrono::milliseconds(500));
    }
    ASSERT_EQ(focus(), control) << focusKey().toStdString();
  }
};

TEST_F(CallsAtSpiTest, ThePanelHoldsTheFocusKeepsItOnMuteAndGivesItBackAfterTheCall) {
  openAnna();
  focusOn(QStringLiteral("chat.header.voiceCall"));
  reader->settle();

  // Enter on "Voice call": the panel opens with the focus on its first control, named.
  size_t mark = reader->events().size();
  press(Qt::Key_Return);
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Mute")) << describe(reader->events()).toStdString();
  ASSERT_TRUE(until([&] { return in<CallOutgoingRinging>(); }));

  // Tab goes round the panel's buttons only, in the order they are laid out.
  QStringList heard;
  for (int i = 0; i < 7; ++i) {
    mark = reader->events().size();
    press(Qt::Key_Tab);
    heard.append(focusAfter(mark));
  }
  EXPECT_EQ(heard, QStringList({"Video", "End", "Minimise", "Maximise", "Close", "Mute", "Video"}));
  // And back the other way.
  press(Qt::Key_Tab, Qt::ShiftModifier);
  press(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(focusKey(), QStringLiteral("call.window.close"));
  press(Qt::Key_Tab);
  ASSERT_EQ(focusKey(), QStringLiteral("call.mute"));

  // Anna answers; the body is built anew and Mute keeps the focus.
  reader->clearEvents();
  server().control("POST", QStringLiteral("/control/calls/accept"), {{"userId", "user-anna"}});
  ASSERT_TRUE(until([&] { return in<CallConnected>(); }));
  reader->settle();
  ASSERT_NE(focus(), nullptr);
  EXPECT_EQ(focusKey(), QStringLiteral("call.mute"));
  for (const QString& name : focusNames()) EXPECT_EQ(name, QStringLiteral("Mute")) << focusNames().join(", ").toStdString();

  // Space mutes and the focus stays on the control, which now reads "Unmute"; again, "Mute".
  mark = reader->events().size();
  press(Qt::Key_Space);
  ASSERT_TRUE(until([&] { return call() && call()->flags.muted; }));
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Unmute")) << describe(reader->events()).toStdString();
  EXPECT_EQ(focusKey(), QStringLiteral("call.mute"));
  mark = reader->events().size();
  press(Qt::Key_Space);
  ASSERT_TRUE(until([&] { return call() && !call()->flags.muted; }));
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Mute"));
  const QSet<QString> panel{"Mute", "Unmute", "Video", "End", "Minimise", "Maximise", "Close"};
  for (const QString& name : focusNames()) {
    EXPECT_TRUE(panel.contains(name)) << "the focus left the panel for '" << name.toStdString() << "'";
  }

  // End: the end screen keeps the focus in the panel, then it is back on "Voice call".
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  ASSERT_EQ(focusKey(), QStringLiteral("call.end"));
  mark = reader->events().size();
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return !call().has_value(); }));
  EXPECT_TRUE(until([&] { return focusKey() == QStringLiteral("chat.header.voiceCall"); }));
  EXPECT_TRUE(reader->waitFor([](const AtSpiClient::Event& e) {
    return e.kind == QStringLiteral("focus:") && e.sourceName == QStringLiteral("Voice call");
  }, std::chrono::seconds(10), mark)) << describe(reader->events()).toStdString();
}

TEST_F(CallsAtSpiTest, EscapeTucksTheCallAwayAndTheCallBarIsAButtonThatBringsItBack) {
  openAnna();
  focusOn(QStringLiteral("chat.header.voiceCall"));
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return focusKey() == QStringLiteral("call.mute"); }));
  reader->settle();

  // Escape: the call goes on behind the bar, the focus back where it came from.
  size_t mark = reader->events().size();
  press(Qt::Key_Escape);
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Voice call")) << describe(reader->events()).toStdString();
  ASSERT_TRUE(call().has_value());
  AtSpiClient::Node bar;
  ASSERT_TRUE(until([&] {
    bar = reader->find([&](const AtSpiClient::Node& node) {
      return reader->name(node).startsWith(QStringLiteral("On a call with Anna Keller"));
    });
    return bar.valid();
  }));
  EXPECT_EQ(reader->roleName(bar), QStringLiteral("push button"));
  ASSERT_TRUE(reader->actions(bar).contains(QStringLiteral("Press"))) << reader->actions(bar).join(", ").toStdString();

  // Pressed by the reader, the bar brings the panel back with the focus on its first control.
  mark = reader->events().size();
  ASSERT_TRUE(reader->doAction(bar, QStringLiteral("Press")));
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Mute")) << describe(reader->events()).toStdString();
  EXPECT_TRUE(until([&] { return focusKey() == QStringLiteral("call.mute"); }));

  // And from the keyboard: Escape again, then Ctrl+Shift+A from anywhere.
  press(Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return focusKey() == QStringLiteral("chat.header.voiceCall"); }));
  mark = reader->events().size();
  press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Mute"));
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  ASSERT_EQ(focusKey(), QStringLiteral("call.end"));
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return !call().has_value(); }));
  EXPECT_TRUE(until([&] { return focusKey() == QStringLiteral("chat.header.voiceCall"); })) << focusPath();
}

TEST_F(CallsAtSpiTest, AnIncomingCallIsReadOutAndOneKeyReachesItsButtons) {
  openAnna();
  focusOn(QStringLiteral("chat.header.search"));
  reader->settle();
  reader->clearEvents();
  server().control("POST", QStringLiteral("/control/calls/start"),
                   {{"callerId", "user-anna"}, {"chatId", "chat-anna"}, {"kind", "VIDEO"}});
  // Read out wherever the focus is.
  const auto heard = reader->waitFor([](const AtSpiClient::Event& e) {
    return e.kind == QStringLiteral("object:state-changed:showing") && e.detail1 == 1 &&
           e.sourceRole == QStringLiteral("notification");
  });
  ASSERT_TRUE(heard) << describe(reader->events()).toStdString();
  EXPECT_EQ(heard->sourceName, QStringLiteral("Incoming video call from Anna Keller"));
  EXPECT_EQ(focusKey(), QStringLiteral("chat.header.search")) << "the card does not take the focus by itself";

  // The card is a route named for the call, its buttons real buttons, in their order.
  const AtSpiClient::Node card = reader->findNamed(QStringLiteral("Incoming video call from Anna Keller"),
                                                   QStringLiteral("dialog"));
  ASSERT_TRUE(card.valid());
  QStringList buttons;
  for (const auto& node : reader->focusable(card)) {
    buttons.append(reader->name(node));
    EXPECT_EQ(reader->roleName(node), QStringLiteral("push button"));
    EXPECT_TRUE(reader->actions(node).contains(QStringLiteral("Press"))) << reader->name(node).toStdString();
  }
  EXPECT_EQ(buttons, QStringList({"Decline", "Voice only", "Accept"}));

  // Ctrl+Shift+A reaches Accept from anywhere; Shift+Tab goes back through Voice only.
  size_t mark = reader->events().size();
  press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Accept"));
  mark = reader->events().size();
  press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Voice only"));
  press(Qt::Key_Tab);
  {
    QStringList order;
    for (QWidget* w : FocusOrder::stops(app.get())) order.append(w->objectName());
    ASSERT_EQ(focusKey(), QStringLiteral("call.card.accept")) << order.join(" ").toStdString();
  }

  // Accept: the call's panel takes the focus on a named control, never an unnamed node.
  mark = reader->events().size();
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return in<CallConnected>(); }));
  reader->settle();
  QStringList focused;
  for (size_t i = mark; i < reader->events().size(); ++i) {
    if (reader->events()[i].kind == QStringLiteral("focus:")) focused.append(reader->events()[i].sourceName);
  }
  // The reader may record a burst of focus events out of their order: where
  // the focus stays is read from the window, what was heard from the events.
  EXPECT_TRUE(until([&] { return focusKey() == QStringLiteral("call.camera"); })) << focusKey().toStdString();
  EXPECT_TRUE(focused.contains(QStringLiteral("Camera"))) << describe(reader->events()).toStdString();
  EXPECT_FALSE(focused.contains(QString())) << focused.join(", ").toStdString();

  // Hung up from the far side: the focus goes back where it was before the card.
  server().control("POST", QStringLiteral("/control/calls/end"), {{"userId", "user-anna"}});
  ASSERT_TRUE(until([&] { return !call().has_value(); }));
  EXPECT_TRUE(until([&] { return focusKey() == QStringLiteral("chat.header.search"); })) << focusPath();
}

}  // namespace
}  // namespace talvio
