// The media preview's controller, which both layouts show: what it sends and
// when, what Add more asks the picker for and does with each answer, and how
// it follows the chat and the backend while it is open.

#include "core/di/provider_container.h"
#include "core/network/backend_capabilities.h"
#include "core/utils/delay.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/chats/application/chat_providers.h"
#include "features/media/application/media_picker.h"
#include "features/media/application/media_preview_controller.h"
#include "features/media/application/media_tool_providers.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The path does not exist, so these tests also depend on the controller not needing the file's
// contents. The size is chosen for its label: 12,897,485 / 1,048,576 is 12.3 MB.
LocalFile previewFile(const QString& name, const QString& mime) {
  LocalFile f;
  f.path = QStringLiteral("/nowhere/") + name;
  f.fileName = name;
  f.mimeType = mime;
  f.sizeBytes = 12'897'485;
  return f;
}

QList<LocalFile> previewPhotos(int count) {
  QList<LocalFile> files;
  for (int i = 0; i < count; ++i) files.append(previewFile(QStringLiteral("p%1.jpg").arg(i), QStringLiteral("image/jpeg")));
  return files;
}

// Answers a pick only once told to, counting what it was asked.
class HeldPicker final : public MediaPicker {
 public:
  // The limit is recorded before the first wait, so a test can check it as soon as the pick has
  // been started. After that the coroutine looks for an answer every 5 ms while the event loop
  // runs.
  QCoro::Task<PickResult> pickPhotosAndVideos(QWidget*, int limit) override {
    limits.append(limit);
    while (!answer) co_await delayFor(std::chrono::milliseconds(5));
    const PickResult given = *answer;
    // An answer serves one pick. Without the reset a later pick would return at once with the old
    // answer.
    answer.reset();
    co_return given;
  }
  QCoro::Task<PickResult> takePhoto(QWidget*) override { co_return PickNoCamera{}; }
  QCoro::Task<PickResult> recordVideo(QWidget*) override { co_return PickNoCamera{}; }
  QCoro::Task<PickResult> pickFiles(QWidget*) override { co_return PickCancelled{}; }

  QList<int> limits;
  std::optional<PickResult> answer;
};

// A preview's controller with what it reads, and the closings it asked for.
struct PreviewUnderTest {
  // The overrides capture `this`, so the struct has to stay where it was built. The picker, chat
  // stream, flag and outcome are declared before the container and the controller because both use
  // them while being constructed, and members are initialised in declaration order.
  explicit PreviewUnderTest(QList<LocalFile> files, std::shared_ptr<VideoProbe> probe = nullptr)
      : container({mediaPickerProvider.overrideWithValue(std::shared_ptr<MediaPicker>(picker)),
                   videoProbeProvider.overrideWithValue(std::move(probe)),
                   backendCapabilitiesProvider.overrideWith([this](Ref&) {
                     BackendCapabilities capabilities;
                     capabilities.mixedAlbums = mixedAlbums;
                     return capabilities;
                   }),
                   openChatProvider.overrideWith([this](Ref&, const QString&) { return chat.stream(); })}),
        controller(container, QStringLiteral("chat-anna"), std::move(files), outcome) {
    // Records each request to close and its flag. An empty list means that the preview stayed
    // open, which is different from a single `false`.
    controller.setCloser([this](bool sent) { closings.append(sent); });
  }

  std::shared_ptr<HeldPicker> picker = std::make_shared<HeldPicker>();
  StreamController<std::optional<Chat>> chat;
  bool mixedAlbums = true;
  std::shared_ptr<std::optional<MediaPreviewSend>> outcome = std::make_shared<std::optional<MediaPreviewSend>>();
  ProviderContainer container;
  MediaPreviewController controller;
  QList<bool> closings;
};

