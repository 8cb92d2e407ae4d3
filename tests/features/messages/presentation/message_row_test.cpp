// Message rows built from messages, offscreen: plain text, links, the call
// back of a call entry, the "not sent" actions, swipe to reply and the quote's
// thumbnail.

#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_bubble_quote.h"
#include "core/widgets/tl_call_entry.h"
#include "core/di/provider_container.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_bubble_attachment.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_text.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_repository.h"
#include "features/media/presentation/media_image.h"
#include "features/conversation/presentation/pinned/pinned_item.h"
#include "features/messages/application/link_target.h"
#include "features/conversation/presentation/message_row.h"
#include "features/conversation/presentation/reply_thumbnail.h"
#include "features/messages/presentation/swipe_to_reply.h"
#include "support/eventually.h"
#include "support/pointer_drag.h"
#include "l10n/app_localizations.h"
#include "support/ui_kit.h"

#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Storage that never answers: pictures stay on their placeholder.
class NoStorageRepository final : public MediaRepository {
 public:
  Stream<UploadProgress> upload(LocalFile, UploadPurpose, QList<double>) override { return {}; }
  Stream<DownloadProgress> download(Attachment, MediaVariant) override { return Stream<DownloadProgress>::never(); }
  Stream<DownloadProgress> downloadToFile(Attachment, QString) override { return {}; }
  // Resolving an address fails at once with "not found", whereas download() above stays open
  // without an event.
  QCoro::Task<Result<QUrl>> resolveDownload(Attachment) override { co_return Err{AppFailure::notFound()}; }
  void forgetUrls(const QSet<QString>&) override {}
};

// The default sender differs from the "user-demo" that the tests use as current user, so the
// message is incoming unless a test passes that id. The client id "c1" becomes part of the
// widgets' object names, such as "chat.message.c1.retry"; changing it here breaks those lookups.
Message messageWith(MessageContent content, const QString& sender = "user-anna") {
  Message message;
  message.clientId = "c1";
  message.chatId = "chat-anna";
  message.senderId = sender;
  message.sentAt = QDateTime::currentDateTimeUtc();
  message.status = MessageStatus::sent;
  message.id = QString("m1");
  message.content = std::move(content);
  return message;
}

class MessageRowTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }

  // Replaces the row of an earlier call and returns a borrowed pointer. Each new call deletes the
  // former row with its children, so tests must look up bubbles, texts and buttons again
  // afterwards.
  QWidget* show(const MessageRowInputs& inputs) {
    row_.reset(buildMessageRow(inputs, AppLocalizations::english()));
    // The row gets the height it asks for at 600 px. QWidget answers a negative height when it has
    // no height-for-width, and 200 then stands in.
    row_->resize(600, row_->heightForWidth(600) > 0 ? row_->heightForWidth(600) : 200);
    row_->show();
    return row_.get();
  }

  // Clicks the middle of the given character range of a bubble text.
  void clickRange(TlBubbleText* text, int start) {
    // Probes the text in steps of 3 px, column by column from the left, and asks the widget itself
    // whether a point can be tapped. This keeps the tests free of font metrics, which differ
    // between systems.
    for (int x = 1; x < text->width(); x += 3) {
      for (int y = 1; y < text->height(); y += 3) {
        if (text->tappableMentionAt(QPointF(x, y)) >= 0) {
          QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x, y));
          // Stops after one click, so a callback counts one tap per call.
          return;
        }
      }
    }
    Q_UNUSED(start);
    // Not fatal: the test goes on, and its own expectations then fail as well.
    ADD_FAILURE() << "no tappable range found";
  }

  std::unique_ptr<QWidget> row_;
};

TEST_F(MessageRowTest, ServerTextIsDrawnPlainAndOwnMessagesSitAtTheEnd) {
  MessageRowInputs inputs;
  // Holds tags, an entity and an image element. If the text were read as rich text, the string
  // that comes back below would differ or the tags would vanish from view.
  inputs.message = messageWith(TextContent{"<b>bold?</b> &amp; <img src=x>"});
  inputs.currentUserId = QString("user-demo");
  QWidget* row = show(inputs);
  auto* text = row->findChild<TlBubbleText*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "<b>bold?</b> &amp; <img src=x>");
  EXPECT_FALSE(row->findChild<TlMessageBubble*>()->config().outgoing);

  // Only the sender changes. Matching the current user id is what turns the bubble into an
  // outgoing one.
  inputs.message.senderId = "user-demo";
  row = show(inputs);
  EXPECT_TRUE(row->findChild<TlMessageBubble*>()->config().outgoing);
  EXPECT_EQ(row->objectName(), "chat.message.c1");
}

