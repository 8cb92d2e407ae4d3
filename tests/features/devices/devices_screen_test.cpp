// The devices screen against the dev backend: real widgets offscreen, the
// container's providers and a real keyring.

#include "core/widgets/tl_button.h"
#include "core/widgets/tl_device_row.h"
#include "core/widgets/tl_text.h"
#include "features/devices/presentation/devices_screen.h"
#include "features/signed_in_screen_test.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The list is fetched from this path; a single sign-out sends DELETE to it plus "/" and the device
// id, and the bulk sign-out sends DELETE to it plus "/other".
const QString devicesPath = QStringLiteral("/api/v1/mobile/devices");
// A button's object name is this prefix followed by the device id, so cutting the prefix off
// "devices.signOut.abc" yields "abc", which also names the row and ends the DELETE path.
const QString signOutPrefix = QStringLiteral("devices.signOut.");

class DevicesScreenTest : public accounttest::SignedInScreenTest {
 protected:
  // Other sign-ins of the demo user.
  void signInElsewhere(int count) {
    // The test's own sign-in counts as a device too, so signInElsewhere(2) leads to three rows.
    for (int i = 0; i < count; ++i) server().createSession(QStringLiteral("user-demo"));
  }

  void open() {
    // The pointer is not kept: the tests reach the widgets through window_ and their object names.
    // newWindow has to run before window_ is read on the next line.
    auto* screen = new DevicesScreen(*container, {}, newWindow(480, 800));
    screen->resize(window_->size());
    window_->show();
  }

  QList<TlButton*> signOutButtons() const {
    // The escaped dot at the end matters: it keeps "devices.signOutAll" and
    // "devices.signOutAllError" out of the result, because an "A" follows "signOut" there.
    return window_->findChildren<TlButton*>(QRegularExpression(QStringLiteral("^devices\\.signOut\\.")));
  }
  int rows() const { return int(window_->findChildren<TlDeviceRow*>().size()); }
  size_t requests(const QString& method, const QString& path) { return server().requests(method, path).size(); }
};

TEST_F(DevicesScreenTest, SignsOutOneDeviceWithoutAsking) {
  signInElsewhere(2);
  open();
  // The rows arrive asynchronously, so the test polls; it stops here on failure because the steps
  // below index into the buttons.
  ASSERT_TRUE(until([&] { return rows() == 3; }));
  // The organisation's limit, once the policy is known.
  EXPECT_TRUE(until([&] {
    // The limit can arrive later than the rows, so the sentence is polled for separately instead
    // of being read once.
    return find<TlText>(QStringLiteral("settings.description"))->text() ==
           QStringLiteral("These devices are signed in to your account. You can use up to 3 devices.");
  }));
  // This device has its badge and no button; the two others have one each.
  auto buttons = signOutButtons();
  // Guards the accesses to buttons[0] and buttons[1] below.
  ASSERT_EQ(buttons.size(), 2);
  // Taken before the press, because the button goes away together with its row once the sign-out
  // succeeds.
  const QString id = buttons[0]->objectName().mid(signOutPrefix.size());
  EXPECT_TRUE(buttons[0]->accessiblePress());
  // While it runs, nothing else can start.
  EXPECT_TRUE(buttons[0]->busy());
  // No event loop turn lies between the press and these checks, so the other buttons must be
  // blocked synchronously within the press itself.
  EXPECT_FALSE(buttons[1]->interactive());
  EXPECT_FALSE(find<TlButton>(QStringLiteral("devices.signOutAll"))->interactive());

  ASSERT_TRUE(until([&] { return rows() == 2; }));
  EXPECT_EQ(find(QStringLiteral("devices.row.") + id), nullptr);
  EXPECT_EQ(requests(QStringLiteral("DELETE"), devicesPath + QStringLiteral("/") + id), 1u);
  // The buttons are looked up again, since the list from before the sign-out still contains the
  // pointer of the removed row.
  EXPECT_TRUE(signOutButtons()[0]->interactive());
}