// The caption limit is tested on both sides: 4,096 characters may be sent and 4,097 may not. An
// empty selection cannot be sent either, and a refused send leaves the preview open.
TEST(MediaPreviewControllerTest, SendsWhatItHoldsOnceAndClosesWithNothingOtherwise) {
  struct Case {
    const char* name;
    int photos;
    QString caption;
    bool canSend;
  };
  for (const Case& c : {Case{"two photos", 2, QStringLiteral("sunset"), true},
                        Case{"a full caption", 1, QString(4096, 'a'), true},
                        Case{"a caption too long", 1, QString(4097, 'a'), false},
                        Case{"nothing to send", 0, QString(), false}}) {
    PreviewUnderTest preview(previewPhotos(c.photos));
    preview.controller.setCaption(c.caption);
    EXPECT_EQ(preview.controller.canSend(), c.canSend) << c.name;
    preview.controller.send();
    // The second call is deliberate. It must not close the preview a second time, and for a case
    // that cannot be sent it must change nothing.
    preview.controller.send();
    if (c.canSend) {
      EXPECT_EQ(*preview.outcome, (MediaPreviewSend{previewPhotos(c.photos), c.caption})) << c.name;
      EXPECT_EQ(preview.closings, QList<bool>{true}) << c.name << ": closed once";
    } else {
      EXPECT_FALSE(preview.outcome->has_value()) << c.name;
      EXPECT_TRUE(preview.closings.isEmpty()) << c.name;
    }
  }

  PreviewUnderTest cancelled(previewPhotos(2));
  cancelled.controller.cancel();
  // Once cancelled, the controller ignores a send, so the outcome stays empty and the one closing
  // recorded is the cancel.
  cancelled.controller.send();
  EXPECT_FALSE(cancelled.outcome->has_value());
  EXPECT_EQ(cancelled.closings, QList<bool>{false});

  // The wide layout removes any item and closes with its last; the narrow one
  // removes the item on screen and always keeps one.
  PreviewUnderTest wide(previewPhotos(2));
  wide.controller.removeAt(1);
  EXPECT_TRUE(wide.closings.isEmpty());
  wide.controller.removeAt(0);
  // Removing the last item closes the preview as not sent, the same result as a cancel.
  EXPECT_EQ(wide.closings, QList<bool>{false});
  EXPECT_FALSE(wide.outcome->has_value());
  PreviewUnderTest narrow(previewPhotos(3));
  narrow.controller.selection()->select(2);
  // Starts on index 2 of three. Removing it moves the selection to the new last item, index 1. The
  // next removal leaves one item, and the one after that has no effect.
  narrow.controller.removeCurrent();
  EXPECT_EQ(narrow.controller.selection()->currentIndex(), 1);
  narrow.controller.removeCurrent();
  narrow.controller.removeCurrent();
  EXPECT_EQ(narrow.controller.selection()->items().size(), 1);
  EXPECT_TRUE(narrow.closings.isEmpty());
}

TEST(MediaPreviewControllerTest, TheCounterIsEmphasisedOnlyOnceTheCaptionIsFull) {
  PreviewUnderTest preview(previewPhotos(1));
  QSignalSpy captionChanges(&preview.controller, &MediaPreviewController::captionChanged);
  // 3,895 characters leave 201, too many for the counter to show. At 4,095 one is left and it
  // shows, but it is not marked full until 4,096.
  preview.controller.setCaption(QString(3895, 'a'));
  EXPECT_FALSE(preview.controller.counter(AppLocalizations::english()));
  preview.controller.setCaption(QString(4095, 'a'));
  ASSERT_TRUE(preview.controller.counter(AppLocalizations::english()));
  EXPECT_EQ(preview.controller.counter(AppLocalizations::english())->text, "1 character left");
  EXPECT_FALSE(preview.controller.counter(AppLocalizations::english())->full);
  preview.controller.setCaption(QString(4096, 'a'));
  EXPECT_EQ(preview.controller.counter(AppLocalizations::english())->text, "Limit of 4,096 characters reached");
  EXPECT_TRUE(preview.controller.counter(AppLocalizations::english())->full);
  preview.controller.setCaption(QString(4096, 'a'));
  // Four calls, three changes: the last call repeats the caption already held and sends no signal.
  EXPECT_EQ(captionChanges.size(), 3) << "the same text again changes nothing";
}

