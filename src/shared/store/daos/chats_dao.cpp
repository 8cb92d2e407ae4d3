#include "shared/store/daos/chats_dao.h"

#include "shared/store/daos/dao_support.h"
#include "shared/store/daos/payload_json.h"
#include "shared/store/talvio_database.h"
#include "core/db/talvio_schema.h"
#include "core/db/tables/cached_chats.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace talvio {

namespace {

// Payloads are read as their UTF-8 bytes, which the JSON parser takes as they are.
// The id settles ties, so that a first page is the head of the whole list.
const QString kOrdered = QStringLiteral(
    "SELECT CAST(payload AS BLOB) AS payload FROM cached_chats ORDER BY is_pinned DESC, updated_at_ms DESC, id");
const QString kOrderedHead = kOrdered + QStringLiteral(" LIMIT ?");
const QString kById = QStringLiteral("SELECT CAST(payload AS BLOB) AS payload FROM cached_chats WHERE id = ?");

Chat decodeChat(const SqlRow& row) {
  const auto* bytes = std::get_if<QByteArray>(&row.value(QStringLiteral("payload")));
  if (!bytes) return Chat::fromJson(decodePayload(row.text(QStringLiteral("payload"))));
  return Chat::fromJson(Json::parse(bytes->cbegin(), bytes->cend()));
}

QList<Chat> decodeChats(const SqlRows& rows) {
  QList<Chat> chats;
  chats.reserve(static_cast<qsizetype>(rows.size()));
  for (const SqlRow& row : rows) chats.append(decodeChat(row));
  return chats;
}

CachedChatsCompanion chatCompanion(const Chat& chat) {
  return CachedChatsCompanion::insert(chat.id, chat.isPinned, toMs(chat.updatedAt), encodePayload(chat.toJson()));
}

QList<Chat> ordered(SqlConnection& db) { return decodeChats(db.select(kOrdered)); }

}  // namespace

std::optional<Chat> ChatsDao::chatIn(SqlConnection& db, const QString& id) {
  const SqlRows rows = db.select(kById, {id});
  if (rows.empty()) return std::nullopt;
  return decodeChat(rows.front());
}

void ChatsDao::upsertChatIn(SqlConnection& db, const Chat& chat) {
  upsertColumns(db, cachedChatsTable(), chatCompanion(chat).toColumns(), QStringLiteral("id"));
}

QCoro::Task<std::optional<Chat>> ChatsDao::chat(QString id) {
  auto readingChat = db_.executor().run([id](SqlConnection& db) { return chatIn(db, id); });
  co_return co_await std::move(readingChat);
}

Stream<std::optional<Chat>> ChatsDao::watchChat(QString id) {
  return db_.executor().watch(WatchScope::row(TalvioSchema::cachedChats, id),
                              [id](SqlConnection& db) { return chatIn(db, id); });
}

QCoro::Task<QList<Chat>> ChatsDao::chats() {
  auto readingChats = db_.executor().run(&ordered);
  co_return co_await std::move(readingChats);
}

// The reads of one page size, shared by every listener.
struct ChatsDao::SharedReads {
  std::vector<std::pair<int, Listener<ChatListRead>>> listeners;
  int nextId = 0;
  std::optional<ChatListRead> last;
  // A change was committed since `last` was read: until the next read comes,
  // `last` may not be the list any more.
  bool stale = false;
  Subscription source;
  Subscription changes;

  // Follows `reads` in place of whatever was followed before.
  static void follow(const std::shared_ptr<SharedReads>& shared, const Stream<ChatListRead>& reads) {
    std::weak_ptr<SharedReads> weak = shared;
    Subscription previous = std::exchange(shared->source, Subscription{});
    previous.cancel();
    shared->source = reads.listen(
        [weak](const ChatListRead& read) {
          auto shared = weak.lock();
          if (!shared) return;
          shared->last = read;
          shared->stale = false;
          // A listener may leave (or another come) from inside a callback.
          const auto listeners = shared->listeners;
          for (const auto& [key, listener] : listeners) {
            const bool stillThere = std::any_of(shared->listeners.cbegin(), shared->listeners.cend(),
                                                [key = key](const auto& entry) { return entry.first == key; });
            if (stillThere && listener.onData) listener.onData(read);
          }
        },
        [weak](std::exception_ptr error) {
          auto shared = weak.lock();
          if (!shared) return;
          for (const auto& [key, listener] : shared->finish()) {
            if (listener.onError) listener.onError(error);
          }
        },
        [weak] {
          auto shared = weak.lock();
          if (!shared) return;
          for (const auto& [key, listener] : shared->finish()) {
            if (listener.onDone) listener.onDone();
          }
        });
  }

  // Ends the shared reads (an error or the end): its listeners go with it,
  // and the next listener starts new reads.
  std::vector<std::pair<int, Listener<ChatListRead>>> finish() {
    last.reset();
    stale = false;
    Subscription ended = std::exchange(source, Subscription{});
    ended.cancel();
    Subscription watching = std::exchange(changes, Subscription{});
    watching.cancel();
    return std::exchange(listeners, {});
  }
};

ChatsDao::ChatsDao(TalvioDatabase& db) : db_(db) {}

ChatsDao::~ChatsDao() {
  for (const auto& shared : std::as_const(shared_)) shared->finish();
}

Stream<QList<Chat>> ChatsDao::watchChats() {
  return watchChatsFromTop(firstPageSize)
      .where([](const ChatListRead& read) { return read.complete; })
      .map([](const ChatListRead& read) { return read.chats; });
}

