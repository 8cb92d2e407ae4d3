#include "features/groups/presentation/widgets/group_widgets.h"

#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/groups/application/group_commands_logic.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvio {

QString memberPresenceText(const GroupMemberView& view, const AppLocalizations& texts) {
  if (view.isMe || (view.presence && view.presence->isOnline)) return texts.online();
  const std::optional<QDateTime> seen = view.presence ? view.presence->lastSeenAt : std::nullopt;
  return formatLastSeen(seen, texts, Clock::current().now(), true);
}

std::optional<QString> groupRoleLabel(GroupRole role) {
  switch (role) {
    case GroupRole::owner:
      return QStringLiteral("Owner");
    case GroupRole::admin:
      return QStringLiteral("Admin");
    case GroupRole::member:
      return std::nullopt;
  }
  return std::nullopt;
}

TlPersonRow* makeGroupMemberRow(GroupMemberRowParams params, QWidget* parent) {
  const AppLocalizations& texts = AppLocalizations::english();
  const GroupMemberView& view = params.member;
  TlPersonRowConfig config;
  config.name = memberDisplayName(view, texts);
  if (view.isMe && view.person && !view.person->name.isEmpty()) config.avatarName = view.person->name;
  config.online = view.isMe || (view.presence && view.presence->isOnline);
  if (params.showPresence) config.subtitle = memberPresenceText(view, texts);
  if (const auto label = groupRoleLabel(view.member.role)) {
    config.trailing = new TlText(*label, TalvioTypography::caption(), ColorRole::inkMuted);
    config.semanticsExtra = *label;
  }
  config.onTap = params.onTap;
  config.onLongPress = params.onTap;
  config.onSecondaryTap = params.onSecondaryTap;
  config.density = params.density;
  auto* row = new TlPersonRow(std::move(config), parent);
  row->setKey(QStringLiteral("members.row.") + view.member.userId);
  return row;
}

QWidget* makeGroupMembersFailed(const QString& keyPrefix, std::function<void()> onRetry, bool compact, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(keyPrefix + QStringLiteral(".error"));
  auto* column = new QVBoxLayout(box);
  const int vertical = compact ? 16 : 32;
  column->setContentsMargins(16, vertical, 16, vertical);
  column->setSpacing(12);
  auto* text = new TlText(QStringLiteral("Members did not load."), TalvioTypography::body(), ColorRole::inkMuted, box);
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  auto* retry = new TlButton(QStringLiteral("Try again"), std::move(onRetry), TlButtonVariant::secondary, TlButtonSize::adaptive, box);
  retry->setKey(keyPrefix + QStringLiteral(".retry"));
  column->addWidget(retry, 0, Qt::AlignHCenter);
  return box;
}

QWidget* makeGroupActionTiles(const std::vector<GroupActionTile>& tiles, bool compact, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (const GroupActionTile& tile : tiles) {
    auto* button = new TlButton(tile.label, tile.onTap, compact ? TlButtonVariant::secondary : TlButtonVariant::ghost,
                                compact ? TlButtonSize::desktop : TlButtonSize::medium, row);
    if (!tile.icon.isEmpty()) button->setIcon(tile.icon);
    button->setFullWidth(true);
    button->setKey(tile.key);
    layout->addWidget(button, 1);
  }
  return row;
}

QWidget* makePaneSectionHeading(const QString& text, QWidget* parent) {
  auto* heading = new TlText(text, TalvioTypography::caption(), ColorRole::inkMuted, parent);
  heading->setHeading(true);
  heading->setContentsMargins(4, 0, 4, 0);
  return heading;
}

}  // namespace talvio
