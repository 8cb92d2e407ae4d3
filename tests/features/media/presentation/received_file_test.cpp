// Files sent by someone else: how their names read in the bubble and for
// assistive technology, what the save dialog proposes and where, and that a
// save that fails says so.

#include "core/di/provider_container.h"
#include "core/utils/file_names.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/media/application/media_providers.h"
#include "features/media/data/api_media_repository.h"
#include "features/media/domain/media_memory_cache.h"
#include "features/media/domain/media_repository.h"
#include "features/media/presentation/media_actions.h"
#include "features/media/presentation/media_message_body.h"
#include "shared/l10n/message_labels.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"
#include "core/utils/wait_for.h"
#include "support/ui_kit.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// U+202E makes the text after it display right to left, so "invoice", this character and "fdp.exe"
// look like "invoiceexe.pdf" although the name really ends in ".exe".
const QString kRightToLeftOverride = QString(QChar(0x202E));

// Runs each received name through both cleaners. shownFileName must give everything away, swapping
// a hidden character for a visible mark, while safeSaveName must return something usable as a
// plain file name in one folder.
TEST(FileNamesTest, NamesShowEveryCharacterThatIsThereAndSaveAsAPlainName) {
  struct Case {
    QString given;
    QString shown;
    QString saved;
  };
  // U+FFFD stands in once for each hidden character, so two hidden characters in a row give two
  // marks.
  const QString mark = QString(QChar(0xFFFD));
  // For saving, direction marks vanish while newline, tab and 0x7F each turn into a space. Only
  // the part after the last slash or backslash counts, and leading dots go too: "../../.bashrc"
  // becomes ".bashrc" and then "bashrc". When nothing is left, as with "dir/", " ... " or an empty
  // name, the result is "file".
  const std::vector<Case> cases{
      {QStringLiteral("invoice") + kRightToLeftOverride + QStringLiteral("fdp.exe"),
       QStringLiteral("invoice") + mark + QStringLiteral("fdp.exe"), QStringLiteral("invoicefdp.exe")},
      {QStringLiteral("report\nsecret.pdf"), QStringLiteral("report") + mark + QStringLiteral("secret.pdf"),
       QStringLiteral("report secret.pdf")},
      {QStringLiteral("../../.bashrc"), QStringLiteral("../../.bashrc"), QStringLiteral("bashrc")},
      {QStringLiteral("..\\windows\\evil.bat"), QStringLiteral("..\\windows\\evil.bat"), QStringLiteral("evil.bat")},
      {QStringLiteral("a\u2066b\u2069\u200F.txt"), QStringLiteral("a") + mark + QStringLiteral("b") + mark + mark +
                                                       QStringLiteral(".txt"),
       QStringLiteral("ab.txt")},
      {QStringLiteral("tab\there\x7f.txt"), QStringLiteral("tab") + mark + QStringLiteral("here") + mark +
                                                QStringLiteral(".txt"),
       QStringLiteral("tab here .txt")},
      {QStringLiteral("dir/"), QStringLiteral("dir/"), QStringLiteral("file")},
      {QStringLiteral(" ... "), QStringLiteral(" ... "), QStringLiteral("file")},
      {QString(), QString(), QStringLiteral("file")},
      {QStringLiteral("notes.txt"), QStringLiteral("notes.txt"), QStringLiteral("notes.txt")},
      {QStringLiteral("Привет мир.pdf"), QStringLiteral("Привет мир.pdf"), QStringLiteral("Привет мир.pdf")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shownFileName(c.given), c.shown) << c.given.toStdString();
    EXPECT_EQ(shownFileName(c.given).size(), c.given.size()) << "highlights over the name stay in place";
    EXPECT_EQ(safeSaveName(c.given), c.saved) << c.given.toStdString();
  }
  // Too long for the file system: cut, its extension kept.
  const QString longName = QString(300, QChar(u'ж')) + QStringLiteral(".pdf");
  // The name has 304 characters, but each of the 300 Cyrillic letters takes two bytes in UTF-8,
  // which makes 604 bytes with the extension. A cut that counted characters instead of bytes could
  // still come out too long.
  const QString cut = safeSaveName(longName);
  EXPECT_LE(QFile::encodeName(cut).size(), 255);
  EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf")));
}

// Saves without a dialog to a path the test names, and keeps what it was offered.
class RecordingFileSaver final : public FileSaver {
 public:
  // Notes the name before answering, so it is recorded even when path is empty and the answer is
  // the same as for a dismissed dialog.
  QCoro::Task<std::optional<QString>> choosePath(QWidget*, QString suggestedName) override {
    offered.append(suggestedName);
    std::optional<QString> chosen = path;
    co_return chosen;
  }
  // Grows with every call and is not cleared between saves, so a check against the whole list must
  // come before a second save.
  QStringList offered;
  std::optional<QString> path;
};

