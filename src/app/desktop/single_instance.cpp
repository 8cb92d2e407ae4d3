/*
 * Lets one start of the program run on a data folder and has later starts pass it their arguments.
 * start() tries the local socket first, then weighs the folder's lock and the bus name to choose
 * between running, handing over and giving up. On the receiving side, socket and bus both check an
 * activation with isWellFormedActivation() and end in deliver(), which calls the handler. That
 * side works through the event loop of this object's thread, so nothing is delivered before
 * start() has returned and the loop runs.
 */
#include "app/desktop/single_instance.h"

#include "app/desktop/data_folder_lock.h"
#include "core/diagnostics/developer_log.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QDeadlineTimer>

#include <optional>

namespace talvio {

namespace {

const QString kSingleInstanceLog = QStringLiteral("talvio.desktop");
const QString kSingleInstanceInterface = QStringLiteral("com.talvio.Talvio.Instance");
const QString kSingleInstanceMethod = QStringLiteral("Activate");
// How long a later start waits for the running instance to answer.
constexpr int kSingleInstanceAnswerMs = 5000;
// What one activation may carry; more is refused as a whole.
constexpr qsizetype kSingleInstanceMaxArguments = 64;
// Argument and token lengths count UTF-16 units, as QString::size() does; the message limit below
// counts encoded bytes.
constexpr qsizetype kSingleInstanceMaxArgumentLength = 4096;
constexpr qsizetype kSingleInstanceMaxTokenLength = 1024;
constexpr qint64 kSingleInstanceMaxMessageBytes = 512 * 1024;

QString singleInstanceObjectPath(const QString& key) { return QStringLiteral("/com/talvio/Talvio/Instance/k") + key; }

bool isSingleInstanceTokenKind(const QString& kind) {
  // An empty kind is allowed here because it stands for a start without a token.
  return kind.isEmpty() || kind == QLatin1String("XDG_ACTIVATION_TOKEN") || kind == QLatin1String("DESKTOP_STARTUP_ID");
}

// Tokens are opaque printable ASCII for every desktop we know.
bool isSingleInstanceToken(const QString& token) {
  if (token.size() > kSingleInstanceMaxTokenLength) return false;
  for (const QChar c : token) {
    // Shuts out spaces and control characters as well as everything beyond ASCII. An empty token
    // passes; whether it may be empty is settled together with its kind.
    if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
  }
  return true;
}

// A later start is another program as far as this one is concerned: what it
// hands over is checked before anything looks at it.
bool isWellFormedActivation(const Activation& activation) {
  if (activation.arguments.size() > kSingleInstanceMaxArguments) return false;
  for (const QString& argument : activation.arguments) {
    if (argument.size() > kSingleInstanceMaxArgumentLength) return false;
  }
  if (!isSingleInstanceTokenKind(activation.tokenKind) || !isSingleInstanceToken(activation.activationToken))
    return false;
  // Token and kind come together or not at all: a token with an empty kind is refused, and so is a
  // kind with an empty token.
  return activation.tokenKind.isEmpty() == activation.activationToken.isEmpty();
}

// What this start hands over: what the running instance accepts of it. An
// argument it would refuse is dropped rather than have the whole start refused.
Activation handedOverForm(const Activation& activation) {
  Activation form{{}, activation.activationToken, activation.tokenKind};
  for (const QString& argument : activation.arguments) {
    // Of 70 arguments with one of 5000 characters among the first, that one is skipped and the
    // next 64 that fit are kept, in their order.
    if (form.arguments.size() == kSingleInstanceMaxArguments) break;
    if (argument.size() <= kSingleInstanceMaxArgumentLength) form.arguments << argument;
  }
  // The arguments fit by now, so only the token or its kind can be at fault. Both are cleared, as
  // one without the other would be refused again.
  if (!isWellFormedActivation(form)) {
    form.activationToken.clear();
    form.tokenKind.clear();
  }
  return form;
}

QByteArray encodeActivation(const Activation& activation) {
  QJsonObject object;
  object.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(activation.arguments));
  object.insert(QStringLiteral("token"), activation.activationToken);
  object.insert(QStringLiteral("tokenKind"), activation.tokenKind);
  // The newline ends the message. Compact JSON holds no other, since one inside an argument is
  // written as an escape, so the receiver can read by line.
  return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<Activation> decodeActivation(const QByteArray& line) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const QJsonValue arguments = object.value(QStringLiteral("arguments"));
  const QJsonValue token = object.value(QStringLiteral("token"));
  const QJsonValue kind = object.value(QStringLiteral("tokenKind"));
  // A missing key yields an undefined value, which fails these tests as well, so all three keys
  // must be there even when their strings are empty.
  if (!arguments.isArray() || !token.isString() || !kind.isString()) return std::nullopt;
  Activation activation;
  for (const QJsonValue& argument : arguments.toArray()) {
    if (!argument.isString()) return std::nullopt;
    activation.arguments << argument.toString();
  }
  activation.activationToken = token.toString();
  activation.tokenKind = kind.toString();
  if (!isWellFormedActivation(activation)) return std::nullopt;
  return activation;
}

// The bus side of the running instance: one method, Activate(as, s, s).
class SingleInstanceBusObject final : public QDBusVirtualObject {
 public:
  explicit SingleInstanceBusObject(SingleInstance& owner) : owner_(owner) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"com.talvio.Talvio.Instance\">"
        "<method name=\"Activate\"><arg name=\"arguments\" type=\"as\" direction=\"in\"/>"
        "<arg name=\"token\" type=\"s\" direction=\"in\"/><arg name=\"tokenKind\" type=\"s\" direction=\"in\"/>"
        "</method></interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // False leaves the message to QtDBus as not handled. Once interface and method match, the
    // answer is always true, because a refusal is sent as an error reply of its own.
    if (message.interface() != kSingleInstanceInterface || message.member() != kSingleInstanceMethod) return false;
    const QVariantList arguments = message.arguments();
    // The count is tested first, since at() must not be called past the end of the list.
    bool accepted = arguments.size() == 3 && arguments.at(0).canConvert<QStringList>() &&
                    arguments.at(1).typeId() == QMetaType::QString && arguments.at(2).typeId() == QMetaType::QString;
    if (accepted) {
      accepted = owner_.activateFromBus(arguments.at(0).toStringList(), arguments.at(1).toString(),
                                        arguments.at(2).toString());
    }
    connection.send(accepted ? message.createReply()
                             : message.createErrorReply(QDBusError::InvalidArgs,
                                                        QStringLiteral("not an activation this program accepts")));
    return true;
  }

