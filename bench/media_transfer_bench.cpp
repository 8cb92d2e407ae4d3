// Uploads and downloads one 50 MB file through the dev backend's storage
// server with the app's storage client, against plain curl moving the same
// file to the same kind of signed address in the same run. Prints each
// direction's throughput as a ratio to curl's (target at least 0.8) and the
// peak resident memory the client added while moving it (target under 20 MB:
// streamed, never whole in memory). Build in release for figures that count.
// Usage: media_transfer_bench [megabytes] [runs]; needs node and curl on PATH.

#include "features/media/data/media_storage_client.h"
#include "core/utils/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace talvio;

namespace {

// Resident memory now and at its peak, in kB.
qint64 statusField(const char* name) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // The colon makes the prefix match a whole field name. A line such as "VmRSS:   5120 kB" is cut
  // after the colon, trimmed to "5120 kB" and split at the space, giving 5120.
  const QByteArray key = QByteArray(name) + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').front().toLongLong();
  }
  // Zero stands both for an absent field and for a status file that did not open.
  return 0;
}

// Starts measuring the peak again from the current size.
void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  // Writing 5 makes the kernel set VmHWM back to the current resident size. Without it the peak
  // would still be the highest since the process began, and a later transfer would report an
  // earlier one's memory.
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// startBackend fills in the ports, and each run replaces the token with that of its new session.
// The QProcess lives here, so an early return from main also ends the server: its destructor kills
// a process that is still running.
struct Backend {
  QProcess process;
  int apiPort = 0;
  int controlPort = 0;
  QString token;
};

// Sends one JSON request and blocks in a local event loop until the reply finishes. A failed
// request or a body that is not a JSON object comes back as an empty object, so callers notice
// failure by a missing field: an empty token, an empty address.
QJsonObject call(QNetworkAccessManager& network, const QByteArray& verb, const QUrl& url, const QJsonObject& body,
                 const QString& token = {}) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("x-device-id", "0f8fad5b-d9cb-469f-a165-70867728950e");
  request.setRawHeader("x-platform", "linux");
  if (!token.isEmpty()) request.setRawHeader("authorization", "Bearer " + token.toUtf8());
  QNetworkReply* reply =
      network.sendCustomRequest(request, verb, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
  reply->deleteLater();
  return answer;
}

// Passes 0 for every port and learns the API and control ports from the one JSON line the server
// prints on stdout. False means that node did not start or that no usable line came in time.
bool startBackend(Backend& backend) {
  const QString server = QDir(QStringLiteral(TALVIO_BENCH_SOURCE_DIR)).filePath(QStringLiteral("testing/devserver/server.js"));
  backend.process.setProgram(QStringLiteral("node"));
  backend.process.setArguments({server, QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"),
                                QStringLiteral("0"), QStringLiteral("--storage-port"), QStringLiteral("0"),
                                QStringLiteral("--livekit-port"), QStringLiteral("0")});
  // Only stderr goes to the terminal. Stdout must stay readable here, because the ports arrive on
  // it.
  backend.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  backend.process.start();
  if (!backend.process.waitForStarted(10000)) return false;
  QElapsedTimer waited;
  // Waits in slices of 200 ms, for about 20 s at most, until a whole line is there, as half a line
  // would not parse. After a timeout the parse yields an empty object, both ports stay 0 and the
  // function returns false.
  waited.start();
  while (!backend.process.canReadLine() && waited.elapsed() < 20000) backend.process.waitForReadyRead(200);
  const QJsonObject line = QJsonDocument::fromJson(backend.process.readLine()).object();
  backend.apiPort = line.value(QStringLiteral("port")).toInt();
  backend.controlPort = line.value(QStringLiteral("controlPort")).toInt();
  return backend.apiPort > 0 && backend.controlPort > 0;
}

