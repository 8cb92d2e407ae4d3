#pragma once

#include "core/di/di.h"
#include "core/utils/lifetime.h"
#include "features/messages/domain/message.h"
#include "features/stickers/domain/sticker.h"
#include "features/stickers/domain/sticker_repository.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace talvio {

class ApiStickerRepository;

extern const Provider<std::shared_ptr<ApiStickerRepository>> apiStickerRepositoryProvider;
extern const Provider<std::shared_ptr<StickerRepository>> stickerRepositoryProvider;

// Every pack of the organisation, each with isEnabledForMe.
extern const StreamProvider<QList<StickerPack>> stickerPacksProvider;
// The enabled packs that have stickers, in the repository's order.
extern const Provider<AsyncValue<QList<StickerPack>>> panelStickerPacksProvider;
// The pack with that id, none while there is no list or no such pack.
extern const Family<QString, std::optional<StickerPack>> stickerPackProvider;
// The bytes of one sticker image by its URI; fails with StickerImageUnavailable.
// Not kept once unwatched: the repository's bounded cache holds recent images.
extern const FutureFamily<QString, QByteArray> stickerImageProvider;
// The recent stickers as the server knows them.
extern const StreamProvider<QList<Sticker>> backendRecentStickersProvider;

// The recent stickers of the panel: stickers sent here first until the server
// lists them, at most 10, newest first.
class RecentStickers final : public Notifier<QList<Sticker>> {
 public:
  static constexpr int limit = 10;

  QList<Sticker> build(Ref& ref) override;
  // Sends the sticker to the chat (as a reply when given) without waiting, and
  // puts it in front.
  void send(const QString& chatId, const Sticker& sticker, const std::optional<Message>& replyTo = std::nullopt);
  const QList<Sticker>& sentHere() const { return sentHere_; }

  // The state for a server list, keeping `sentHere` in front; trims `sentHere`.
  static QList<Sticker> merged(QList<Sticker>& sentHere, const QList<Sticker>& server);

 private:
  QList<Sticker> sentHere_;
};
extern const NotifierProvider<RecentStickers> recentStickersProvider;

// Show/hide choices made here that the server's packs do not reflect yet.
class StickerPackChoices final : public Notifier<QHash<QString, bool>> {
 public:
  QHash<QString, bool> build(Ref& ref) override;
  bool isEnabled(const StickerPack& pack) const;
  // The failure when the server refused (the choice is then forgotten).
  QCoro::Task<std::optional<AppFailure>> setEnabled(StickerPack pack, bool enabled);

 private:
  Lifetime lifetime_;
};
extern const NotifierProvider<StickerPackChoices> stickerPackChoicesProvider;

struct StickerPanelChoice {
  bool chosen = false;
  // None: the recent stickers.
  std::optional<QString> pack;

  bool operator==(const StickerPanelChoice&) const = default;
};

// The panel's tab: kept across chats and across opening and closing the panel.
class StickerPanelTab final : public Notifier<StickerPanelChoice> {
 public:
  StickerPanelChoice build(Ref&) override { return {}; }
  StickerPanelChoice select(std::optional<QString> packId);
};
extern const NotifierProvider<StickerPanelTab> stickerPanelTabProvider;

}  // namespace talvio