 private:
  SingleInstance& owner_;
};

}  // namespace

Activation activationOfThisStart(const QStringList& arguments) {
  Activation activation{arguments, {}, {}};
  // The first usable variable wins, Wayland's before X11's. One with a malformed token is passed
  // over and the next is tried.
  for (const char* kind : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const QString token = qEnvironmentVariable(kind);
    if (!token.isEmpty() && isSingleInstanceToken(token)) {
      activation.activationToken = token;
      activation.tokenKind = QString::fromLatin1(kind);
      break;
    }
  }
  return activation;
}

// Only works out names and paths; nothing is claimed or locked before start(). Without a lock file
// lock_ stays null, which start() treats as a lock that is unavailable.
SingleInstance::SingleInstance(QString key, QDBusConnection bus, QString lockFile)
    : key_(std::move(key)), bus_(std::move(bus)) {
  // The letter before the key is needed: an element of a bus name must not begin with a digit, and
  // a hexadecimal key may.
  busName_ = kSingleInstanceInterface + QStringLiteral(".k") + key_;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  socketPath_ = folder + QStringLiteral("/talvio-") + key_ + QStringLiteral(".socket");
  if (!lockFile.isEmpty()) lock_ = std::make_unique<DataFolderLock>(std::move(lockFile));
}

SingleInstance::~SingleInstance() {
  // The name goes before the object, so that no caller finds the name with nothing behind it. The
  // object refers to this instance and must be off the bus before it is destroyed.
  if (ownsBusName_) bus_.unregisterService(busName_);
  if (busObject_) bus_.unregisterObject(singleInstanceObjectPath(key_));
  if (server_) server_->close();
}

QString SingleInstance::keyForDataFolder(const QString& dataFolder) {
  // Different spellings of a folder must give one key: /data/a/ and /data/b/../a both become
  // /data/a before hashing. The key is the first 24 hexadecimal digits, 96 bits of the hash.
  const QByteArray canonical = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex().left(24));
}

QString SingleInstance::lockFileOf(const QString& dataFolder) {
  return QDir(dataFolder).absoluteFilePath(QStringLiteral("talvio.lock"));
}