TEST(MediaPreviewControllerTest, AddMoreAsksForWhatFitsAndShowsEachAnswer) {
  struct Case {
    const char* name;
    PickResult answer;
    int items;
    std::optional<QString> note;
  };
  const LocalFile pdf = previewFile(QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"));
  // Two files come back but the count goes from 3 to 4, because the PDF is left out. No note
  // appears for it.
  for (const Case& c : {Case{"picked", PickedFiles{{previewPhotos(1)[0], pdf}}, 4, std::nullopt},
                        Case{"cancelled", PickCancelled{}, 3, std::nullopt},
                        Case{"failed", PickFailed{}, 3, QStringLiteral("preview.notice")},
                        Case{"denied", PickDenied{}, 3, QStringLiteral("preview.notice")},
                        Case{"no camera", PickNoCamera{}, 3, QStringLiteral("preview.notice")}}) {
    PreviewUnderTest preview(previewPhotos(3));
    preview.controller.addMore(nullptr);
    // Called while the first pick is still waiting. The picker must see a single request, for 7
    // items, which is the maximum of 10 less the 3 already held.
    preview.controller.addMore(nullptr);
    EXPECT_TRUE(preview.controller.isPicking()) << c.name;
    EXPECT_EQ(preview.picker->limits, QList<int>{7}) << c.name << ": one pick, for what fits";
    preview.picker->answer = c.answer;
    ASSERT_EVENTUALLY(!preview.controller.isPicking()) << c.name;
    EXPECT_EQ(preview.controller.selection()->items().size(), c.items) << c.name;
    const auto note = preview.controller.note(AppLocalizations::english());
    // Compares only the note's first part, its identifier, so the wording can change without
    // breaking this test.
    EXPECT_EQ(note ? std::optional<QString>(note->first) : std::nullopt, c.note) << c.name;
  }

  // A full selection asks nothing; an answer after the preview closed adds nothing.
  PreviewUnderTest full(previewPhotos(10));
  // Ten items fill the selection and leave room for none, so the picker is not opened at all.
  full.controller.addMore(nullptr);
  EXPECT_TRUE(full.picker->limits.isEmpty());
  PreviewUnderTest closed(previewPhotos(2));
  closed.controller.addMore(nullptr);
  closed.controller.cancel();
  // The answer arrives after the cancel. The pick still has to finish, so `isPicking` goes back to
  // false, but its files are dropped and the count stays at 2.
  closed.picker->answer = PickedFiles{previewPhotos(2)};
  ASSERT_EVENTUALLY(!closed.controller.isPicking());
  EXPECT_EQ(closed.controller.selection()->items().size(), 2);
}

TEST(MediaPreviewControllerTest, FollowsTheChatsNameAndTheBackendWhileOpen) {
  // One photo and one video make the selection mixed, which is what the backend's mixed-album
  // capability decides about.
  PreviewUnderTest preview({previewPhotos(1)[0], previewFile(QStringLiteral("v.mp4"), QStringLiteral("video/mp4"))});
  QSignalSpy changes(&preview.controller, &MediaPreviewController::changed);
  // Nothing has come through the chat stream yet, so the fallback name is shown.
  EXPECT_EQ(preview.controller.chatName(AppLocalizations::english()), "Unknown");
  Chat anna;
  anna.id = QStringLiteral("chat-anna");
  anna.kind = DirectChatKind{QStringLiteral("user-anna"), QStringLiteral("Anna Keller"), std::nullopt};
  preview.chat.add(std::optional<Chat>(anna));
  EXPECT_EVENTUALLY(preview.controller.chatName(AppLocalizations::english()) == "Anna Keller");
  EXPECT_GE(changes.size(), 1);

  EXPECT_FALSE(preview.controller.note(AppLocalizations::english()));
  EXPECT_TRUE(
      preview.controller.footnote(AppLocalizations::english()).startsWith(QStringLiteral("Sent as one message.")));
  // Counted before the capability changes, so the wait below cannot be satisfied by the signal
  // that the chat's name caused.
  const qsizetype before = changes.size();
  preview.mixedAlbums = false;
  // Changing the flag alone has no effect, because the provider read it when it was first
  // evaluated. Invalidating makes it run again and pass the new value to the open preview.
  preview.container.invalidate(backendCapabilitiesProvider);
  EXPECT_EVENTUALLY(changes.size() > before);
  ASSERT_TRUE(preview.controller.note(AppLocalizations::english()));
  EXPECT_EQ(preview.controller.note(AppLocalizations::english())->first, "preview.split");
  EXPECT_FALSE(
      preview.controller.footnote(AppLocalizations::english()).startsWith(QStringLiteral("Sent as one message.")));
}

TEST(MediaPreviewControllerTest, AVideosDetailsFallBackToItsOwnLength) {
  LocalFile timed = previewFile(QStringLiteral("timed.mp4"), QStringLiteral("video/mp4"));
  timed.duration = std::chrono::seconds(5);
  const LocalFile untimed = previewFile(QStringLiteral("untimed.mp4"), QStringLiteral("video/mp4"));
  // Without a probe: the file's own length when it has one, else the size alone.
  PreviewUnderTest preview({timed, untimed, previewPhotos(1)[0]});
  const QList<PreviewItem> items = preview.controller.selection()->items();
  // Five seconds are shown as 0:05 ahead of the size. The second video has no length and shows the
  // size alone, and the photo gives an empty text because the details are for videos.
  EXPECT_EQ(preview.controller.videoDetailsOf(items[0]), "0:05 · 12.3 MB");
  EXPECT_EQ(preview.controller.videoDetailsOf(items[1]), "12.3 MB");
  EXPECT_EQ(preview.controller.videoDetailsOf(items[2]), "");
}

}  // namespace TALVIO_FILE_LOCAL
}  // namespace talvio
