// The outbox under abuse, with printed figures (never run by the tests).
//
//   outbox_harness [crash] [--messages N] [--seed S]
//     starts the dev backend, runs a client process that signs in with the demo
//     account and sends N messages (1,000 by default) through the outbox, kills
//     it with SIGKILL at random moments and starts it again until all are sent;
//     then checks the backend received every client id once, in order, and the
//     stored thread shows every message once, in order.
//   outbox_harness reconnect [--drops N]
//     one process: a conversation in which both sides write while the dev
//     backend drops the realtime socket N times (100 by default); then checks
//     the thread holds every message once, in order.
//   outbox_harness client --url URL --dir DIR --messages N
//     the killable client of the crash mode.
#include "harness_stack.h"

#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/talvio_database.h"
#include "core/network/client_headers.h"
#include "core/network/realtime/io_realtime_transport.h"
#include "shared/realtime/realtime_connection.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/wait_for.h"
#include "features/auth/data/api_session_store.h"
#include "features/messages/data/api/api_message_repository.h"
#include "features/messages/data/cached_message_repository.h"
#include "features/messages/data/outbox_sender.h"
#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/in_memory_secure_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <map>
#include <random>

using namespace talvio;
using namespace talvio::harness;

namespace {

QString argValue(const QStringList& args, const QString& name, const QString& fallback = {}) {
  // The first match counts, and the argument after it is taken as it stands, even if it starts
  // with "--". A name at the very end of the list has no value and gives the fallback.
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// The index is padded to at least four digits: 7 gives "harness-0007" and 12345 gives
// "harness-12345". countSent and the backend tally both rely on the "harness-" prefix.
QString clientIdOf(int index) { return QStringLiteral("harness-%1").arg(index, 4, 10, QLatin1Char('0')); }
QString textOf(int index) { return QStringLiteral("harness message %1").arg(index); }

OutgoingMessage outgoing(const QString& clientId, const QString& text) {
  return OutgoingMessage{kChat, clientId, TextContent{text}, std::nullopt, {}};
}

// Counts messages whose stored row has reached the status 'sent', which is this client's own view.
// The backend may have accepted more than this at the moment of a kill.
int countSent(TalvioDatabase& db) {
  return waitForTask(db.executor().run([](SqlConnection& c) {
    const SqlValue count = c.scalar(
        QStringLiteral("SELECT COUNT(*) FROM cached_messages WHERE client_id LIKE 'harness-%' AND status = 'sent'"));
    return int(std::get<std::int64_t>(count));
  }));
}

// Queues message `index` and waits for its row: the thread order is the queue order.
bool queue(Stack& stack, int index) {
  const QString clientId = clientIdOf(index);
  // After a restart the loop in runClient begins at 0 again. A row already stored under this
  // client id means an earlier run queued the message, so it is skipped and no second copy is
  // made.
  if (waitForTask(stack.db->messagesDao().messageByClientId(clientId))) return true;
  try {
    // Only the first row the stream gives is awaited, not the delivery. The sender can still be
    // working on earlier messages while new ones are queued.
    auto first = firstOf(stack.repository->send(outgoing(clientId, textOf(index))));
    const Message row = waitForTask(std::move(first), std::chrono::seconds(30));
    return row.status != MessageStatus::failed;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "client: queueing %d failed: %s\n", index, error.what());
    return false;
  }
}

// ---- client (crash mode) -----------------------------------------------------------------

int runClient(const QStringList& args) {
  const QString dir = argValue(args, QStringLiteral("--dir"));
  const int total = argValue(args, QStringLiteral("--messages"), QStringLiteral("1000")).toInt();
  // The key file lies in the directory that all runs share, so each new process finds the session
  // and keys of the one before.
  Stack stack(argValue(args, QStringLiteral("--url")),
              std::make_shared<FileSecureStore>(QDir(dir).filePath(QStringLiteral("keys.json"))));
  if (!stack.ensureSession()) {
    std::fprintf(stderr, "client: sign-in failed\n");
    return 2;
  }
  stack.openStore(dir);
  stack.build(nullptr);
  // The sender starts before anything is queued, so messages left in the outbox by a killed run
  // can go out while this run is still adding the rest.
  stack.sender->start();
  // The parent waits for this line before it may kill the first run. The flush is needed because
  // output to a pipe is buffered and would otherwise stay in this process.
  std::printf("ready\n");
  std::fflush(stdout);
  // The open thread mirrors the backend while the outbox sends.
  Subscription thread = stack.repository->watchMessages(kChat).listen([](const QList<Message>&) {});
  for (int i = 0; i < total; ++i) {
    // The exit codes tell the parent's log what happened: 2 for a failed sign-in, 3 for a message
    // that could not be queued, 4 for a wait that ran out and 0 for success.
    if (!queue(stack, i)) return 3;
  }
  const bool sent = processEventsUntil(
      [&] {
        // Both conditions must hold: all rows are marked sent and the outbox has nothing pending.
        // The count is checked first, so the outbox is read only near the end.
        if (countSent(*stack.db) < total) return false;
        return waitForTask(stack.db->outboxDao().pending()).isEmpty();
      },
      std::chrono::minutes(5));
  thread.cancel();
  // The store is closed before "done" is printed, so a parent that sees the word knows the
  // shutdown had finished as well.
  stack.teardown();
  std::printf(sent ? "done\n" : "stuck\n");
  std::fflush(stdout);
  return sent ? 0 : 4;
}

// ---- checks ---------------------------------------------------------------------------------

struct Tally {
  // Counts indices that never appeared, so three missing messages give 3.
  int lost = 0;
  // Counts the copies beyond the first: one message seen three times adds 2.
  int duplicated = 0;
  // Counts messages that stand behind their direct predecessor among those found, not the distance
  // they moved.
  int outOfOrder = 0;
};

// What the backend accepted, by client id, against indices 0..total-1.
Tally backendTally(DevServer& server, int total, const QString& prefix) {
  const nlohmann::json sent = server.control("GET", QStringLiteral("/control/messages/sent?chatId=") + kChat);
  // Keeps every seq reported for an index, in the order of the answer. One client id with two
  // entries therefore shows up as a duplicate and does not overwrite the first.
  std::map<int, std::vector<qint64>> seqs;
  for (const auto& entry : sent) {
    const QString id = QString::fromStdString(entry.at("clientMessageId").get<std::string>());
    if (!id.startsWith(prefix)) continue;
    // The rest of the id after the prefix is read as a decimal number, so the padding does not
    // matter: "harness-0007" gives 7.
    seqs[id.mid(prefix.size()).toInt()].push_back(entry.at("seq").get<qint64>());
  }
  Tally tally;
  qint64 previous = -1;
  for (int i = 0; i < total; ++i) {
    const auto it = seqs.find(i);
    if (it == seqs.end()) {
      ++tally.lost;
      continue;
    }
    tally.duplicated += int(it->second.size()) - 1;
    // Only the first seq of each index is compared. With seqs 5, 9, 7, 8 for indices 0 to 3, the 7
    // is counted once; the 8 is then compared with 7 and passes. A lost index is skipped above and
    // leaves `previous` as it was.
    if (it->second.front() <= previous) ++tally.outOfOrder;
    previous = it->second.front();
  }
  return tally;
}

// What a thread shows of texts `textFor(0..total-1)`: each once, in order.
Tally threadTally(const QStringList& texts, int total, const std::function<QString(int)>& textFor) {
  QHash<QString, int> indexOf;
  // Texts are mapped back to their index, so textFor must give a different text for each index;
  // two equal ones would share an entry and one would count as lost.
  for (int i = 0; i < total; ++i) indexOf.insert(textFor(i), i);
  std::vector<int> seen(total, 0);
  Tally tally;
  int previous = -1;
  for (const QString& text : texts) {
    const auto it = indexOf.constFind(text);
    // Other texts are ignored, which lets the reconnect mode tally one thread twice, once for each
    // side.
    if (it == indexOf.constEnd()) continue;
    // Repeats are counted but take no part in the order check, so a late copy is reported as a
    // duplicate only.
    if (++seen[*it] > 1) continue;
    // For the order 0, 2, 1, 3 this counts one: 1 comes after 2, and 3 is then compared with 1.
    if (*it < previous) ++tally.outOfOrder;
    previous = *it;
  }
  for (int count : seen) {
    if (count == 0) ++tally.lost;
    if (count > 1) tally.duplicated += count - 1;
  }
  return tally;
}

QStringList textsOf(const QList<Message>& thread) {
  QStringList texts;
  for (const Message& message : thread) {
    // Messages with other content give a null pointer and are left out.
    if (const auto* text = message.content.as<TextContent>()) texts.append(text->text);
  }
  return texts;
}

QByteArray call(QNetworkAccessManager& network, DevServer& server, const QByteArray& verb, const QString& path,
                const QString& token, const QByteArray& body, int* status) {
  QNetworkRequest request(QUrl(server.baseUrl() + path));
  request.setSslConfiguration(server.sslConfiguration());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("authorization", "Bearer " + token.toUtf8());
  request.setRawHeader("x-device-id", "6a1f0c52-4a55-4bd6-9d7e-2b8f3b1e7a10");
  request.setRawHeader("x-platform", "linux");
  QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The loop ends on the reply or after 15 seconds, whichever is first. If no response header has
  // arrived by then, the status attribute is empty and reads as 0, which fails the callers' checks
  // for 200 or 201.
  QTimer::singleShot(15000, &loop, &QEventLoop::quit);
  // A reply that has already finished would not emit its signal again, and the loop would then sit
  // out the full timeout.
  if (!reply->isFinished()) loop.exec();
  *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray answer = reply->readAll();
  reply->deleteLater();
  return answer;
}

// The chat's thread as the backend serves it, oldest first.
QStringList backendThread(DevServer& server, const QString& token) {
  QNetworkAccessManager network;
  QStringList texts;
  // The cursor is the highest seq seen so far. With seqs 1 to 250 and full pages, the requests use
  // 0, 100, 200 and 250, and the last one gets the empty page that ends the loop.
  qint64 after = 0;
  for (;;) {
    int status = 0;
    const QByteArray answer =
        call(network, server, "GET",
             ApiMessageRepository::messagesPath(kChat) + QStringLiteral("?limit=100&afterSeq=%1").arg(after), token, {},
             &status);
    if (status != 200) throw std::runtime_error("the backend's thread could not be read");
    const nlohmann::json page = nlohmann::json::parse(answer.toStdString());
    if (page.empty()) break;
    for (const auto& item : page) {
      // A message whose text is absent or null adds no line, but it still moves the cursor below.
      // Otherwise a page made up of such messages would be requested again and again.
      if (item.value("text", nlohmann::json()).is_string())
        texts.append(QString::fromStdString(item["text"].get<std::string>()));
      after = std::max<qint64>(after, item.at("seq").get<qint64>());
    }
  }
  return texts;
}

// ---- crash mode --------------------------------------------------------------------------

int runCrash(const QStringList& args) {
  const int total = argValue(args, QStringLiteral("--messages"), QStringLiteral("1000")).toInt();
  // Without --seed a random one is drawn and printed below, so the same kill delays can be asked
  // for again. The point each delay hits still varies with the speed of the processes.
  const unsigned seed = argValue(args, QStringLiteral("--seed"), QString::number(std::random_device{}())).toUInt();
  DevServer server;
  server.start();
  QTemporaryDir dir;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfter(100, 1500);
  std::printf("crash safety: %d messages, kill delays 100..1500 ms after start, seed %u\n", total, seed);

  int kills = 0;
  int runs = 0;
  int resent = 0;
  bool done = false;
  bool signedIn = false;
  QElapsedTimer clock;
  clock.start();
  // The limit on runs ends the test even if the client never finishes; `done` then stays false and
  // the exit code is 1.
  while (!done && runs < 2000) {
    ++runs;
    QProcess client;
    // The client is this same program started in its client mode, a separate process that can be
    // killed without ending the test.
    client.setProgram(QCoreApplication::applicationFilePath());
    client.setArguments({QStringLiteral("client"), QStringLiteral("--url"), server.baseUrl(), QStringLiteral("--dir"),
                         dir.path(), QStringLiteral("--messages"), QString::number(total)});
    client.setStandardErrorFile(QDir(dir.path()).filePath(QStringLiteral("client.log")), QIODevice::Append);
    client.start();
    if (!client.waitForStarted(10000)) {
      std::fprintf(stderr, "the client did not start\n");
      return 2;
    }
    // The first run signs in before it may be killed: every sign-in is a
    // session, and the demo account holds at most five.
    if (!signedIn) {
      // Waits until a whole line is there. It gives up when 30 seconds pass without output or the
      // process ends, and the check below then fails.
      while (!client.canReadLine() && client.waitForReadyRead(30000)) {
      }
      signedIn = client.readLine().trimmed() == "ready";
      if (!signedIn) {
        std::fprintf(stderr, "the client did not sign in (see %s/client.log)\n", qPrintable(dir.path()));
        return 2;
      }
    }
    // The wait doubles as the kill timer: true means the client ended by itself within the delay,
    // false means it is still running and gets killed. In the first run the delay starts only
    // after "ready".
    if (client.waitForFinished(killAfter(random))) {
      const QByteArray out = client.readAllStandardOutput();
      // A normal exit, code 0 and the word "done" are all required. Any other ending is logged and
      // followed by a new run, without counting as a kill.
      done = client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 && out.contains("done");
      if (!done) std::fprintf(stderr, "run %d ended with code %d\n", runs, client.exitCode());
      continue;
    }
    ::kill(pid_t(client.processId()), SIGKILL);
    // The next steps open the same store and key file, so the killed process has to be gone first.
    client.waitForFinished(10000);
    ++kills;
    // Messages the backend took that the dead client had not yet confirmed:
    // the next run sends them again and must not make copies.
    const int accepted = int(server.control("GET", QStringLiteral("/control/messages/sent?chatId=") + kChat).size());
    // Built anew after each kill, because the key store reads its file only in its constructor.
    // This stack opens the database but never calls build, so it sends nothing itself.
    Stack peek(server.baseUrl(),
               std::make_shared<FileSecureStore>(QDir(dir.path()).filePath(QStringLiteral("keys.json"))));
    peek.openStore(dir.path());
    const int confirmed = countSent(*peek.db);
    // The store is closed again before the next client opens it.
    peek.teardown();
    // With 120 accepted and 117 confirmed, this kill adds 3. The lower bound keeps a negative
    // difference from reducing the total.
    resent += std::max(0, accepted - confirmed);
    if (kills % 10 == 0) {
      std::printf("  %d kills, %d accepted by the backend, %d confirmed in the store\n", kills, accepted, confirmed);
      std::fflush(stdout);
    }
  }

  const Tally backend = backendTally(server, total, QStringLiteral("harness-"));
  // The thread as the store holds it, read after the last client ended.
  Stack reader(server.baseUrl(),
               std::make_shared<FileSecureStore>(QDir(dir.path()).filePath(QStringLiteral("keys.json"))));
  reader.openStore(dir.path());
  const Tally stored = threadTally(textsOf(reader.thread(kChat)), total, textOf);
  // The session is there because the loop goes past its first run only once a client has signed in
  // and reported "ready". The token is that client's own.
  const QString token = waitForTask(reader.sessions->read())->accessToken;
  reader.teardown();
  // The same messages are judged in three places: the ids the backend accepted, the thread it
  // serves and the thread in the local store. A fault in any one of them fails the run.
  const Tally served = threadTally(backendThread(server, token), total, textOf);

  std::printf("%-40s %s after %d runs, %.1f s\n", "all sent", done ? "yes" : "NO", runs, clock.elapsed() / 1000.0);
  std::printf("%-40s %d\n", "kills survived", kills);
  std::printf("%-40s %d\n", "unconfirmed at a kill, sent again", resent);
  std::printf("%-40s %d ids / %d backend thread / %d stored thread   target 0\n", "messages lost", backend.lost,
              served.lost, stored.lost);
  std::printf("%-40s %d ids / %d backend thread / %d stored thread   target 0\n", "messages duplicated",
              backend.duplicated, served.duplicated, stored.duplicated);
  std::printf("%-40s %d ids / %d backend thread / %d stored thread   target 0\n", "messages out of order",
              backend.outOfOrder, served.outOfOrder, stored.outOfOrder);
  const int faults = backend.lost + backend.duplicated + backend.outOfOrder + served.lost + served.duplicated +
                     served.outOfOrder + stored.lost + stored.duplicated + stored.outOfOrder;
  const bool clean = done && faults == 0;
  return clean ? 0 : 1;
}

// ---- reconnect mode -------------------------------------------------------------------------

// A message from Anna, straight to the backend as another client of hers would send it.
bool annaSays(QNetworkAccessManager& network, DevServer& server, const QString& token, int index) {
  // These ids begin with "anna-", so the backend tally for the prefix "alex-" passes over them.
  const nlohmann::json body = {{"clientMessageId", QStringLiteral("anna-%1").arg(index).toStdString()},
                               {"type", "TEXT"},
                               {"text", QStringLiteral("anna says %1").arg(index).toStdString()}};
  int status = 0;
  call(network, server, "POST", ApiMessageRepository::messagesPath(kChat), token,
       QByteArray::fromStdString(body.dump()), &status);
  // Only 201 counts as accepted; any other status, including 0 after a timeout, is a failure that
  // the caller adds up.
  return status == 201;
}

QString myText(int index) { return QStringLiteral("alex says %1").arg(index); }
QString annaText(int index) { return QStringLiteral("anna says %1").arg(index); }

int runReconnect(const QStringList& args) {
  const int drops = argValue(args, QStringLiteral("--drops"), QStringLiteral("100")).toInt();
  DevServer server;
  server.start();
  QTemporaryDir dir;
  // This mode stays in one process, so the keys need not outlive it and can be kept in memory.
  auto secure = std::make_shared<InMemorySecureStore>();
  Stack stack(server.baseUrl(), secure);
  // Both sides get sessions made directly on the backend, so this mode needs no sign-in.
  stack.useToken(server.createSession(kMe));
  const QString annaToken = server.createSession(QStringLiteral("user-anna"));
  stack.openStore(dir.path());

  // Reconnects come quickly here so that 100 drops take minutes, not hours;
  // the reconnect path itself is the app's.
  RealtimeConnection::Settings settings;
  settings.backoff = RealtimeBackoff{std::chrono::milliseconds(100), std::chrono::milliseconds(1000), 0.5};
  settings.stableTime = std::chrono::milliseconds(500);
  settings.log = [](const QString&, int) {};
  auto headers = stack.headers;
  auto connection = std::make_shared<RealtimeConnection>(
      [headers] { return headers->read(); }, std::make_shared<IoRealtimeTransport>(server.sslConfiguration()),
      server.socketUrl(), settings);
  stack.build(connection);
  stack.sender->start();
  int reconnects = 0;
  // Listening begins before the connection is started, so that no reconnect can be missed by the
  // counter.
  Subscription counting = connection->reconnected().listen([&](const std::monostate&) { ++reconnects; });
  connection->start(waitForTask(stack.sessions->read())->accessToken);
  Subscription thread = stack.repository->watchMessages(kChat).listen([](const QList<Message>&) {});
  // The conversation must not start before the socket is up, or the first rounds would have no
  // connection to drop.
  if (!processEventsUntil([&] { return connection->state() == RealtimeState::connected; }, std::chrono::seconds(30))) {
    std::fprintf(stderr, "the realtime connection did not come up\n");
    return 2;
  }

  std::printf("reconnect: %d socket drops during a conversation in %s\n", drops, qPrintable(kChat));
  QNetworkAccessManager network;
  // The seed is fixed, so the pauses between a send and the drop are the same series in each run.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pause(0, 250);
  QElapsedTimer clock;
  clock.start();
  int dropped = 0;
  int annaFailed = 0;
  // Holds the subscription of every send until the end, so that the streams are still being
  // listened to while the messages go out.
  std::vector<Subscription> sends;
  for (int round = 0; round < drops; ++round) {
    if (!annaSays(network, server, annaToken, round)) ++annaFailed;
    sends.push_back(stack.repository->send(outgoing(QStringLiteral("alex-%1").arg(round), myText(round)))
                        .listen([](const Message&) {}));
    // The condition is never true, so this just runs the event loop for the whole pause of 0 to
    // 250 ms. The drop can thus fall before, during or after the delivery of the two new messages.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(pause(random)));
    // Counts rounds in which at least one socket was closed, not the number of sockets.
    dropped += server.dropSockets() > 0 ? 1 : 0;
    processEventsUntil([&] { return connection->state() == RealtimeState::connected; }, std::chrono::seconds(30));
  }

  // Settled: everything sent, and the thread caught up with the backend.
  const auto complete = [&] {
    // Reads the thread from the store on every check. It waits only for missing messages and
    // pending sends; copies and order are judged once, after the wait.
    const QStringList rows = textsOf(stack.thread(kChat));
    const Tally mine = threadTally(rows, drops, myText);
    const Tally theirs = threadTally(rows, drops, annaText);
    return mine.lost == 0 && theirs.lost == 0 && waitForTask(stack.db->outboxDao().pending()).isEmpty();
  };
  const bool settled = processEventsUntil(complete, std::chrono::seconds(60));
  const double seconds = clock.elapsed() / 1000.0;
  const QList<Message> rows = stack.thread(kChat);
  const Tally mine = threadTally(textsOf(rows), drops, myText);
  const Tally theirs = threadTally(textsOf(rows), drops, annaText);
  // Every seq the backend gave out during the run shows once.
  std::map<qint64, int> seqs;
  for (const Message& message : rows) {
    // Rows without a seq are passed over, as there is nothing to compare.
    if (message.seq) ++seqs[*message.seq];
  }
  int seqRepeats = 0;
  // Seqs 4, 5, 5, 5 give 2: each value adds its copies beyond the first.
  for (const auto& [seq, count] : seqs) seqRepeats += count - 1;
  const Tally accepted = backendTally(server, drops, QStringLiteral("alex-"));

  // The listeners go first, then the connection, then the stack it fed, so nothing is delivered
  // into parts that are being taken down.
  sends.clear();
  thread.cancel();
  counting.cancel();
  connection->dispose();
  stack.teardown();

  std::printf("%-40s %d dropped, %d reconnects seen, %.1f s\n", "sockets", dropped, reconnects, seconds);
  std::printf("%-40s %s\n", "thread settled", settled ? "yes" : "NO");
  std::printf("%-40s %d (theirs) / %d (mine)   target 0\n", "messages missed", theirs.lost + annaFailed, mine.lost);
  std::printf("%-40s %d (theirs) / %d (mine), %d repeated seqs   target 0\n", "messages duplicated", theirs.duplicated,
              mine.duplicated, seqRepeats);
  std::printf("%-40s %d (theirs) / %d (mine)   target 0\n", "messages out of order", theirs.outOfOrder,
              mine.outOfOrder);
  std::printf("%-40s %d lost, %d duplicated\n", "backend received (mine)", accepted.lost, accepted.duplicated);
  const bool clean = settled && theirs.lost + mine.lost + theirs.duplicated + mine.duplicated + seqRepeats +
                                        theirs.outOfOrder + mine.outOfOrder + annaFailed ==
                                    0;
  return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The application object has to exist before any mode runs, as the event loop, the child process
  // and the path of the program all depend on it.
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  // With no argument, or with an option in first place, the mode is "crash" and the list stays
  // whole. Otherwise the first word is taken out: "reconnect --drops 5" leaves "--drops 5" for the
  // mode.
  const QString mode =
      args.isEmpty() || args.first().startsWith(QStringLiteral("--")) ? QStringLiteral("crash") : args.takeFirst();
  try {
    if (mode == QStringLiteral("client")) return runClient(args);
    if (mode == QStringLiteral("crash")) return runCrash(args);
    if (mode == QStringLiteral("reconnect")) return runReconnect(args);
  } catch (const std::exception& error) {
    // An exception from any mode ends here with code 2, which keeps a run that broke off apart
    // from one that finished and found faults, code 1.
    std::fprintf(stderr, "outbox_harness %s: %s\n", qPrintable(mode), error.what());
    return 2;
  }
  std::fprintf(stderr, "usage: outbox_harness [crash|reconnect|client] [options]\n");
  return 2;
}
