/*
 * Stores chat messages in cached_messages and reads them back by id, chat, position or search
 * text. A batch of incoming messages first reads the rows it meets, is matched to them by server
 * id, merged with the stored versions and then upserted in chunks. The coroutines hand a closure
 * to the database executor, while the static functions ending in "In" do their work directly on a
 * connection. Reads decode the payload column and skip rows that cannot be decoded. Full-text
 * search uses two indexes filled from message_index_queue, so a search empties that queue before
 * it asks them.
 */
#include "shared/store/daos/messages_dao.h"

#include "core/db/database_error.h"
#include "core/db/sqlite_library.h"
#include "core/db/tables/cached_messages.h"
#include "core/db/talvio_schema.h"
#include "core/diagnostics/developer_log.h"
#include "core/utils/json/iso_time.h"
#include "shared/store/daos/dao_support.h"
#include "shared/store/daos/decoded_messages.h"
#include "shared/store/daos/payload_json.h"
#include "shared/store/talvio_database.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace talvio {

namespace {

// At most this many ids go into one IN list. The single statement in storedRowsFor joins two such
// lists, so it binds up to 1000 values.
constexpr qsizetype kIdSlice = 500;
// Rows in a watched thread when the caller gives no start time.
constexpr int kThreadWindow = 50;
// Rows read per step while matchingMessages walks back through a chat; it returns as soon as it
// has kMatchLimit hits.
constexpr int kScanPage = 200;
constexpr int kMatchLimit = 50;
// The largest answer of a search, and also the rank of the hit whose time step bounds which index
// entries are read.
constexpr int kSearchLimit = 200;
// How many of the newest global hits a chat search reads before it turns to the chat's own rows.
constexpr int kMessageChatSearchWindow = 20000;
// Half the width of the window that messagesSentNearIn reads, in milliseconds, both ends included.
constexpr std::int64_t kNearMs = 1000;

// Newest first; a null seq sorts below every seq, as SQLite places NULLs.
const QString kNewestFirst = QStringLiteral(" ORDER BY sent_at_ms DESC, coalesce(seq, -1) DESC, local_id DESC");
// A position has to use the same three keys as kNewestFirst, with the same -1 for a missing seq,
// or a cursor built from a row would skip or repeat rows on the next page.
const QString kPosition = QStringLiteral("sent_at_ms, coalesce(seq, -1) AS seq_key, local_id");
// Search hits in the same full order, so that ties in sent time come out the same every time.
const QString kMessageSearchOrder =
    QStringLiteral("ORDER BY m.sent_at_ms DESC, coalesce(m.seq, -1) DESC, m.local_id DESC LIMIT ?");

// The SQL in this file spells the same pair out as 'sending', 'failed'; the two forms have to
// change together.
bool isPendingStatus(MessageStatus status) {
  return status == MessageStatus::sending || status == MessageStatus::failed;
}

// One damaged row must not take its chat, its search or the outbox down with
// it: it is skipped (and logged) wherever rows are read.
std::optional<Message> tryDecodePayload(const QString& payload) {
  try {
    // decode throws on unreadable text, and the exception ends here: callers see an empty optional
    // and carry on with the next row.
    return DecodedMessages::forThisThread().decode(payload);
  } catch (...) {
    developerLog(QStringLiteral("talvio.db"), LogLevel::warning, QStringLiteral("skipped an unreadable message row: "),
                 std::current_exception());
    return std::nullopt;
  }
}

std::optional<Message> tryDecode(const SqlRow& row) { return tryDecodePayload(row.text(QStringLiteral("payload"))); }

QList<Message> decodeAll(const SqlRows& rows) {
  QList<Message> messages;
  messages.reserve(static_cast<qsizetype>(rows.size()));
  for (const SqlRow& row : rows) {
    if (auto message = tryDecode(row)) messages.append(std::move(*message));
  }
  return messages;
}

// Returns the first row that decodes, which need not be the first row; empty when there is none.
std::optional<Message> decodeFirst(const SqlRows& rows) {
  for (const SqlRow& row : rows) {
    if (auto message = tryDecode(row)) return message;
  }
  return std::nullopt;
}

// Orders the states for mergedOver, which keeps the higher one: a stored `read` (2) is not lowered
// by an incoming `sent` (1), while an incoming `sent` does replace `sending` (0). Sending and
// failed rank the same, so between those two the incoming state stands.
int statusRank(MessageStatus status) {
  switch (status) {
    case MessageStatus::read:
      return 2;
    case MessageStatus::sent:
      return 1;
    case MessageStatus::sending:
    case MessageStatus::failed:
      return 0;
  }
  return 0;
}

// What an incoming copy may not take away from the stored one: a partial
// payload (a realtime patch, a search hit) lacks the sent time, the sender, the
// quote or the forward, and a late read must not move a status back. A copy of
// an older version (a read answered before a reaction or an edit reached the
// store) keeps what the newer version says.
Message mergedOver(const Message& stored, Message incoming) {
  // The whole group moves together: taking only the content from the stored version would pair it
  // with an older edit time or older reactions. Fields outside the group, such as the status and
  // the seq, are still settled by the rules below.
  if (isOlderVersion(incoming, stored)) {
    incoming.content = stored.content;
    incoming.editedAt = stored.editedAt;
    incoming.updatedAt = stored.updatedAt;
    incoming.replyTo = stored.replyTo;
    incoming.mentions = stored.mentions;
    incoming.reactions = stored.reactions;
  }
  if (!incoming.updatedAt) incoming.updatedAt = stored.updatedAt;
  if (incoming.senderId.isEmpty() && !stored.senderId.isEmpty()) incoming.senderId = stored.senderId;
  // A sent time of zero milliseconds counts as missing here, so a real stored time takes its
  // place.
  if (toMs(incoming.sentAt) == 0 && toMs(stored.sentAt) != 0) incoming.sentAt = stored.sentAt;
  if (!incoming.replyTo && stored.replyTo) incoming.replyTo = stored.replyTo;
  if (!incoming.forwardedFrom && stored.forwardedFrom) incoming.forwardedFrom = stored.forwardedFrom;
  if (statusRank(stored.status) > statusRank(incoming.status)) incoming.status = stored.status;
  if (!incoming.seq && stored.seq) incoming.seq = stored.seq;
  return incoming;
}

// A JSON string as Json::dump writes it: quotes, backslashes and control
// characters escaped, everything else as UTF-8. ASCII is copied from the
// UTF-16 text as it is read; only runs of other characters are converted.
void appendMessageJsonString(std::string& out, const QString& text) {
  static constexpr char kMessageJsonHex[] = "0123456789abcdef";
  const QChar* chars = text.constData();
  const qsizetype size = text.size();
  // Room for the text and its two quotes; escapes and multi-byte characters make the buffer grow
  // beyond that.
  out.reserve(out.size() + std::size_t(size) + 2);
  out.push_back('"');
  for (qsizetype i = 0; i < size;) {
    const char16_t unit = chars[i].unicode();
    // Surrogates lie above 0x80, so both halves of a pair fall into the same run and are converted
    // together. Converted one at a time, neither half would be a valid character.
    if (unit >= 0x80) {
      qsizetype end = i + 1;
      while (end < size && chars[end].unicode() >= 0x80) ++end;
      const QByteArray utf8 = QStringView(chars + i, end - i).toUtf8();
      out.append(utf8.constData(), std::size_t(utf8.size()));
      i = end;
      continue;
    }
    ++i;
    switch (unit) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Control characters without a short escape get four hex digits: 0x1F ends in 1 (0x1F >>
        // 4) and f (0x1F & 0xF), after the fixed 00.
        if (unit < 0x20) {
          out += "\\u00";
          out.push_back(kMessageJsonHex[unit >> 4]);
          out.push_back(kMessageJsonHex[unit & 0xF]);
        } else {
          out.push_back(char(unit));
        }
    }
  }
  out.push_back('"');
}

// Writes a leading comma, so the object must already hold a field before the first call. `name`
// goes out unescaped and must contain no quote, backslash or control character.
void appendMessageJsonField(std::string& out, const char* name, const QString& value) {
  out.push_back(',');
  out.push_back('"');
  out += name;
  out += "\":";
  appendMessageJsonString(out, value);
}

// For values that exist as a JSON tree, such as the content or a quote; plain strings go through
// the overload above, which needs no tree.
void appendMessageJsonField(std::string& out, const char* name, const Json& value) {
  out.push_back(',');
  out.push_back('"');
  out += name;
  out += "\":";
  out += value.dump();
}

// Message::toJson().dump(), written straight to text: field for field what
// toJson builds, in its order (the two change together; a test holds them
// equal). Building the tree and dumping it was a quarter of writing a page.
std::string messagePayloadText(const Message& message) {
  std::string out;
  out.reserve(256);
  // The first field is written by hand because the field helpers start with a comma.
  out += "{\"clientId\":";
  appendMessageJsonString(out, message.clientId);
  appendMessageJsonField(out, "chatId", message.chatId);
  appendMessageJsonField(out, "senderId", message.senderId);
  appendMessageJsonField(out, "sentAt", formatIsoInstant(message.sentAt));
  appendMessageJsonField(out, "status", nameOf(message.status));
  appendMessageJsonField(out, "content", message.content.toJson());
  // From here on an absent optional writes no field at all rather than a null, while mentions and
  // reactions are written even when they are empty.
  if (message.id) appendMessageJsonField(out, "id", *message.id);
  if (message.seq) {
    out += ",\"seq\":";
    out += std::to_string(*message.seq);
  }
  if (message.editedAt) appendMessageJsonField(out, "editedAt", formatIsoInstant(*message.editedAt));
  if (message.updatedAt) appendMessageJsonField(out, "updatedAt", formatIsoInstant(*message.updatedAt));
  if (message.replyTo) appendMessageJsonField(out, "replyTo", message.replyTo->toJson());
  if (message.forwardedFrom) {
    appendMessageJsonField(out, "forwardedFrom", message.forwardedFrom->toJson());
  }
  Json mentions = Json::array();
  for (const QString& id : message.mentions) mentions.push_back(id.toStdString());
  out += message.mentions.empty() ? std::string(",\"mentions\":[]") : ",\"mentions\":" + mentions.dump();
  out += message.reactions.isEmpty() ? std::string(",\"reactions\":[]")
                                     : ",\"reactions\":" + ReactionsConverter::toJson(message.reactions).dump();
  out.push_back('}');
  return out;
}

// The version time in its column form: milliseconds, or no value when the message carries none.
std::optional<std::int64_t> updatedAtMsOf(const Message& message) {
  return message.updatedAt ? std::optional<std::int64_t>(toMs(*message.updatedAt)) : std::nullopt;
}

// The single-row counterpart of appendRowArgs, used by failOrphanedSending: the same columns and
// values, set through the table's companion type. A column added to one has to be added to the
// other.
CachedMessagesCompanion companion(const Message& message) {
  const std::optional<std::int64_t> seq =
      message.seq ? std::optional<std::int64_t>(*message.seq) : std::optional<std::int64_t>();
  // Nulls are written too: a message without them clears the stored values.
  return CachedMessagesCompanion::insert(message.clientId, message.chatId, toMs(message.sentAt), nameOf(message.status),
                                         QString::fromStdString(messagePayloadText(message)),
                                         Value<std::optional<QString>>(message.id),
                                         Value<std::optional<std::int64_t>>(seq),
                                         Value<std::optional<QString>>(message.content.searchableText()),
                                         Value<std::optional<std::int64_t>>(updatedAtMsOf(message)));
}

// A page is written by one multi-row upsert per chunk instead of one statement
// per row: SQLite then runs the statement set-up, the bindings' trip and the
// AUTOINCREMENT bookkeeping once per chunk. Chunk sizes are few (a full sync
// page, then halving), so the statement cache holds a handful of texts.
constexpr std::array<qsizetype, 7> kMessagesDaoChunks{50, 32, 16, 8, 4, 2, 1};
// Must equal both the number of columns listed in upsertRowsText and the number of values
// appendRowArgs appends.
constexpr int kMessagesDaoColumns = 9;

// The statement for kMessagesDaoChunks[chunk] rows.
const QString& upsertRowsText(std::size_t chunk) {
  // Built once, on the first call, and shared by the later ones. For the chunk of 4 rows the text
  // holds four groups of nine placeholders, 36 in all.
  static const std::array<QString, kMessagesDaoChunks.size()> texts = [] {
    std::array<QString, kMessagesDaoChunks.size()> built;
    const QString row = QLatin1Char('(') + placeholders(kMessagesDaoColumns) + QLatin1Char(')');
    for (std::size_t i = 0; i < kMessagesDaoChunks.size(); ++i) {
      QStringList values;
      for (qsizetype r = 0; r < kMessagesDaoChunks[i]; ++r) values.append(row);
      // For a known client id every other listed column is taken from the new row, nulls included.
      // The row itself stays, so its local_id, which paging and both indexes refer to, does not
      // change; INSERT OR REPLACE would delete the row and give it a new one.
      built[i] = QStringLiteral(
                     "INSERT INTO cached_messages (client_id, server_id, chat_id, seq, sent_at_ms, status, body, "
                     "payload, updated_at_ms) VALUES %1 ON CONFLICT(client_id) DO UPDATE SET "
                     "server_id = excluded.server_id, chat_id = excluded.chat_id, seq = excluded.seq, "
                     "sent_at_ms = excluded.sent_at_ms, status = excluded.status, body = excluded.body, "
                     "payload = excluded.payload, updated_at_ms = excluded.updated_at_ms")
                     .arg(values.join(QStringLiteral(", ")));
    }
    return built;
  }();
  return texts[chunk];
}

// Appends the values in the order of the column list in upsertRowsText. Parameters bind by
// position, so swapping two lines here would store values under the wrong columns.
void appendRowArgs(SqlArgs& args, const Message& message) {
  args.append(message.clientId);
  args.append(message.id ? SqlValue(*message.id) : SqlValue());
  args.append(message.chatId);
  args.append(message.seq ? SqlValue(std::int64_t{*message.seq}) : SqlValue());
  args.append(toMs(message.sentAt));
  args.append(nameOf(message.status));
  const std::optional<QString> body = message.content.searchableText();
  args.append(body ? SqlValue(*body) : SqlValue());
  args.append(QString::fromStdString(messagePayloadText(message)));
  const std::optional<std::int64_t> updatedAtMs = updatedAtMsOf(message);
  args.append(updatedAtMs ? SqlValue(*updatedAtMs) : SqlValue());
}

// Stores each message in order (a later copy of the same client id wins);
// nulls are written too: a message without them clears the stored values.
void writeRows(SqlConnection& db, const QList<Message>& messages) {
  qsizetype next = 0;
  for (std::size_t chunk = 0; chunk < kMessagesDaoChunks.size(); ++chunk) {
    const qsizetype rows = kMessagesDaoChunks[chunk];
    // Takes the largest chunks first: 87 messages go out as 50, 32, 4 and 1. The sizes have to
    // fall and end with 1, or a remainder would stay unwritten.
    while (messages.size() - next >= rows) {
      SqlArgs args;
      args.reserve(rows * kMessagesDaoColumns);
      for (qsizetype i = next; i < next + rows; ++i) appendRowArgs(args, messages[i]);
      db.execute(upsertRowsText(chunk), args);
      next += rows;
    }
  }
}

// True for a voice message without its length and for a reply that quotes one; only such messages
// cause the extra read in keepVoiceLengths.
bool lacksVoiceLength(const Message& message) {
  return message.content.isVoiceWithoutLength() || (message.replyTo && message.replyTo->content.isVoiceWithoutLength());
}

// Rows whose `column` is among `ids`, read in slices.
SqlRows rowsWhereIn(SqlConnection& db, const QString& columns, const QString& column, const QStringList& ids) {
  SqlRows all;
  // An empty id list runs no statement and gives no rows, so callers need not check for it.
  forEachSlice(ids, kIdSlice, [&](const QStringList& slice) {
    SqlRows rows = db.select(QStringLiteral("SELECT %1 FROM cached_messages WHERE %2 IN (%3)")
                                 .arg(columns, column, placeholders(slice.size())),
                             idArgs(slice));
    std::move(rows.begin(), rows.end(), std::back_inserter(all));
  });
  return all;
}

// A batch after its server ids were matched: the messages under the client ids they will be stored
// with, and the client ids of stored rows that must be deleted first because a message takes over
// their server id.
struct Matched {
  QList<Message> messages;
  QStringList replaced;
};

// The stored rows a batch of messages meets, by client id and by server id,
// read together before anything is written.
struct StoredRows {
  // Only rows that have a server id appear here.
  QHash<QString, QString> clientIdByServerId;
  // Holds each row read, still as text; mergeWithStored decodes the ones it needs.
  QHash<QString, QString> payloadByClientId;
};

// Collects each id once, in the order of first appearance. A message can meet two different rows,
// one through its client id and one through its server id, so both are looked up. With no messages
// nothing is read.
StoredRows storedRowsFor(SqlConnection& db, const QList<Message>& messages) {
  QStringList clientIds;
  QStringList serverIds;
  QSet<QString> seenClientIds;
  QSet<QString> seenServerIds;
  for (const Message& message : messages) {
    if (!seenClientIds.contains(message.clientId)) {
      seenClientIds.insert(message.clientId);
      clientIds.append(message.clientId);
    }
    if (message.id && !seenServerIds.contains(*message.id)) {
      seenServerIds.insert(*message.id);
      serverIds.append(*message.id);
    }
  }
  StoredRows stored;
  // A row found through both ids arrives twice and overwrites its own entries with the same
  // values.
  const auto keep = [&stored](const SqlRows& rows) {
    for (const SqlRow& row : rows) {
      const QString clientId = row.text(QStringLiteral("client_id"));
      if (const auto serverId = row.optionalText(QStringLiteral("server_id"))) {
        stored.clientIdByServerId.insert(*serverId, clientId);
      }
      stored.payloadByClientId.insert(clientId, row.text(QStringLiteral("payload")));
    }
  };
  const QString columns = QStringLiteral("client_id, server_id, payload");
  if (clientIds.size() <= kIdSlice && serverIds.size() <= kIdSlice) {
    // One statement for a page: both unique indexes answer it.
    QString sql = QStringLiteral("SELECT %1 FROM cached_messages WHERE client_id IN (%2)")
                      .arg(columns, placeholders(clientIds.size()));
    SqlArgs args = idArgs(clientIds);
    // A batch whose messages have no server id yet gets no second branch, as its IN list would be
    // empty.
    if (!serverIds.isEmpty()) {
      sql += QStringLiteral(" UNION ALL SELECT %1 FROM cached_messages WHERE server_id IN (%2)")
                 .arg(columns, placeholders(serverIds.size()));
      args += idArgs(serverIds);
    }
    // No client ids means no messages, and so no server ids either.
    if (!clientIds.isEmpty()) keep(db.select(sql, args));
  } else {
    keep(rowsWhereIn(db, columns, QStringLiteral("client_id"), clientIds));
    keep(rowsWhereIn(db, columns, QStringLiteral("server_id"), serverIds));
  }
  return stored;
}

// Decides which row each message belongs to. Say the store holds client id "a1" for server id "9".
// An incoming "srv-9" with server id 9 is stored as "a1", so the row keeps its identity. An
// incoming "b2" with server id 9 keeps its own client id and puts "a1" on the replaced list. A
// message whose server id is not stored passes through unchanged.
Matched matchServerIds(const StoredRows& stored, const QList<Message>& messages) {
  if (stored.clientIdByServerId.isEmpty()) return {messages, {}};
  Matched result;
  for (const Message& message : messages) {
    const QString storedClientId = message.id ? stored.clientIdByServerId.value(*message.id) : QString();
    if (storedClientId.isEmpty() || storedClientId == message.clientId) {
      result.messages.append(message);
    } else if (message.clientId.startsWith(QStringLiteral("srv-"))) {
      Message kept = message;
      kept.clientId = storedClientId;
      result.messages.append(kept);
    } else {
      // Server ids are unique in the table, so the stored row has to go before this message is
      // inserted; storeMatched deletes it first.
      result.replaced.append(storedClientId);
      result.messages.append(message);
    }
  }
  return result;
}

// Fills in missing voice lengths from stored copies: the message's own content from each candidate
// in turn, the quoted content only from candidates that quote the same message. A candidate
// quoting something else could supply the length of another recording.
Message withVoiceLengths(const Message& message, const QList<Message>& candidates) {
  MessageContent content = message.content;
  for (const Message& candidate : candidates) content = content.withVoiceLengthOf(candidate.content);
  std::optional<QuotedMessage> quote = message.replyTo;
  if (quote) {
    MessageContent quoted = quote->content;
    for (const Message& candidate : candidates) {
      if (candidate.replyTo && candidate.replyTo->messageId == quote->messageId) {
        quoted = quoted.withVoiceLengthOf(candidate.replyTo->content);
      }
    }
    quote->content = quoted;
  }
  if (content == message.content && quote == message.replyTo) return message;
  Message result = message.withContent(content);
  // The quote is set separately, because withContent is given the message's own content alone.
  result.replyTo = quote;
  return result;
}

// Reads stored rows only for the messages that lack a voice length, by client id and by server id,
// and hands what it finds to withVoiceLengths. The number of messages and their order stay the
// same.
QList<Message> keepVoiceLengths(SqlConnection& db, const QList<Message>& messages) {
  QStringList clientIds;
  QStringList serverIds;
  for (const Message& message : messages) {
    if (!lacksVoiceLength(message)) continue;
    if (!clientIds.contains(message.clientId)) clientIds.append(message.clientId);
    if (message.id && !serverIds.contains(*message.id)) serverIds.append(*message.id);
  }
  if (clientIds.isEmpty()) return messages;
  QHash<QString, Message> byClientId;
  QHash<QString, Message> byServerId;
  auto index = [&](const SqlRows& rows) {
    for (const SqlRow& row : rows) {
      const auto decoded = tryDecode(row);
      if (!decoded) continue;
      const Message& stored = *decoded;
      byClientId.insert(row.text(QStringLiteral("client_id")), stored);
      if (const auto serverId = row.optionalText(QStringLiteral("server_id"))) byServerId.insert(*serverId, stored);
    }
  };
  const QString columns = QStringLiteral("client_id, server_id, payload");
  index(rowsWhereIn(db, columns, QStringLiteral("client_id"), clientIds));
  index(rowsWhereIn(db, columns, QStringLiteral("server_id"), serverIds));
  // `index` puts every readable row under its client id, also the ones found by server id, so an
  // empty hash means that neither read found a usable row.
  if (byClientId.isEmpty()) return messages;

  QList<Message> result;
  result.reserve(messages.size());
  for (const Message& message : messages) {
    if (!lacksVoiceLength(message)) {
      result.append(message);
      continue;
    }
    QList<Message> candidates;
    if (auto it = byClientId.constFind(message.clientId); it != byClientId.constEnd()) candidates.append(*it);
    if (message.id) {
      if (auto it = byServerId.constFind(*message.id); it != byServerId.constEnd()) candidates.append(*it);
    }
    result.append(withVoiceLengths(message, candidates));
  }
  return result;
}

// Lays each message over its stored row through mergedOver. Without a stored row, or with one that
// cannot be decoded, the message is taken as it is. Two copies of one message in a batch each
// merge with the stored row, not with each other, and the later one is written last.
QList<Message> mergeWithStored(const StoredRows& stored, const QList<Message>& messages) {
  if (stored.payloadByClientId.isEmpty()) return messages;
  QList<Message> result;
  result.reserve(messages.size());
  for (const Message& message : messages) {
    // The client id is the one matchServerIds settled on, so an "srv-" copy finds the row it was
    // matched to.
    const auto it = stored.payloadByClientId.constFind(message.clientId);
    std::optional<Message> storedMessage;
    if (it != stored.payloadByClientId.constEnd()) storedMessage = tryDecodePayload(*it);
    // A row that became local again (a retry) is the user's: only synced rows merge.
    const bool merge = storedMessage && !(isPendingStatus(message.status) && !storedMessage->id);
    result.append(merge ? mergedOver(*storedMessage, message) : message);
  }
  return result;
}

// The common end of a batch write: merge, fill in voice lengths, delete the replaced rows, sort,
// write. It has to run in the transaction that read `stored`, since the merge relies on those rows
// being unchanged and a replaced row must not vanish without its successor.
void storeMatched(SqlConnection& db, const Matched& matched, const StoredRows& stored) {
  QList<Message> messages = mergeWithStored(stored, matched.messages);
  // Runs before the deletes below: a row about to be replaced is still found by its server id here
  // and can give its voice length.
  if (std::any_of(messages.begin(), messages.end(), lacksVoiceLength)) messages = keepVoiceLengths(db, messages);
  for (const QString& clientId : matched.replaced) {
    db.execute(QStringLiteral("DELETE FROM cached_messages WHERE client_id = ?"), {clientId});
  }
  // Written oldest first: the full-text indexes keep a transaction's entries in
  // memory only while their row ids grow, and a page that arrives newest first
  // would write one index segment per row. Rows of one time keep their order,
  // and a page that names a message twice keeps its own order (the last wins).
  QSet<QString> seen;
  for (const Message& message : messages) seen.insert(message.clientId);
  if (seen.size() == messages.size()) {
    std::stable_sort(messages.begin(), messages.end(),
                     [](const Message& a, const Message& b) { return toMs(a.sentAt) < toMs(b.sentAt); });
  }
  writeRows(db, messages);
}

// The chat's rows with seq above `seq` sent by `senderId`.
QStringList newerThanPage(SqlConnection& db, const QString& chatId, std::int64_t seq, const QString& senderId) {
  // A row without a seq does not pass `seq > ?`, because comparing with NULL gives NULL. The
  // sender is taken from the payload, so each row is decoded to test it, and one that cannot be
  // decoded is not kept.
  QStringList kept;
  const SqlRows rows = db.select(
      QStringLiteral("SELECT client_id, payload FROM cached_messages WHERE chat_id = ? AND seq > ?"), {chatId, seq});
  for (const SqlRow& row : rows) {
    const auto message = tryDecode(row);
    if (message && message->senderId == senderId) kept.append(row.text(QStringLiteral("client_id")));
  }
  return kept;
}

// Makes a chat's stored window agree with a remote page: synced rows within the page's time span
// that the page does not name are deleted, then the page is stored. For a page sent between 1000
// and 5000 ms the delete covers 1000 to 5000, or everything from 1000 on when `openEnded` is set.
// This delete leaves rows that are sending or failed alone.
void applyRemotePageIn(SqlConnection& db, const QString& chatId, const QList<Message>& received,
                       const std::optional<QString>& keepNewerFrom, bool openEnded) {
  QList<Message> synced;
  for (const Message& message : received) {
    // Pending copies in the page are not stored, though their client ids still count as named
    // further down.
    if (!isPendingStatus(message.status)) synced.append(message);
  }
  // Read before the window is cleared: the rows merged are the page's own, which it keeps.
  const StoredRows stored = storedRowsFor(db, synced);
  const Matched matched = matchServerIds(stored, synced);
  const QList<Message>& page = matched.messages;
  // An empty page with `openEnded` leaves both bounds unset, so all synced rows of the chat
  // outside the keep set go. An empty page that is not open-ended describes no time span and
  // deletes nothing.
  if (openEnded || !page.isEmpty()) {
    std::optional<std::int64_t> lower;
    std::optional<std::int64_t> upper;
    std::int64_t highestSeq = 0;
    for (const Message& message : page) {
      const std::int64_t ms = toMs(message.sentAt);
      lower = lower ? std::min(*lower, ms) : ms;
      if (!openEnded) upper = upper ? std::max(*upper, ms) : ms;
      if (message.seq) highestSeq = std::max<std::int64_t>(highestSeq, *message.seq);
    }
    QSet<QString> keep;
    // These are the ids after matching: an "srv-" copy is stored under the existing client id, and
    // that row must survive the delete.
    for (const Message& message : page) keep.insert(message.clientId);
    // The ids as received are kept too, which adds those of the pending copies.
    for (const Message& message : received) keep.insert(message.clientId);
    if (keepNewerFrom) {
      // This sender's rows with a seq above the page's highest survive although the page lacks
      // them. For an empty page highestSeq is 0, so the sender's rows with a positive seq stay.
      for (const QString& id : newerThanPage(db, chatId, highestSeq, *keepNewerFrom)) keep.insert(id);
    }
    QString sql =
        QStringLiteral("DELETE FROM cached_messages WHERE chat_id = ? AND status NOT IN ('sending', 'failed')");
    SqlArgs args{chatId};
    // Conditions and arguments grow in step: chat, kept ids, lower bound, upper bound. A new
    // condition needs its argument at the same place in the list.
    if (!keep.isEmpty()) {
      sql += QStringLiteral(" AND client_id NOT IN (%1)").arg(placeholders(keep.size()));
      args += idArgs(keep);
    }
    if (lower) {
      sql += QStringLiteral(" AND sent_at_ms >= ?");
      args.append(*lower);
    }
    if (upper) {
      sql += QStringLiteral(" AND sent_at_ms <= ?");
      args.append(*upper);
    }
    db.execute(sql, args);
  }
  storeMatched(db, matched, stored);
}

// One row of a page with its place in newest-first order.
struct Positioned {
  Message message;
  std::int64_t sentAtMs;
  // -1 for a row without a seq, as in kPosition.
  std::int64_t seqKey;
  std::int64_t localId;
};

// Reads on from a position in newest-first order, or from the newest row when there is none. The
// whole position is compared, so rows that share a millisecond are neither repeated nor lost:
// after (5000, 7, 40) may come (5000, 7, 39), then (5000, 6, 90), then (4999, 8, 12).
QList<Positioned> pageAfter(SqlConnection& db, const QString& chatId, const std::optional<Positioned>& after,
                            int limit) {
  QString sql = QStringLiteral("SELECT payload, %1 FROM cached_messages WHERE chat_id = ?").arg(kPosition);
  SqlArgs args{chatId};
  if (after) {
    // SQLite compares row values from left to right, which fits the sort in kNewestFirst because
    // all three keys descend there.
    sql += QStringLiteral(" AND (sent_at_ms, coalesce(seq, -1), local_id) < (?, ?, ?)");
    args << after->sentAtMs << after->seqKey << after->localId;
  }
  sql += kNewestFirst + QStringLiteral(" LIMIT ?");
  args.append(std::int64_t{limit});
  QList<Positioned> page;
  for (const SqlRow& row : db.select(sql, args)) {
    auto message = tryDecode(row);
    if (!message) continue;
    page.append(Positioned{std::move(*message), row.integer(QStringLiteral("sent_at_ms")),
                           row.integer(QStringLiteral("seq_key")), row.integer(QStringLiteral("local_id"))});
  }
  return page;
}

// Makes the text literal for LIKE with a backslash as its escape: 50%_a becomes 50\%\_a. The
// backslash itself goes first, since replacing it last would double the ones just added.
QString escapeLike(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  return text;
}

// Turns the text into one FTS5 string, in which operators such as AND or * have no meaning. Quotes
// inside are doubled, so say "hi" becomes "say ""hi""".
QString phrase(QString text) {
  text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Names both the SQL function and the client data entry that marks a connection as having it.
constexpr char kPhraseAtFunction[] = "talvio_phrase_at";

// talvio_phrase_at(message_search, offsets): whether the row holds each
// phrase of the query at its offset (a comma-separated list, one per phrase)
// from one common start.
void phraseAtOffsets(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argc,
                     sqlite3_value** argv) {
  std::vector<int> offsets;
  if (argc == 1) {
    const auto* text = reinterpret_cast<const char*>(sqlite().valueText(argv[0]));
    // strtol leaves `end` at `at` when no number starts there, which ends the list. "0,2,5" gives
    // 0, 2 and 5; a list cut short is caught by the count check below.
    for (const char* at = text; at && *at;) {
      char* end = nullptr;
      const long offset = std::strtol(at, &end, 10);
      if (end == at) break;
      offsets.push_back(static_cast<int>(offset));
      at = *end == ',' ? end + 1 : end;
    }
  }
  // The loops below index phrases and offsets by the same number, so a mismatch fails the query
  // instead of reading past the offsets.
  const int phrases = api->xPhraseCount(fts);
  if (phrases < 1 || phrases != static_cast<int>(offsets.size())) {
    sqlite().resultError(context, "talvio_phrase_at: one offset per phrase", -1);
    return;
  }
  // Each phrase's instances as the start they imply, in order.
  std::vector<std::vector<int>> starts(static_cast<std::size_t>(phrases));
  for (int p = 0; p < phrases; ++p) {
    Fts5PhraseIter iter;
    int column = 0;
    int offset = 0;
    const int code = api->xPhraseFirst(fts, p, &iter, &column, &offset);
    if (code != SQLITE_OK) {
      sqlite().resultErrorCode(context, code);
      return;
    }
    // The iterator sets `column` below zero after the last instance. Instances come in ascending
    // order, and taking off one fixed offset keeps them so, which the binary search below needs.
    for (; column >= 0; api->xPhraseNext(fts, &iter, &column, &offset)) {
      starts[static_cast<std::size_t>(p)].push_back(offset - offsets[static_cast<std::size_t>(p)]);
    }
  }
  // With offsets 0, 2 and 5, phrases found at positions 1, 3 and 6 all imply the start 1, so the
  // row holds them in one run. Found at 1, 4 and 6 they imply 1, 2 and 1, and that start fails.
  for (const int start : starts.front()) {
    const bool all = std::all_of(starts.begin() + 1, starts.end(), [start](const std::vector<int>& other) {
      return std::binary_search(other.begin(), other.end(), start);
    });
    if (all) {
      sqlite().resultInt(context, 1);
      return;
    }
  }
  sqlite().resultInt(context, 0);
}

// Registers talvio_phrase_at on the connection once; false when the
// full-text module offers no API (the plain phrase is searched then).
bool hasPhraseAtFunction(sqlite3* db) {
  // The entry stays with the connection, so the steps below are not repeated once a registration
  // has succeeded.
  if (sqlite().getClientdata(db, kPhraseAtFunction)) return true;
  fts5_api* api = nullptr;
  sqlite3_stmt* statement = nullptr;
  // The statement receives a pointer to `api` and FTS5 fills it in when the statement is stepped.
  // If the prepare fails, `api` stays null, and finalizing a null statement does nothing.
  if (sqlite().prepareV2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
    sqlite().bindPointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite().step(statement);
  }
  sqlite().finalize(statement);
  if (!api || api->iVersion < 2) return false;
  const int code = api->xCreateFunction(api, kPhraseAtFunction, nullptr, &phraseAtOffsets, nullptr);
  if (code != SQLITE_OK) throw DatabaseException(code, QStringLiteral("could not register the phrase check"));
  // Set only after the registration worked, or the next call would take a missing function for a
  // present one.
  sqlite().setClientdata(db, kPhraseAtFunction, api, nullptr);
  return true;
}

// What a search asks of message_search: the phrase, or, when some of its
// letter triples are far more common than the rest, only the rarer triples
// that still cover each letter (every triple starts at most three letters
// after the previous one, the first and last included) with their offsets:
// equal there, the text equals the phrase, and the index reads far fewer
// entries than those of the common triples.
struct SearchMatch {
  QString match;
  QString offsets;  // empty: `match` is the phrase itself
};

// Chooses between the plain phrase and a cheaper cover. A text of 8 code points has 6 triples, at
// offsets 0 to 5; a cover must hold 0 and 5 with steps of at most 3 between its members, for
// instance 0, 2 and 5.
SearchMatch searchMatchFor(SqlConnection& db, const QString& text) {
  SearchMatch plain{phrase(text), QString()};
  const QList<uint> points = text.toUcs4();
  // The triples overlap, so n code points have n - 2 of them. searchIn handles texts under three
  // code points before it gets here.
  const qsizetype triples = points.size() - 2;
  // A phrase of a word or less mostly stops early, where probing its triples would cost more than it
  // saves; a text with a broken surrogate pair is left to the phrase.
  if (triples < 6 || QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size()) != text) {
    return plain;
  }
  std::vector<QString> triple(static_cast<std::size_t>(triples));
  for (qsizetype i = 0; i < triples; ++i) {
    triple[static_cast<std::size_t>(i)] =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
  }
  // How dense each triple is among the newest rows: its newest 64 hits over
  // the time steps they span. A triple with fewer hits costs nothing.
  constexpr int kProbe = 64;
  QHash<QString, double> density;
  for (const QString& t : triple) {
    // A triple that occurs twice in the text is probed once.
    if (density.contains(t)) continue;
    const SqlRows probe = db.select(
        QStringLiteral("SELECT count(*) AS hits, (max(rowid) >> 32) - (min(rowid) >> 32) AS span FROM (SELECT rowid "
                       "FROM message_search WHERE message_search MATCH ? ORDER BY rowid DESC LIMIT ?)"),
        {phrase(t), std::int64_t{kProbe}});
    // An aggregate without GROUP BY returns exactly one row, also when nothing matches, so front()
    // has a row to give.
    const SqlRow& row = probe.front();
    // 64 hits over a span of 15 give 64 / 16 = 4, and 64 hits within one step give 64. The added 1
    // keeps that second case from dividing by zero.
    density.insert(t, row.integer(QStringLiteral("hits")) < kProbe
                          ? 0.0
                          : double(kProbe) / double(row.integer(QStringLiteral("span")) + 1));
  }
  // The cheapest cover: least density in all, then fewest triples.
  constexpr double kPerTriple = 1e-9;
  std::vector<double> best(static_cast<std::size_t>(triples), std::numeric_limits<double>::infinity());
  std::vector<qsizetype> previous(static_cast<std::size_t>(triples), -1);
  // best[j] is the lowest cost of a cover that ends with triple j, and previous[j] is the triple
  // before it, -1 at the start. Every cover begins with triple 0, since no other holds the letter
  // at offset 0.
  best[0] = density.value(triple[0]) + kPerTriple;
  for (qsizetype j = 1; j < triples; ++j) {
    // A step of 3 makes two triples just touch, such as letters 0 to 2 and 3 to 5; a step of 4
    // would leave a letter between them that neither holds.
    for (qsizetype i = std::max<qsizetype>(0, j - 3); i < j; ++i) {
      const double cost =
          best[static_cast<std::size_t>(i)] + density.value(triple[static_cast<std::size_t>(j)]) + kPerTriple;
      // The strict comparison keeps the first of equal candidates. With six triples of density 0
      // only kPerTriple counts, and the result is 0, 2 and 5 at a cost of 3e-9.
      if (cost < best[static_cast<std::size_t>(j)]) {
        best[static_cast<std::size_t>(j)] = cost;
        previous[static_cast<std::size_t>(j)] = i;
      }
    }
  }
  std::vector<qsizetype> chosen;
  // Walks back from the last triple, which belongs to every cover, to triple 0, whose previous is
  // -1.
  for (qsizetype j = triples - 1; j >= 0; j = previous[static_cast<std::size_t>(j)]) chosen.push_back(j);
  // A cover of all triples saves nothing over the phrase, and without the registered function the
  // offsets could not be checked.
  if (static_cast<qsizetype>(chosen.size()) == triples || !hasPhraseAtFunction(db.handle())) return plain;
  std::reverse(chosen.begin(), chosen.end());
  SearchMatch cover;
  for (const qsizetype i : chosen) {
    if (!cover.match.isEmpty()) {
      cover.match += QStringLiteral(" AND ");
      cover.offsets += QLatin1Char(',');
    }
    // AND alone only says that the triples occur somewhere in the text. The offsets, listed in the
    // same order, let phraseAtOffsets check that they line up.
    cover.match += phrase(triple[static_cast<std::size_t>(i)]);
    cover.offsets += QString::number(i);
  }
  return cover;
}

// The keys of the hits of `match` (with `range`, its own condition on rowid), newest first.
SqlRows searchKeys(SqlConnection& db, const SearchMatch& match, const QString& range, SqlArgs rangeArgs,
                   std::optional<int> limit) {
  // `range` is a ready piece of SQL that starts with its own AND. The arguments have to follow the
  // placeholders: match, range, offsets, limit.
  QString sql = QStringLiteral("SELECT rowid FROM message_search WHERE message_search MATCH ?") + range;
  SqlArgs args{match.match};
  args += rangeArgs;
  if (!match.offsets.isEmpty()) {
    sql += QStringLiteral(" AND talvio_phrase_at(message_search, ?)");
    args.append(match.offsets);
  }
  sql += QStringLiteral(" ORDER BY rowid DESC");
  if (limit) {
    sql += QStringLiteral(" LIMIT ?");
    args.append(std::int64_t{*limit});
  }
  return db.select(sql, args);
}

// The rows of every hit from the 200th newest hit's time step on, in full
// order, at most 200. One scan of the index reads the newest 200 keys (all of
// them when there are fewer); only the rest of the 200th's step is read
// again, so a rare phrase of common letters is scanned once, not twice.
SqlRows newestSearchHits(SqlConnection& db, const QString& text) {
  const SearchMatch match = searchMatchFor(db, text);
  const SqlRows newest = searchKeys(db, match, QString(), {}, kSearchLimit);
  if (newest.empty()) return {};
  std::string ids;
  ids.reserve(newest.size() * 12 + 2);
  const auto addId = [&ids](const SqlRow& row) {
    ids.push_back(ids.empty() ? '[' : ',');
    // The low part of a search key is the row's local_id, which the mask recovers. The ids become
    // one JSON array, bound as a single value however many there are.
    ids += std::to_string(row.integer(QStringLiteral("rowid")) & TalvioSchema::searchKeyRowMask);
  };
  for (const SqlRow& row : newest) addId(row);
  // With fewer than 200 keys there are no more hits. With 200, others of the last key's time step
  // may have been cut off, and within a step the keys follow the row id rather than the exact sent
  // time.
  if (newest.size() == std::size_t{kSearchLimit}) {
    const std::int64_t bound = newest.back().integer(QStringLiteral("rowid"));
    // Clearing the row part of the bound gives the lowest key of its step. The bound itself is
    // left out because it is already in the list.
    const SqlRows sameStep = searchKeys(db, match, QStringLiteral(" AND rowid >= ? AND rowid < ?"),
                                        {bound & ~TalvioSchema::searchKeyRowMask, bound}, std::nullopt);
    for (const SqlRow& row : sameStep) addId(row);
  }
  ids.push_back(']');
  return db.select(QStringLiteral("SELECT m.payload FROM cached_messages m WHERE m.local_id IN (SELECT value FROM "
                                  "json_each(?)) ") +
                       kMessageSearchOrder,
                   {QString::fromLatin1(ids), std::int64_t{kSearchLimit}});
}

}  // namespace

