/*
 * Fills the bar above a conversation and keeps it in step with live state. A change of the chat or
 * of its direct peer goes through rebuild(), which throws the row away and builds it again;
 * typing, connection and group online changes go through updateSubtitle(), which rewrites one
 * label in place. rebuild() ends by calling updateSubtitle(), so a new label takes its text from
 * the state the listeners stored earlier. The title and subtitle labels exist only once a chat has
 * loaded, and their pointers change with each rebuild, so code that uses them tests them for null
 * first.
 */
#include "features/conversation/presentation/chat_header.h"

#include "core/theme/talvio_icons.h"
#include "core/di/api_providers.h"
#include "core/di/di.h"
#include "core/network/connection_monitor.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/theme_scope.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/application/group_online_count.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "l10n/call_texts.h"
#include "l10n/conversation_texts.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Trims before it looks for the space, as a leading space would otherwise give an empty result. "
// Mary Ann " gives "Mary"; a name with no space, or an empty one, comes back trimmed but whole.
QString firstName(const QString& name) {
  const QString trimmed = name.trimmed();
  const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
  return space < 0 ? trimmed : trimmed.left(space);
}

}  // namespace

ChatHeader::ChatHeader(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent),
      container_(container),
      params_(std::move(params)),
      peer_(container, DirectChatPeer::FollowPresence::yes, [this] { rebuild(); }) {
  setObjectName(QStringLiteral("chat.header"));
  setMinimumHeight(56);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(8, 6, 8, 6);
  row_->setSpacing(8);
  lifetime_ += container_.listen(
      openChatProvider(params_.chatId),
      [this](const AsyncValue<std::optional<Chat>>& value) {
        const auto* chat = value.valueOrNull();
        // A null pointer means the provider holds no value, and the header keeps the chat it has.
        // An empty optional is a value and does clear chat_.
        if (!chat) return;
        chat_ = *chat;
        peer_.follow(chat_);
        // Chat updates come in repeatedly, so followsOnline_ makes sure the online count gets one
        // listener, not one more for each update. A direct chat does not subscribe.
        if (chat_ && chat_->kind.is<GroupChatKind>() && !followsOnline_) {
          followsOnline_ = true;
          lifetime_ += container_.listen(
              groupOnlineCountProvider(params_.chatId),
              [this](const AsyncValue<int>& value) {
                const int* count = value.valueOrNull();
                online_ = count ? std::optional<int>(*count) : std::nullopt;
                updateSubtitle();
              },
              true);
        }
        rebuild();
      },
      true);
  lifetime_ += container_.listen(
      chatTypingProvider(params_.chatId),
      [this](const AsyncValue<QSet<QString>>& value) {
        const auto* typing = value.valueOrNull();
        // With no value the set is emptied, so an old typing notice does not stay in the subtitle.
        typing_ = typing ? *typing : QSet<QString>();
        updateSubtitle();
      },
      true);
  lifetime_ += container_.listen(
      connectionStatusProvider,
      [this](const AsyncValue<ConnectionStatus>& value) {
        const auto* status = value.valueOrNull();
        status_ = status ? std::optional<ConnectionStatus>(*status) : std::nullopt;
        updateSubtitle();
      },
      true);
  rebuild();
}

QString ChatHeader::title() const { return title_ ? title_->text() : QString(); }
QString ChatHeader::subtitle() const { return subtitle_ ? subtitle_->text() : QString(); }