// A fresh upload announcement for the file: its signed PUT address.
QUrl announce(QNetworkAccessManager& network, const Backend& backend, qint64 size) {
  const QJsonObject answer =
      call(network, "POST", QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/mobile/media").arg(backend.apiPort)),
           QJsonObject{{"kind", "FILE"}, {"fileName", "bench.bin"}, {"mimeType", "application/octet-stream"},
                       {"sizeBytes", double(size)}},
           backend.token);
  return QUrl(answer.value(QStringLiteral("uploadUrl")).toString());
}

QUrl downloadAddress(QNetworkAccessManager& network, const Backend& backend, const QUrl& uploaded) {
  // The leading slash makes section 0 empty, so section 2 is the second path segment: "b" in
  // "/a/b/c".
  const QString id = uploaded.path().section(QLatin1Char('/'), 2, 2);
  const QJsonObject answer =
      call(network, "GET", QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/mobile/media/%2/url").arg(backend.apiPort).arg(id)),
           {}, backend.token);
  return QUrl(answer.value(QStringLiteral("url")).toString());
}

// The time covers starting the curl process as well as the transfer, so that start weighs more in
// the ratio when the file is small. The limit is ten minutes, the same as for the app's transfers.
double curlSeconds(const QStringList& arguments) {
  QProcess curl;
  QElapsedTimer clock;
  clock.start();
  curl.start(QStringLiteral("curl"), arguments);
  curl.waitForFinished(600000);
  return clock.nsecsElapsed() / 1e9;
}

// Takes a copy, so sorting leaves the caller's run order alone. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Text that is not a number reads as 0 and is raised to 1, as are zero and negative values.
  const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
  // Decimal megabytes, matching the division by 1e6 in the report. The 64-bit type matters: 3000
  // MB is 3,000,000,000 bytes, more than an int holds.
  const qint64 size = megabytes * 1000 * 1000;

  Backend backend;
  if (!startBackend(backend)) {
    std::fprintf(stderr, "media_transfer_bench: the dev backend did not start (node on PATH?)\n");
    return 1;
  }
  QNetworkAccessManager network;
  // Each run starts from an empty storage server and a new session.
  const auto freshStart = [&] {
    // The trailing slash is needed: resolving "reset" against an address without it would replace
    // "control" instead of adding to it.
    const QUrl control(QStringLiteral("http://127.0.0.1:%1/control/").arg(backend.controlPort));
    call(network, "POST", control.resolved(QUrl(QStringLiteral("reset"))), QJsonObject{{"seed", "demo"}});
    backend.token = call(network, "POST", control.resolved(QUrl(QStringLiteral("sessions"))),
                         QJsonObject{{"userId", "user-demo"}})
                        .value(QStringLiteral("token"))
                        .toString();
    return !backend.token.isEmpty();
  };

  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source.bin"));
  {
    // The enclosing block closes the file, and so flushes it, before anything reads it.
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
      for (auto& c : block) c = char(QRandomGenerator::global()->generate());
      // The last block is cut to fit: 50,000,000 bytes are 47 full blocks of 1,048,576 and one
      // part of 716,928.
      const qint64 part = std::min<qint64>(block.size(), size - written);
      file.write(block.constData(), part);
      written += part;
    }
  }

  MediaStorageClient::Options options;
  // The bench's storage server speaks plain http on loopback.
  options.rule.allowLoopbackHttp = true;
  // One client serves every run, so memory it keeps after one transfer is in the next one's
  // starting figure and not in its growth.
  MediaStorageClient client(options);

  std::vector<double> upOurs, upCurl, downOurs, downCurl, upPeak, downPeak;
  for (int run = 0; run < runs; ++run) {
    if (!freshStart()) {
      std::fprintf(stderr, "media_transfer_bench: no session\n");
      return 1;
    }
    // Each side gets an address of its own, so neither upload lands on the other's.
    const QUrl forCurl = announce(network, backend, size);
    const QUrl forUs = announce(network, backend, size);
    // The order alternates so that neither side always gains from going second. With three runs
    // curl leads in the first and third.
    const bool curlFirst = run % 2 == 0;
    const auto viaCurl = [&] {
      upCurl.push_back(curlSeconds({QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                    QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("-H"),
                                    QStringLiteral("content-type: application/octet-stream"), QStringLiteral("-T"),
                                    source, forCurl.toString()}));
    };
    const auto viaUs = [&] {
      resetPeak();
      // Read after the peak is reset and before the clock starts, so the growth is measured from
      // the size just before the transfer.
      const qint64 before = statusField("VmRSS");
      QElapsedTimer clock;
      clock.start();
      const StorageOutcome sent =
          waitForTask(client.upload("PUT", forUs, {{"content-type", "application/octet-stream"}}, source, size, {},
                                    std::nullopt),
                      std::chrono::minutes(10));
      upOurs.push_back(clock.nsecsElapsed() / 1e9);
      // Both figures are in kB: a start of 40,960 and a peak of 51,200 give 10.0.
      upPeak.push_back((statusField("VmHWM") - before) / 1024.0);
      if (!sent.succeeded()) std::fprintf(stderr, "media_transfer_bench: our upload failed\n");
    };
    if (curlFirst) {
      viaCurl();
      viaUs();
    } else {
      viaUs();
      viaCurl();
    }

    // Both downloads fetch the object the app uploaded, so they move the same stored bytes. This
    // has to come after the uploads.
    const QUrl address = downloadAddress(network, backend, forUs);
    const QString target = dir.filePath(QStringLiteral("down-%1.bin").arg(run));
    const auto downCurlRun = [&] {
      downCurl.push_back(curlSeconds({QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                      address.toString()}));
    };
    const auto downOursRun = [&] {
      resetPeak();
      const qint64 before = statusField("VmRSS");
      QElapsedTimer clock;
      clock.start();
      const StorageOutcome got =
          waitForTask(client.downloadToFile(address, target, size + 1, {}, std::nullopt), std::chrono::minutes(10));
      // The clock is read before the size check and the removal, so neither counts as transfer
      // time.
      downOurs.push_back(clock.nsecsElapsed() / 1e9);
      downPeak.push_back((statusField("VmHWM") - before) / 1024.0);
      // A reported success is not enough: the file on disk must also have the full length.
      if (!got.succeeded() || QFileInfo(target).size() != size) {
        std::fprintf(stderr, "media_transfer_bench: our download failed\n");
      }
      // Removing each copy keeps downloads from piling up on disk over many runs.
      QFile::remove(target);
    };
    if (curlFirst) {
      downCurlRun();
      downOursRun();
    } else {
      downOursRun();
      downCurlRun();
    }
  }

  const double mb = double(size) / 1e6;
  // A time of zero, as from an empty sample, gives a rate of 0 instead of a division by zero.
  const auto rate = [mb](double seconds) { return seconds > 0 ? mb / seconds : 0; };
