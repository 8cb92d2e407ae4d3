// Two apps in one call, sharing two cores, started with the right to take
// real-time priority (as root, or as a user whose limits allow it, as audio
// setups often grant). Each app is this test program again, run as a child
// in the role of one party: it joins, checks that the other's pictures and
// sound arrive, that no thread of it runs at a real-time priority, hangs up,
// and checks that the call's threads end and nothing keeps spinning.

#include "features/calls/data/livekit/call_media_module.h"
#include "features/calls/data/livekit/livekit_media_engine.h"
#include "support/dev_server.h"
#include "support/eventually.h"
#include "support/task_result.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <optional>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const char* const kRealTimeChildUrl = "TALVIO_REALTIME_CALL_URL";
const char* const kRealTimeChildToken = "TALVIO_REALTIME_CALL_TOKEN";
const char* const kRealTimePartyDone = "the other party's media arrived";

struct ProcessThread {
  QString tid;
  QString name;
  int policy = 0;
  double cpuSeconds = 0;
};

// The threads of this process: their names and scheduling policies.
std::vector<ProcessThread> processThreads() {
  std::vector<ProcessThread> threads;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    const int open = line.indexOf('(');
    // Fields after the name start with the third (state); the policy is the 41st.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    threads.push_back({tid, QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                       fields.size() > 38 ? fields[38].toInt() : 0,
                       (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK))});
  }
  return threads;
}

// Threads the client library makes for one call's media and ends with it.
int callMediaThreads() {
  static const QStringList perCall = {QStringLiteral("EncoderQueue"), QStringLiteral("DecodingQueue"),
                                      QStringLiteral("IncomingVideoSt"), QStringLiteral("AudioEncoder")};
  int found = 0;
  for (const auto& thread : processThreads()) {
    if (perCall.contains(thread.name)) ++found;
  }
  return found;
}

// The threads that used more than `least` CPU seconds over `time`, with what they used.
QString busyThreadsOver(std::chrono::milliseconds time, double least) {
  std::map<QString, double> before;
  for (const auto& thread : processThreads()) before[thread.tid] = thread.cpuSeconds;
  processEventsUntil([] { return false; }, time);
  QString busy;
  for (const auto& thread : processThreads()) {
    const double used = thread.cpuSeconds - before[thread.tid];
    if (used > least) busy += QStringLiteral("%1 %2 s; ").arg(thread.name).arg(used);
  }
  return busy;
}

bool hasSchedulingCapability() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // Permitted, not effective: opening the call media in this process gives up
  // the effective one, and the parties are new processes.
  return (data[CAP_SYS_NICE / 32].permitted & (1u << (CAP_SYS_NICE % 32))) != 0;
}

bool mayUseRealTimePriority() {
  rlimit limit{};
  return hasSchedulingCapability() || (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_max > 0);
}

