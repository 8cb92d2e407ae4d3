/*
 * Checks how picked files are copied into private folders before they are sent, and how those
 * copies go away again. Staging makes one folder per message id under a common base, names the
 * copy safely, and later releases it, sweeps it up or wipes everything. Picked copies are an
 * earlier, separate set of temporary files under a root of their own. The tests work on real
 * temporary folders and look at paths, modes, sizes and log records, since a cleanup that fails is
 * logged rather than reported.
 */
#include "features/media/data/app_media_staging.h"
#include "features/media/data/picked_copies.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Returns the path so that a call can be nested where a path is needed. The file is closed when
// `file` goes out of scope, so the bytes are on disk for the caller.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// Keeps the permission bits and drops the file type. If the path cannot be read, the zeroed struct
// gives 0, which matches none of the expected modes.
int modeOf(const QString& path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return int(info.st_mode & 0777);
}

class MediaStagingTest : public ::testing::Test {
 protected:
  // Each call writes to the same `source.bin`, so a second pick replaces the bytes of the first.
  // Stage one file before picking the next. The display name is independent of the real path.
  LocalFile picked(const QString& name, const QByteArray& bytes, const QString& mime = QStringLiteral("image/gif")) {
    LocalFile file;
    file.path = writeFile(source.filePath(QStringLiteral("source.bin")), bytes);
    file.fileName = name;
    file.mimeType = mime;
    file.sizeBytes = bytes.size();
    return file;
  }

  QTemporaryDir cache;
  QTemporaryDir source;
  // The cache folder comes from a callback, which lets other tests supply one that throws or names
  // a folder that does not exist.
  AppMediaStaging staging{[this] { return cache.path(); }};
};

