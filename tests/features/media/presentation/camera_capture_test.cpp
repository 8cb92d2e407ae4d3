// The camera: a photo taken on the camera page goes through the preview and
// out through the dev backend, a video is recorded and stopped, failures and
// going back end quietly, and "no camera" is what the system's own device list
// says (the real module, asked as the program asks it).

#include "core/di/provider_container.h"
#include "core/network/backend_capabilities.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/chats/application/chat_providers.h"
#include "features/media/application/media_picker.h"
#include "features/media/data/camera_capture_module.h"
#include "features/media/data/picked_copies.h"
#include "features/media/media_backend.h"
#include "features/media/presentation/attach_flow.h"
#include "features/media/presentation/camera_screen.h"
#include "features/media/presentation/desktop_media_picker.h"
#include "features/media/presentation/media_preview_screen.h"
#include "features/messages/application/conversation_state.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/task_result.h"
#include "support/ui_kit.h"

#include <QDir>
#include <QFileInfo>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QCameraDevice>
#include <QtMultimedia/QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace mediatest;

// A camera that sees one wide picture, writes a real JPEG for a photo and a
// few bytes for a video.
class FakeCamera final : public CameraCapture {
 public:
  // A session answers each callback before the call returns, so the tests wait only for the page,
  // never for a device. It reads the camera's fields through a raw pointer, so the FakeCamera must
  // outlive it.
  class Session final : public CameraSession {
   public:
    explicit Session(FakeCamera* camera) : camera_(camera) {}
    void start(std::function<void(const QImage&)> onFrame, std::function<void(const QString&)> onFailure) override {
      // A failure text takes the place of the frame: a start either fails or shows one picture.
      if (!camera_->startFailure.isEmpty()) {
        onFailure(camera_->startFailure);
        return;
      }
      QImage frame(160, 90, QImage::Format_RGB32);
      frame.fill(QColor(200, 40, 40));
      onFrame(frame);
    }
    // An empty string passed to done means success; any other text is the failure. The photo has
    // the same 16:9 shape as the frame, at twice its size.
    void takePhoto(const QString& path, std::function<void(const QString&)> done) override {
      camera_->written = path;
      QImage photo(320, 180, QImage::Format_RGB32);
      photo.fill(QColor(200, 40, 40));
      done(photo.save(path, "JPEG") ? QString() : QStringLiteral("not written"));
    }
    QString videoSuffix() const override { return camera_->suffix; }
    // Only remembers the path; the bytes are written there by stopRecording. The empty answer
    // means that recording has begun.
    QString startRecording(const QString& path) override {
      camera_->written = path;
      return QString();
    }
    void stopRecording(std::function<void(const QString&)> done) override {
      QFile out(camera_->written);
      done(out.open(QIODevice::WriteOnly) && out.write(QByteArray(4096, 'v')) == 4096 ? QString()
                                                                                       : QStringLiteral("not written"));
    }

   private:
    FakeCamera* camera_;
  };

  // No test here clears this flag. The case without a camera is tested on the real module at the
  // end.
  bool hasCamera() override { return listed; }
  std::unique_ptr<CameraSession> open() override { return std::make_unique<Session>(this); }

  bool listed = true;
  // Empty means the camera starts normally.
  QString startFailure;
  // An empty suffix plays a system that cannot encode video.
  QString suffix = QStringLiteral("webm");
  QString written;
};

// The fake is shared by the provider and by pick(), and its sessions read it live, so a test sets
// up a failure just by changing the fake's fields before it opens the page.
class CameraTest : public MediaBackendTest {
 protected:
  void SetUp() override {
    // Picked copies go under a temporary folder of this test's own.
    savedTemp = qgetenv("TMPDIR");
    // Set before the base class starts, so that whatever asks for the temporary folder from here
    // on gets this one. The old value is saved first for TearDown.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    MediaBackendTest::SetUp();
    ensureUiKit();
    waits_.emplace(std::chrono::seconds(30));
    // The sender is the dev backend's, the camera is the fake, and the chat stream gives a single
    // empty value, so the chat stays unknown to the pages.
    app = std::make_unique<ProviderContainer>(std::vector<Override>{
        mediaSenderProvider.overrideWithValue(std::make_shared<MediaSender>(makeSender())),
        cameraCaptureProvider.overrideWithValue(std::shared_ptr<CameraCapture>(camera)),
        backendCapabilitiesProvider.overrideWithValue(BackendCapabilities{}),
        openChatProvider.overrideWith(
            [](Ref&, const QString&) { return Stream<std::optional<Chat>>::of({std::optional<Chat>()}); })});
    window.resize(600, 800);
    window.show();
  }

