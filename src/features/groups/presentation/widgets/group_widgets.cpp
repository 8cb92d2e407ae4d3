/*
 * Turns group member data and callbacks into texts and ready-made widgets for the group screens.
 * The row builder draws on the two text helpers above it: memberPresenceText fills the subtitle
 * and groupRoleLabel the trailing label. Texts come from the localizations found through the
 * parent widget, so a builder's parent also decides the language. MemberActionsSheet is the one
 * class here: it builds its whole page in the constructor and then only reports its placement,
 * paints its background and passes taps on.
 */
#include "features/groups/presentation/widgets/group_widgets.h"

#include "core/widgets/tl_bottom_sheet.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "features/groups/application/group_commands_logic.h"
#include "l10n/app_localizations.h"
#include "l10n/group_texts.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The clock of the user's time format: 12-hour where it shows AM/PM.
bool groupWidgetsUse24Hour() {
  // Qt writes the AM/PM marker of a format as AP in either case, so "h:mm AP" gives false and
  // "HH:mm" gives true.
  return !QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

}  // namespace

// The signed-in person counts as online whatever the presence says. A member without presence data
// reaches formatLastSeen with an empty time, just like one whose last-seen time is unknown.
QString memberPresenceText(const GroupMemberView& view, const AppLocalizations& texts) {
  if (view.isMe || (view.presence && view.presence->isOnline)) return texts.online();
  const std::optional<QDateTime> seen = view.presence ? view.presence->lastSeenAt : std::nullopt;
  return formatLastSeen(seen, texts, Clock::current().now(), groupWidgetsUse24Hour());
}

std::optional<QString> groupRoleLabel(GroupRole role, const AppLocalizations& texts) {
  switch (role) {
    case GroupRole::owner:
      return texts.groups().owner();
    case GroupRole::admin:
      return texts.groups().admin();
    case GroupRole::member:
      return std::nullopt;
  }
  // Reached only by a value outside the enumerators. The switch has no default label, so compilers
  // can warn when a new role is not handled.
  return std::nullopt;
}

// `view` points into `params`, which must therefore stay intact until the row's key is set at the
// end.
TlPersonRow* makeGroupMemberRow(GroupMemberRowParams params, QWidget* parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(parent);
  const GroupMemberView& view = params.member;
  TlPersonRowConfig config;
  config.name = memberDisplayName(view, texts);
  // On the signed-in person's own row the avatar goes by the real name, even when the display name
  // differs from it.
  if (view.isMe && view.person && !view.person->name.isEmpty()) config.avatarName = view.person->name;
  config.online = view.isMe || (view.presence && view.presence->isOnline);
  if (params.showPresence) config.subtitle = memberPresenceText(view, texts);
  if (const auto label = groupRoleLabel(view.member.role, texts)) {
    config.trailing = new TlText(*label, TalvioTypography::caption(), ColorRole::inkMuted);
    config.semanticsExtra = *label;
  }
  config.onTap = params.onTap;
  // A long press does the same as a tap; only the secondary tap has its own callback, which
  // receives a point.
  config.onLongPress = params.onTap;
  config.onSecondaryTap = params.onSecondaryTap;
  config.density = params.density;
  auto* row = new TlPersonRow(std::move(config), parent);
  row->setKey(QStringLiteral("members.row.") + view.member.userId);
  return row;
}

// Both names come from the prefix: "members" gives "members.error" for the box and "members.retry"
// for the button.
QWidget* makeGroupMembersFailed(const QString& keyPrefix, std::function<void()> onRetry, bool compact,
                                QWidget* parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(parent);
  auto* box = new QWidget(parent);
  box->setObjectName(keyPrefix + QStringLiteral(".error"));
  auto* column = new QVBoxLayout(box);
  const int vertical = compact ? 16 : 32;
  column->setContentsMargins(16, vertical, 16, vertical);
  column->setSpacing(12);
  auto* text = new TlText(texts.groups().membersNotLoaded(), TalvioTypography::body(), ColorRole::inkMuted, box);
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  auto* retry = new TlButton(texts.groups().tryAgain(), std::move(onRetry), TlButtonVariant::secondary,
                             TlButtonSize::adaptive, box);
  retry->setKey(keyPrefix + QStringLiteral(".retry"));
  column->addWidget(retry, 0, Qt::AlignHCenter);
  return box;
}

QWidget* makeGroupActionTiles(const std::vector<TlActionTile>& tiles, bool compact, QWidget* parent) {
  return new TlActionTiles(tiles, compact, true, parent);
}

QWidget* makePaneSectionHeading(const QString& text, QWidget* parent) {
  auto* heading = new TlText(text, TalvioTypography::caption(), ColorRole::inkMuted, parent);
  heading->setHeading(true);
  heading->setContentsMargins(4, 0, 4, 0);
  return heading;
}

MemberActionsSheet::MemberActionsSheet(const QString& name, const QString& subtitle, const std::vector<Entry>& entries,
                                       std::function<void(const QVariant&)> onChoose, QWidget* parent)
    : TlRouteContent(parent), onChoose_(std::move(onChoose)) {
  setObjectName(QStringLiteral("memberActions.sheet"));
  setAccessibleRole(QAccessible::Dialog);
  setAccessibleName(name);
  // Created without a parent because the scroll view receives it below. The pointer is kept since
  // placeIn measures this page, not the sheet.
  page_ = new QWidget;
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(16, 12, 16, 24);
  column->setSpacing(0);
  column->addWidget(new TlSheetHandle(page_), 0, Qt::AlignHCenter);
  column->addSpacing(12);
  auto* title = new TlText(name, TalvioTypography::heading(), ColorRole::ink, page_);
  title->setHeading(true);
  title->setKey(QStringLiteral("memberActions.name"));
  column->addWidget(title);
  if (!subtitle.isEmpty()) {
    column->addSpacing(4);
    column->addWidget(new TlText(subtitle, TalvioTypography::small(), ColorRole::inkMuted, page_));
  }
  column->addSpacing(8);
  for (const Entry& entry : entries) {
    // Copied because `entries` belongs to the caller and may be gone by the time the row is
    // tapped.
    const QVariant value = entry.value;
    auto* row = new TlListRow(
        {.title = entry.label, .icon = entry.icon, .destructive = entry.destructive},
        [this, value] {
          // Read at the time of the tap, so a callback given later through setOnChoose also
          // reaches rows that are already built.
          if (onChoose_) onChoose_(value);
        },
        page_);
    row->setObjectName(entry.key);
    column->addWidget(row);
  }
  auto* scroll = new TlScrollView(this);
  scroll->setPage(page_);
  auto* outer = new QVBoxLayout(this);
  // The page carries the margins itself, so the scroll view fills the sheet from edge to edge.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

QRect MemberActionsSheet::placeIn(const QSize& window) const { return bottomSheetPlacement(*page_, window); }

// Colours are looked up on each paint instead of being stored, so a repaint uses the current
// theme.
void MemberActionsSheet::paintEvent(QPaintEvent*) {
  paintBottomSheet(*this, TalvioColorsContext::colors(this).surfaceRaised);
}

}  // namespace talvio
