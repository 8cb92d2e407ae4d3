/*
 * Shows the shared media, files or voice messages of a chat as a virtual list that loads page by
 * page, and builds and opens single items for other views too. A SharedItems object holds the
 * loaded state and calls render() when it changes; render() turns that state into row keys, and
 * the list asks buildRow() for the widget behind a key. Built rows report their index back through
 * nearEnd(), which is how paging follows the scroll position. Media rows depend on columns_, so it
 * has to be current before keys are handed to the list. Work that could change the list from
 * inside a build or a resize is queued.
 */
#include "features/groups/presentation/shared/shared_items_list.h"

#include "core/theme/talvio_icons.h"
#include "core/utils/file_names.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/shared_media_tile.h"
#include "features/voice/application/voice_playback.h"
#include "features/voice/presentation/voice_message_body.h"

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/message_action_texts.h"
#include "features/groups/application/group_commands_logic.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"
#include "l10n/group_texts.h"
#include "shared/l10n/message_labels.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The other keys are decimal row numbers, so this one cannot clash with them. buildRow() must test
// for it before converting the key, since toInt() would turn it into 0, the first row.
const QString kMoreKey = QStringLiteral("\x01more");

// One row of the media grid: square tiles sized to the row's width, 4 from
// its sides and 4 apart (half of it above and below each row, 4 above the first).
class SharedMediaRow final : public QWidget {
 public:
  // Takes over the tiles as children. The column count is raised to at least 1 because sideFor()
  // divides by it.
  SharedMediaRow(const QList<QWidget*>& tiles, int columns, bool first)
      : tiles_(tiles), columns_(std::max(1, columns)), top_(first ? SharedItemsList::tileGap : SharedItemsList::tileGap / 2) {
    for (QWidget* tile : tiles_) tile->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  bool hasHeightForWidth() const override { return true; }
  // The half gaps of two neighbouring rows add up to one full gap. At width 488 with 3 columns a
  // tile is (488 - 8 - 8) / 3 = 157, so the first row is 4 + 157 + 2 = 163 high and a later one 2
  // + 157 + 2 = 161.
  int heightForWidth(int width) const override { return top_ + sideFor(width) + SharedItemsList::tileGap / 2; }
  QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int side = sideFor(width());
    for (int i = 0; i < tiles_.size(); ++i) {
      // At width 488 with 3 columns the tiles start at 4, 165 and 326; the pixel lost in the
      // division stays at the right edge. The side comes from the column count and not from the
      // number of tiles, so a short last row keeps the tile size of the rows above.
      tiles_[i]->setGeometry(SharedItemsList::tileGap + i * (side + SharedItemsList::tileGap), top_, side, side);
    }
  }

 private:
  int sideFor(int width) const {
    const int usable = width - 2 * SharedItemsList::tileGap - (columns_ - 1) * SharedItemsList::tileGap;
    return std::max(1, usable / columns_);
  }

  QList<QWidget*> tiles_;
  int columns_;
  int top_;
};

QString emptyTextOf(SharedKind kind, const AppLocalizations& texts) {
  switch (kind) {
    case SharedKind::media:
      return texts.groups().sharedMediaEmpty();
    case SharedKind::files:
      return texts.groups().sharedFilesEmpty();
    case SharedKind::voice:
      return texts.groups().sharedVoiceEmpty();
  }
  return {};
}

}  // namespace

// Order matters here: the delegate and the scroll handler both use items_, which is created after
// them. That works because the list gets its first keys in the render() at the end.
SharedItemsList::SharedItemsList(ProviderContainer& container, QString chatId, SharedKind kind,
                                 SharedItemOpener onOpen, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)), kind_(kind), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("groupInfo.") + nameOf(kind_));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  list_ = new TlVirtualList(this);
  list_->setDelegate({.build = [this](const QString& key) { return buildRow(key); }});
  list_->viewport()->installEventFilter(this);
  column_->addWidget(list_, 1);
  // Scrolling is the user asking for more after a failed page.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (items_->state().pagingStopped) items_->resumeByUser();
  });
  // The callback is bound through lifetime_, which is declared after items_ and is therefore
  // destroyed before it.
  items_ =
      std::make_unique<SharedItems>(SharedItems::fetchFrom(container_.read(messageRepositoryProvider), chatId_, kind_),
                                    lifetime_.bind([this] { render(); }));
  items_->loadFirst();
  // Rendering here does not rely on the callback having run, so the widget starts with either its
  // state view or its list in place.
  render();
}