TEST_F(MessageRowTest, LinksOpenOnlySafeSchemes) {
  std::optional<QString> opened;
  int refused = 0;
  MessageRowInputs inputs;
  inputs.currentUserId = QString("user-demo");
  // Keeps the address that was handed over, while the callback below counts refusals. Together
  // they show which of the two ways a tapped link took.
  inputs.onLink = [&opened](const LinkTarget& link) { opened = link.url.toString(); };
  inputs.onRefusedLink = [&refused] { ++refused; };

  inputs.message = messageWith(TextContent{"https://example.com/a"});
  clickRange(show(inputs)->findChild<TlBubbleText*>(), 0);
  EXPECT_EQ(opened, QString("https://example.com/a"));

  // Without this the address of the first link would remain and hide whether the second tap opened
  // anything.
  opened.reset();
  inputs.message = messageWith(TextContent{"javascript:alert(document.cookie)"});
  // The refused address must still be tappable, since clickRange() fails when it finds no tappable
  // point. The refusal happens on the tap, not by leaving the text plain.
  clickRange(show(inputs)->findChild<TlBubbleText*>(), 0);
  EXPECT_EQ(opened, std::nullopt);
  // Counted over both taps, so the https link must not have been refused either.
  EXPECT_EQ(refused, 1);
}

TEST_F(MessageRowTest, CallBackGoesToTheDirectChatsPeer) {
  std::optional<std::pair<QString, bool>> called;
  MessageRowInputs inputs;
  inputs.currentUserId = QString("user-demo");
  // The entry names some other sender; the call still goes to the chat's peer.
  inputs.message = messageWith(CallLogContent{CallMedia::video, CallResult::missed, std::nullopt}, "user-someone");
  inputs.peerId = QString("user-anna");
  // Records the peer together with the video flag; the entry's CallMedia::video has to arrive as
  // true.
  inputs.onCallBack = [&called](const QString& peer, bool video) { called = {peer, video}; };
  QWidget* row = show(inputs);
  auto* entry = row->findChild<TlCallEntry*>();
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->chip(), nullptr);
  QTest::mouseClick(entry->chip(), Qt::LeftButton, {}, entry->chip()->rect().center());
  ASSERT_TRUE(called);
  EXPECT_EQ(called->first, "user-anna");
  EXPECT_TRUE(called->second);

  // In a group there is no call back.
  inputs.isGroup = true;
  EXPECT_EQ(show(inputs)->findChild<TlCallEntry*>()->chip(), nullptr);
}

TEST_F(MessageRowTest, AFailedMessageOffersRetryAndDiscard) {
  int retried = 0;
  int discarded = 0;
  MessageRowInputs inputs;
  inputs.currentUserId = QString("user-demo");
  inputs.message = messageWith(TextContent{"lost"}, "user-demo");
  inputs.message.status = MessageStatus::failed;
  // The callbacks merely count and leave the row as it is, so the discard button found before the
  // first click is still valid for the second.
  inputs.onRetry = [&retried] { ++retried; };
  inputs.onDiscard = [&discarded] { ++discarded; };
  QWidget* row = show(inputs);
  auto* retry = row->findChild<QWidget*>("chat.message.c1.retry");
  auto* discard = row->findChild<QWidget*>("chat.message.c1.discard");
  ASSERT_NE(retry, nullptr);
  ASSERT_NE(discard, nullptr);
  QTest::mouseClick(retry, Qt::LeftButton);
  QTest::mouseClick(discard, Qt::LeftButton);
  EXPECT_EQ(retried, 1);
  EXPECT_EQ(discarded, 1);
}