void ChatHeader::rebuild() {
  // Created before the row is cleared, while the control that has the focus still exists.
  const FocusKeeper keeper(this);
  clearLayout(row_);
  // Reset together with the row, because title(), subtitle(), updateSubtitle() and the mouse
  // handler tell by these pointers whether there is anything to use.
  title_ = nullptr;
  subtitle_ = nullptr;
  identity_ = nullptr;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const ConversationTexts& words = texts.conversation();
  if (params_.showBack) {
    auto* back = new TlButton;
    back->setObjectName(QStringLiteral("chat.header.back"));
    back->setIcon(tlIcon("arrow-left"));
    back->setLabel(std::nullopt);
    back->setTooltip(words.backToChats());
    back->setVariant(TlButtonVariant::plain);
    back->setOnPressed(params_.onBack);
    row_->addWidget(back);
  }
  // Made even without a chat: the empty widget takes the stretch in the row, so the search button
  // sits at the right edge from the start.
  identity_ = new QWidget;
  identity_->setObjectName(QStringLiteral("chat.header.identity"));
  auto* identityRow = new QHBoxLayout(identity_);
  identityRow->setContentsMargins(0, 0, 0, 0);
  identityRow->setSpacing(12);
  if (chat_) {
    const bool group = chat_->kind.is<GroupChatKind>();
    const bool deleted = peer_.deleted();
    QString name;
    if (const auto* direct = chat_->kind.as<DirectChatKind>()) {
      const std::optional<Person>& peer = peer_.person();
      // The loaded person's name wins. The name stored in the chat stands in while the person is
      // unknown or has an empty name.
      name = displayPersonName(peer && !peer->name.isEmpty() ? peer->name : direct->peerName, texts);
    } else {
      // The two kinds are taken as the full set: what is not direct is read as a group, so a new
      // kind needs a branch of its own here.
      name = chat_->kind.as<GroupChatKind>()->title;
    }
    if (deleted) {
      auto* circle = new TlAvatar(QString(), TlAvatarSize::md);
      circle->setObjectName(QStringLiteral("chat.header.deleted"));
      identityRow->addWidget(circle);
      name = words.deletedAccount();
    } else {
      // A blocked peer shows no online mark, in line with updateSubtitle(), which tests blocked
      // before online. The mark is set at build time, so a change of presence needs a rebuild to
      // show.
      const bool online = !group && !peer_.blocked() && peer_.online();
      identityRow->addWidget(new TlAvatar(name, TlAvatarSize::md, group, online));
    }
    auto* texts2 = new QWidget;
    auto* column = new QVBoxLayout(texts2);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    title_ = new TlText(name, TalvioTypography::heading(), ColorRole::ink);
    title_->setObjectName(QStringLiteral("chat.header.title"));
    title_->setMaxLines(1);
    title_->setHeading(true);
    // The text for a deleted peer has to be set here, since updateSubtitle() returns early for
    // one. Other chats start empty and are filled at the end of rebuild().
    subtitle_ =
        new TlText(deleted ? words.deletedSubtitle() : QString(), TalvioTypography::small(), ColorRole::inkMuted);
    subtitle_->setObjectName(QStringLiteral("chat.header.subtitle"));
    subtitle_->setMaxLines(1);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    identityRow->addWidget(texts2, 1);
    if (params_.onDetails) {
      identity_->setCursor(Qt::PointingHandCursor);
      identity_->setAccessibleDescription(group ? words.opensGroupInfo() : words.opensProfile());
    }
  }
  row_->addWidget(identity_, 1);
  auto* search = new TlButton;
  search->setObjectName(QStringLiteral("chat.header.search"));
  search->setIcon(tlIcon("search"));
  search->setLabel(std::nullopt);
  search->setTooltip(words.searchInChat());
  search->setVariant(TlButtonVariant::plain);
  search->setOnPressed(params_.onSearch);
  row_->addWidget(search);
  if (chat_ && chat_->kind.is<DirectChatKind>() && params_.onCall && !peer_.deleted() && !peer_.blocked()) {
    // Voice comes first, then video. Each handler holds its own copy of the flag and of onCall.
    for (const bool video : {false, true}) {
      auto* call = new TlButton;
      call->setObjectName(video ? QStringLiteral("chat.header.videoCall") : QStringLiteral("chat.header.voiceCall"));
      call->setIcon(video ? tlIcon("video") : tlIcon("phone"));
      call->setLabel(std::nullopt);
      call->setTooltip(video ? texts.calls().videoCall() : texts.calls().voiceCall());
      call->setAccessibleName(video ? texts.calls().videoCall() : texts.calls().voiceCall());
      call->setVariant(TlButtonVariant::plain);
      call->setOnPressed([onCall = params_.onCall, video] { onCall(video); });
      row_->addWidget(call);
    }
  }
  if (chat_ && chat_->kind.is<GroupChatKind>() && params_.onDetails) {
    auto* info = new TlButton;
    info->setObjectName(QStringLiteral("chat.header.info"));
    info->setIcon(params_.twoPane ? tlIcon("layout-sidebar-right") : tlIcon("info-circle"));
    info->setLabel(std::nullopt);
    info->setTooltip(words.groupInfo());
    info->setAccessibleName(words.groupInfo());
    // detailsOpen is a snapshot from construction. The button shows a pane that opens or closes
    // later because ChatScreen then builds a new header.
    info->setVariant(params_.detailsOpen ? TlButtonVariant::secondary : TlButtonVariant::plain);
    info->setOnPressed(params_.onDetails);
    row_->addWidget(info);
  }
  updateSubtitle();
}

