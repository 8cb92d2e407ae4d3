/*
 * Finds the default collection of the Secret Service over the session bus, then creates it if
 * missing or unlocks it if locked. Either step may answer with the path of a prompt, which
 * runPrompt() opens and follows to the user's answer. Method calls go through call(), which turns
 * D-Bus errors into exceptions: NoService ends in prepareDefaultKeyring() as a return value, while
 * SecretServiceError goes on to its caller. The work is a chain of coroutines, so the thread that
 * runs it must turn an event loop.
 */
#include "core/security/secret_service.h"
#include "core/utils/signal_wait.h"

#include <QApplication>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QThread>
#include <QWidget>
#include <qt6keychain/keychain.h>

#include <memory>

namespace talvio {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// The path that stands for "nothing": no default collection in one answer, no prompt needed in
// another.
const QString kNoObject = QStringLiteral("/");

// The service is not there: neither running nor startable on this bus.
struct NoService {};

// Receives a prompt's Completed signal, which QtDBus delivers only to slots.
class PromptWatcher final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 Q_SIGNALS:
  void done(bool dismissed);

 public Q_SLOTS:
  // The signature has to match the SLOT() text in runPrompt(), which is looked up at run time.
  void completed(bool dismissed, const QDBusVariant&) { Q_EMIT done(dismissed); }
};

// Codes are QtKeychain's, so the secure store can treat these failures like those of its keyring
// jobs.
SecretServiceError error(QKeychain::Error code, const QString& message) {
  return SecretServiceError{static_cast<int>(code), message};
}

// Sends the message without blocking the thread and resumes with the reply. The limit is the D-Bus
// call's own timeout: a silent service ends in an error reply, so the wait for `finished` needs no
// limit.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message, std::chrono::milliseconds limit) {
  auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, static_cast<int>(limit.count())));
  if (!watcher->isFinished()) {
    auto finishing = awaitSignal(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_await std::move(finishing);
  }
  const QDBusMessage reply = watcher->reply();
  if (reply.type() != QDBusMessage::ErrorMessage) co_return reply;
  const QString name = reply.errorName();
  if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    // Absence is kept apart from refusal: it becomes noService, on which the secure store tries a
    // test entry instead of failing.
    throw NoService{};
  }
  if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      name == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
    // The limit is shown in seconds: 10000 ms reads "within 10 s", 1500 ms "within 1.5 s".
    throw error(
        QKeychain::OtherError,
        QStringLiteral("the keyring did not answer within %1 s").arg(static_cast<double>(limit.count()) / 1000.0));
  }
  throw error(QKeychain::AccessDenied, QStringLiteral("the keyring refused: ") + reply.errorMessage());
}

QDBusMessage serviceCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kServicePath, kServiceInterface, method);
}

// A value that holds no object path gives an empty string, which is why callers test for empty as
// well as for "/".
QString pathOf(const QVariant& value) { return qvariant_cast<QDBusObjectPath>(value).path(); }

// The platform handle of the program's shown window, so the prompt opens over
// it; only X11 has a handle the keyring understands. Looked up on the UI
// thread, after what the caller posted there (the prompt's report, which shows
// the window).
QString promptWindowId() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  // An empty id names no parent window.
  if (!application || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  QString id;
  const auto find = [&id] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // The handle is tested first because winId() would create a native window for a widget that
      // has none.
      if (widget->isVisible() && widget->windowHandle()) {
        id = QString::number(widget->winId());
        return;
      }
    }
  };
  // A blocking queued call to the thread it is made from would deadlock, so the UI thread looks
  // directly. From another thread, the block keeps `id` alive until the lambda has filled it.
  if (QThread::currentThread() == application->thread()) {
    find();
  } else {
    QMetaObject::invokeMethod(application, find, Qt::BlockingQueuedConnection);
  }
  return id;
}