  void TearDown() override {
    MediaBackendTest::TearDown();
    // The environment belongs to the whole process, so the saved value goes back for the tests
    // that run next, after the base class has finished with this folder.
    qputenv("TMPDIR", savedTemp);
  }

  // Null while no camera page is open, so tests use it to wait both for the page to appear and for
  // it to go.
  CameraScreen* page() { return window.findChild<CameraScreen*>(); }

  // Runs a camera choice of the picker; the answer lands in `result`.
  void pick(AttachChoice choice, std::optional<PickResult>* result) {
    auto picker = std::make_shared<DesktopMediaPicker>(camera);
    // The lambda captures nothing and takes everything as parameters: these are copied into the
    // coroutine's frame, while captures would die with the closure at the end of this statement.
    // The shared pointer keeps the picker alive until its answer is in.
    spawn([](std::shared_ptr<DesktopMediaPicker> picker, QWidget* where, AttachChoice choice,
             std::optional<PickResult>* result) -> QCoro::Task<> {
      // Every choice other than takePhoto records a video.
      auto picking = choice == AttachChoice::takePhoto ? picker->takePhoto(where) : picker->recordVideo(where);
      *result = co_await std::move(picking);
    }(picker, &window, choice, result));
  }

  std::optional<LongerWaits> waits_;
  QTemporaryDir temporary;
  QByteArray savedTemp;
  // Declared before the window, so it is destroyed after it and after the pages still inside it,
  // whose sessions point to this object.
  std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
  QWidget window;
  std::unique_ptr<ProviderContainer> app;
};

TEST_F(CameraTest, APhotoFromTheCameraIsPreviewedAndSent) {
  bool finished = false;
  // The flag is set only once the whole flow has returned, after the preview has closed, so
  // waiting for it also proves that the flow ends.
  spawn([](QWidget* where, ProviderContainer* app, bool* finished) -> QCoro::Task<> {
    co_await runAttachChoice(where, *app, kChat, AttachChoice::takePhoto);
    *finished = true;
  }(&window, app.get(), &finished));
  CameraScreen* camera = nullptr;
  ASSERT_EVENTUALLY((camera = page()) != nullptr);
  ASSERT_EVENTUALLY(!camera->picture().isNull());

  // The wide picture fills the width, centred, without being stretched.
  auto* viewfinder = camera->findChild<QWidget*>(QStringLiteral("camera.viewfinder"));
  ASSERT_NE(viewfinder, nullptr);
  EXPECT_FALSE(camera->findChild<TlText*>(QStringLiteral("camera.starting"))->isVisible());
  const QImage painted = grabImage(*viewfinder);
  // The height the 160 by 90 frame takes at full width: a viewfinder 600 wide gives 600 * 90 / 160
  // = 337.
  const int pictureHeight = viewfinder->width() * 90 / 160;
  // Leaves a bar of at least 10 pixels above and below, so that the samples taken 4 pixels outside
  // the picture really land in the bars.
  ASSERT_GT(viewfinder->height(), pictureHeight + 20);
  const int top = (viewfinder->height() - pictureHeight) / 2;
  EXPECT_TRUE(sameColor(pixelAt(painted, viewfinder->width() / 2, viewfinder->height() / 2), QColor(200, 40, 40), 6));
  EXPECT_TRUE(sameColor(pixelAt(painted, 2, top + 3), QColor(200, 40, 40), 6)) << "the picture reaches the sides";
  EXPECT_TRUE(sameColor(pixelAt(painted, viewfinder->width() / 2, top - 4), Qt::black)) << "above the picture";
  EXPECT_TRUE(sameColor(pixelAt(painted, viewfinder->width() / 2, top + pictureHeight + 4), Qt::black));

  QTest::mouseClick(camera->button(), Qt::LeftButton);
  MediaPreviewScreen* preview = nullptr;
  ASSERT_EVENTUALLY((preview = window.findChild<MediaPreviewScreen*>()) != nullptr);
  ASSERT_EQ(preview->selection()->items().size(), 1);
  const LocalFile taken = preview->selection()->items().front().file;
  EXPECT_EQ(taken.fileName, "photo.jpg");
  EXPECT_EQ(taken.mimeType, "image/jpeg");
  EXPECT_TRUE(isPickedCopy(taken.path)) << "the photo is written where picked copies are kept and cleared";
  QTest::mouseClick(preview->findChild<QWidget*>(QStringLiteral("preview.send")), Qt::LeftButton);
  ASSERT_EVENTUALLY(sentIds().size() == 1u);
  EXPECT_EVENTUALLY(finished);
}