// The child: one party of the call.
TEST(CallMediaRealTimeParty, CarriesTheCallAndLetsGoOfItsThreads) {
  const QString url = qEnvironmentVariable(kRealTimeChildUrl);
  const QString token = qEnvironmentVariable(kRealTimeChildToken);
  if (url.isEmpty()) GTEST_SKIP() << "run by CallMediaRealTimeTest as one party of its call";
  // Two apps encoding and decoding video on two cores of a busy machine: slow, but moving.
  std::optional<LongerWaits> waits(std::in_place, 90s);
  CallMediaModule::useTestPatternCamera(true);
  LiveKitMediaEngine engine(std::make_shared<LiveKitAudioDevices>(std::make_shared<CallDevicesChannel>(), true), true);
  bool connected = false;
  const Subscription events = engine.events().listen([&](const MediaEvent& event) {
    if (event.is<MediaConnected>()) connected = true;
  });
  resultOf(engine.connect(url, token, true, true), 60s);
  ASSERT_EVENTUALLY(connected);
  ASSERT_EVENTUALLY(engine.remoteView().has_value());
  const auto remote = engine.remoteView()->frames;
  // Pictures keep coming, not only the first one.
  EXPECT_EVENTUALLY(remote->frameCount() >= 10) << remote->frameCount() << " frames of the other party";
  livekit::Client& client = CallMediaModule::client();
  EXPECT_EVENTUALLY(client.receivedAudio().samples >= 48'000u) << "a second of the other party's sound";

  for (const auto& thread : processThreads()) {
    EXPECT_TRUE(thread.policy != SCHED_FIFO && thread.policy != SCHED_RR)
        << thread.name.toStdString() << " runs at a real-time priority";
  }

  // Both parties hang up once both have seen the other's media.
  std::printf("%s\n", kRealTimePartyDone);
  std::fflush(stdout);
  QSocketNotifier hangUp(STDIN_FILENO, QSocketNotifier::Read);
  bool told = false;
  QObject::connect(&hangUp, &QSocketNotifier::activated, [&] {
    char line[64];
    [[maybe_unused]] const ssize_t read = ::read(STDIN_FILENO, line, sizeof(line));
    hangUp.setEnabled(false);
    told = true;
  });
  EXPECT_TRUE(processEventsUntil([&] { return told; }, 180s)) << "never told to hang up";

  resultOf(engine.disconnect(), 20s);
  waits.emplace(15s);
  EXPECT_EVENTUALLY_EQ(callMediaThreads(), 0);
  EXPECT_EQ(busyThreadsOver(2s, 0.2).toStdString(), std::string()) << "threads busy in the two seconds after the hang-up";
  engine.dispose();
}

class CallMediaRealTimeTest : public DevServerTest {
 protected:
  std::pair<QString, QString> access(const QString& room, const QString& identity) {
    const auto answer = server().control("POST", QStringLiteral("/control/livekit/token"),
                                         {{"room", room.toStdString()}, {"identity", identity.toStdString()}});
    return {QString::fromStdString(answer.at("url").get<std::string>()),
            QString::fromStdString(answer.at("token").get<std::string>())};
  }
};

TEST_F(CallMediaRealTimeTest, TwoAppsOnTwoCoresCarryTheCallWhateverTheirSchedulingRights) {
  if (!mayUseRealTimePriority()) GTEST_SKIP() << "this process may not take real-time priority here";
  // The last two cores this process may use.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  QStringList cores;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && cores.size() < 2; --cpu) {
    if (CPU_ISSET(cpu, &allowed)) cores.prepend(QString::number(cpu));
  }
  if (cores.size() < 2) GTEST_SKIP() << "fewer than two cores";
  const QStringList onTwoCores = {QStringLiteral("taskset"), QStringLiteral("-c"), cores.join(QLatin1Char(','))};

  struct Rights {
    const char* name;
    QStringList wrapper;
  };
  std::vector<Rights> rights;
  rlimit limit{};
  ::getrlimit(RLIMIT_RTPRIO, &limit);
  if (hasSchedulingCapability()) {
    // Root: the capability, whatever the limit says (ulimit -r 0).
    rights.push_back({"by the capability, with a real-time limit of 0",
                      QStringList{QStringLiteral("prlimit"), QStringLiteral("--rtprio=0")} + onTwoCores});
  }
  if (limit.rlim_max > 0) {
    // A user without the capability whose limit grants real-time priority.
    rights.push_back({"by the real-time limit only",
                      QStringList{QStringLiteral("prlimit"), QStringLiteral("--rtprio=%1").arg(limit.rlim_max),
                                  QStringLiteral("setpriv"), QStringLiteral("--bounding-set=-sys_nice"),
                                  QStringLiteral("--")} +
                          onTwoCores});
  }
  int variant = 0;
  for (const auto& [name, wrapper] : rights) {
    SCOPED_TRACE(name);
    const QString room = QStringLiteral("realtime-%1-%2").arg(QCoreApplication::applicationPid()).arg(variant++);
    std::vector<std::unique_ptr<QProcess>> parties;
    for (const QString& identity : {QStringLiteral("alex"), QStringLiteral("anna")}) {
      const auto [url, token] = access(room, identity);
      auto party = std::make_unique<QProcess>();
      auto environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QString::fromLatin1(kRealTimeChildUrl), url);
      environment.insert(QString::fromLatin1(kRealTimeChildToken), token);
      environment.insert(QStringLiteral("SSL_CERT_FILE"), QStringLiteral(TALVIO_CERT_DIR "/ca.pem"));
      party->setProcessEnvironment(environment);
      party->setProcessChannelMode(QProcess::MergedChannels);
      party->start(wrapper.first(), wrapper.mid(1) + QStringList{QCoreApplication::applicationFilePath(),
                                                                  QStringLiteral("--gtest_filter=CallMediaRealTimeParty.*")});
      parties.push_back(std::move(party));
    }
    // A party whose threads spin at real-time priority must not keep two
    // cores of this machine: it is killed at the limit.
    std::vector<QByteArray> outputs(parties.size());
    bool toldToHangUp = false;
    const bool ended = processEventsUntil(
        [&] {
          for (std::size_t i = 0; i < parties.size(); ++i) outputs[i] += parties[i]->readAll();
          const bool allDone = std::all_of(outputs.begin(), outputs.end(), [](const QByteArray& output) {
            return output.contains(kRealTimePartyDone);
          });
          const bool oneEnded = std::any_of(parties.begin(), parties.end(),
                                            [](const auto& party) { return party->state() == QProcess::NotRunning; });
          if (!toldToHangUp && (allDone || oneEnded)) {
            toldToHangUp = true;
            for (auto& party : parties) party->write("hang up\n");
          }
          return std::all_of(parties.begin(), parties.end(),
                             [](const auto& party) { return party->state() == QProcess::NotRunning; });
        },
        300s);
    for (std::size_t i = 0; i < parties.size(); ++i) {
      auto& party = parties[i];
      if (party->state() != QProcess::NotRunning) {
        party->kill();
        party->waitForFinished(5000);
      }
      const QString output = QString::fromLocal8Bit(outputs[i] + party->readAll());
      EXPECT_TRUE(ended && party->exitStatus() == QProcess::NormalExit && party->exitCode() == 0 &&
                  output.contains(QStringLiteral("[  PASSED  ] 1 test")))
          << (party->exitStatus() == QProcess::CrashExit ? "crashed" : "exited with code ")
          << (party->exitStatus() == QProcess::CrashExit ? std::string() : std::to_string(party->exitCode())) << "\n"
          << output.toStdString();
    }
  }
}

}  // namespace
}  // namespace talvio
