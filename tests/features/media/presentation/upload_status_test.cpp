#include "core/di/provider_container.h"
#include "core/utils/reactive/value_stream.h"
#include "core/widgets/snack_bar_messenger.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_uploads.h"
#include "features/media/presentation/bubble_link.h"
#include "features/media/presentation/upload_status.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <gtest/gtest.h>

namespace talvio {
namespace {

// The uploads of one message as the test sets them.
class ScriptedUploads final : public MediaUploads {
 public:
  QCoro::Task<Result<void>> cancel(QString) override {
    ++cancels;
    Result<void> answer = cancelAnswer;
    co_return answer;
  }
  QCoro::Task<Result<void>> removeFailedItems(QString) override { co_return Ok<void>{}; }
  Stream<std::optional<double>> watchProgress(QString) override { return progress.watch(); }
  Stream<std::optional<AlbumUploadState>> watchAlbum(QString) override { return {}; }

  ValueStream<std::optional<double>> progress{std::nullopt};
  Result<void> cancelAnswer = Ok<void>{};
  int cancels = 0;
};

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
  uploads->progress.set(0.374);
  EXPECT_EVENTUALLY_EQ(status->text(), QStringLiteral("Sending… 37%"));
  EXPECT_EQ(status->accessibleValue(), QStringLiteral("37%"));
  ASSERT_EQ(status->cancelLink()->key(), QStringLiteral("chat.message.c1.cancelUpload"));

  uploads->cancelAnswer = Err{AppFailure::notFound()};
  status->cancelLink()->accessiblePress();
  const auto shown = [messenger] {
    SnackBarController* current = messenger->current();
    return current ? current->notice().message : QString();
  };
  EXPECT_EVENTUALLY_EQ(shown(), QStringLiteral("It has already been sent."));
  EXPECT_EQ(uploads->cancels, 1);
}

}  // namespace
}  // namespace talvio