#ifdef NDEBUG
  const char* build = "release";
#else
  const char* build = "debug (figures for a release build are the ones that count)";
#endif
  std::printf("media transfer of %.0f MB through the dev storage server, %d runs (median), %s build\n", mb, runs, build);
  // The ratio divides curl's time by the app's, which equals app speed over curl speed. For 50 MB,
  // 0.40 s by curl and 0.50 s by the app are 125 and 100 MB/s, a ratio of 0.80.
  std::printf("upload:   app %.1f MB/s, curl %.1f MB/s, ratio %.2f (target >= 0.80); peak RSS growth %.1f MB (target < 20)\n",
              rate(median(upOurs)), rate(median(upCurl)), median(upCurl) / std::max(1e-9, median(upOurs)),
              median(upPeak));
  std::printf("download: app %.1f MB/s, curl %.1f MB/s, ratio %.2f (target >= 0.80); peak RSS growth %.1f MB (target < 20)\n",
              rate(median(downOurs)), rate(median(downCurl)), median(downCurl) / std::max(1e-9, median(downOurs)),
              median(downPeak));
  // The server's stdin is closed and it is asked to terminate, then gets up to 5 s to exit before
  // the QProcess destructor would kill it.
  backend.process.closeWriteChannel();
  backend.process.terminate();
  backend.process.waitForFinished(5000);
  return 0;
}