TEST_F(MessageRowTest, NotSentLeadsWithItsMarkBesideTheText) {
  MessageRowInputs inputs;
  inputs.currentUserId = QString("user-demo");
  inputs.message = messageWith(TextContent{"lost"}, "user-demo");
  inputs.message.status = MessageStatus::failed;
  QWidget* row = show(inputs);
  // Lets pending layout events run first, because the positions below are read from the laid-out
  // widgets.
  QCoreApplication::processEvents();
  auto* mark = row->findChild<QWidget*>("chat.message.notSentIcon");
  ASSERT_NE(mark, nullptr);
  TlText* words = nullptr;
  for (auto* text : row->findChildren<TlText*>()) {
    // Found by its words, because the line's text is looked up without an object name.
    if (text->text() == "Not sent.") words = text;
  }
  ASSERT_NE(words, nullptr);
  // 16 px, 4 before the words, centred on their line, and drawn in the danger colour.
  EXPECT_EQ(mark->size(), QSize(16, 16));
  // Both rectangles are mapped into the row, as the mark and the words may have different parents.
  const QRect markAt(mark->mapTo(row, QPoint()), mark->size());
  const QRect wordsAt(words->mapTo(row, QPoint()), words->size());
  // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A mark from 10 with
  // a width of 16 ends at 25; words starting at 30 give 30 - 25 - 1 = 4.
  EXPECT_EQ(wordsAt.left() - markAt.right() - 1, 4);
  // One pixel of slack, since the centre of an even height is rounded to a whole pixel.
  EXPECT_LE(std::abs(markAt.center().y() - wordsAt.center().y()), 1);
  const QImage drawn = mark->grab().toImage();
  const QColor danger = TalvioColorsContext::colors(row).danger;
  bool inDanger = false;
  for (int y = 0; y < drawn.height() && !inDanger; ++y) {
    for (int x = 0; x < drawn.width() && !inDanger; ++x) {
      const QColor at = drawn.pixelColor(x, y);
      // Nearly opaque pixels alone count, which leaves out the blended edges of the drawing, and
      // each channel may differ by up to 11. One such pixel is enough and ends both loops.
      inDanger = at.alpha() > 200 && std::abs(at.red() - danger.red()) < 12 && std::abs(at.green() - danger.green()) < 12 &&
                 std::abs(at.blue() - danger.blue()) < 12;
    }
  }
  EXPECT_TRUE(inDanger);
}

TEST_F(MessageRowTest, AJumpTintsTheRowBehindTheBubbleAsStrongAsAsked) {
  double level = 0;
  MessageRowInputs inputs;
  inputs.message = messageWith(TextContent{"found"});
  // A function and not a value: the row asks for the level when it paints. The test can therefore
  // change the level without building the row again.
  inputs.highlightLevel = [&level] { return level; };
  QWidget* row = show(inputs);
  QCoreApplication::processEvents();
  auto* bubble = row->findChild<TlMessageBubble*>();
  ASSERT_NE(bubble, nullptr);
  EXPECT_FALSE(bubble->config().highlighted) << "a jump tints the row; the outline is the search's";
  // Beside the incoming bubble, in the row's free width.
  const QPoint beside(row->width() - 20, bubble->mapTo(row, bubble->rect().center()).y());
  const QColor brandTint = TalvioColorsContext::colors(row).brand100;
  const auto shownAt = [&] {
    // Paints the whole row afresh on every call, so each sample reflects the level set just before
    // it.
    QPixmap canvas(row->size());
    row->render(&canvas);
    return canvas.toImage().pixelColor(beside);
  };
  const QColor plain = shownAt();
  EXPECT_NE(plain, brandTint);
  level = 1;
  // At full strength the tint covers the background exactly, so the colours must be equal and not
  // just close.
  EXPECT_EQ(shownAt(), brandTint);
  level = 0.5;
  const QColor half = shownAt();
  // Half strength is the mean of both colours. A plain red of 250 and a tint red of 210, for
  // example, would have to give 230, with 2 either way for rounding.
  EXPECT_NEAR(half.red(), (plain.red() + brandTint.red()) / 2, 2);
  EXPECT_NEAR(half.blue(), (plain.blue() + brandTint.blue()) / 2, 2);
}

TEST_F(MessageRowTest, APinnedPhotoDrawsItsPictureAndTakesNoTap) {
  // Declared before the item, which is given a plain pointer to it. Locals are destroyed in
  // reverse order, so the container outlives the item that uses it.
  ProviderContainer container({mediaRepositoryProvider.overrideWithValue(
      std::shared_ptr<MediaRepository>(std::make_shared<NoStorageRepository>()))});
  Attachment photo;
  photo.id = "m-photo";
  photo.mimeType = "image/jpeg";
  photo.width = 400;
  photo.height = 300;
  PinnedItem::Params params;
  params.pin.message = messageWith(ImageContent{photo, QString("beach")});
  params.pin.pinnedBy = PersonRef{"user-anna", "Anna"};
  params.container = &container;
  PinnedItem item(params);
  item.resize(600, 500);
  item.show();
  EXPECT_NE(item.findChild<MediaImage*>(), nullptr) << "the picture, as in the thread";
  EXPECT_EQ(item.findChild<TlBubbleAttachment*>(), nullptr) << "no static card";
  EXPECT_EQ(item.findChild<QWidget*>("chat.message.c1.media"), nullptr) << "the tile opens no viewer here";
  auto* caption = item.findChild<TlBubbleText*>();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "beach");
}