// Unlike applyRemotePageIn, this stores pending messages too and clears no window. Reading,
// matching and writing share one transaction, so the merge works on the very rows it overwrites.
void MessagesDao::upsertMessagesIn(SqlConnection& db, const QList<Message>& messages) {
  db.transaction([&] {
    const StoredRows stored = storedRowsFor(db, messages);
    storeMatched(db, matchServerIds(stored, messages), stored);
  });
}

std::optional<Message> MessagesDao::newestMessageIn(SqlConnection& db, const QString& chatId) {
  return decodeFirst(db.select(QStringLiteral("SELECT payload FROM cached_messages WHERE chat_id = ?") + kNewestFirst +
                                   QStringLiteral(" LIMIT 1"),
                               {chatId}));
}

std::optional<Message> MessagesDao::messageByClientIdIn(SqlConnection& db, const QString& clientId) {
  return decodeFirst(db.select(QStringLiteral("SELECT payload FROM cached_messages WHERE client_id = ?"), {clientId}));
}

// Returns the nearest message first. For a time of 10000 the window is 9000 to 11000; rows at 9800
// and 10100 are 200 and 100 away, so the later one leads. Equal distances keep the order in which
// the query gave them.
QList<Message> MessagesDao::messagesSentNearIn(SqlConnection& db, const QString& chatId, std::int64_t timeMs) {
  const SqlRows rows =
      db.select(QStringLiteral(
                    "SELECT payload, sent_at_ms FROM cached_messages WHERE chat_id = ? AND sent_at_ms BETWEEN ? AND ?"),
                {chatId, timeMs - kNearMs, timeMs + kNearMs});
  // The pointers lead into `rows`, which has to stay alive and unchanged until the messages are
  // decoded.
  std::vector<std::pair<std::int64_t, const SqlRow*>> order;
  for (const SqlRow& row : rows)
    order.emplace_back(std::llabs(row.integer(QStringLiteral("sent_at_ms")) - timeMs), &row);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<Message> messages;
  for (const auto& [distance, row] : order) {
    if (auto message = tryDecode(*row)) messages.append(std::move(*message));
  }
  return messages;
}

