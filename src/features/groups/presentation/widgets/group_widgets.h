#pragma once

#include "core/widgets/tl_action_tiles.h"

// Small views shared by the group screens: the member row, the failure box of
// a member list and the action tiles.

#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_person_row.h"
#include "core/widgets/tl_tap_target.h"
#include "features/groups/domain/group_member.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

class AppLocalizations;

// "online" for the signed-in person and online members, else the last-seen text.
QString memberPresenceText(const GroupMemberView& view, const AppLocalizations& texts);
// "Owner", "Admin", none for a plain member.
std::optional<QString> groupRoleLabel(GroupRole role, const AppLocalizations& texts);

struct GroupMemberRowParams {
  GroupMemberView member;
  std::function<void()> onTap{};
  std::function<void(QPoint)> onSecondaryTap{};
  TlPersonRowDensity density = TlPersonRowDensity::regular;
  bool showPresence = false;
};

// A TlPersonRow keyed "members.row.<userId>".
TlPersonRow* makeGroupMemberRow(GroupMemberRowParams params, QWidget* parent = nullptr);

// "Members did not load." with "Try again"; keyed "<prefix>.error".
QWidget* makeGroupMembersFailed(const QString& keyPrefix, std::function<void()> onRetry, bool compact,
                                QWidget* parent = nullptr);

// The group's action tiles (wrapping in two columns when narrow).
QWidget* makeGroupActionTiles(const std::vector<TlActionTile>& tiles, bool compact, QWidget* parent = nullptr);

// A small muted heading of a pane section.
QWidget* makePaneSectionHeading(const QString& text, QWidget* parent = nullptr);

// A member's actions as a bottom sheet (narrow windows): a drag handle, the
// name, the job title when known, one row per entry. A tap calls `onChoose`
// with the entry's value. Key "memberActions.sheet".
class MemberActionsSheet final : public TlRouteContent {
  Q_OBJECT

 public:
  struct Entry {
    QVariant value;
    QString icon;
    QString label;
    QString key;
    bool destructive = false;
  };

  MemberActionsSheet(const QString& name, const QString& subtitle, const std::vector<Entry>& entries,
                     std::function<void(const QVariant&)> onChoose, QWidget* parent = nullptr);

  void setOnChoose(std::function<void(const QVariant&)> onChoose) { onChoose_ = std::move(onChoose); }

  QRect placeIn(const QSize& window) const override;
  bool castsShadow() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* page_ = nullptr;
  std::function<void(const QVariant&)> onChoose_;
};

}  // namespace talvio
