#pragma once

#include "core/di/di.h"
#include "core/domain/app_failure.h"
#include "core/utils/lifetime.h"
#include "features/messages/domain/message_search.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// The in-chat search of one chat: the field's text, the hits found so far
// (newest first, one per message) and which one is focused.
struct ChatSearchState {
  bool isOpen = false;
  QString query;
  QList<MessageSearchHit> hits;
  // 0 is the newest hit.
  std::optional<int> index;
  std::optional<QString> nextCursor;
  bool loading = false;
  bool loadingOlder = false;
  std::optional<AppFailure> failure;

  bool operator==(const ChatSearchState&) const = default;

  int count() const { return int(hits.size()); }
  // 1 for the oldest loaded hit, count() for the newest; 0 without an index or while older pages remain.
  int position() const;
  // The server id of the focused hit's message.
  std::optional<QString> focused() const;
  bool hasOlder() const;
};

class ChatSearch final : public Notifier<ChatSearchState> {
 public:
  static constexpr int debounceMs = 300;

  explicit ChatSearch(QString chatId) : chatId_(std::move(chatId)) {}

  ChatSearchState build(Ref& ref) override;

  void open(const QString& query = QString(), std::optional<QString> landOn = std::nullopt);
  void setQuery(const QString& text);
  void older();
  void newer();
  void close();

 private:
  QCoro::Task<> search(QString query);
  QCoro::Task<> loadOlder();
  QList<MessageSearchHit> freshHits(const QList<MessageSearchHit>& held, const QList<MessageSearchHit>& page) const;
  void focus(int index);
  void clearHighlights();

  QString chatId_;
  int generation_ = 0;
  std::optional<QString> landOn_;
  Lifetime lifetime_;
};

extern const NotifierFamily<QString, ChatSearch> chatSearchProvider;

}  // namespace talvio