QCoro::Task<> MessagesDao::upsertMessages(QList<Message> messages) {
  if (messages.isEmpty()) co_return;
  // The closure holds its own copy of the messages, so the job depends on nothing in this
  // coroutine's frame.
  auto upserting = db_.executor().transaction([messages](SqlConnection& db) { upsertMessagesIn(db, messages); });
  co_await std::move(upserting);
}

// An ordinary upsert of one message: the row with the same client id is merged with the confirmed
// copy and takes its server id.
QCoro::Task<> MessagesDao::confirmSent(Message message) {
  auto confirming = db_.executor().transaction([message](SqlConnection& db) { upsertMessagesIn(db, {message}); });
  co_await std::move(confirming);
}

QCoro::Task<> MessagesDao::applyRemotePage(QString chatId, QList<Message> page, std::optional<QString> keepNewerFrom,
                                           bool openEnded) {
  auto applyingPage = db_.executor().transaction([chatId, page, keepNewerFrom, openEnded](SqlConnection& db) {
    applyRemotePageIn(db, chatId, page, keepNewerFrom, openEnded);
  });
  co_await std::move(applyingPage);
}

// All pages go into one transaction, so either each chat gets its page or none does. Each page
// counts as open-ended here: newer synced rows that it does not name are removed, apart from those
// that `keepNewerFrom` saves.
QCoro::Task<> MessagesDao::applyRemotePages(QList<RemotePage> pages) {
  if (pages.isEmpty()) co_return;
  auto applyingPages = db_.executor().transaction([pages](SqlConnection& db) {
    for (const RemotePage& page : pages) applyRemotePageIn(db, page.chatId, page.page, page.keepNewerFrom, true);
  });
  co_await std::move(applyingPages);
}

