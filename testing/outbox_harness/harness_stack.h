#pragma once

// The message stack as the app wires it (API repository, cached repository,
// outbox sender over an encrypted store), for the harness's client processes.

#include "core/security/secure_store.h"
#include "core/utils/reactive/subscription.h"
#include "features/messages/domain/message.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace talvio {

class ApiClient;
class ApiMessageRepository;
class ApiSessionStore;
class CachedMessageRepository;
class ClientHeaders;
class LocalCache;
class OutboxSender;
class RealtimeFeed;
class TalvioDatabase;
class ThreadWatermarks;

namespace harness {

inline const QString kMe = QStringLiteral("user-demo");
inline const QString kChat = QStringLiteral("chat-anna");

// A secure store kept in one JSON file, so a killed client finds its database
// key, device id and session again. A stand-in for the keyring in a throwaway
// directory of the harness only.
class FileSecureStore final : public SecureStore {
 public:
  explicit FileSecureStore(QString path);
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
  QCoro::Task<bool> containsKey(QString key) override;

 private:
  void save() const;
  QString path_;
  QHash<QString, QString> values_;
};

struct Stack {
  Stack(QString baseUrl, std::shared_ptr<SecureStore> secure);
  ~Stack();

  // Signs in with the demo account unless a session is saved; true when one is.
  bool ensureSession();
  // Saves a session for the demo user with a token made elsewhere.
  void useToken(const QString& token);
  void openStore(const QString& dir);
  // The repositories and the sender; `feed` may be null.
  void build(std::shared_ptr<RealtimeFeed> feed);
  void teardown();

  // Every stored message of the chat, in thread order (oldest first).
  QList<Message> thread(const QString& chatId) const;

  QString baseUrl;
  std::shared_ptr<SecureStore> secure;
  std::shared_ptr<ApiSessionStore> sessions;
  std::shared_ptr<ClientHeaders> headers;
  std::shared_ptr<ApiClient> client;
  std::shared_ptr<TalvioDatabase> db;
  std::shared_ptr<LocalCache> cache;
  std::shared_ptr<ThreadWatermarks> watermarks;
  std::shared_ptr<ApiMessageRepository> api;
  std::shared_ptr<OutboxSender> sender;
  std::shared_ptr<CachedMessageRepository> repository;
};

}  // namespace harness
}  // namespace talvio