// The first case that matches wins: connection, blocked, typing, online, last seen, then the
// member count. A peer who is online and typing reads as typing, and while the connection is down
// the same peer reads as connecting. A status not yet known counts as connected.
void ChatHeader::updateSubtitle() {
  if (!subtitle_ || !chat_ || peer_.deleted()) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const ConversationTexts& words = texts.conversation();
  const bool group = chat_->kind.is<GroupChatKind>();
  QString text;
  ColorRole role = ColorRole::inkMuted;
  if (status_ && *status_ != ConnectionStatus::online) {
    text = words.connecting();
  } else if (peer_.blocked()) {
    text = words.blocked();
  } else if (!typing_.isEmpty()) {
    role = ColorRole::brand600;
    if (!group) {
      text = words.typing();
    } else if (typing_.size() > 1) {
      text = texts.chatHeaderManyTypingWord(int(typing_.size()));
    } else {
      // Read once, not followed: if the person is not known at this moment, the general typing
      // word stays until something else updates the subtitle.
      const auto person = container_.read(chatPersonProvider(*typing_.cbegin()));
      const auto* known = person.valueOrNull();
      text = known && *known ? texts.chatHeaderPersonTypingWord(firstName((*known)->name)) : words.typing();
    }
  } else if (!group && peer_.online()) {
    text = words.online();
    role = ColorRole::success;
  } else if (!group) {
    // The last argument comes from the system's short time format: "h:mm AP" contains the marker
    // and gives false, "HH:mm" does not and gives true.
    text = formatLastSeen(
        peer_.presence() ? peer_.presence()->lastSeenAt : std::nullopt, texts, Clock::current().now(),
        !QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive));
  } else {
    text = texts.chatHeaderMembers(int(chat_->kind.as<GroupChatKind>()->memberCount));
    // A count that is unknown or zero leaves the number of members standing alone.
    if (online_ && *online_ > 0) text = texts.chatHeaderMembersOnline(text, *online_);
  }
  subtitle_->setText(text);
  subtitle_->setColorRole(role);
}

void ChatHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TalvioColors colors = TalvioColorsContext::colors(this);
  painter.fillRect(rect(), colors.surface);
  // Painted over the lowest pixel row of the surface: y is 55 at the minimum height of 56.
  painter.fillRect(QRect(0, height() - 1, width(), 1), colors.border);
}

void ChatHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (identity_ && params_.onDetails && identity_->geometry().contains(event->position().toPoint())) {
    // The callback can lead ChatScreen to replace this header, so no member is touched after it.
    params_.onDetails();
  }
}

}  // namespace talvio