// Leaves lock_ null, so it belongs after start(), which would otherwise decide without the lock.
std::unique_ptr<DataFolderLock> SingleInstance::takeLock() { return std::move(lock_); }

// Tries about every 50 ms for up to 5 seconds, blocking the thread. It needs lock_ to be set,
// which holds where start() calls it: only an existing lock can be held by another. The sleep
// comes first because start() has just tried.
bool SingleInstance::waitForLock() {
  QDeadlineTimer deadline(kSingleInstanceAnswerMs);
  while (!deadline.hasExpired()) {
    QThread::msleep(50);
    if (lock_->take() == DataFolderLock::State::taken) return true;
  }
  return false;
}

SingleInstance::Role SingleInstance::notAnswering() {
  developerLog(kSingleInstanceLog, LogLevel::warning,
               QStringLiteral("the running instance does not answer; this start ends"));
  return Role::notAnswering;
}

// Whoever runs on must either hold the lock or, without one, find no sign of another instance. The
// checks go from the socket to the lock to the bus, and each exit depends on what the earlier ones
// found.
SingleInstance::Role SingleInstance::start(const Activation& wanted) {
  const Activation activation = handedOverForm(wanted);
  // The socket first: it also finds a running instance that has no bus.
  const SocketHandOver onSocket = handOverOnSocket(activation);
  if (onSocket == SocketHandOver::handedOver) return Role::handedOver;
  // A listener that took the connection and said nothing is a running
  // instance, stopped or busy; the bus is served by the same thread, so it
  // is not asked again.
  const bool muteListener = onSocket == SocketHandOver::noAnswer;
  const bool onBus = bus_.isConnected() && bus_.interface();
  DataFolderLock::State folder = lock_ ? lock_->take() : DataFolderLock::State::unavailable;
  if (folder == DataFolderLock::State::heldByAnother) {
    if (!muteListener && onBus && handOverOnBus(activation)) return Role::handedOver;
    // Found neither way: an instance that is quitting, which lets go of the
    // folder once its store is closed.
    if (muteListener || !waitForLock()) return notAnswering();
    folder = DataFolderLock::State::taken;
  }
  // Holding the folder, nothing else can be using its store: whatever holds
  // the name or the socket without answering is not an instance of it.
  const bool folderIsOurs = folder == DataFolderLock::State::taken;
  // Without the lock there is no telling whether the mute listener uses this store, so this start
  // gives way.
  if (muteListener && !folderIsOurs) return notAnswering();
  if (onBus) {
    busObject_ = std::make_unique<SingleInstanceBusObject>(*this);
    // Registered before the name is claimed, so that a start which finds the name also finds the
    // object to call.
    bus_.registerVirtualObject(singleInstanceObjectPath(key_), busObject_.get());
    // Without queueing, a name that is taken is reported at once instead of falling to this
    // process later. Refusing replacement keeps another start from taking it over.
    const auto claimed = bus_.interface()->registerService(busName_, QDBusConnectionInterface::DontQueueService,
                                                           QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
      ownsBusName_ = true;
      // A failure here is only logged: later starts can still reach this instance by its bus name.
      if (!listenOnSocket()) {
        developerLog(kSingleInstanceLog, LogLevel::warning,
                     QStringLiteral("no instance socket: ") + server_->errorString());
      }
      return Role::first;
    }
    // The name belongs to another process, so the object is withdrawn before that process is
    // called.
    bus_.unregisterObject(singleInstanceObjectPath(key_));
    busObject_.reset();
    // Two starts may get this far together. The one that loses the name hands over to the one that
    // won it.
    if (!muteListener && handOverOnBus(activation)) return Role::handedOver;
    // A name that is still owned but did not answer ends this start, unless the lock shows that
    // the owner is not using this store. If the owner has gone meanwhile, the socket decides.
    if (!folderIsOurs && bus_.interface()->isServiceRegistered(busName_).value()) return notAnswering();
    developerLog(kSingleInstanceLog, LogLevel::warning,
                 QStringLiteral("another process holds the instance name; later starts find this one by its socket"));
  }
  // Reached without a bus or without the name, where the socket is the only way for later starts
  // to find this one. If it cannot be opened, only a process that holds the folder may go on.
  if (listenOnSocket()) return Role::first;
  if (!folderIsOurs) return notAnswering();
  developerLog(kSingleInstanceLog, LogLevel::warning, QStringLiteral("no instance socket: ") + server_->errorString());
  return Role::first;
}

