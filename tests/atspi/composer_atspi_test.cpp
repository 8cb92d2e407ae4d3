// Typing in the message box as a screen reader hears it: the text changes,
// and nothing else tells of a change that did not happen.

#include "atspi/atspi_app.h"
#include "core/router/app_routes.h"
#include "support/eventually.h"

#include <QTextEdit>

#include <map>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using atspitest::AtSpiAppTest;

class ComposerAtSpiTest : public AtSpiAppTest {};

TEST_F(ComposerAtSpiTest, TypingTellsOfNoRenameThatDidNotHappen) {
  router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
  QTextEdit* box = nullptr;
  ASSERT_TRUE(until([&] {
    for (QTextEdit* edit : app->findChildren<QTextEdit*>()) {
      if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) box = edit;
    }
    return box != nullptr;
  }));
  // Alt+M goes to the box, once the chat has shown its messages and placed its first focus.
  ASSERT_TRUE(until([&] {
    for (QWidget* row : app->findChildren<QWidget*>()) {
      if (row->objectName().startsWith(QStringLiteral("chat.message.")) && row->isVisible()) return true;
    }
    return false;
  }));
  reader->settle();
  for (int attempt = 0; attempt < 5 && focus() != box; ++attempt) {
    press(Qt::Key_M, Qt::AltModifier);
    until([&] { return focus() == box; });
    reader->settle(std::chrono::milliseconds(500));
  }
  ASSERT_EQ(focus(), box) << focusKey().toStdString();
  reader->settle();
  reader->clearEvents();
  const QString typed = QStringLiteral("See you at the meeting tomorrow");
  // At a person's pace: each key once the one before has arrived.
  for (const QChar c : typed) {
    const int before = int(box->toPlainText().size());
    QTest::keyClicks(box, QString(c));
    const bool typedOne = until([&] { return box->toPlainText().size() > before; });
    ASSERT_TRUE(typedOne) << "[" << box->toPlainText().toStdString() << "] focus on " << focusKey().toStdString();
  }
  ASSERT_TRUE(until([&] { return box->toPlainText() == typed; }))
      << "[" << box->toPlainText().toStdString() << "] focus on " << focusKey().toStdString();
  reader->settle(std::chrono::milliseconds(800));
  // A control whose name did change (the voice button becoming Send) tells
  // of it once; the rest of the screen stays quiet, key after key.
  std::map<QString, QStringList> renamed;
  for (const auto& e : reader->events()) {
    if (e.kind == QStringLiteral("object:property-change:accessible-name")) {
      renamed[e.source.path].append(e.sourceName + " (" + e.sourceRole + ")");
    }
  }
  EXPECT_LE(renamed.size(), 2u);
  for (const auto& [path, names] : renamed) EXPECT_EQ(names.size(), 1) << names.join(", ").toStdString();
}

}  // namespace
}  // namespace talvio
