#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDBusVirtualObject;
class QLocalServer;

namespace talvio {

class DataFolderLock;

// What a later start of the program hands to the running one: its arguments
// (without the program name) and the desktop's activation token, which lets
// the running instance raise its window where the desktop prevents focus
// stealing (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X11).
struct Activation {
  QStringList arguments;
  QString activationToken;
  // "XDG_ACTIVATION_TOKEN" or "DESKTOP_STARTUP_ID"; empty without a token.
  QString tokenKind;

  bool operator==(const Activation&) const = default;
};

// The activation token of this process's own start, from its environment.
Activation activationOfThisStart(const QStringList& arguments);

// Keeps one running instance per user and data folder. The first instance
// holds the data folder's lock, owns a name on the session bus and listens on
// a local socket in the runtime folder (which also serves where there is no
// bus); a later start finds it by either, hands over its Activation and ends.
// A running instance that does not answer (stopped, or busy) is never joined
// by a second one on the same store: the later start ends without opening it.
// The lock and the name die with the process that held them; a socket file
// left by a killed instance answers nobody and is replaced.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  enum class Role {
    // This process is the running instance; activations arrive on the handler.
    first,
    // Another instance took the activation: this process ends with success.
    handedOver,
    // Another instance runs on this data folder but did not answer in time:
    // this process must end without opening the store.
    notAnswering,
  };

  using ActivationHandler = std::function<void(const Activation&)>;

  // `key` tells instances apart: one per data folder (keyForDataFolder). `bus`
  // is the session bus to use; a disconnected one leaves only the socket.
  // `lockFile` (lockFileOf the data folder) is taken by the running instance;
  // without one, only the socket and the name tell whether one runs.
  SingleInstance(QString key, QDBusConnection bus, QString lockFile = {});
  ~SingleInstance() override;

  // The key of the instance that works on `dataFolder`.
  static QString keyForDataFolder(const QString& dataFolder);
  // The lock file of `dataFolder`.
  static QString lockFileOf(const QString& dataFolder);

  // Hands `activation` to a running instance, or becomes the running instance.
  // Blocks for at most a few seconds while a running instance answers.
  Role start(const Activation& activation);

  // The data folder's lock, once start() took it; it must outlive the store,
  // so the program keeps it until the process ends.
  std::unique_ptr<DataFolderLock> takeLock();

  // Called on this thread for each activation handed over by a later start.
  void setActivationHandler(ActivationHandler handler) { handler_ = std::move(handler); }

  // Where the socket lives and the bus name used (for diagnostics and tests).
  QString socketPath() const { return socketPath_; }
  QString busName() const { return busName_; }

  // The bus side: a later start calls this through the bus.
  bool activateFromBus(const QStringList& arguments, const QString& token, const QString& tokenKind);

 private:
  enum class SocketHandOver { handedOver, noListener, noAnswer };

  bool handOverOnBus(const Activation& activation);
  SocketHandOver handOverOnSocket(const Activation& activation);
  Role notAnswering();
  bool waitForLock();
  bool listenOnSocket();
  void acceptConnection();
  void deliver(const Activation& activation);

  QString key_;
  QDBusConnection bus_;
  QString busName_;
  QString socketPath_;
  bool ownsBusName_ = false;
  std::unique_ptr<QDBusVirtualObject> busObject_;
  std::unique_ptr<QLocalServer> server_;
  std::unique_ptr<DataFolderLock> lock_;
  ActivationHandler handler_;
};

}  // namespace talvio
