#include "features/groups/presentation/shared/shared_items_list.h"

#include "core/theme/talvio_icons.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/shared_media_tile.h"

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/groups/application/group_commands_logic.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"
#include "l10n/group_texts.h"
#include "l10n/message_labels.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace talvio {

namespace {

const QString kMoreKey = QStringLiteral("\x01more");

QString emptyTextOf(SharedKind kind) {
  switch (kind) {
    case SharedKind::media:
      return groupTexts::sharedMediaEmpty;
    case SharedKind::files:
      return groupTexts::sharedFilesEmpty;
    case SharedKind::voice:
      return groupTexts::sharedVoiceEmpty;
  }
  return {};
}

}  // namespace

SharedItemsList::SharedItemsList(ProviderContainer& container, QString chatId, SharedKind kind,
                                 std::function<void(const Message&)> onOpen, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)), kind_(kind), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("groupInfo.") + nameOf(kind_));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  list_ = new TlVirtualList(this);
  list_->setDelegate({.build = [this](const QString& key) { return buildRow(key); }});
  column_->addWidget(list_, 1);
  // Scrolling is the user asking for more after a failed page.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (items_->state().pagingStopped) items_->resumeByUser();
  });
  items_ =
      std::make_unique<SharedItems>(SharedItems::fetchFrom(container_.read(messageRepositoryProvider), chatId_, kind_),
                                    lifetime_.bind([this] { render(); }));
  items_->loadFirst();
  render();
}

QWidget* SharedItemsList::buildRow(const QString& key) {
  const SharedItemsState& state = items_->state();
  if (key == kMoreKey) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    if (state.pagingStopped) {
      auto* retry = new TlButton(
          groupTexts::tryAgain, [this] { items_->resumeByUser(); }, TlButtonVariant::secondary,
          TlButtonSize::adaptive, box);
      retry->setKey(QStringLiteral("groupInfo.shared.retryMore"));
      row->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
      row->addWidget(new TlLoadingPill(groupTexts::loadingMore, box), 0, Qt::AlignHCenter);
    }
    return box;
  }
  const int index = key.toInt();
  if (kind_ == SharedKind::media) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    const int first = index * tilesPerRow;
    for (int i = first; i < first + tilesPerRow; ++i) {
      if (i >= state.items.size()) {
        row->addStretch(1);
        continue;
      }
      const Message message = state.items[i];
      QMetaObject::invokeMethod(
          this, [this, i] { items_->nearEnd(i); }, Qt::QueuedConnection);
      // A thumbnail that opens the shared item in the viewers, its album whole.
      auto* tile = new SharedMediaTile(
          container_, message, 96,
          [this, message] {
            const QList<Message> items = items_->state().items;
            openSharedMedia(this, container_, message, items);
          },
          box);
      tile->setObjectName(QStringLiteral("groupInfo.media.item.") + message.clientId);
      row->addWidget(tile, 1, Qt::AlignHCenter);
    }
    return box;
  }
  if (index >= state.items.size()) return new QWidget;
  // After this build: the list must not change while it builds a row.
  QMetaObject::invokeMethod(
      this, [this, index] { items_->nearEnd(index); }, Qt::QueuedConnection);
  const Message message = state.items[index];
  auto* row = makeSharedItemRow(message, [this, message] {
    if (onOpen_) onOpen_(message);
  });
  row->setObjectName(QStringLiteral("groupInfo.") + nameOf(kind_) + QStringLiteral(".item.") + message.clientId);
  return row;
}

void SharedItemsList::render() {
  const SharedItemsState& state = items_->state();
  if (state_) {
    column_->removeWidget(state_);
    state_->deleteLater();
    state_ = nullptr;
  }
  if (state.items.isEmpty()) {
    list_->hide();
    state_ = new QWidget(this);
    state_->setObjectName(QStringLiteral("groupInfo.") + nameOf(kind_) + QStringLiteral(".state"));
    auto* box = new QVBoxLayout(state_);
    box->setContentsMargins(16, 32, 16, 32);
    box->setSpacing(12);
    if (state.loading) {
      box->addWidget(new TlLoadingPill(groupTexts::loading, state_), 0, Qt::AlignHCenter);
    } else if (!state.failure) {
      auto* text = new TlText(emptyTextOf(kind_), TalvioTypography::body(), ColorRole::inkMuted, state_);
      text->setAlignment(Qt::AlignHCenter);
      box->addWidget(text);
    } else {
      const QString message =
          state.failure->is<AppFailureNetwork>() ? groupTexts::noConnection : groupTexts::sharedNotLoaded;
      auto* text = new TlText(message, TalvioTypography::body(), ColorRole::inkMuted, state_);
      text->setAlignment(Qt::AlignHCenter);
      box->addWidget(text);
      auto* retry = new TlButton(
          groupTexts::tryAgain, [this] { items_->reload(); }, TlButtonVariant::secondary, TlButtonSize::adaptive,
          state_);
      retry->setKey(QStringLiteral("groupInfo.shared.retry"));
      box->addWidget(retry, 0, Qt::AlignHCenter);
    }
    box->addStretch(1);
    column_->insertWidget(0, state_, 1);
    return;
  }
  list_->show();
  QStringList keys;
  const int count = static_cast<int>(state.items.size());
  const int rows = kind_ == SharedKind::media ? (count + tilesPerRow - 1) / tilesPerRow : count;
  for (int i = 0; i < rows; ++i) keys.append(QString::number(i));
  if (state.loading || state.pagingStopped) keys.append(kMoreKey);
  list_->setKeys(keys);
  list_->updateKeys({kMoreKey});
  if (kind_ == SharedKind::media && rows > 0) list_->updateKeys({QString::number(rows - 1)});
}

QWidget* makeSharedItemRow(const Message& message, std::function<void()> onTap, QWidget* parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(parent);
  TlListRow::Params params;
  message.content.visit(Overloaded{
      [&](const FileContent& file) {
        params.title = file.attachment.fileName;
        params.subtitle = fileDetails(file.attachment);
        params.icon = tlIcon("file");
      },
      [&](const VoiceContent& voice) {
        params.title = ChatTexts::of(texts).chatListPreviewVoiceMessage();
        params.subtitle = formatMediaDuration(voice.duration);
        params.icon = tlIcon("microphone");
      },
      [&](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, StickerContent, LocationContent,
                      CallLogContent, SystemContent> auto&) {
        params.title = messagePreviewText(message.content, texts);
      },
  });
  return new TlListRow(std::move(params), std::move(onTap), parent);
}

void openSharedItem(ProviderContainer& container, AppRouter* router, const QString& chatId, const Message& message) {
  // The media viewer comes with the media wave; until then a photo opens where it was sent.
  if (!message.id) return;
  container.read(chatJumpProvider(chatId).notifier())->jumpTo(*message.id, message.seq);
  if (router) router->go(AppRoutes::chat(chatId));
}

}  // namespace talvio