TEST_F(MessageRowTest, TheKeyboardReachesTryAgainAndDeleteAndTheRowReadsAsOneSentence) {
  int retried = 0;
  int discarded = 0;
  MessageRowInputs inputs;
  inputs.currentUserId = QString("user-demo");
  inputs.message = messageWith(TextContent{"lost"}, "user-demo");
  inputs.message.status = MessageStatus::failed;
  inputs.message.reactions = {MessageReaction{"👍", 2, true}};
  inputs.onRetry = [&retried] { ++retried; };
  inputs.onDiscard = [&discarded] { ++discarded; };
  inputs.onReact = [](const QString&) {};
  QWidget* row = show(inputs);
  auto* retry = row->findChild<QWidget*>("chat.message.c1.retry");
  auto* discard = row->findChild<QWidget*>("chat.message.c1.discard");
  ASSERT_NE(retry, nullptr);
  EXPECT_TRUE(retry->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(discard->focusPolicy() & Qt::TabFocus);
  // Return on one button and Space on the other, so that both usual keys are tried.
  QTest::keyClick(retry, Qt::Key_Return);
  QTest::keyClick(discard, Qt::Key_Space);
  EXPECT_EQ(retried, 1);
  EXPECT_EQ(discarded, 1);

  // The row itself is the one node.
  auto* host = dynamic_cast<KitWidget*>(row);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->accessibleRole(), QAccessible::ListItem);
  const QString label = host->accessibleLabel();
  // The label is checked from both ends because the clock time stands between them and changes
  // with each run.
  EXPECT_TRUE(label.startsWith("You, lost, Reactions: 👍 2, ")) << label.toStdString();
  EXPECT_TRUE(label.endsWith(", Not sent")) << label.toStdString();
  // A failed message has no server id here: no reaction actions.
  inputs.message.status = MessageStatus::sent;
  // show() has deleted the earlier row, so the host must be fetched again before its actions are
  // read.
  host = dynamic_cast<KitWidget*>(show(inputs));
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->accessibleCustomActions().contains("Remove your reaction 👍"));
}

TEST_F(MessageRowTest, PullingARowTowardTheStartRepliesFromSixtyFourAndItSpringsBack) {
  QList<MessageAction> done;
  MessageRowInputs inputs;
  inputs.currentUserId = QString("user-demo");
  inputs.message = messageWith(TextContent{"pull me"});
  // Reply among the actions is what lets the row be pulled; the next test leaves it out.
  inputs.actions = {MessageAction::reply, MessageAction::copy};
  inputs.onAction = [&done](MessageAction action) { done.append(action); };

  // A pull of 70 passes the threshold of 64 and 60 does not, so -70 replies in left-to-right text
  // and -60 does not. 70 in the same text goes the wrong way, and the last two cases mirror this
  // for right-to-left text.
  struct Case {
    int dx;
    Qt::LayoutDirection direction;
    int replies;
  };
  // Toward the start: left in left-to-right text, right in right-to-left text.
  for (const Case& c : {Case{-70, Qt::LeftToRight, 1}, Case{-60, Qt::LeftToRight, 0}, Case{70, Qt::LeftToRight, 0},
                        Case{70, Qt::RightToLeft, 1}, Case{-70, Qt::RightToLeft, 0}}) {
    SCOPED_TRACE(c.dx);
    // The list is shared by all cases, so replies of the former case must go before the next pull.
    done.clear();
    QWidget* row = show(inputs);
    row->setLayoutDirection(c.direction);
    auto* swipe = row->findChild<SwipeToReply*>("chat.message.c1.swipe");
    ASSERT_NE(swipe, nullptr);
    EXPECT_TRUE(swipe->swipeEnabled());
    auto* text = row->findChild<TlBubbleText*>();
    // Taken after the direction is set, since mirroring the row moves the text. The same point is
    // compared once the row has sprung back.
    const QPoint before = text->mapTo(row, QPoint(0, 0));
    dragPointer(text, text->rect().center(), c.dx);
    // Waits for the spring to end before counting, so a late or doubled reply would be seen and
    // the position below is the resting one.
    EXPECT_EVENTUALLY(swipe->offset() == 0 && !swipe->springing());
    EXPECT_EQ(done.size(), c.replies);
    if (c.replies) {
      EXPECT_EQ(done.front(), MessageAction::reply);
    }
    EXPECT_EQ(text->mapTo(row, QPoint(0, 0)), before);
  }
  // The pull stops at 88 and arms from 64.
  QWidget* row = show(inputs);
  auto* swipe = row->findChild<SwipeToReply*>("chat.message.c1.swipe");
  // One short of the 64 that arms it. The next drag goes far beyond the limit, and the offset must
  // stop at maxPull, counted as a positive distance although the drag is negative.
  swipe->dragBy(-63);
  EXPECT_FALSE(swipe->armed());
  swipe->dragBy(-200);
  EXPECT_EQ(swipe->offset(), SwipeToReply::maxPull);
  EXPECT_TRUE(swipe->armed());
  // Disabling while pulled disarms and springs back without a reply.
  done.clear();
  swipe->setSwipeEnabled(false);
  EXPECT_FALSE(swipe->armed());
  EXPECT_EVENTUALLY(swipe->offset() == 0);
  // Ending the drag after the row was disabled must not bring the reply back. Pending events are
  // then run, so a reply that was merely queued would show up too.
  swipe->endDrag();
  QCoreApplication::processEvents();
  EXPECT_TRUE(done.isEmpty());
}