// Fails every download, so a save that succeeds with this repository must have got its bytes from
// somewhere else, here the memory cache.
class NoMediaRepository final : public MediaRepository {
 public:
  Stream<UploadProgress> upload(LocalFile, UploadPurpose, QList<double>) override { return {}; }
  Stream<DownloadProgress> download(Attachment, MediaVariant) override {
    return Stream<DownloadProgress>::of({DownloadFailed{AppFailure::network()}});
  }
  Stream<DownloadProgress> downloadToFile(Attachment, QString) override {
    return Stream<DownloadProgress>::of({DownloadFailed{AppFailure::network()}});
  }
  QCoro::Task<Result<QUrl>> resolveDownload(Attachment) override { co_return Err{AppFailure::notFound()}; }
  void forgetUrls(const QSet<QString>&) override {}
};

// Gives each test a window with a messenger, a container whose saver and repository are replaced
// by the fakes above, and a temporary folder that is deleted with the fixture.
class ReceivedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    window.resize(600, 400);
    messenger = new SnackBarMessenger(&window);
    window.show();
  }

  // Builds a message that has already been sent, with a server id and another person as sender.
  // Only the file name varies between tests.
  Message fileFromAnna(const QString& name) {
    Attachment a;
    a.id = QStringLiteral("m-file");
    a.fileName = name;
    a.mimeType = QStringLiteral("application/pdf");
    // Matches the five bytes of "hello" that the save test puts in the cache.
    a.sizeBytes = 5;
    Message m;
    m.clientId = QStringLiteral("c-file");
    m.id = QStringLiteral("m1");
    m.chatId = QStringLiteral("chat-anna");
    m.senderId = QStringLiteral("user-anna");
    m.status = MessageStatus::sent;
    m.sentAt = QDateTime::currentDateTimeUtc();
    m.content = FileContent{a, std::nullopt};
    return m;
  }

  // Gives an empty string when no notice is up, so a missing notice fails the comparison instead
  // of dereferencing null.
  QString shownNote() const {
    const SnackBarController* current = messenger->current();
    return current ? current->notice().message : QString();
  }

  // Declared before the container, which takes a share of it while being constructed. Both point
  // to the same object, so a test can change path between saves.
  std::shared_ptr<RecordingFileSaver> saver = std::make_shared<RecordingFileSaver>();
  ProviderContainer container{{fileSaverProvider.overrideWithValue(std::shared_ptr<FileSaver>(saver)),
                               mediaRepositoryProvider.overrideWithValue(
                                   std::shared_ptr<MediaRepository>(std::make_shared<NoMediaRepository>()))}};
  QWidget window;
  SnackBarMessenger* messenger = nullptr;
  QTemporaryDir folder;
};

// Builds the bubble for a name with a direction override and for one with a line break, then
// checks the drawn label, the accessible names and the preview, since each of them could pass on
// the raw name.
TEST_F(ReceivedFileTest, TheBubbleShowsTheNameAsItReallyIs) {
  for (const QString& name :
       {QStringLiteral("invoice") + kRightToLeftOverride + QStringLiteral("fdp.exe"), QStringLiteral("first\nsecond.pdf")}) {
    MediaBodyInputs in;
    in.message = fileFromAnna(name);
    std::unique_ptr<QWidget> body(mediaMessageBody(container, in, AppLocalizations::english()));
    ASSERT_TRUE(body);
    // The window becomes the parent, but the unique_ptr still deletes the body at the end of each
    // round. A QWidget takes itself off its parent when destroyed, so the window does not delete
    // it again.
    body->setParent(&window);
    body->show();
    auto* label = body->findChild<TlBubbleText*>();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->text().contains(kRightToLeftOverride));
    EXPECT_FALSE(label->text().contains(QLatin1Char('\n')));
    EXPECT_TRUE(label->text().contains(QChar(0xFFFD))) << "the hidden character shows where it is";
    // Read out the same way, and in the chat list's preview.
    for (QWidget* part : body->findChildren<QWidget*>()) {
      // Widgets without an accessible interface have nothing to read out and are passed over.
      const QAccessibleInterface* node = QAccessible::queryAccessibleInterface(part);
      if (!node) continue;
      const QString spoken = node->text(QAccessible::Name);
      EXPECT_FALSE(spoken.contains(kRightToLeftOverride)) << spoken.toStdString();
      EXPECT_FALSE(spoken.contains(QLatin1Char('\n'))) << spoken.toStdString();
    }
    const QString preview = contentPreview(in.message.content, AppLocalizations::english());
    EXPECT_FALSE(preview.contains(kRightToLeftOverride));
  }
}