TEST_F(CameraTest, AVideoIsRecordedUntilStopped) {
  std::optional<PickResult> result;
  pick(AttachChoice::recordVideo, &result);
  CameraScreen* camera = nullptr;
  ASSERT_EVENTUALLY((camera = page()) != nullptr);
  EXPECT_EQ(camera->button()->key(), "camera.record");
  QTest::mouseClick(camera->button(), Qt::LeftButton);
  // Checked without waiting, because the fake's startRecording answers at once. The same button
  // then stops the recording.
  ASSERT_TRUE(camera->recording());
  EXPECT_EQ(camera->button()->label(), std::optional<QString>("Stop recording"));
  EXPECT_TRUE(camera->findChild<TlText*>(QStringLiteral("camera.elapsed"))->isVisible());
  QTest::mouseClick(camera->button(), Qt::LeftButton);
  ASSERT_EVENTUALLY(result.has_value());
  // Null when the answer is a failure or a cancellation, so the check below must come before any
  // use of the files.
  const auto* picked = std::get_if<PickedFiles>(&*result);
  ASSERT_NE(picked, nullptr);
  ASSERT_EQ(picked->files.size(), 1);
  EXPECT_EQ(picked->files.front().fileName, "video.webm");
  EXPECT_EQ(picked->files.front().mimeType, "video/webm");
  // The number of bytes the fake writes when it is stopped.
  EXPECT_EQ(picked->files.front().sizeBytes, 4096);
  // No send follows that could take over the file, so the test removes it itself.
  deletePickedCopy(picked->files.front().path);
}

TEST_F(CameraTest, AFailedCameraOrGoingBackLeavesNothingBehind) {
  // One row for each way a recording can end without a video, with the answer the picker must
  // give.
  struct Case {
    const char* name;
    QString startFailure;
    QString suffix;
    bool back;
    PickResult expected;
  };
  for (const Case& c : {Case{"the camera cannot be used", QStringLiteral("busy"), QStringLiteral("webm"), false,
                             PickFailed{}},
                        Case{"no video encoder here", QString(), QString(), false, PickFailed{}},
                        Case{"back without a video", QString(), QStringLiteral("webm"), true, PickCancelled{}}}) {
    SCOPED_TRACE(c.name);
    camera->startFailure = c.startFailure;
    camera->suffix = c.suffix;
    // The fake is shared by the rows, so what one row wrote must not reach the next.
    camera->written.clear();
    std::optional<PickResult> result;
    pick(AttachChoice::recordVideo, &result);
    // A failing start reports back inside the call, so the page may be gone before a wait could
    // see it. Only the other rows look for it.
    if (c.startFailure.isEmpty()) {
      CameraScreen* shown = nullptr;
      ASSERT_EVENTUALLY((shown = page()) != nullptr);
      if (c.back) {
        QTest::keyClick(shown, Qt::Key_Escape);
      } else {
        // With no suffix, pressing record is what brings out the failure.
        QTest::mouseClick(shown->button(), Qt::LeftButton);
      }
    }
    ASSERT_EVENTUALLY(result.has_value());
    EXPECT_EQ(*result, c.expected);
    // The page must be gone before the next row, or page() would find the old one.
    EXPECT_EVENTUALLY(page() == nullptr);
  }
  // No file was kept, and no empty folder either.
  EXPECT_EQ(QDir(pickedCopiesRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Uses the real module without the fixture's fake. Its answer is compared with Qt's list on any
// machine; the rest runs only where the list is empty, as a real camera would otherwise be opened.
TEST(CameraDevicesTest, NoCameraOnlyWhenTheSystemListsNone) {
  ensureUiKit();
  auto capture = std::make_shared<ModuleCameraCapture>();
  const bool listed = !QMediaDevices::videoInputs().isEmpty();
  EXPECT_EQ(capture->hasCamera(), listed);
  if (listed) GTEST_SKIP() << "this machine has a camera";
  QWidget window;
  window.show();
  DesktopMediaPicker picker(capture);
  EXPECT_EQ(waitForTask(picker.takePhoto(&window)), PickResult(PickNoCamera{}));
  EXPECT_EQ(waitForTask(picker.recordVideo(&window)), PickResult(PickNoCamera{}));

  // The attach flow says so above the composer, and opens no camera page.
  ProviderContainer container({cameraCaptureProvider.overrideWithValue(std::shared_ptr<CameraCapture>(capture))});
  // The notice is kept per chat, so the flow and the read after it must name the same id.
  waitForTask(runAttachChoice(&window, container, QStringLiteral("chat-anna"), AttachChoice::takePhoto));
  EXPECT_EQ(container.read(composerNoticeProvider(QStringLiteral("chat-anna"))),
            std::optional<QString>("There is no camera on this device."));
  EXPECT_EQ(window.findChild<CameraScreen*>(), nullptr);
}

}  // namespace TALVIO_FILE_LOCAL
}  // namespace talvio