TEST_F(MessageRowTest, OnlyARowThatOffersReplyOutsideTwoPanesCanBePulled) {
  int replies = 0;
  MessageRowInputs inputs;
  inputs.currentUserId = QString("user-demo");
  inputs.message = messageWith(TextContent{"read only"});
  inputs.actions = {MessageAction::copy};
  // Adds 1 for a reply and 0 for another action, as the comparison converts to a number.
  inputs.onAction = [&replies](MessageAction action) { replies += action == MessageAction::reply; };
  QWidget* row = show(inputs);
  auto* swipe = row->findChild<SwipeToReply*>();
  ASSERT_NE(swipe, nullptr);
  EXPECT_FALSE(swipe->swipeEnabled());
  auto* text = row->findChild<TlBubbleText*>();
  // 80 is past the 64 that would reply in an enabled row, so the missing reply is due to the row
  // and not to a short pull.
  dragPointer(text, text->rect().center(), -80);
  EXPECT_EQ(swipe->offset(), 0);
  EXPECT_EQ(replies, 0);

  inputs.actions = {MessageAction::reply};
  inputs.twoPane = true;
  row = show(inputs);
  // Here reply is offered, yet with two panes the swipe wrapper is not built at all. In the
  // read-only row above it exists but is disabled.
  EXPECT_EQ(row->findChild<SwipeToReply*>(), nullptr);
}

TEST_F(MessageRowTest, AQuoteShowsTheRepliedContentsIconWellOrNothing) {
  Attachment file;
  file.id = "f1";
  file.mimeType = "application/pdf";
  file.fileName = "report.pdf";
  struct Case {
    MessageContent quoted;
    bool thumbnail;
  };
  const std::vector<Case> cases{
      {TextContent{"hello"}, false},
      {FileContent{file, {}}, true},
      {LocationContent{1.5, 2.5, std::nullopt}, true},
      // Pictures need the media of a container: a preview has none.
      {ImageContent{file, {}}, false},
  };
  for (const Case& c : cases) {
    MessageRowInputs inputs;
    inputs.currentUserId = QString("user-demo");
    inputs.message = messageWith(TextContent{"answer"}, "user-demo");
    // Only the quoted content varies between the cases; the answer around it stays the same text
    // by the current user.
    inputs.message.replyTo = QuotedMessage{"m0", PersonRef{"user-anna", "Anna"}, c.quoted};
    QWidget* row = show(inputs);
    auto* quote = row->findChild<TlBubbleQuote*>();
    ASSERT_NE(quote, nullptr);
    // Compares presence alone, and the quote's preview in the message tells which case failed.
    EXPECT_EQ(quote->thumbnail() != nullptr, c.thumbnail) << quote->preview().toStdString();
    // qobject_cast answers null for a null pointer too, so quotes without a thumbnail skip the
    // size check.
    if (auto* well = qobject_cast<ReplyIconWell*>(quote->thumbnail())) {
      EXPECT_EQ(well->size(), QSize(36, 36));
      // The answer is the current user's own, so the quote has to know that it sits in an outgoing
      // bubble.
      EXPECT_TRUE(quote->onBubbleOut());
    }
  }
}

}  // namespace
}  // namespace talvio