bool SingleInstance::handOverOnBus(const Activation& activation) {
  QDBusMessage call = QDBusMessage::createMethodCall(busName_, singleInstanceObjectPath(key_), kSingleInstanceInterface,
                                                     kSingleInstanceMethod);
  call << activation.arguments << activation.activationToken << activation.tokenKind;
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kSingleInstanceAnswerMs);
  // An error reply counts as failure whatever its cause: nobody owns the name, the call timed out
  // or the activation was refused.
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  developerLog(kSingleInstanceLog, LogLevel::warning,
               QStringLiteral("hand-over on the bus failed: ") + reply.errorName());
  return false;
}

SingleInstance::SocketHandOver SingleInstance::handOverOnSocket(const Activation& activation) {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kSingleInstanceAnswerMs)) {
    const QLocalSocket::LocalSocketError error = socket.error();
    // Only a missing socket or a refused connection proves that nobody listens. Any other error, a
    // timeout included, might hide a running instance and counts as no answer.
    const bool nobody = error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
    return nobody ? SocketHandOver::noListener : SocketHandOver::noAnswer;
  }
  socket.write(encodeActivation(activation));
  if (!socket.waitForBytesWritten(kSingleInstanceAnswerMs)) return SocketHandOver::noAnswer;
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(kSingleInstanceAnswerMs)) answer += socket.readAll();
  // A receiver that refuses the activation closes without writing, so the answer stays empty and
  // this counts as no answer. The wait of 5 seconds starts anew with each piece received.
  return answer.startsWith("ok\n") ? SocketHandOver::handedOver : SocketHandOver::noAnswer;
}

bool SingleInstance::listenOnSocket() {
  // Stays set even when listening fails, because start() reads the error text from it.
  server_ = std::make_unique<QLocalServer>();
  // Must be set before listen(), which creates the socket with access for this user only.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(8);
  QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] { acceptConnection(); });
  if (server_->listen(socketPath_)) return true;
  // Only an address in use can be a leftover file; with any other error, removing it would not
  // help.
  if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
  // Left by an instance that was killed: nobody answers on it.
  QLocalSocket probe;
  probe.connectToServer(socketPath_);
  // Someone does listen: the socket is theirs and must not be removed.
  if (probe.waitForConnected(1000)) return false;
  QLocalServer::removeServer(socketPath_);
  return server_->listen(socketPath_);
}

void SingleInstance::acceptConnection() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Deleted later rather than at once, since the socket may be in the middle of its own signal.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      // Tested before looking for a line, so that a sender that never ends its line is cut off
      // too.
      if (socket->bytesAvailable() > kSingleInstanceMaxMessageBytes) {
        developerLog(kSingleInstanceLog, LogLevel::warning, QStringLiteral("refused an oversized activation"));
        socket->abort();
        return;
      }
      // The line may come in pieces; the next readyRead looks again.
      if (!socket->canReadLine()) return;
      const std::optional<Activation> activation = decodeActivation(socket->readLine(kSingleInstanceMaxMessageBytes));
      if (!activation) {
        developerLog(kSingleInstanceLog, LogLevel::warning, QStringLiteral("refused a malformed activation"));
        socket->abort();
        return;
      }
      // Answered before delivery, so the later start need not wait for the handler.
      // disconnectFromServer() still sends pending bytes, whereas abort() above drops the
      // connection without an answer.
      socket->write("ok\n");
      socket->disconnectFromServer();
      deliver(*activation);
    });
  }
}

bool SingleInstance::activateFromBus(const QStringList& arguments, const QString& token, const QString& tokenKind) {
  const Activation activation{arguments, token, tokenKind};
  if (!isWellFormedActivation(activation)) {
    developerLog(kSingleInstanceLog, LogLevel::warning, QStringLiteral("refused a malformed activation"));
    return false;
  }
  // After the reply, so that the later start ends while the window comes up.
  QMetaObject::invokeMethod(
      this, [this, activation] { deliver(activation); }, Qt::QueuedConnection);
  return true;
}

void SingleInstance::deliver(const Activation& activation) {
  // Without a handler the activation is lost although the sender was told it succeeded, so the
  // handler should be set before the event loop runs.
  if (handler_) handler_(activation);
}

}  // namespace talvio