// Saves one attachment from the cache and then one from a file on the device, each to a path that
// works and to one that does not, and checks outcome, notice and file content.
TEST_F(ReceivedFileTest, SavingProposesAPlainNameAndAFailedSaveSaysSo) {
  Message message = fileFromAnna(QStringLiteral("../../.bashrc"));
  const Attachment attachment = message.content.attachments().front();
  // Without these cached bytes the first save would have to download, and the fake repository
  // answers that with a network failure.
  container.read(mediaMemoryCacheProvider)->write(attachment, MediaVariant::original, QByteArray("hello"));

  saver->path = folder.filePath(QStringLiteral("bashrc"));
  EXPECT_EQ(waitForTask(saveAttachment(&window, container, attachment)), SaveOutcome::saved);
  EXPECT_EQ(saver->offered, QStringList{QStringLiteral("bashrc")});
  EXPECT_EQ(shownNote(), QStringLiteral("Saved."));
  QFile saved(folder.filePath(QStringLiteral("bashrc")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), QByteArray("hello"));

  // A folder that cannot take the file: the user is told, nothing is left.
  saver->path = folder.filePath(QStringLiteral("missing/bashrc"));
  // The folder "missing" is never created, so the target cannot be opened. The attachment is the
  // one that was just saved, so what fails is the writing and not the fetching.
  EXPECT_EQ(waitForTask(saveAttachment(&window, container, attachment)), SaveOutcome::failed);
  EXPECT_EQ(shownNote(), QStringLiteral("It could not be saved. Try again."));
  EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("missing/bashrc"))));

  // A file still on this device whose copy cannot be written says the same,
  // not that it could not be downloaded.
  QFile local(folder.filePath(QStringLiteral("staged.pdf")));
  ASSERT_TRUE(local.open(QIODevice::WriteOnly));
  local.write("pdf");
  // Closing flushes the buffered bytes to disk. Without it the copy could read an empty file.
  local.close();
  Attachment onDevice = attachment;
  onDevice.id = QStringLiteral("local-c-file");
  onDevice.url = QUrl::fromLocalFile(local.fileName()).toString();
  // A real repository is needed here because the fake one would fail the fetch itself, and the
  // test is about a fetch that works followed by a write that does not.
  auto deviceFiles = ApiMediaRepository::create({});
  ProviderContainer withFiles{{fileSaverProvider.overrideWithValue(std::shared_ptr<FileSaver>(saver)),
                               mediaRepositoryProvider.overrideWithValue(std::shared_ptr<MediaRepository>(deviceFiles))}};
  // The saver's path still points into the missing folder from the step above.
  EXPECT_EQ(waitForTask(saveAttachment(&window, withFiles, onDevice)), SaveOutcome::failed);
  EXPECT_EQ(shownNote(), QStringLiteral("It could not be saved. Try again."));
  // Only the target changes between this save and the failed one.
  saver->path = folder.filePath(QStringLiteral("copy.pdf"));
  EXPECT_EQ(waitForTask(saveAttachment(&window, withFiles, onDevice)), SaveOutcome::saved);
  QFile copy(folder.filePath(QStringLiteral("copy.pdf")));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  // Reading "pdf" and not "hello" shows that the staged file was copied and not the bytes cached
  // earlier.
  EXPECT_EQ(copy.readAll(), QByteArray("pdf"));
  deviceFiles->dispose();
}

TEST_F(ReceivedFileTest, TheSaveDialogOpensInTheDownloadsFolderWithThePlainName) {
  SystemFileSaver system;
  // The outer optional is empty while the dialog is still open. Once it is set, an empty inner one
  // means that the dialog was dismissed without a path.
  std::optional<std::optional<QString>> answer;
  // The lambda captures nothing and takes everything as parameters. The closure is a temporary
  // that is gone after this statement, so captures would dangle when the coroutine resumes,
  // whereas the references in its frame point to locals that are still alive.
  spawn([](SystemFileSaver& saver, QWidget* parent, std::optional<std::optional<QString>>& out) -> QCoro::Task<> {
    auto choosing = saver.choosePath(parent, safeSaveName(QStringLiteral("../../.bashrc")));
    out = co_await std::move(choosing);
  }(system, &window, answer));
  QFileDialog* dialog = nullptr;
  ASSERT_EVENTUALLY((dialog = window.findChild<QFileDialog*>(QStringLiteral("media.saveDialog"))) != nullptr);
  EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(saveFolder()).absolutePath());
  // "fileNameEdit" is the object name of the line edit in Qt's own file dialog, so the lookup
  // works only while the dialog is drawn by Qt and is not the platform's native one.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("bashrc"));
  // Dismissing the dialog lets the coroutine finish while the locals it refers to still exist.
  dialog->reject();
  ASSERT_EVENTUALLY(answer.has_value());
  EXPECT_FALSE(answer->has_value());
}

}  // namespace
}  // namespace talvio