TEST_F(DevicesScreenTest, SignsOutAllOthersAfterTheConfirmation) {
  signInElsewhere(2);
  open();
  ASSERT_TRUE(until([&] { return rows() == 3; }));
  ASSERT_TRUE(shown(QStringLiteral("devices.signOutAll")));

  // Cancelling sends nothing.
  find<TlButton>(QStringLiteral("devices.signOutAll"))->accessiblePress();
  ASSERT_TRUE(until([&] { return find(QStringLiteral("dialog.cancel")) != nullptr; }));
  bool bodyNamesBoth = false;
  // The dialog's body is found by its text, so the loop goes through the window's texts and
  // accepts a match in one of them. Both other sessions are called "Device", hence the doubled
  // name.
  for (auto* text : window_->findChildren<TlText*>()) {
    bodyNamesBoth |=
        text->text() == QStringLiteral("Device and Device will be signed out now. This computer stays signed in.");
  }
  EXPECT_TRUE(bodyNamesBoth);
  find<TlButton>(QStringLiteral("dialog.cancel"))->accessiblePress();
  // The dialog has to be gone before the button is pressed again; otherwise the wait for the
  // confirm button could be met by the old dialog.
  ASSERT_TRUE(until([&] { return find(QStringLiteral("dialog.cancel")) == nullptr; }));
  EXPECT_EQ(requests(QStringLiteral("DELETE"), devicesPath + QStringLiteral("/other")), 0u);

  find<TlButton>(QStringLiteral("devices.signOutAll"))->accessiblePress();
  ASSERT_TRUE(until([&] { return find(QStringLiteral("dialog.confirm")) != nullptr; }));
  find<TlButton>(QStringLiteral("dialog.confirm"))->accessiblePress();
  ASSERT_TRUE(until([&] { return rows() == 1; }));
  // One request covers both devices, and the cancelled attempt before it added none.
  EXPECT_EQ(requests(QStringLiteral("DELETE"), devicesPath + QStringLiteral("/other")), 1u);
  // Only this device is left: no footer.
  EXPECT_FALSE(shown(QStringLiteral("devices.signOutAll")));
  EXPECT_TRUE(signOutButtons().isEmpty());
}

TEST_F(DevicesScreenTest, AFailedSignOutShowsUnderItsRowAndTheNextAttemptClearsIt) {
  signInElsewhere(1);
  open();
  ASSERT_TRUE(until([&] { return rows() == 2; }));
  TlButton* button = signOutButtons()[0];
  const QString id = button->objectName().mid(signOutPrefix.size());
  // The scripted 500 answers the first DELETE for this id; the second press below gets the
  // backend's normal answer and removes the row.
  server().script(ScriptedAnswer{.method = QStringLiteral("DELETE"),
                                 .path = devicesPath + QStringLiteral("/") + id,
                                 .status = 500,
                                 .body = nlohmann::json{{"message", "boom"}}});
  button->accessiblePress();
  auto* row = find<TlDeviceRow>(QStringLiteral("devices.row.") + id);
  // errorText() may be null before the failure arrives, so the pointer is tested before its
  // visibility.
  ASSERT_TRUE(until([&] { return row->errorText() && row->errorText()->isVisibleTo(window_.get()); }));
  EXPECT_EQ(row->errorText()->text(), QStringLiteral("Something went wrong. Try again."));
  // A failure of one device belongs to its row and must not appear in the footer's error as well.
  EXPECT_FALSE(shown(QStringLiteral("devices.signOutAllError")));

  signOutButtons()[0]->accessiblePress();
  ASSERT_TRUE(until([&] { return rows() == 1; }));
}

TEST_F(DevicesScreenTest, AFailingFetchShowsItsFailureWithARetry) {
  // Scripted before open(), so that the screen's first fetch already meets the failure.
  server().script(ScriptedAnswer{.path = devicesPath, .status = 500, .body = nlohmann::json{{"message", "boom"}}});
  open();
  ASSERT_TRUE(until([&] { return shown(QStringLiteral("devices.loadError")); }));
  EXPECT_FALSE(shown(QStringLiteral("devices.loading")));
  EXPECT_EQ(find<TlText>(QStringLiteral("devices.loadError"))->text(),
            QStringLiteral("Something went wrong. Try again."));

  find<TlButton>(QStringLiteral("devices.retry"))->accessiblePress();
  // Nobody signed in elsewhere, so a successful retry lists this device alone.
  ASSERT_TRUE(until([&] { return rows() == 1; }));
  EXPECT_FALSE(shown(QStringLiteral("devices.loadError")));
  EXPECT_TRUE(shown(QStringLiteral("devices.list")));
}

}  // namespace
}  // namespace talvio