namespace {
// `condition` goes into the statement as it stands, so it has to be SQL written in this file, with
// the values passed in `args`.
QCoro::Task<int> deleteWhere(TalvioDatabase& db, QString condition, SqlArgs args) {
  auto deleting = db.executor().run([condition, args](SqlConnection& c) {
    return c.execute(QStringLiteral("DELETE FROM cached_messages WHERE ") + condition, args);
  });
  co_return co_await std::move(deleting);
}

// The condition may carry its own ORDER BY and LIMIT, as the one in newestLocalMessage does.
QCoro::Task<std::optional<Message>> firstWhere(TalvioDatabase& db, QString condition, SqlArgs args) {
  auto finding = db.executor().run([condition, args](SqlConnection& c) {
    return decodeFirst(c.select(QStringLiteral("SELECT payload FROM cached_messages WHERE ") + condition, args));
  });
  co_return co_await std::move(finding);
}
}  // namespace

// Returns the version from before the change, or nothing when no readable row has the id. `change`
// runs inside the job's transaction, between the read and the write. Its result still goes through
// the merge with the stored row, so a lowered status, for example, is raised again.
QCoro::Task<std::optional<Message>> MessagesDao::changeById(QString serverId,
                                                            std::function<Message(const Message&)> change) {
  auto changing = db_.executor().transaction([serverId, change](SqlConnection& db) -> std::optional<Message> {
    std::optional<Message> stored =
        decodeFirst(db.select(QStringLiteral("SELECT payload FROM cached_messages WHERE server_id = ?"), {serverId}));
    if (!stored) return std::nullopt;
    Message changed = change(*stored);
    if (changed != *stored) upsertMessagesIn(db, {changed});
    return stored;
  });
  co_return co_await std::move(changing);
}

