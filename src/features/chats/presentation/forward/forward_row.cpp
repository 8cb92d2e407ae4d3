/*
 * Draws one forward target with its tick box, both as snapshots: the ticked state is set at
 * construction and has no setter, so a change means building a new row. The whole row is the tap
 * target, and the box only paints.
 */
#include "features/chats/presentation/forward/forward_row.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_text.h"
#include "features/chats/application/chat_list_entry.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

ForwardCheckBox::ForwardCheckBox(bool checked, QWidget* parent) : KitWidget(parent), checked_(checked) {
  setFixedSize(22, 22);
  // The row already presents itself as a check box, so the painted one would be announced twice.
  setExcludedFromAccessibility(true);
}

void ForwardCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  // Insets by half the 1.5-pixel pen, so the outline fills the 22-pixel widget exactly and is not
  // clipped.
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  painter.setPen(QPen(checked_ ? c.brand600 : c.borderStrong, 1.5));
  painter.setBrush(checked_ ? c.brand600 : c.surface);
  painter.drawRoundedRect(box, 4, 4);
  // Centres the 16-pixel mark: (22 - 16) / 2 = 3.
  if (checked_) TalvioIcons::paint(painter, QRectF(3, 3, 16, 16), tlIcon("check"), c.onBrand, 16);
}

ForwardRow::ForwardRow(const Chat& chat, bool selected, std::optional<QString> jobTitle, std::function<void()> onTap,
                       QWidget* parent)
    : TlTapTarget(parent), title_(chatTitleOf(chat)), selected_(selected) {
  setKey(QStringLiteral("forward.row.") + chat.id);
  const auto* group = chat.kind.as<GroupChatKind>();
  if (group) {
    // Groups show their member count and ignore jobTitle. For other chats a missing or blank job
    // title leaves subtitle_ unset, and no second line is added.
    subtitle_ = AppLocalizations::ofOrEnglish(this).chatHeaderMembers(int(group->memberCount));
  } else if (jobTitle && !jobTitle->trimmed().isEmpty()) {
    subtitle_ = jobTitle->trimmed();
  }
  setMinimumHeight(64);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(12);
  row->addWidget(new TlAvatar(title_, TlAvatarSize::list, group != nullptr, false));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* title = new TlText(title_, TalvioTypography::body().withWeight(600), ColorRole::ink);
  texts->addWidget(title);
  if (subtitle_) texts->addWidget(new TlText(*subtitle_, TalvioTypography::small(), ColorRole::inkMuted));
  row->addLayout(texts, 1);
  row->addWidget(new ForwardCheckBox(selected));
  setOnTap(std::move(onTap));
}

QAccessible::State ForwardRow::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.checkable = true;
  state.checked = selected_;
  return state;
}

}  // namespace talvio