// Opens the prompt and waits for the user's answer.
QCoro::Task<> runPrompt(QDBusConnection bus, QString prompt, std::chrono::milliseconds limit,
                        std::function<void()> onPrompt) {
  PromptWatcher watcher;
  // Listening before the prompt opens, so a quick answer is not missed.
  if (!bus.connect(kService, prompt, kPromptInterface, QStringLiteral("Completed"), &watcher,
                   SLOT(completed(bool, QDBusVariant)))) {
    throw error(QKeychain::OtherError, QStringLiteral("cannot follow the keyring's prompt"));
  }
  // The answer can come while the Prompt call still waits for its reply. It is kept here, since
  // awaitSignal() below would miss a signal emitted before it listens.
  std::optional<bool> dismissed;
  QObject::connect(&watcher, &PromptWatcher::done, &watcher, [&dismissed](bool value) { dismissed = value; });
  // Must come before promptWindowId(): the other way round, the lookup could run before the window
  // is shown and find none.
  if (onPrompt) onPrompt();
  auto message = QDBusMessage::createMethodCall(kService, prompt, kPromptInterface, QStringLiteral("Prompt"));
  message << promptWindowId();
  auto opening = call(bus, message, limit);
  co_await std::move(opening);
  if (!dismissed) {
    auto answering = awaitSignal(&watcher, &PromptWatcher::done);
    dismissed = co_await std::move(answering);
  }
  bus.disconnect(kService, prompt, kPromptInterface, QStringLiteral("Completed"), &watcher,
                 SLOT(completed(bool, QDBusVariant)));
  // The secure store tells this code from the others: it holds the refusal against later
  // operations until askAgain().
  if (*dismissed) throw error(QKeychain::AccessDeniedByUser, QStringLiteral("the keyring prompt was dismissed"));
}

QCoro::Task<bool> isLocked(QDBusConnection bus, QString collection, std::chrono::milliseconds limit) {
  auto message = QDBusMessage::createMethodCall(kService, collection, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("Get"));
  message << kCollectionInterface << QStringLiteral("Locked");
  auto asking = call(bus, message, limit);
  const QDBusMessage reply = co_await std::move(asking);
  // Properties.Get wraps the value in a variant of its own, hence the two steps to reach the bool.
  co_return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

}  // namespace

QCoro::Task<KeyringReadiness> prepareDefaultKeyring(std::chrono::milliseconds answerLimit,
                                                    std::function<void()> onPrompt) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // An error and not noService, so the secure store does not go on to its test entry.
    throw error(QKeychain::NoBackendAvailable, QStringLiteral("no D-Bus session bus: ") + bus.lastError().message());
  }
  try {
    auto alias = serviceCall(QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    // Tasks are built outside the co_await: their temporaries must not live across the suspension.
    auto readingAlias = call(bus, alias, answerLimit);
    const QDBusMessage aliasReply = co_await std::move(readingAlias);
    const QString collection = pathOf(aliasReply.arguments().value(0));

    // Stays empty when the collection is already open, and then no prompt is run.
    QString prompt;
    if (collection.isEmpty() || collection == kNoObject) {
      // No keyring yet: the desktop asks the user for the new keyring's password.
      auto create = serviceCall(QStringLiteral("CreateCollection"));
      // The second argument is the alias the new collection gets, so a later ReadAlias of
      // "default" finds it.
      create << QVariant::fromValue(
                    QVariantMap{{QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Login")}})
             << QStringLiteral("default");
      auto creating = call(bus, create, answerLimit);
      const QDBusMessage created = co_await std::move(creating);
      // The prompt is the second value of the answer, after the new collection; Unlock likewise
      // puts it after the list of unlocked paths.
      prompt = pathOf(created.arguments().value(1));
    } else {
      auto checking = isLocked(bus, collection, answerLimit);
      const bool locked = co_await std::move(checking);
      if (locked) {
        auto unlock = serviceCall(QStringLiteral("Unlock"));
        // Unlock takes a list of paths, so the one collection goes as a list of one.
        unlock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)});
        auto unlocking = call(bus, unlock, answerLimit);
        const QDBusMessage unlocked = co_await std::move(unlocking);
        prompt = pathOf(unlocked.arguments().value(1));
      }
    }
    // "/" means the service finished the step without asking the user.
    if (!prompt.isEmpty() && prompt != kNoObject) {
      auto prompting = runPrompt(bus, prompt, answerLimit, std::move(onPrompt));
      co_await std::move(prompting);
    }
  } catch (const NoService&) {
    co_return KeyringReadiness::noService;
  }
  // A dismissed prompt has thrown before this point, so what arrives here was open already, opened
  // without a prompt, or had its prompt completed.
  co_return KeyringReadiness::unlocked;
}

}  // namespace talvio

#include "secret_service_linux.moc"