// Removes only the row itself; unlike deleteById it leaves quotes of the message in place.
QCoro::Task<int> MessagesDao::deleteMessage(QString clientId) {
  return deleteWhere(db_, QStringLiteral("client_id = ?"), {clientId});
}

namespace {

// Replies in the chat that quote `serverId` keep their text and lose the quote.
void dropQuotesOf(SqlConnection& db, const QString& chatId, const QString& serverId) {
  const SqlRows replies = db.select(
      QStringLiteral("SELECT client_id, payload FROM cached_messages WHERE chat_id = ? AND "
                     "json_extract(payload, '$.replyTo.messageId') = ?"),
      {chatId, serverId});
  for (const SqlRow& row : replies) {
    std::optional<Message> reply = tryDecode(row);
    if (!reply) continue;
    reply->replyTo.reset();
    // A direct update rather than an upsert, because mergedOver would see the missing quote and
    // put the stored one back.
    db.execute(QStringLiteral("UPDATE cached_messages SET payload = ? WHERE client_id = ?"),
               {encodePayload(reply->toJson()), row.text(QStringLiteral("client_id"))});
  }
}

// A copy whose edit is older than the stored one's is a version from before
// that edit: the server never takes an edit back.
bool isOlderEdit(const Message& incoming, const Message& stored) {
  // With a stored edit at 500, a copy without an edit or with one at 400 is older, and one at 500
  // is not. When the stored message has no edit, no copy counts as older.
  return stored.editedAt && (!incoming.editedAt || *incoming.editedAt < *stored.editedAt);
}

}  // namespace