TEST(SafeStagingNameTest, NamesNeverLeaveTheirFolder) {
  const QString longStem(300, QLatin1Char('a'));
  // Dots at the start become one underscore, and separators and control characters one each: in
  // `../../etc/passwd` the first `..` and the first slash give `__`, the inner `..` stays, and the
  // next slash gives `_`. Surrounding spaces are trimmed, and a name with nothing left becomes
  // `file`.
  const std::vector<std::pair<QString, QString>> cases{
      {QStringLiteral("a:b.txt"), QStringLiteral("a_b.txt")},
      {QStringLiteral("...hidden"), QStringLiteral("_hidden")},
      {QStringLiteral("   "), QStringLiteral("file")},
      {QString(), QStringLiteral("file")},
      {QStringLiteral("."), QStringLiteral("_")},
      {QStringLiteral(".."), QStringLiteral("_")},
      {QStringLiteral("../../etc/passwd"), QStringLiteral("__.._etc_passwd")},
      {QStringLiteral("a\\b/c"), QStringLiteral("a_b_c")},
      {QStringLiteral("  spaced.png  "), QStringLiteral("spaced.png")},
      {QStringLiteral("tab\tand\nnewline"), QStringLiteral("tab_and_newline")},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(safeStagingName(name), safe) << name.toStdString();

  // 300 bytes: cut to 255 on a character boundary, the extension kept.
  const QString cut = safeStagingName(longStem + QStringLiteral(".jpeg"));
  // 300 letters and `.jpeg` make 305 bytes. Keeping the 5 bytes of the extension leaves room for
  // 250 letters.
  EXPECT_EQ(cut.toUtf8().size(), 255);
  EXPECT_TRUE(cut.endsWith(QStringLiteral(".jpeg")));
  const QString wide = safeStagingName(QString(150, QChar(0x00e9)) + QStringLiteral(".png"));
  // Each of these characters takes two bytes in UTF-8. Beside the 4 bytes of `.png`, 251 bytes are
  // left, which holds 125 whole characters, so the result may fall short of 255.
  EXPECT_LE(wide.toUtf8().size(), 255);
  EXPECT_TRUE(wide.endsWith(QStringLiteral(".png")));
  // A character cut in half would come back as a replacement character and break this round trip.
  EXPECT_EQ(QString::fromUtf8(wide.toUtf8()), wide);
}

TEST_F(MediaStagingTest, CopiesIntoAPrivateFolderPerMessageUnderSafeNames) {
  const LocalFile file = picked(QStringLiteral("../../outside.gif"), QByteArray(1000, 'x'));
  const Result<LocalFile> staged = resultOf(staging.copyIn(QStringLiteral("client-1"), file));
  ASSERT_TRUE(staged.ok()) << staged.toString().toStdString();
  const QString base = QDir(cache.path()).filePath(QStringLiteral("outbox-media"));
  const QString folder = QDir(base).filePath(QStringLiteral("client-1"));
  EXPECT_EQ(QFileInfo(staged.ok()->value.path).absolutePath(), folder);
  EXPECT_EQ(QFileInfo(staged.ok()->value.path).fileName(), QStringLiteral("__.._outside.gif"));
  EXPECT_EQ(staged.ok()->value.sizeBytes, 1000);
  // The name shown to people stays as picked; only the name on disk is made safe.
  EXPECT_EQ(staged.ok()->value.fileName, file.fileName);
  // Base, message folder and file are each closed to other users, so no single level has to
  // protect the rest.
  EXPECT_EQ(modeOf(base), 0700);
  EXPECT_EQ(modeOf(folder), 0700);
  EXPECT_EQ(modeOf(staged.ok()->value.path), 0600);

  // Already the staged copy: given back as it is.
  const Result<LocalFile> again = resultOf(staging.copyIn(QStringLiteral("client-1"), staged.ok()->value));
  ASSERT_TRUE(again.ok());
  // Staging the same message twice must be harmless: the file is its own source here, and copying
  // it over itself could destroy it.
  EXPECT_EQ(again.ok()->value, staged.ok()->value);

  // The same name again replaces the older copy.
  const Result<LocalFile> replaced =
      resultOf(staging.copyIn(QStringLiteral("client-1"), picked(QStringLiteral("../../outside.gif"), "short")));
  ASSERT_TRUE(replaced.ok());
  // Five bytes, the length of `short`: nothing of the 1000-byte copy is left behind it.
  EXPECT_EQ(QFileInfo(replaced.ok()->value.path).size(), 5);
}

TEST_F(MediaStagingTest, CopiesStopOneBytePastTheLimit) {
  const LocalFile file = picked(QStringLiteral("big.bin"), QByteArray(5000, 'b'));
  const Result<LocalFile> staged = resultOf(staging.copyIn(QStringLiteral("c"), file, 1000));
  ASSERT_TRUE(staged.ok());
  // Staging still succeeds. The one extra byte makes the size larger than the limit, so a later
  // size check can refuse the file without the other 3999 bytes having been copied.
  EXPECT_EQ(staged.ok()->value.sizeBytes, 1001);
  EXPECT_EQ(QFileInfo(staged.ok()->value.path).size(), 1001);
}

TEST_F(MediaStagingTest, OnlyRegularFilesAreStagedAndFailuresAreUnreadable) {
  LogCapture logs;
  struct Case {
    const char* name;
    QString path;
  };
  const QString fifo = source.filePath(QStringLiteral("pipe"));
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
  // open would hang the test. `/dev/zero` is the opposite case: it opens at once and never ends.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const std::vector<Case> cases{
      {"a folder", source.path()},
      {"a pipe that would block", fifo},
      {"a device", QStringLiteral("/dev/zero")},
      {"a missing file", source.filePath(QStringLiteral("gone"))},
  };
  for (const Case& c : cases) {
    LocalFile file;
    file.path = c.path;
    file.fileName = QStringLiteral("x");
    const Result<LocalFile> staged = resultOf(staging.copyIn(QStringLiteral("c"), file));
    ASSERT_TRUE(staged.err()) << c.name;
    // The caller gets the same failure whatever the cause; the details go to the log.
    EXPECT_EQ(staged.err()->failure, AppFailure::validation(QStringLiteral("file"), QStringLiteral("unreadable")))
        << c.name;
  }
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.media"), 900, QStringLiteral("could not stage a file: ")));
}

TEST_F(MediaStagingTest, ReleaseAndWipeDeleteFoldersQuietly) {
  LogCapture logs;
  ASSERT_TRUE(resultOf(staging.copyIn(QStringLiteral("a"), picked(QStringLiteral("1.gif"), "1"))).ok());
  ASSERT_TRUE(resultOf(staging.copyIn(QStringLiteral("b"), picked(QStringLiteral("2.gif"), "2"))).ok());
  const QDir base(QDir(cache.path()).filePath(QStringLiteral("outbox-media")));
  resultOf(staging.release(QStringLiteral("a")));
  EXPECT_FALSE(base.exists(QStringLiteral("a")));
  EXPECT_TRUE(base.exists(QStringLiteral("b")));
  // Releasing an id that has no folder is not an error and must not be logged, so a release can be
  // repeated.
  resultOf(staging.release(QStringLiteral("never-staged")));
  EXPECT_TRUE(logs.records().isEmpty());
  resultOf(staging.wipe());
  EXPECT_FALSE(base.exists());

  // Without a cache directory: release and wipe log and do nothing.
  AppMediaStaging lost([]() -> QString { throw std::runtime_error("none"); });
  resultOf(lost.release(QStringLiteral("a")));
  resultOf(lost.wipe());
  // One record from `release` and one from `wipe`. The log was still empty before these calls, so
  // the count of 2 is theirs.
  EXPECT_EQ(logs.matching(QStringLiteral("talvio.media"), 900, QStringLiteral("no cache directory: ")).size(), 2);
}

