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

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

// The clock of the user's time format: 12-hour where it shows AM/PM.
bool groupWidgetsUse24Hour() {
  return !QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

}  // namespace

QString memberPresenceText(const GroupMemberView& view, const AppLocalizations& texts) {
  if (view.isMe || (view.presence && view.presence->isOnline)) return texts.online();
  const std::optional<QDateTime> seen = view.presence ? view.presence->lastSeenAt : std::nullopt;
  return formatLastSeen(seen, texts, Clock::current().now(), groupWidgetsUse24Hour());
}

std::optional<QString> groupRoleLabel(GroupRole role) {
  switch (role) {
    case GroupRole::owner:
      return groupTexts::owner;
    case GroupRole::admin:
      return groupTexts::admin;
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

QWidget* makeGroupMembersFailed(const QString& keyPrefix, std::function<void()> onRetry, bool compact,
                                QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(keyPrefix + QStringLiteral(".error"));
  auto* column = new QVBoxLayout(box);
  const int vertical = compact ? 16 : 32;
  column->setContentsMargins(16, vertical, 16, vertical);
  column->setSpacing(12);
  auto* text = new TlText(groupTexts::membersNotLoaded, TalvioTypography::body(), ColorRole::inkMuted, box);
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  auto* retry = new TlButton(groupTexts::tryAgain, std::move(onRetry), TlButtonVariant::secondary,
                             TlButtonSize::adaptive, box);
  retry->setKey(keyPrefix + QStringLiteral(".retry"));
  column->addWidget(retry, 0, Qt::AlignHCenter);
  return box;
}

namespace {

constexpr int kGroupTileGap = 8;
constexpr double kGroupTileMinWidth = 64;

}  // namespace

GroupActionTileView::GroupActionTileView(GroupActionTile tile, bool compact, QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{10, false, 2, true}), tile_(std::move(tile)), compact_(compact) {
  setObjectName(tile_.key);
  setOnTap(tile_.onTap);
  setHighlightCorners(10, 10);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GroupActionTileView::sizeHint() const {
  const QFontMetricsF metrics(TalvioTypography::caption().font());
  const int content = 8 + 20 + 4 + int(std::ceil(metrics.height())) + 8;
  return {64, std::max(compact_ ? 56 : 60, content)};
}

void GroupActionTileView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors colors = TalvioColorsContext::colors(this);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(card, 10, 10);
  painter.fillPath(shape, colors.surface);
  painter.save();
  painter.setClipPath(shape);
  paintHighlight(painter, QRectF(rect()), 10);
  painter.restore();
  painter.setPen(QPen(colors.border, 1));
  painter.drawPath(shape);

  const QColor ink = compact_ ? colors.ink : colors.brand600;
  const TextStyle style = TalvioTypography::caption();
  const QFontMetricsF metrics(style.font());
  const double block = 20 + 4 + metrics.height();
  const double top = (height() - block) / 2;
  TalvioIcons::paint(painter, QRectF(0, top, width(), 20), tile_.icon, ink, 20);
  painter.setFont(style.font());
  painter.setPen(ink);
  const QRectF labelRect(4, top + 24, width() - 8, metrics.height());
  painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(tile_.label, Qt::ElideRight, labelRect.width()));
}

GroupActionTiles::GroupActionTiles(const std::vector<GroupActionTile>& tiles, bool compact, QWidget* parent)
    : QWidget(parent) {
  for (const GroupActionTile& tile : tiles) tiles_.push_back(new GroupActionTileView(tile, compact, this));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int GroupActionTiles::columnsFor(double width, int tiles, double textScale) {
  if (tiles <= 0) return 0;
  const double each = (width - (tiles - 1) * kGroupTileGap) / tiles;
  if (each < kGroupTileMinWidth * textScale && tiles > 2) return 2;
  return tiles;
}

double GroupActionTiles::textScale() const {
  // The scaled size of 12 px text over 12: the desktop's font settings show here.
  return std::max(1.0, QFontInfo(TalvioTypography::caption().font()).pixelSize() / 12.0);
}

int GroupActionTiles::heightForWidth(int width) const {
  if (tiles_.empty()) return 0;
  const int columns = columnsFor(width, int(tiles_.size()), textScale());
  const int rows = (int(tiles_.size()) + columns - 1) / columns;
  const int tile = tiles_.front()->sizeHint().height();
  return rows * tile + (rows - 1) * kGroupTileGap;
}

QSize GroupActionTiles::sizeHint() const {
  if (tiles_.empty()) return {0, 0};
  const int width = int(tiles_.size()) * 64 + (int(tiles_.size()) - 1) * kGroupTileGap;
  return {width, heightForWidth(width)};
}

QSize GroupActionTiles::minimumSizeHint() const { return {0, heightForWidth(std::max(width(), 1))}; }

void GroupActionTiles::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void GroupActionTiles::place() {
  if (tiles_.empty()) return;
  const int columns = this->columns();
  const double each = (width() - (columns - 1) * kGroupTileGap) / double(columns);
  const int tileHeight = tiles_.front()->sizeHint().height();
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const int column = int(i) % columns;
    const int row = int(i) / columns;
    const int x = int(std::round(column * (each + kGroupTileGap)));
    const int right = int(std::round(column * (each + kGroupTileGap) + each));
    tiles_[i]->setGeometry(x, row * (tileHeight + kGroupTileGap), right - x, tileHeight);
  }
  // The height depends on the width: the layout above asks again.
  if (height() != heightForWidth(width())) updateGeometry();
}

QWidget* makeGroupActionTiles(const std::vector<GroupActionTile>& tiles, bool compact, QWidget* parent) {
  return new GroupActionTiles(tiles, compact, parent);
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
    const QVariant value = entry.value;
    auto* row = new TlListRow(
        {.title = entry.label, .icon = entry.icon, .destructive = entry.destructive},
        [this, value] {
          if (onChoose_) onChoose_(value);
        },
        page_);
    row->setObjectName(entry.key);
    column->addWidget(row);
  }
  auto* scroll = new TlScrollView(this);
  scroll->setPage(page_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

QRect MemberActionsSheet::placeIn(const QSize& window) const { return bottomSheetPlacement(*page_, window); }

void MemberActionsSheet::paintEvent(QPaintEvent*) {
  paintBottomSheet(*this, TalvioColorsContext::colors(this).surfaceRaised);
}

}  // namespace talvio