bool MessagesDao::applyChangesIn(SqlConnection& db, const QString& chatId, const QSet<QString>& deletedIds,
                                 const QList<Message>& changed) {
  // Deletes come first, then the patches to what is left. A changed message is written only if its
  // server id is already stored in this chat; an unknown one is passed over, not inserted. The
  // result is true when a row was deleted or a patch was handed to the upsert.
  return db.transaction([&] {
    bool touched = false;
    for (const QString& serverId : deletedIds) {
      // The delete stands before `|| touched`, so it runs for each id; the other way round, the
      // first success would skip the remaining deletes.
      touched = db.execute(QStringLiteral("DELETE FROM cached_messages WHERE server_id = ? AND chat_id = ?"),
                           {serverId, chatId}) > 0 ||
                touched;
      dropQuotesOf(db, chatId, serverId);
    }
    QStringList serverIds;
    for (const Message& message : changed) {
      if (message.id && message.chatId == chatId && !deletedIds.contains(*message.id)) serverIds.append(*message.id);
    }
    // Read in the same transaction as the write: a row deleted before it stays deleted.
    QHash<QString, Message> storedById;
    for (const SqlRow& row : rowsWhereIn(db, QStringLiteral("payload"), QStringLiteral("server_id"), serverIds)) {
      auto stored = tryDecode(row);
      if (stored && stored->id && stored->chatId == chatId) storedById.insert(*stored->id, std::move(*stored));
    }
    QList<Message> patches;
    for (const Message& message : changed) {
      if (!message.id) continue;
      const auto it = storedById.constFind(*message.id);
      if (it == storedById.constEnd() || message.chatId != chatId || isOlderEdit(message, *it)) continue;
      Message patch = message;
      // With the stored client id the patch meets its own row in matchServerIds. Under another id
      // that is not an "srv-" one, the stored row would be deleted in favour of a new one.
      patch.clientId = it->clientId;
      patches.append(std::move(patch));
    }
    if (!patches.isEmpty()) {
      upsertMessagesIn(db, patches);
      touched = true;
    }
    return touched;
  });
}

QCoro::Task<bool> MessagesDao::applyChanges(QString chatId, QSet<QString> deletedIds, QList<Message> changed) {
  if (deletedIds.isEmpty() && changed.isEmpty()) co_return false;
  auto applying = db_.executor().transaction([chatId, deletedIds, changed](SqlConnection& db) {
    return applyChangesIn(db, chatId, deletedIds, changed);
  });
  co_return co_await std::move(applying);
}

// A message deleted for everyone. Replies that quote it lose the quote in the
// same transaction: a later copy of a reply never takes a quote away.
QCoro::Task<int> MessagesDao::deleteById(QString serverId, std::optional<QString> chatId) {
  auto deleting = db_.executor().transaction([serverId, chatId](SqlConnection& db) {
    // The chats are read before the delete, since afterwards the row can no longer name its chat.
    // When a chat is given, quotes are dropped there even if the message itself is not stored.
    QStringList chats;
    if (chatId) {
      chats.append(*chatId);
    } else {
      for (const SqlRow& row :
           db.select(QStringLiteral("SELECT chat_id FROM cached_messages WHERE server_id = ?"), {serverId})) {
        chats.append(row.text(QStringLiteral("chat_id")));
      }
    }
    const int removed =
        chatId ? db.execute(QStringLiteral("DELETE FROM cached_messages WHERE server_id = ? AND chat_id = ?"),
                            {serverId, *chatId})
               : db.execute(QStringLiteral("DELETE FROM cached_messages WHERE server_id = ?"), {serverId});
    for (const QString& chat : chats) dropQuotesOf(db, chat, serverId);
    return removed;
  });
  co_return co_await std::move(deleting);
}

// Marks as failed the messages that are still sending but have no entry in the outbox. The result
// counts all such rows, including those whose payload cannot be decoded.
QCoro::Task<int> MessagesDao::failOrphanedSending() {
  auto failing = db_.executor().transaction([](SqlConnection& db) {
    const SqlRows rows = db.select(
        QStringLiteral("SELECT client_id, payload FROM cached_messages WHERE status = 'sending' AND client_id NOT IN "
                       "(SELECT client_id FROM outbox)"));
    QList<Message> failed;
    QStringList unreadable;
    for (const SqlRow& row : rows) {
      if (auto message = tryDecode(row)) {
        failed.append(message->withStatus(MessageStatus::failed));
      } else {
        unreadable.append(row.text(QStringLiteral("client_id")));
      }
    }
    for (const QString& clientId : unreadable) {
      // Without a readable payload only the status column can change, and the queries that filter
      // by status look at that column.
      db.execute(QStringLiteral("UPDATE cached_messages SET status = 'failed' WHERE client_id = ?"), {clientId});
    }
    for (const Message& message : failed) {
      // Writes the payload and the status column together: decoded messages take their status from
      // the one, the SQL conditions from the other.
      upsertColumns(db, cachedMessagesTable(), companion(message).toColumns(), QStringLiteral("client_id"));
    }
    return static_cast<int>(rows.size());
  });
  co_return co_await std::move(failing);
}