Stream<ChatListRead> ChatsDao::watchChatsFromTop(int firstPage) {
  std::shared_ptr<SharedReads>& slot = shared_[firstPage];
  if (!slot) slot = std::make_shared<SharedReads>();
  std::weak_ptr<SharedReads> weak = slot;
  Stream<ChatListRead> source = readFromTop(firstPage);
  // The whole list read anew, for a listener that comes while the last read is out of date.
  Stream<ChatListRead> anew = readFromTop(0);
  Stream<ChangeSet> changes = db_.executor().changes();
  return Stream<ChatListRead>([weak, source, anew, changes](Listener<ChatListRead> out) {
    auto shared = weak.lock();
    if (!shared) return Subscription();
    const int id = shared->nextId++;
    shared->listeners.emplace_back(id, out);
    if (!shared->source) {
      shared->changes = changes.listen([weak](const ChangeSet& changed) {
        auto shared = weak.lock();
        if (shared && changed.touches(WatchScope::table(TalvioSchema::cachedChats))) shared->stale = true;
      });
      SharedReads::follow(shared, source);
    } else if (shared->stale) {
      // Waits for a read of the list as it is now, never for one the
      // listeners before it may still be waiting on: that one may say
      // nothing new and never come (a watch speaks only of changes). The
      // others get the same read; a whole list after a whole list.
      SharedReads::follow(shared, anew);
    } else if (shared->last && out.onData) {
      // A listener that comes later starts from the last read.
      out.onData(*shared->last);
    }
    return Subscription([weak, id] {
      auto shared = weak.lock();
      if (!shared) return;
      std::erase_if(shared->listeners, [id](const auto& entry) { return entry.first == id; });
      if (shared->listeners.empty()) shared->finish();
    });
  });
}

Stream<ChatListRead> ChatsDao::readFromTop(int firstPage) {
  struct FromTopState {
    Listener<ChatListRead> out;
    bool cancelled = false;
    bool wholeSeen = false;
    // A first page that was the whole list: the first whole read repeats it.
    std::optional<QList<Chat>> wholePage;
    Subscription whole;
  };
  std::weak_ptr<QueryExecutor> weak = db_.executor().weak_from_this();
  Stream<QList<Chat>> whole = db_.executor().watch(WatchScope::table(TalvioSchema::cachedChats), &ordered);
  return Stream<ChatListRead>([weak, whole, firstPage](Listener<ChatListRead> out) {
    auto state = std::make_shared<FromTopState>();
    state->out = std::move(out);
    std::weak_ptr<FromTopState> weakState = state;
    // Jobs run in order: the page is read before the first whole list.
    if (auto executor = weak.lock(); executor && !executor->isClosed() && firstPage > 0) {
      auto page = std::make_shared<QList<Chat>>();
      executor->submit(
          [page, firstPage](SqlConnection& db) {
            *page = decodeChats(db.select(kOrderedHead, {std::int64_t{firstPage}}));
          },
          false,
          [weakState, page, firstPage](std::exception_ptr error) {
            auto state = weakState.lock();
            // A failed page is left to the whole read, which fails the same way.
            if (!state || state->cancelled || state->wholeSeen || error) return;
            const bool complete = page->size() < firstPage;
            if (complete) state->wholePage = *page;
            state->out.onData(ChatListRead{*page, complete});
          });
    }
    state->whole = whole.listen(
        [weakState](const QList<Chat>& chats) {
          auto state = weakState.lock();
          if (!state || state->cancelled) return;
          state->wholeSeen = true;
          const std::optional<QList<Chat>> page = std::exchange(state->wholePage, std::nullopt);
          if (page && *page == chats) return;
          state->out.onData(ChatListRead{chats, true});
        },
        [weakState](std::exception_ptr error) {
          auto state = weakState.lock();
          if (state && !state->cancelled) state->out.onError(error);
        },
        [weakState] {
          auto state = weakState.lock();
          if (state && !state->cancelled) state->out.onDone();
        });
    return Subscription([state] {
      state->cancelled = true;
      state->whole.cancel();
    });
  });
}

Stream<Watched<QList<Chat>>> ChatsDao::watchChatsWithChanges() {
  return db_.executor().watchChanges(WatchScope::table(TalvioSchema::cachedChats), &ordered);
}

QCoro::Task<> ChatsDao::upsertChat(Chat chat) {
  auto upserting = db_.executor().run([chat](SqlConnection& db) { upsertChatIn(db, chat); });
  co_await std::move(upserting);
}

QCoro::Task<> ChatsDao::replaceAll(QList<Chat> chats) {
  auto replacing = db_.executor().transaction([chats](SqlConnection& db) {
    QSet<QString> ids;
    for (const Chat& chat : chats) ids.insert(chat.id);
    if (ids.isEmpty()) {
      db.execute(QStringLiteral("DELETE FROM cached_chats WHERE 1"));
    } else {
      db.execute(QStringLiteral("DELETE FROM cached_chats WHERE id NOT IN (%1)").arg(placeholders(ids.size())),
                 idArgs(ids));
    }
    for (const Chat& chat : chats) {
      insertColumns(db, cachedChatsTable(), chatCompanion(chat).toColumns(), OnConflict::replace);
    }
  });
  co_await std::move(replacing);
}

QCoro::Task<int> ChatsDao::deleteChats(QSet<QString> ids) {
  if (ids.isEmpty()) co_return 0;
  auto deleting = db_.executor().run(
      [ids](SqlConnection& db) { return deleteWhereIn(db, TalvioSchema::cachedChats, QStringLiteral("id"), ids); });
  co_return co_await std::move(deleting);
}

}  // namespace talvio