// Makes a folder look left alone for `age`.
void ageFolder(const QString& path, std::chrono::seconds age) {
  // Call this after the folder has been filled, because adding a file sets its modification time
  // to now again.
  const qint64 when = QDateTime::currentSecsSinceEpoch() - age.count();
  // The first entry is the access time, the second the modification time, both in whole seconds.
  struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

TEST_F(MediaStagingTest, ASweepDeletesOnlyOldFoldersOfNoMessage) {
  for (const char* id : {"kept", "orphan", "fresh-orphan"}) {
    ASSERT_TRUE(resultOf(staging.copyIn(QString::fromLatin1(id), picked(QStringLiteral("a.gif"), "GIF89a"))).ok());
  }
  const QDir base(staging.baseFolder());
  // A folder must be both old and missing from the given list to be deleted. `kept` is old but
  // listed, `orphan` is old and unlisted, and `fresh-orphan` is unlisted but keeps its new
  // timestamp.
  ageFolder(base.filePath(QStringLiteral("kept")), std::chrono::hours(48));
  ageFolder(base.filePath(QStringLiteral("orphan")), std::chrono::hours(48));
  resultOf(staging.releaseAllExcept({QStringLiteral("kept")}));
  EXPECT_TRUE(base.exists(QStringLiteral("kept")));
  EXPECT_FALSE(base.exists(QStringLiteral("orphan")));
  // Being staged now: its message is not queued yet.
  EXPECT_TRUE(base.exists(QStringLiteral("fresh-orphan")));
  // Nothing staged at all: nothing to do, nothing logged.
  AppMediaStaging empty{[] { return QStringLiteral("/nonexistent-talvio-cache"); }};
  LogCapture logs;
  resultOf(empty.releaseAllExcept({}));
  EXPECT_TRUE(logs.records().isEmpty());
}

TEST(PickedCopiesTest, CopiesLiveInPrivateFoldersAndGoOnceStagedOrWiped) {
  QTemporaryDir temp;
  const QString folder = makePickedCopyFolder(temp.path());
  EXPECT_EQ(modeOf(pickedCopiesRoot(temp.path())), 0700);
  EXPECT_EQ(modeOf(folder), 0700);
  const QString copy = writeFile(QDir(folder).filePath(QStringLiteral("photo.jpg")), "jpeg");
  const QString outside = writeFile(temp.filePath(QStringLiteral("mine.jpg")), "mine");
  EXPECT_TRUE(isPickedCopy(copy, temp.path()));
  EXPECT_FALSE(isPickedCopy(outside, temp.path()));

  // A path outside the root is left alone, so this can be called for a file that was never copied
  // and the user's own file survives.
  deletePickedCopy(outside, temp.path());
  EXPECT_TRUE(QFileInfo::exists(outside));
  deletePickedCopy(copy, temp.path());
  EXPECT_FALSE(QFileInfo::exists(copy));
  // The folder was made for this one copy, so it goes along with it.
  EXPECT_FALSE(QFileInfo::exists(folder));

  // Stands for a copy that was picked but never staged: the wipe removes it together with the
  // root.
  const QString another = makePickedCopyFolder(temp.path());
  writeFile(QDir(another).filePath(QStringLiteral("left.png")), "left");
  wipePickedCopies(temp.path());
  EXPECT_FALSE(QFileInfo::exists(pickedCopiesRoot(temp.path())));
}

TEST(PickedCopiesTest, ARootThatIsALinkIsRefused) {
  QTemporaryDir temp;
  QTemporaryDir elsewhere;
  // The link takes the place of the root before it is first made. Following it would put private
  // copies into a folder somewhere else.
  ASSERT_TRUE(QFile::link(elsewhere.path(), pickedCopiesRoot(temp.path())));
  EXPECT_THROW(makePickedCopyFolder(temp.path()), std::runtime_error);
  wipePickedCopies(temp.path());
  // Wiping must not follow the link either, or it would delete the folder it points to.
  EXPECT_TRUE(QFileInfo::exists(elsewhere.path()));
}

}  // namespace
}  // namespace talvio