// Builds the widget for one key without a parent, for the list to place. A numeric key is a grid
// row for media and an item index for the other kinds.
QWidget* SharedItemsList::buildRow(const QString& key) {
  const SharedItemsState& state = items_->state();
  if (key == kMoreKey) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    // The same key stands for two looks: a retry button once paging has stopped, a loading pill
    // otherwise. render() refreshes this key so that the look follows the state.
    if (state.pagingStopped) {
      auto* retry = new TlButton(
          AppLocalizations::ofOrEnglish(this).groups().tryAgain(), [this] { items_->resumeByUser(); },
          TlButtonVariant::secondary, TlButtonSize::adaptive, box);
      retry->setKey(QStringLiteral("groupInfo.shared.retryMore"));
      row->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
      row->addWidget(new TlLoadingPill(AppLocalizations::ofOrEnglish(this).groups().loadingMore(), box), 0,
                     Qt::AlignHCenter);
    }
    return box;
  }
  const int index = key.toInt();
  if (kind_ == SharedKind::media) {
    QList<QWidget*> tiles;
    const int first = index * columns_;
    // With 3 columns, row 2 covers items 6 to 8; if 8 items are loaded, the second bound ends the
    // row after item 7.
    for (int i = first; i < first + columns_ && i < state.items.size(); ++i) {
      const Message message = state.items[i];
      // Queued for the same reason as for the single rows below: this code runs inside a build of
      // the list.
      QMetaObject::invokeMethod(
          this, [this, i] { items_->nearEnd(i); }, Qt::QueuedConnection);
      auto* tile = new SharedMediaTile(container_, message, [this, message] {
        // The message is a copy made at build time, while the loaded items are read at the tap, so
        // the opener also gets pages that arrived after this tile was built.
        if (onOpen_) onOpen_(message, items_->state().items);
      });
      tile->setObjectName(sharedMediaTileKey(state.items, i));
      tiles.append(tile);
    }
    return new SharedMediaRow(tiles, columns_, index == 0);
  }
  // A key beyond the loaded items yields an empty widget instead of an out-of-range read. The
  // media branch gets the same protection from its loop bound.
  if (index >= state.items.size()) return new QWidget;
  // After this build: the list must not change while it builds a row.
  QMetaObject::invokeMethod(
      this, [this, index] { items_->nearEnd(index); }, Qt::QueuedConnection);
  const Message message = state.items[index];
  auto* row = makeSharedItemRow(
      container_, message,
      [this, message] {
        if (onOpen_) onOpen_(message, items_->state().items);
      },
      false);
  row->setObjectName(QStringLiteral("groupInfo.") + nameOf(kind_) + QStringLiteral(".item.") + message.clientId);
  return row;
}

std::pair<int, int> SharedItemsList::gridFor(int width) {
  // As many columns as fit tiles of at most 160, with 4 between them and around.
  const int usable = std::max(1, width - 2 * tileGap);
  // Division rounded up, giving the fewest columns whose tiles stay within 160. At width 496 the
  // usable 488 gives 655 / 164 = 3 columns of exactly 160; one pixel more gives 656 / 164 = 4
  // columns of 119. The clamps keep both results at 1 or more for a zero or tiny width.
  const int columns = std::max(1, (usable + tileGap + maxTileWidth + tileGap - 1) / (maxTileWidth + tileGap));
  const int side = std::max(1, (usable - (columns - 1) * tileGap) / columns);
  return {columns, side};
}

