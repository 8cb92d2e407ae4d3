// What announce() sends over the accessibility bus: an event that a screen
// reader speaks without the focus moving, from a node it reads as a notification.

#include "core/widgets/kit_widget.h"
#include "support/atspi_client.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(AnnouncerAtSpiTest, AnAnnouncementArrivesAsANotificationShowingItsText) {
  if (!AtSpiClient::available()) GTEST_SKIP() << "no accessibility bus (run under testing/with-atspi)";
  AtSpiClient reader;
  ASSERT_TRUE(reader.listen());
  QWidget window;
  window.resize(400, 300);
  window.show();
  reader.settle();
  reader.clearEvents();

  // Each announcement, not only the first, and with the text it had then.
  for (const QString& text : {QStringLiteral("Anna Keller, Are you there?"), QStringLiteral("3 matches")}) {
    reader.clearEvents();
    announce(&window, text);
    const auto shown = reader.waitFor([](const AtSpiClient::Event& e) {
      return e.kind == QStringLiteral("object:state-changed:showing") && e.detail1 == 1;
    });
    ASSERT_TRUE(shown) << text.toStdString() << "\n" << describe(reader.events()).toStdString();
    EXPECT_EQ(shown->sourceRole, QStringLiteral("notification"));
    EXPECT_EQ(shown->sourceName, text);
  }
}

}  // namespace
}  // namespace talvio
