/*
 * Checks what the sender sees while media uploads and after pressing cancel, for a single item and
 * for an album. A scripted MediaUploads replaces the real one in the container: the test sets its
 * progress and its answer to a cancel, and the widgets react through the provider. Results arrive
 * through the event loop, so most checks wait for the text to appear. The notice is read from a
 * messenger attached to the same screen as the widget, and the answer must be set before the link
 * is pressed.
 */
#include "core/di/provider_container.h"
#include "core/utils/reactive/value_stream.h"
#include "core/widgets/snack_bar_messenger.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_uploads.h"
#include "features/media/presentation/bubble_link.h"
#include "features/media/presentation/media_message_body.h"
#include "features/media/presentation/upload_status.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The uploads of one message as the test sets them.
class ScriptedUploads final : public MediaUploads {
 public:
  // Counts the call and gives the answer the test has set at that moment.
  QCoro::Task<Result<void>> cancel(QString) override {
    ++cancels;
    Result<void> answer = cancelAnswer;
    co_return answer;
  }
  QCoro::Task<Result<void>> removeFailedItems(QString) override { co_return Ok<void>{}; }
  Stream<std::optional<double>> watchProgress(QString) override { return progress.watch(); }
  Stream<std::optional<AlbumUploadState>> watchAlbum(QString) override { return {}; }

  // Starts without a fraction, which the status shows as "Sending…" with no percentage.
  ValueStream<std::optional<double>> progress{std::nullopt};
  Result<void> cancelAnswer = Ok<void>{};
  int cancels = 0;
};

// Drives one status line from no fraction to 37% and then cancels too late.
TEST(UploadStatusTest, FollowsTheFractionAndSaysSoWhenTheMessageWasAlreadySent) {
  ensureUiKit();
  auto uploads = std::make_shared<ScriptedUploads>();
  ProviderContainer container({mediaUploadsProvider.overrideWithValue(std::shared_ptr<MediaUploads>(uploads))});
  QWidget screen;
  screen.resize(400, 300);
  auto* messenger = new SnackBarMessenger(&screen);
  auto* status = new UploadStatus(container, QStringLiteral("c1"), QStringLiteral("Sending photo"), true, &screen);
  screen.show();

  EXPECT_EQ(status->text(), QStringLiteral("Sending…"));
  // 0.374 is 37.4%, shown as a whole number, and the accessible value carries the same 37%.
  uploads->progress.set(0.374);
  EXPECT_EVENTUALLY_EQ(status->text(), QStringLiteral("Sending… 37%"));
  EXPECT_EQ(status->accessibleValue(), QStringLiteral("37%"));
  ASSERT_EQ(status->cancelLink()->key(), QStringLiteral("chat.message.c1.cancelUpload"));

  // Not found means there is no upload left to cancel, which the user reads as the message having
  // been sent.
  uploads->cancelAnswer = Err{AppFailure::notFound()};
  // Presses the link the way assistive technology does, without mouse events.
  status->cancelLink()->accessiblePress();
  const auto shown = [messenger] {
    SnackBarController* current = messenger->current();
    return current ? current->notice().message : QString();
  };
  EXPECT_EVENTUALLY_EQ(shown(), QStringLiteral("It has already been sent."));
  EXPECT_EQ(uploads->cancels, 1);
}

// Presses the cancel link of a two-photo album twice with different failures, and expects the
// notice to tell them apart.
TEST(UploadStatusTest, AnAlbumsCancelSaysWhatReallyHappened) {
  ensureUiKit();
  auto uploads = std::make_shared<ScriptedUploads>();
  ProviderContainer container({mediaUploadsProvider.overrideWithValue(std::shared_ptr<MediaUploads>(uploads))});
  QWidget screen;
  screen.resize(500, 500);
  auto* messenger = new SnackBarMessenger(&screen);
  QList<Attachment> items;
  for (int i = 0; i < 2; ++i) {
    Attachment item;
    item.id = QStringLiteral("local-c1-%1").arg(i);
    // The files do not exist, so the body has to build and offer its cancel link without readable
    // pictures.
    item.url = QStringLiteral("file:///nonexistent/%1.jpg").arg(i);
    item.mimeType = QStringLiteral("image/jpeg");
    items.append(item);
  }
  MediaBodyInputs in;
  in.message.clientId = QStringLiteral("c1");
  in.message.chatId = QStringLiteral("chat-anna");
  in.message.status = MessageStatus::sending;
  in.message.sentAt = QDateTime::currentDateTimeUtc();
  in.message.content = AlbumContent{items, std::nullopt};
  in.outgoing = true;
  QWidget* body = mediaMessageBody(container, in, AppLocalizations::english());
  ASSERT_NE(body, nullptr);
  // Hands the body to the screen, which deletes it as its child.
  body->setParent(&screen);
  screen.show();
  const auto shown = [messenger] {
    SnackBarController* current = messenger->current();
    return current ? current->notice().message : QString();
  };
  BubbleLink* cancel = nullptr;
  // The link is looked up by object name and may appear only after some events have run, so the
  // lookup is repeated until it succeeds.
  ASSERT_EVENTUALLY((cancel = screen.findChild<BubbleLink*>(QStringLiteral("chat.message.c1.album.cancel"))) !=
                    nullptr);
  // Not removed for another reason than having gone already: it is not said to have gone.
  uploads->cancelAnswer = Err{AppFailure::unknown(QStringLiteral("cancel"))};
  cancel->accessiblePress();
  EXPECT_EVENTUALLY_EQ(shown(), QStringLiteral("The upload could not be cancelled. Try again."));
  // The same link is pressed again, so it must outlive a failed cancel. The two notices differ, so
  // the one still showing cannot satisfy the next check.
  uploads->cancelAnswer = Err{AppFailure::notFound()};
  cancel->accessiblePress();
  EXPECT_EVENTUALLY_EQ(shown(), QStringLiteral("It has already been sent."));
}

}  // namespace
}  // namespace talvio
