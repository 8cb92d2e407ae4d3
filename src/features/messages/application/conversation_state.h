#pragma once

#include "core/di/di.h"
#include "core/utils/lifetime.h"
#include "features/messages/domain/message.h"
#include "features/people/domain/person.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace talvio {

// A request to bring one message into view; the serial tells repeated requests apart.
struct JumpRequest {
  QString id;
  std::optional<qint64> seq;
  int serial = 0;

  bool operator==(const JumpRequest&) const = default;
};

// The pending jump of one chat; kept while the app runs, so a request made
// before the chat opens waits for its thread.
class ChatJump final : public Notifier<std::optional<JumpRequest>> {
 public:
  explicit ChatJump(QString) {}
  std::optional<JumpRequest> build(Ref&) override { return std::nullopt; }
  JumpRequest jumpTo(const QString& messageId, std::optional<qint64> seq = std::nullopt);
  // Clears the request only when it is still this one.
  void done(const JumpRequest& request);

 private:
  int counter_ = 0;
};

struct DetailsPaneState {
  bool open = false;
  // (chat id, user id) of a member shown in the pane.
  std::optional<std::pair<QString, QString>> person;

  bool operator==(const DetailsPaneState&) const = default;
  std::optional<QString> personIn(const QString& chatId) const;
};

// The side pane of wide layouts: one for the app, it outlives chat screens.
class DetailsPane final : public Notifier<DetailsPaneState> {
 public:
  DetailsPaneState build(Ref&) override { return {}; }
  DetailsPaneState toggle();
  DetailsPaneState showPerson(const QString& chatId, const QString& userId);
  void close();
  DetailsPaneState back();
};

struct ComposerWriting {
  bool operator==(const ComposerWriting&) const = default;
};
struct ComposerReplying {
  Message message;
  bool operator==(const ComposerReplying&) const = default;
};
struct ComposerEditing {
  Message message;
  bool operator==(const ComposerEditing&) const = default;
};
using ComposerMode = std::variant<ComposerWriting, ComposerReplying, ComposerEditing>;

// What the composer of one chat is doing; back to writing when nobody watches.
class ComposerModeOf final : public Notifier<ComposerMode> {
 public:
  explicit ComposerModeOf(QString) {}
  ComposerMode build(Ref&) override { return ComposerWriting{}; }
  void reply(const Message& message) { setState(ComposerReplying{message}); }
  void edit(const Message& message) { setState(ComposerEditing{message}); }
  void clear() { setState(ComposerWriting{}); }
};

// The one-line warning above a chat's composer.
class ComposerNotice final : public Notifier<std::optional<QString>> {
 public:
  explicit ComposerNotice(QString) {}
  std::optional<QString> build(Ref&) override { return std::nullopt; }
  void show(const QString& text) { setState(text); }
  void clear() { setState(std::nullopt); }
};

// The unsent text of every chat. Kept in the encrypted store, so drafts
// survive a restart; loaded once per store, saves written through.
class ChatDrafts final : public Notifier<QHash<QString, QString>> {
 public:
  QHash<QString, QString> build(Ref& ref) override;
  // The chat's draft, or the empty text.
  QString of(const QString& chatId) const;
  // A blank text removes the draft.
  void save(const QString& chatId, const QString& text);
  // True once the stored drafts have been read.
  bool restored() const { return restored_; }

 private:
  QCoro::Task<> restore(std::shared_ptr<class LocalCache> cache);
  QCoro::Task<> write(std::shared_ptr<class LocalCache> cache, QString chatId, QString text);

  std::shared_ptr<class LocalCache> cache_;
  // Chats saved before the stored drafts arrived: the saved text wins.
  QSet<QString> touched_;
  bool restored_ = false;
  Lifetime lifetime_;
};

// The chat whose composer should take the focus when its screen shows.
class ComposerFocusRequest final : public Notifier<std::optional<QString>> {
 public:
  std::optional<QString> build(Ref&) override { return std::nullopt; }
  void request(const QString& chatId) { setState(chatId); }
  // True, and consumed, when the request was for this chat.
  bool take(const QString& chatId);
};

extern const NotifierFamily<QString, ChatJump> chatJumpProvider;
extern const NotifierProvider<DetailsPane> detailsPaneProvider;
extern const NotifierFamily<QString, ComposerModeOf> composerModeOfProvider;
extern const NotifierFamily<QString, ComposerNotice> composerNoticeProvider;
extern const NotifierProvider<ChatDrafts> chatDraftsProvider;
extern const NotifierProvider<ComposerFocusRequest> composerFocusRequestProvider;

// One person, none when the lookup fails.
extern const FutureFamily<QString, std::optional<Person>> chatPersonProvider;
// Who is typing in the chat.
extern const StreamFamily<QString, QSet<QString>> chatTypingProvider;

}  // namespace talvio
