// Start-up of the program against an empty Qt Widgets window, launched in turns
// on a virtual X server of the benchmark's own: the time from launch to the
// first mapped window, and the resident memory one second later.
//
//   startup_bench [--runs N] [--program PATH]
//
// PATH defaults to the program beside the build's bench folder. Run it under a
// D-Bus session (dbus-run-session or scripts/with-test-session) so the program
// reaches its keyring as on a desktop, and on a release build.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Sample {
  double firstWindowMs = 0;
  double residentMb = 0;
};

int emptyWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  // The size the program's first window takes on the benchmark's screen: both
  // draw into a window buffer of one size (4 MB), which a smaller empty window
  // would leave out of its figure.
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}

// A free display number: no socket and no lock file yet.
int freeDisplay() {
  for (int display = 140; display < 400; ++display) {
    if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) &&
        !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))) {
      return display;
    }
  }
  return -1;
}

double residentMb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return -1;
}

// Waits for the next window mapped straight on the root window.
bool waitForMap(xcb_connection_t* connection, int timeoutMs) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < timeoutMs) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
      std::free(event);
      if (mapped) return true;
    }
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&descriptor, 1, 20);
  }
  return false;
}

std::optional<Sample> launch(xcb_connection_t* connection, const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment) {
  // Events of the previous run are done with.
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) std::free(event);
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  child.start(program, arguments);
  if (!child.waitForStarted(10'000)) return std::nullopt;
  const bool mapped = waitForMap(connection, 30'000);
  const double firstWindowMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  std::optional<Sample> sample;
  if (mapped) {
    QThread::msleep(1000);
    sample = Sample{firstWindowMs, residentMb(child.processId())};
  }
  child.terminate();
  if (!child.waitForFinished(5'000)) {
    child.kill();
    child.waitForFinished(5'000);
  }
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--empty-window") == 0) return emptyWindow(argc, argv);
  }
  QCoreApplication app(argc, argv);
  int runs = 10;
  QString program = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../talvio"));
  const QStringList arguments = QCoreApplication::arguments();
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--runs")) runs = std::max(1, arguments[i + 1].toInt());
    if (arguments[i] == QLatin1String("--program")) program = arguments[i + 1];
  }
  if (!QFile::exists(program)) {
    std::fprintf(stderr, "startup_bench: no program at %s (use --program)\n", qPrintable(program));
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    std::fprintf(stderr, "startup_bench: no D-Bus session; run it under dbus-run-session\n");
  }

  const int display = freeDisplay();
  QProcess xvfb;
  xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  xvfb.start(QStringLiteral("Xvfb"),
             {QStringLiteral(":%1").arg(display), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
              QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24")});
  if (display < 0 || !xvfb.waitForStarted(10'000)) {
    std::fprintf(stderr, "startup_bench: cannot start Xvfb\n");
    return 2;
  }
  const QByteArray displayName = ":" + QByteArray::number(display);
  xcb_connection_t* connection = nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    connection = xcb_connect(displayName.constData(), nullptr);
    if (!xcb_connection_has_error(connection)) break;
    xcb_disconnect(connection);
    connection = nullptr;
    QThread::msleep(50);
  }
  if (!connection) {
    std::fprintf(stderr, "startup_bench: cannot reach Xvfb on %s\n", displayName.constData());
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);

  // A fresh data folder: the program starts as before the first sign-in.
  QTemporaryDir data;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(displayName));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

  std::vector<Sample> talvio;
  std::vector<Sample> empty;
  for (int run = 0; run < runs; ++run) {
    if (auto sample = launch(connection, program, {}, environment)) talvio.push_back(*sample);
    if (auto sample = launch(connection, QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-window")},
                             environment)) {
      empty.push_back(*sample);
    }
  }
  xcb_disconnect(connection);
  xvfb.terminate();
  xvfb.waitForFinished(5'000);
  if (talvio.empty() || empty.empty()) {
    std::fprintf(stderr, "startup_bench: no window was shown (%zu, %zu)\n", talvio.size(), empty.size());
    return 1;
  }

  const auto column = [](const std::vector<Sample>& samples, double Sample::*field) {
    std::vector<double> values;
    for (const auto& sample : samples) values.push_back(sample.*field);
    return values;
  };
  const double talvioMs = median(column(talvio, &Sample::firstWindowMs));
  const double emptyMs = median(column(empty, &Sample::firstWindowMs));
  const double talvioMb = median(column(talvio, &Sample::residentMb));
  const double emptyMb = median(column(empty, &Sample::residentMb));
  std::printf("startup (median of %zu and %zu runs, alternating, Xvfb)\n", talvio.size(), empty.size());
  std::printf("%-14s %18s %16s\n", "", "first window ms", "RSS after 1s MB");
  std::printf("%-14s %18.1f %16.1f\n", "talvio", talvioMs, talvioMb);
  std::printf("%-14s %18.1f %16.1f\n", "empty window", emptyMs, emptyMb);
  std::printf("%-14s %18.2f %16.2f   (targets: <= 1.80 and <= 1.60)\n", "ratio", talvioMs / emptyMs,
              talvioMb / emptyMb);
  return 0;
}
