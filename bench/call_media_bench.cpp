// A one-to-one video call between the app's media engine and the scripted
// peer (LiveKit's Node SDK, the same client library) through the dev
// backend's LiveKit stand-in, both sending a tone and a 960x540 picture and
// receiving the other's. Prints the time from the join to the first remote
// sound, and the app's CPU time and memory growth against the peer's over the
// same call, as ratios. During the call the UI thread is kept busy for 200 ms
// of every second (layout, painting, a slow bus call): it prints the sound's
// underruns and overruns over the call and the quiet 100 ms blocks the peer
// heard (target 0). Then the peer sends 2,000 data packets of 60 KB, which a
// call never reads: it prints the app's resident memory before and after
// (target: back within 5 MB).
//
//   call_media_bench [--seconds N] [--certs DIR]
//
// Run on a release build inside scripts/with-test-session (its sound server
// gives the app a microphone). DIR holds ca.pem, server.pem and server.key
// (scripts/make-test-certs; default: the dev build's build/certs).

#include "features/calls/data/livekit/call_media_module.h"
#include "features/calls/data/livekit/livekit_media_engine.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Measures one scripted call from inside the app's own process. main starts the dev backend,
// fetches a token for each side over its control port, lets the peer join first, then connects the
// engine and reads the client library's counters around the timed part. The helpers split into two
// kinds: usageOf and mapped read /proc, while runFor and runUntil keep the Qt event loop turning
// so that the engine, the child processes and the network make progress while main waits. Counters
// and /proc figures are running totals, so each result is a difference between two readings, and
// the order of those readings decides what a figure covers.
struct Usage {
  double cpuSeconds = 0;
  double residentMb = 0;
};

// Reads a process's figures from /proc. A file that cannot be opened leaves its figure at 0
// instead of reporting an error, so a process must still be running when it is asked about.
Usage usageOf(qint64 pid) {
  Usage usage;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray line = stat.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12) {
      // Both fields count clock ticks since the process started: at 100 ticks a second, 250 of
      // user time and 50 of system time give 3.0 s.
      usage.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
  }
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      // The kernel gives this value in kB, so "VmRSS: 204800 kB" becomes 200.0 MB.
      if (line.startsWith("VmRSS:")) usage.residentMb = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
  }
  return usage;
}

// Looks for the text anywhere in this process's memory map, which lists the path of each loaded
// library. An unreadable map also gives false.
bool mapped(const QString& part) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part.toUtf8());
}