// Leaves rows that are sending or failed in place, while deleteForChats removes those as well.
QCoro::Task<int> MessagesDao::deleteSyncedForChat(QString chatId) {
  return deleteWhere(db_, QStringLiteral("chat_id = ? AND status NOT IN ('sending', 'failed')"), {chatId});
}

QCoro::Task<int> MessagesDao::deleteForChats(QSet<QString> chatIds) {
  if (chatIds.isEmpty()) co_return 0;
  auto deleting = db_.executor().run([chatIds](SqlConnection& db) {
    return deleteWhereIn(db, TalvioSchema::cachedMessages, QStringLiteral("chat_id"), chatIds);
  });
  co_return co_await std::move(deleting);
}

QCoro::Task<std::optional<Message>> MessagesDao::messageByClientId(QString clientId) {
  return firstWhere(db_, QStringLiteral("client_id = ?"), {clientId});
}

QCoro::Task<std::optional<Message>> MessagesDao::messageById(QString serverId) {
  return firstWhere(db_, QStringLiteral("server_id = ?"), {serverId});
}

Stream<std::optional<Message>> MessagesDao::watchByClientId(QString clientId) {
  return db_.executor().watch(WatchScope::row(TalvioSchema::cachedMessages, clientId), [clientId](SqlConnection& db) {
    return decodeFirst(
        db.select(QStringLiteral("SELECT payload FROM cached_messages WHERE client_id = ?"), {clientId}));
  });
}

QCoro::Task<std::optional<Message>> MessagesDao::newestMessage(QString chatId) {
  auto readingNewest = db_.executor().run([chatId](SqlConnection& db) { return newestMessageIn(db, chatId); });
  co_return co_await std::move(readingNewest);
}

QCoro::Task<std::optional<Message>> MessagesDao::newestLocalMessage(QString chatId) {
  return firstWhere(db_,
                    QStringLiteral("chat_id = ? AND status IN ('sending', 'failed') ORDER BY sent_at_ms DESC LIMIT 1"),
                    {chatId});
}

QCoro::Task<QSet<QString>> MessagesDao::chatsWithLocalMessages() {
  auto findingChats = db_.executor().run([](SqlConnection& db) {
    QSet<QString> ids;
    for (const SqlRow& row :
         db.select(QStringLiteral("SELECT DISTINCT chat_id FROM cached_messages WHERE status IN ('sending', 'failed')"))) {
      ids.insert(row.text(QStringLiteral("chat_id")));
    }
    return ids;
  });
  co_return co_await std::move(findingChats);
}

// No filter and an empty filter differ: without `chatIds` all chats are searched, while an empty
// set gives an empty answer and no IN list is built.
QCoro::Task<QSet<QString>> MessagesDao::unsentClientIds(std::optional<QSet<QString>> chatIds) {
  if (chatIds && chatIds->isEmpty()) co_return QSet<QString>{};
  auto findingUnsent = db_.executor().run([chatIds](SqlConnection& db) {
    QSet<QString> ids;
    QString sql = QStringLiteral("SELECT client_id FROM cached_messages WHERE status IN ('sending', 'failed')");
    SqlArgs args;
    if (chatIds) {
      sql += QStringLiteral(" AND chat_id IN (%1)").arg(placeholders(chatIds->size()));
      args = idArgs(*chatIds);
    }
    for (const SqlRow& row : db.select(sql, args)) ids.insert(row.text(QStringLiteral("client_id")));
    return ids;
  });
  co_return co_await std::move(findingUnsent);
}

QCoro::Task<std::optional<qint64>> MessagesDao::newestSeq(QString chatId) {
  auto readingSeq = db_.executor().run([chatId](SqlConnection& db) -> std::optional<qint64> {
    const SqlValue value =
        db.scalar(QStringLiteral("SELECT max(seq) FROM cached_messages WHERE chat_id = ?"), {chatId});
    // max over no rows, or over rows that all lack a seq, is NULL; get_if then finds no integer
    // and the answer is empty.
    if (const auto* seq = std::get_if<std::int64_t>(&value)) return *seq;
    return std::nullopt;
  });
  co_return co_await std::move(readingSeq);
}

QCoro::Task<std::optional<QDateTime>> MessagesDao::oldestSentAt(QString chatId) {
  auto readingOldest = db_.executor().run([chatId](SqlConnection& db) -> std::optional<QDateTime> {
    const SqlValue value =
        db.scalar(QStringLiteral("SELECT min(sent_at_ms) FROM cached_messages WHERE chat_id = ?"), {chatId});
    // A chat without rows gives NULL here too, and so an empty answer rather than the time zero.
    if (const auto* ms = std::get_if<std::int64_t>(&value)) return fromMs(*ms);
    return std::nullopt;
  });
  co_return co_await std::move(readingOldest);
}

// Pages back through a chat, newest first. When the row named by `clientId` is stored in this
// chat, the page starts right after it; otherwise `sentAt` decides. Without `before` the page
// starts at the newest message.
QCoro::Task<QList<Message>> MessagesDao::messagesForChat(QString chatId, std::optional<MessagesBefore> before,
                                                         int limit) {
  auto readingPage = db_.executor().run([chatId, before, limit](SqlConnection& db) {
    QList<Message> messages;
    std::optional<Positioned> after;
    if (before && before->clientId) {
      const SqlRows anchor = db.select(
          QStringLiteral("SELECT payload, %1 FROM cached_messages WHERE client_id = ? AND chat_id = ?").arg(kPosition),
          {*before->clientId, chatId});
      if (!anchor.empty()) {
        const SqlRow& row = anchor.front();
        // pageAfter uses only the position of its cursor, so the message in it can stay empty.
        after = Positioned{Message{}, row.integer(QStringLiteral("sent_at_ms")), row.integer(QStringLiteral("seq_key")),
                           row.integer(QStringLiteral("local_id"))};
      }
    }
    if (before && !after) {
      // Strictly older than the millisecond: below every row of that millisecond.
      after = Positioned{Message{}, toMs(before->sentAt), std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::min()};
    }
    for (const Positioned& row : pageAfter(db, chatId, after, limit)) messages.append(row.message);
    return messages;
  });
  co_return co_await std::move(readingPage);
}

namespace {
// One query for both watch methods, so that they show the same list. With `since` it returns all
// rows from that time on, however many; without it, the newest 50.
std::function<QList<Message>(SqlConnection&)> threadQuery(const QString& chatId,
                                                          const std::optional<QDateTime>& since) {
  // Captures copies, because the function outlives this call and the watch runs it later.
  return [chatId, since](SqlConnection& db) {
    if (since) {
      return decodeAll(db.select(QStringLiteral("SELECT payload FROM cached_messages WHERE chat_id = ? AND "
                                                "sent_at_ms >= ?") +
                                     kNewestFirst,
                                 {chatId, toMs(*since)}));
    }
    return decodeAll(db.select(QStringLiteral("SELECT payload FROM cached_messages WHERE chat_id = ?") + kNewestFirst +
                                   QStringLiteral(" LIMIT ?"),
                               {chatId, std::int64_t{kThreadWindow}}));
  };
}
}  // namespace

Stream<QList<Message>> MessagesDao::watchMessagesForChat(QString chatId, std::optional<QDateTime> since) {
  return db_.executor().watch(WatchScope::chat(TalvioSchema::cachedMessages, chatId), threadQuery(chatId, since));
}

Stream<Watched<QList<Message>>> MessagesDao::watchMessagesForChatWithChanges(QString chatId,
                                                                             std::optional<QDateTime> since) {
  return db_.executor().watchChanges(WatchScope::chat(TalvioSchema::cachedMessages, chatId),
                                     threadQuery(chatId, since));
}

// Walks the chat from newest to oldest in pages and collects the messages that pass `test`, at
// most kMatchLimit of them. Each page is a job of its own, and `test` is called here between the
// jobs, not inside them. Messages without a server id are not offered to it.
QCoro::Task<QList<Message>> MessagesDao::matchingMessages(QString chatId, std::optional<QDateTime> before,
                                                          std::function<bool(const Message&)> test) {
  QList<Message> result;
  std::optional<Positioned> cursor;
  if (before) {
    cursor = Positioned{Message{}, toMs(*before), std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::min()};
  }
  for (;;) {
    // The cursor is the last row's full position, so rows sharing its millisecond are read too.
    auto readingPage =
        db_.executor().run([chatId, cursor](SqlConnection& db) { return pageAfter(db, chatId, cursor, kScanPage); });
    const QList<Positioned> page = co_await std::move(readingPage);
    for (const Positioned& row : page) {
      if (row.message.id && test(row.message)) result.append(row.message);
      if (result.size() >= kMatchLimit) co_return result;
    }
    if (page.size() < kScanPage) co_return result;
    cursor = page.last();
  }
}

