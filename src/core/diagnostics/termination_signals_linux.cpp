/*
 * Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the event loop. The handler writes the
 * signal number as one byte into a socket pair, and a notifier on the other end wakes the loop,
 * logs the signal's name and calls exit. The work is split because logging and Qt calls are not
 * permitted inside a signal handler.
 */
#include "core/diagnostics/termination_signals.h"

#include "core/diagnostics/developer_log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace talvio {

namespace {

// The signal handler may only write to a descriptor; the event loop reads the
// other end and quits there.
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int signal) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(terminationPipe[0], &number, 1);
  errno = saved;
}

const char* terminationSignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace

void quitOnTerminationSignals() {
  // A filled pair marks the set-up as done, so a second call changes nothing. The application
  // object is needed as the notifier's parent.
  if (terminationPipe[0] >= 0 || !QCoreApplication::instance()) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) {
    developerLog(QStringLiteral("talvio"), LogLevel::warning,
                 QStringLiteral("cannot follow termination signals: no socket pair"));
    return;
  }
  auto* notifier = new QSocketNotifier(terminationPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    unsigned char signal = 0;
    if (::read(terminationPipe[1], &signal, 1) != 1) return;
    developerLog(QStringLiteral("talvio"), LogLevel::info,
                 QStringLiteral("%1 asked the program to end: quitting").arg(QLatin1String(terminationSignalName(signal))));
    QCoreApplication::exit(0);
  });
  // The handlers go in last: a signal may arrive at once, and the pair and its reader must exist
  // by then.
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = &onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // Lets many interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace talvio