// Waits in a nested event loop rather than sleeping, so timers, sockets and child output are still
// handled meanwhile.
void runFor(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

// Polls done between short rounds of event handling. The condition is tested before the clock, so
// one that already holds succeeds at once without handling an event. done may have side effects:
// callers use it to drain a child's output too.
template <typename F>
bool runUntil(F done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    // Without WaitForMoreEvents this returns as soon as nothing is pending, so a change is noticed
    // almost immediately; 5 ms only bounds a round that has much to do.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Makes an asynchronous request look synchronous by spinning a local loop until the reply
// finishes. A body that is not a JSON object comes back as an empty object.
QJsonObject post(QNetworkAccessManager& network, int port, const QString& path, const QJsonObject& body) {
  QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson());
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // The deletion waits for control to return to an event loop, so the reply can still be read on
  // the next line.
  reply->deleteLater();
  return QJsonDocument::fromJson(reply->readAll()).object();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int seconds = 60;
  QString certs = QStringLiteral(TALVIO_BENCH_SOURCE_DIR "/build/certs");
  const QStringList args = QCoreApplication::arguments();
  // Stopping one short of the end keeps args[i + 1] valid; a flag given last, without a value, is
  // ignored.
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QStringLiteral("--seconds")) seconds = args[i + 1].toInt();
    if (args[i] == QStringLiteral("--certs")) certs = args[i + 1];
  }
  const QString source = QStringLiteral(TALVIO_BENCH_SOURCE_DIR);
  // The client library trusts the test authority of the stand-in's certificate.
  qputenv("SSL_CERT_FILE", QFile::encodeName(certs + QStringLiteral("/ca.pem")));

  QProcess backend;
  // Only the error output is passed through to the terminal. Standard output stays readable here,
  // since it carries the JSON lines parsed below.
  backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Port 0 lets the system pick free ports, so the control port is known only from the "listening"
  // line.
  backend.start(QStringLiteral("node"), {source + QStringLiteral("/testing/devserver/server.js"), QStringLiteral("--port"),
                                         QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0"),
                                         QStringLiteral("--cert"), certs + QStringLiteral("/server.pem"),
                                         QStringLiteral("--key"), certs + QStringLiteral("/server.key")});
  QJsonObject listening;
  // Also stops when the process has exited, so a failed start does not use up the 30 s; the second
  // test then tells that case from success.
  if (!runUntil([&] {
        while (backend.canReadLine()) {
          const auto line = QJsonDocument::fromJson(backend.readLine()).object();
          if (line.value(QStringLiteral("event")).toString() == QStringLiteral("listening")) listening = line;
        }
        return !listening.isEmpty() || backend.state() == QProcess::NotRunning;
      }, 30s) || listening.isEmpty()) {
    std::fprintf(stderr, "the dev backend did not start (scripts/install-deps, scripts/make-test-certs)\n");
    return 1;
  }
  const int control = listening.value(QStringLiteral("controlPort")).toInt();
  QNetworkAccessManager network;
  // Both tokens name the same room with different identities, which is what puts the two sides
  // into one call.
  const auto appAccess = post(network, control, QStringLiteral("/control/livekit/token"),
                              {{QStringLiteral("room"), QStringLiteral("bench")}, {QStringLiteral("identity"), QStringLiteral("app")}});
  const auto peerAccess = post(network, control, QStringLiteral("/control/livekit/token"),
                               {{QStringLiteral("room"), QStringLiteral("bench")}, {QStringLiteral("identity"), QStringLiteral("peer")}});

  // Has to be read before the first use of the media module below, or it could not tell whether
  // the library was already loaded at start-up.
  const bool sdkMappedBefore = mapped(QStringLiteral("rtc-node")) || mapped(QStringLiteral("libtalvio_call_media"));
  talvio::CallMediaModule::useTestPatternCamera(true);
  talvio::LiveKitMediaEngine engine(
      std::make_shared<talvio::LiveKitAudioDevices>(std::make_shared<talvio::CallDevicesChannel>(), true), true);
  bool connected = false;
  auto subscription = engine.events().listen([&](const talvio::MediaEvent& event) {
    if (event.is<talvio::MediaConnected>()) connected = true;
  });

  QProcess peer;
  peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  peer.start(QStringLiteral("node"), {source + QStringLiteral("/testing/devserver/peer/peer.js"), QStringLiteral("--url"),
                                      peerAccess.value(QStringLiteral("url")).toString(), QStringLiteral("--token"),
                                      peerAccess.value(QStringLiteral("token")).toString(), QStringLiteral("--fps"),
                                      QStringLiteral("25"), QStringLiteral("--tone"), QStringLiteral("660")});
  // The peer's reports, one JSON object a line.
  std::vector<QJsonObject> reports;
  const auto readPeer = [&] {
    while (peer.canReadLine()) reports.push_back(QJsonDocument::fromJson(peer.readLine()).object());
  };
  // Counts the reports collected so far with this event name; it does not read new ones, so
  // readPeer has to run first.
  const auto reported = [&](const QString& event) {
    return std::count_if(reports.begin(), reports.end(),
                         [&](const QJsonObject& report) { return report.value(QStringLiteral("event")).toString() == event; });
  };
  // Waiting for the peer here keeps its start-up and its join out of the baselines and out of the
  // join time.
  runUntil([&] {
    readPeer();
    return reported(QStringLiteral("connected")) > 0;
  }, 30s);
  // The app has not joined yet, so the cost of its join falls into its own figures, while the
  // peer's join is already behind it.
  const Usage peerBefore = usageOf(peer.processId());
  const Usage appBefore = usageOf(QCoreApplication::applicationPid());

  const auto joinStarted = Clock::now();
  // Not awaited here: the runUntil calls below turn the event loop while the join proceeds.
  auto joining = engine.connect(appAccess.value(QStringLiteral("url")).toString(),
                                appAccess.value(QStringLiteral("token")).toString(), true, true);
  talvio::livekit::Client& client = talvio::CallMediaModule::client();
  // Changes only the printed heading; the call goes on without a microphone.
  const bool microphone = client.devices().audioInputs > 0;
  const bool heard = runUntil([&] { return client.receivedAudio().samples > 0; }, 30s);
  const double firstAudioMs = std::chrono::duration<double, std::milli>(Clock::now() - joinStarted).count();
  // Sound arriving and the engine's connected event are observed separately, so both are required
  // before the measurement begins.
  if (!heard || !runUntil([&] { return connected; }, 30s)) {
    std::fprintf(stderr, "the call did not connect\n");
    return 1;
  }
  // The sound settles before it is counted.
  runFor(3s);
  readPeer();
  // Marks where the counted reports begin; draining the pipe first leaves those of the settling
  // time before the mark.
  const std::size_t reportsBefore = reports.size();
  const talvio::livekit::MediaFigures figuresBefore = client.figures();
  double busySeconds = 0;
  // Each pass is 200 ms of spinning, during which no event is handled, and 800 ms of normal
  // running: 60 passes make about 60 s with 12 s blocked.
  for (int second = 0; second < seconds; ++second) {
    const auto busyFrom = Clock::now();
    while (Clock::now() - busyFrom < 200ms) {
    }
    // Adds the measured length, not a flat 200 ms, because a spin can end late and the sum is
    // taken off the app's CPU time.
    busySeconds += std::chrono::duration<double>(Clock::now() - busyFrom).count();
    runFor(800ms);
  }
  // Gives the peer's last audio reports time to arrive before they are read.
  runFor(1500ms);
  readPeer();
  const talvio::livekit::MediaFigures figuresAfter = client.figures();
  int heardBlocks = 0;
  int quietBlocks = 0;
  for (std::size_t i = reportsBefore; i < reports.size(); ++i) {
    if (reports[i].value(QStringLiteral("event")).toString() != QStringLiteral("audio")) continue;
    // Each audio report covers several blocks: two reports of 10 blocks with 1 quiet in each add
    // up to 2 of 20.
    heardBlocks += reports[i].value(QStringLiteral("blocks")).toInt();
    quietBlocks += reports[i].value(QStringLiteral("quiet")).toInt();
  }
  const Usage appAfter = usageOf(QCoreApplication::applicationPid());
  const Usage peerAfter = usageOf(peer.processId());
  const auto remote = engine.remoteView();

  // If the app's total goes from 10 s to 40 s with 12 s of spinning, 18 s are left; against 15 s
  // for the peer the ratio is 1.20.
  const double appCpu = appAfter.cpuSeconds - appBefore.cpuSeconds - busySeconds;
  const double peerCpu = peerAfter.cpuSeconds - peerBefore.cpuSeconds;
  const double appGrowth = appAfter.residentMb - appBefore.residentMb;
  const double peerGrowth = peerAfter.residentMb - peerBefore.residentMb;
  std::printf("call_media_bench: %d s one-to-one call at 960x540, both ends sending sound and pictures%s\n", seconds,
              microphone ? "" : " (no microphone here: the app sent no sound)");
  std::printf("  client library mapped before the call: %s\n", sdkMappedBefore ? "yes" : "no");
  std::printf("  join to first remote sound: %.0f ms\n", firstAudioMs);
  std::printf("  remote frames received: %llu\n",
              static_cast<unsigned long long>(remote ? remote->frames->frameCount() : 0));
  std::printf("  CPU time: app %.2f s (without the %.1f s the UI thread was kept busy), peer %.2f s, ratio %.2f "
              "(target at most 1.5)\n",
              appCpu, busySeconds, peerCpu, peerCpu > 0 ? appCpu / peerCpu : 0.0);
  std::printf("  memory growth: app %.1f MB, peer %.1f MB (target under 150 MB)\n", appGrowth, peerGrowth);
  std::printf("  sound with the UI thread busy 200 ms of every second, over %d s: playback underruns %llu, playback "
              "overruns %llu, capture overruns %llu (target 0 each); the peer heard %d of %d blocks of 100 ms quiet "
              "(target 0)\n",
              seconds, static_cast<unsigned long long>(figuresAfter.playbackUnderruns - figuresBefore.playbackUnderruns),
              static_cast<unsigned long long>(figuresAfter.playbackOverruns - figuresBefore.playbackOverruns),
              static_cast<unsigned long long>(figuresAfter.captureOverruns - figuresBefore.captureOverruns),
              quietBlocks, heardBlocks);

  // A participant sends what a call never reads.
  runFor(2s);
  // A fresh baseline, so memory gained during the call itself is not charged to the packets.
  const double residentBeforeFlood = usageOf(QCoreApplication::applicationPid()).residentMb;
  // Unread events counted before the flood must not pass for its packets.
  const auto unreadBefore = client.figures().unreadEvents;
  // One JSON command a line on the peer's standard input. The payload totals 120 MB, so packets
  // that were kept would stand far above the 5 MB target.
  peer.write("{\"cmd\":\"flood_data\",\"count\":2000,\"bytes\":60000}\n");
  // Needs both the peer's word that it has sent everything and 2,000 more unread events on this
  // side. A timeout does not end the run; it only adds a note to the result.
  const bool flooded = runUntil([&] {
    readPeer();
    return reported(QStringLiteral("flooded")) > 0 && client.figures().unreadEvents >= unreadBefore + 2000;
  }, 300s);
  runFor(3s);
  const double residentAfterFlood = usageOf(QCoreApplication::applicationPid()).residentMb;
  std::printf("  resident memory around 2,000 data packets of 60 KB from the peer%s: before %.1f MB, after %.1f MB, "
              "grown %.1f MB (target at most 5 MB)\n",
              flooded ? "" : " (not all arrived)", residentBeforeFlood, residentAfterFlood,
              residentAfterFlood - residentBeforeFlood);

  auto leaving = engine.disconnect();
  // Lets the disconnect proceed on the event loop before the engine is disposed of.
  runFor(1s);
  engine.dispose();
  // Ends the peer's standard input, then allows it 5 s to exit; the backend goes last, as the
  // peer's call runs through it.
  peer.closeWriteChannel();
  peer.waitForFinished(5000);
  backend.closeWriteChannel();
  backend.waitForFinished(5000);
  return 0;
}