QCoro::Task<QList<Message>> MessagesDao::messagesSentNear(QString chatId, QDateTime time) {
  const std::int64_t ms = toMs(time);
  auto readingNear = db_.executor().run([chatId, ms](SqlConnection& db) { return messagesSentNearIn(db, chatId, ms); });
  co_return co_await std::move(readingNear);
}

// Gathers the ids from decoded payloads. An attachment used by several messages appears once, and
// rows that cannot be decoded contribute nothing.
QCoro::Task<QSet<QString>> MessagesDao::attachmentIdsForChats(QSet<QString> chatIds) {
  if (chatIds.isEmpty()) co_return QSet<QString>{};
  auto collectingIds = db_.executor().run([chatIds](SqlConnection& db) {
    QSet<QString> ids;
    const SqlRows rows = db.select(
        QStringLiteral("SELECT payload FROM cached_messages WHERE chat_id IN (%1)").arg(placeholders(chatIds.size())),
        idArgs(chatIds));
    for (const SqlRow& row : rows) {
      const auto message = tryDecode(row);
      if (!message) continue;
      for (const Attachment& attachment : message->content.attachments()) ids.insert(attachment.id);
    }
    return ids;
  });
  co_return co_await std::move(collectingIds);
}

QCoro::Task<QList<Message>> MessagesDao::search(QString query, std::optional<QString> chatId) {
  const QString trimmed = query.trimmed();
  // A blank query is answered here, without a job on the executor.
  if (trimmed.isEmpty()) co_return QList<Message>{};
  auto searching = db_.executor().run([trimmed, chatId](SqlConnection& db) { return searchIn(db, trimmed, chatId); });
  co_return co_await std::move(searching);
}

// Moves queued rows into the two full-text indexes and takes them off the queue in one
// transaction, so a failure between the steps leaves no row half done. `limit` caps the rows of
// one call; without it the whole queue is taken and `waiting` keeps its initial value.
MessagesDao::Indexed MessagesDao::indexQueuedIn(SqlConnection& db, std::optional<int> limit) {
  return db.transaction([&] {
    Indexed indexed;
    std::int64_t last = std::numeric_limits<std::int64_t>::max();
    if (limit) {
      // With a limit of 100 the offset is 99 and `last` becomes the 100th id. A shorter queue has
      // no such row, so `last` stays at the maximum and all of it is taken. A limit below 1 counts
      // as 1.
      const SqlValue bound =
          db.scalar(QStringLiteral("SELECT local_id FROM message_index_queue ORDER BY local_id LIMIT 1 OFFSET ?"),
                    {std::int64_t{std::max(1, *limit) - 1}});
      if (const auto* id = std::get_if<std::int64_t>(&bound)) last = *id;
    }
    // The queue leads the join: with the message table outside, a chunk would
    // read every stored row below its bound.
    const QString queued = QStringLiteral(
        "FROM message_index_queue q CROSS JOIN cached_messages m ON m.local_id = q.local_id WHERE q.local_id <= ?");
    // message_fts is keyed by local_id, message_search by the search key; searchIn relies on this
    // difference when it leads hits back to the stored rows.
    db.execute(QStringLiteral("INSERT INTO message_fts(rowid, body) SELECT m.local_id, m.body %1 ORDER BY q.local_id")
                   .arg(queued),
               {last});
    // In key order: the index buffers entries only while keys grow.
    db.execute(QStringLiteral("INSERT INTO message_search(rowid, body) SELECT %1 AS search_key, m.body %2 AND m.body "
                              "IS NOT NULL ORDER BY search_key")
                   .arg(TalvioSchema::searchKeyOf(QStringLiteral("m")), queued),
               {last});
    // Uses the same bound as the two inserts; a wider one would take rows off the queue that were
    // not indexed.
    indexed.rows = db.execute(QStringLiteral("DELETE FROM message_index_queue WHERE local_id <= ?"), {last});
    if (!limit) return indexed;  // the whole queue was taken
    const SqlValue waiting = db.scalar(QStringLiteral("SELECT count(*) FROM message_index_queue"));
    if (const auto* count = std::get_if<std::int64_t>(&waiting)) indexed.waiting = static_cast<int>(*count);
    return indexed;
  });
}

QCoro::Task<MessagesDao::Indexed> MessagesDao::indexQueued(std::optional<int> limit) {
  auto indexing = db_.executor().run([limit](SqlConnection& db) { return indexQueuedIn(db, limit); });
  co_return co_await std::move(indexing);
}

QCoro::Task<bool> MessagesDao::mergeIndexSegments() {
  auto merging = db_.executor().transaction([](SqlConnection& db) {
    // The command counts as one change; a merge that found work adds more.
    bool merged = false;
    for (const QString& index : {QStringLiteral("message_fts"), QStringLiteral("message_search")}) {
      const std::int64_t before = db.totalChanges();
      db.exec(QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('merge', 500)").arg(index));
      // The command has already run when `||` is evaluated, so the second index is merged even if
      // the first one had work.
      merged = merged || db.totalChanges() - before >= 2;
    }
    return merged;
  });
  co_return co_await std::move(merging);
}

// Short queries scan the texts with LIKE. Longer ones first empty the index queue, then search all
// chats through newestSearchHits, or one chat through a bounding key or its own rows. Each path
// returns at most 200 messages in full newest-first order.
QList<Message> MessagesDao::searchIn(SqlConnection& db, const QString& query, const std::optional<QString>& chatId) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) return {};
  const QString chatFilter = chatId ? QStringLiteral("AND m.chat_id = ? ") : QString();
  // Adds the chat only when its condition is in the SQL. The placeholder has to follow those of
  // `args` and come before the limit.
  const auto withChat = [&](SqlArgs args) {
    if (chatId) args.append(*chatId);
    return args;
  };
  const SqlArgs limit{std::int64_t{kSearchLimit}};
  // Counts code points, not UTF-16 units, since a trigram is three characters: two emoji make four
  // units but are still too short for the index.
  if (trimmed.toUcs4().size() < 3) {
    // LIKE cannot use a trigram index: the short form reads every text.
    return decodeAll(
        db.select(QStringLiteral("SELECT m.payload FROM cached_messages m WHERE m.body LIKE ? ESCAPE '\\' ") +
                      chatFilter + kMessageSearchOrder,
                  withChat({QLatin1Char('%') + escapeLike(trimmed) + QLatin1Char('%')}) + limit));
  }
  // Rows written since the last indexing are searched like every other.
  if (!db.select(QStringLiteral("SELECT 1 FROM message_index_queue LIMIT 1")).empty()) indexQueuedIn(db, std::nullopt);
  // message_search lists the hits by sent time step (the key's high half),
  // newest first. The 200th hit in that order bounds the answer: every hit of
  // an older step has at least 200 hits sent strictly later, so only the hits
  // from its step on are read and put in full order. Fewer than 200: all.
  const QString match = phrase(trimmed);
  if (!chatId) return decodeAll(newestSearchHits(db, trimmed));
  // A chat's 200th hit is looked for among the newest global hits only; a
  // chat with fewer there is searched from its own rows against all hits.
  const QString keyToRow = QStringLiteral("m.local_id = (s.rowid & %1)").arg(TalvioSchema::searchKeyRowMask);
  // The offset of 199 picks this chat's 200th hit among the newest 20000 hits of all chats; its
  // key then bounds the last query below.
  const SqlValue key = db.scalar(
      QStringLiteral("SELECT s.rowid AS search_key FROM (SELECT rowid FROM message_search WHERE message_search "
                     "MATCH ? ORDER BY rowid DESC LIMIT ?) s JOIN cached_messages m ON %1 WHERE m.chat_id = ? "
                     "ORDER BY search_key DESC LIMIT 1 OFFSET ?")
          .arg(keyToRow),
      {match, std::int64_t{kMessageChatSearchWindow}, *chatId, std::int64_t{kSearchLimit - 1}});
  const auto* boundKey = std::get_if<std::int64_t>(&key);
  // Without a bound, fewer than 200 of the chat's hits lie in the window, and older ones may lie
  // beyond it. The unary plus keeps SQLite from looking rows up by local_id, which leaves the chat
  // condition to lead the read. Row ids in message_fts are local ids and need no mask.
  if (!boundKey) {
    return decodeAll(db.select(QStringLiteral("SELECT m.payload FROM cached_messages m WHERE m.chat_id = ? AND "
                                              "+m.local_id IN (SELECT rowid FROM message_fts WHERE message_fts "
                                              "MATCH ?) ") +
                                   kMessageSearchOrder,
                               SqlArgs{*chatId, match} + limit));
  }
  // The mask lowers the bound to the start of its time step, so all hits of that step are compared
  // by their exact sent time before the limit cuts the list.
  return decodeAll(db.select(QStringLiteral("SELECT m.payload FROM message_search s JOIN cached_messages m ON %1 "
                                            "WHERE message_search MATCH ? AND s.rowid >= ? ")
                                     .arg(keyToRow) +
                                 chatFilter + kMessageSearchOrder,
                             withChat({match, *boundKey & ~TalvioSchema::searchKeyRowMask}) + limit));
}

}  // namespace talvio