// Watches the list's viewport, whose width decides the grid. The event is passed on to the base
// class in every case, so the viewport still handles its own resize.
bool SharedItemsList::eventFilter(QObject* watched, QEvent* event) {
  // Another number of columns regroups the rows; the rows size their tiles.
  if (watched == list_->viewport() && event->type() == QEvent::Resize && kind_ == SharedKind::media &&
      gridFor(list_->viewport()->width()).first != columns_) {
    // Queued so that the rows are not regrouped in the middle of the viewport's resize.
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

// Switches between two views: a state widget while there are no items, the list once there are
// some. With items loaded, loading and stopped paging appear as the extra last row, so the list
// stays visible.
void SharedItemsList::render() {
  const SharedItemsState& state = items_->state();
  if (state_) {
    column_->removeWidget(state_);
    // Deleted later, not at once, because the retry button inside this widget can be what led to
    // this render, and its click handler may still be running.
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
    // Loading is tested before failure, so a retry in progress shows the pill. The text for an
    // empty list is left for the case of neither loading nor failure.
    if (state.loading) {
      box->addWidget(new TlLoadingPill(AppLocalizations::ofOrEnglish(this).groups().loading(), state_), 0,
                     Qt::AlignHCenter);
    } else if (!state.failure) {
      auto* text = new TlText(emptyTextOf(kind_, AppLocalizations::ofOrEnglish(this)), TalvioTypography::body(),
                              ColorRole::inkMuted, state_);
      text->setAlignment(Qt::AlignHCenter);
      box->addWidget(text);
    } else {
      const QString message = state.failure->is<AppFailureNetwork>()
                                  ? AppLocalizations::ofOrEnglish(this).groups().noConnection()
                                  : AppLocalizations::ofOrEnglish(this).groups().sharedNotLoaded();
      auto* text = new TlText(message, TalvioTypography::body(), ColorRole::inkMuted, state_);
      text->setAlignment(Qt::AlignHCenter);
      box->addWidget(text);
      // With nothing loaded the whole list is requested again through reload(); a page that fails
      // after others have loaded is continued with resumeByUser() from the last row.
      auto* retry = new TlButton(
          AppLocalizations::ofOrEnglish(this).groups().tryAgain(), [this] { items_->reload(); },
          TlButtonVariant::secondary, TlButtonSize::adaptive, state_);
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
  const int columns = gridFor(list_->viewport()->width()).first;
  // Has to be worked out before columns_ is overwritten. columns_ in turn must be set before
  // setKeys(), because buildRow() uses it to choose a row's items.
  const bool regrouped = kind_ == SharedKind::media && columns != columns_;
  columns_ = columns;
  // Rounded up so that a partly filled row counts: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
  const int rows = kind_ == SharedKind::media ? (count + columns - 1) / columns : count;
  for (int i = 0; i < rows; ++i) keys.append(QString::number(i));
  if (state.loading || state.pagingStopped) keys.append(kMoreKey);
  list_->setKeys(keys);
  list_->updateKeys({kMoreKey});
  // Row keys do not tell the grouping: key "1" covers items 2 and 3 with two columns but 3 to 5
  // with three. After a regrouping the unchanged keys therefore have to be refreshed as well.
  if (regrouped) {
    list_->updateKeys(keys);
  } else if (kind_ == SharedKind::media && rows > 0) {
    list_->updateKeys({QString::number(rows - 1)});
  }
}

// The index must be within the list; it is not checked here.
QString sharedMediaTileKey(const QList<Message>& items, int index) {
  const Message& message = items[index];
  // A message without an id is keyed by its client id.
  const QString key = QStringLiteral("shared.item.") + message.id.value_or(message.clientId);
  // Later items of one album share its id: their attachment tells them apart.
  if (index > 0 && isLaterAlbumItem(items, index)) {
    const QList<Attachment> attachments = message.content.attachments();
    if (!attachments.isEmpty()) return key + QStringLiteral(".") + attachments.front().id;
  }
  return key;
}

namespace {

// "You" for the user's own, else the sender's name ("Unknown" until known).
QString sharedRowSender(ProviderContainer& container, const Message& message, const AppLocalizations& texts) {
  const auto* me = container.read(currentUserIdProvider).valueOrNull();
  // Three steps: the value may not be there yet, it may hold no user, and then the ids are
  // compared.
  if (me && *me && **me == message.senderId) return texts.messageActions().you();
  QString name;
  // Read once while the row is built, so a name that becomes known later appears when the row is
  // built again. Until then displayPersonName() gets an empty name.
  if (const auto* person = container.read(chatPersonProvider(message.senderId)).valueOrNull()) {
    if (*person) name = (*person)->name;
  }
  return displayPersonName(name, texts);
}

// A shared voice message: its play button, then the row's words.
class SharedVoiceRow final : public QWidget {
 public:
  // The words row arrives without a parent and becomes a child of this widget through the layout.
  SharedVoiceRow(ProviderContainer& container, const Message& message, TlListRow* words, bool compact)
      : container_(container), message_(message) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(compact ? 0 : 16, 0, 0, 0);
    row->setSpacing(0);
    const VoiceSemanticsAction toggle = voiceSemanticsAction(this, container_, message_);
    play_ = new VoicePlayButton(false, toggle.run);
    const int side = compact ? 36 : 40;
    play_->setFixedSize(side, side);
    // The row is the stop of the Tab order; the button is for the pointer.
    play_->setFocusPolicy(Qt::NoFocus);
    play_->setKey(QStringLiteral("shared.play.") + message_.id.value_or(message_.clientId));
    row->addWidget(play_, 0, Qt::AlignVCenter);
    row->addWidget(words, 1);
    // The selector narrows the shared playback state to the progress of this one message. It
    // carries its own copy of the message, so it does not depend on this widget's members.
    lifetime_ += container_.listen(
        voicePlaybackProvider.select(
            [message = message_](const VoicePlaybackState& state) { return voiceProgressOf(state, message); }),
        [this](const VoiceProgress& progress) { play_->setProgress(progress.playing, progress.loading); }, true);
  }

 private:
  ProviderContainer& container_;
  Message message_;
  VoicePlayButton* play_ = nullptr;
  // Declared last, so it is destroyed first, while the members used by the listener still exist.
  Lifetime lifetime_;
};

}  // namespace

QWidget* makeSharedItemRow(ProviderContainer& container, const Message& message, std::function<void()> onTap,
                           bool compact, QWidget* parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(parent);
  TlListRow::Params params;
  QString details;
  message.content.visit(Overloaded{
      [&](const FileContent& file) {
        params.title = shownFileName(file.attachment.fileName);
        details = fileDetails(file.attachment);
        params.icon = tlIcon("file");
      },
      [&](const VoiceContent& voice) {
        params.title = texts.chats().chatListPreviewVoiceMessage();
        details = formatMediaDuration(voice.duration);
      },
      [&](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, StickerContent, LocationContent,
                      CallLogContent, SystemContent> auto&) {
        params.title = messagePreviewText(message.content, texts);
        params.icon = tlIcon("message-circle");
      },
  });
  const QString day = formatThreadDay(message.sentAt, texts, Clock::current().now());
  if (compact) {
    params.subtitle = sharedRowSender(container, message, texts) + QStringLiteral(" · ") + day;
  } else {
    params.subtitle = details.isEmpty() ? day : details + QStringLiteral(" · ") + day;
  }
  if (!message.content.as<VoiceContent>()) return new TlListRow(std::move(params), std::move(onTap), parent);
  // Built without a parent because SharedVoiceRow adopts it; the caller's parent goes to the outer
  // row instead.
  auto* words = new TlListRow(std::move(params), std::move(onTap));
  auto* row = new SharedVoiceRow(container, message, words, compact);
  row->setParent(parent);
  return row;
}

void openSharedItem(QWidget* context, ProviderContainer& container, AppRouter* router, const QString& chatId,
                    const Message& message, const QList<Message>& loaded) {
  if (message.content.as<ImageContent>() || message.content.as<VideoContent>()) {
    openSharedMedia(context, container, message, loaded);
    return;
  }
  // A message without an id cannot be a jump target, so the tap does nothing.
  if (!message.id) return;
  // The jump is requested before navigating, so the target is already set when the chat is opened.
  // With a null router the request is still made and the current route stays.
  container.read(chatJumpProvider(chatId).notifier())->jumpTo(*message.id, message.seq);
  if (router) router->go(AppRoutes::chat(chatId));
}

}  // namespace talvio
