#include "core/widgets/tl_device_row.h"

#include "core/widgets/tl_card.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"

#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

constexpr int kDeviceRowPadX = 16;
constexpr int kDeviceRowPadY = 12;
constexpr int well = 40;
constexpr int kDeviceRowGap = 12;
constexpr int textStart = well + kDeviceRowGap;

}  // namespace

TlDeviceRow::TlDeviceRow(Params params, std::vector<QWidget*> actions, QWidget* parent)
    : KitContainer(parent), params_(std::move(params)), actions_(std::move(actions)) {
  setAccessibleRole(QAccessible::Grouping);
  setAccessibleName(params_.title);
  title_ = new TlText(params_.title, TalvioTypography::strongBody(), ColorRole::ink, this);
  if (params_.status) badge_ = new TlStatusBadge(*params_.status, this);
  detail_ = new TlText(params_.detail, TalvioTypography::small(), ColorRole::inkMuted, this);
  error_ = new TlText(QString(), TalvioTypography::small(), ColorRole::danger, this);
  error_->setLiveRegion(true);
  error_->setObjectName(QStringLiteral("tlDeviceRow.error"));
  for (QWidget* action : actions_) action->setParent(this);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setError(params_.error);
}

void TlDeviceRow::setError(std::optional<QString> error) {
  params_.error = std::move(error);
  error_->setVisible(params_.error.has_value());
  if (params_.error) error_->setText(*params_.error);
  updateGeometry();
  arrange(width(), true);
}

bool TlDeviceRow::inlineAt(int width) const {
  return WidthClassContext::isTwoPane(*this) && width - 2 * kDeviceRowPadX >= inlineMinWidth;
}

int TlDeviceRow::arrangeTexts(QPoint origin, int width, bool apply) const {
  width = std::max(0, width);
  const int titleWidth = std::min(width, int(std::ceil(title_->sizeHint().width())));
  const int titleHeight = title_->heightForWidth(std::max(1, titleWidth));
  int lineHeight = titleHeight;
  int y = origin.y();
  if (badge_) {
    const QSize badge = badge_->sizeHint();
    if (titleWidth + 8 + badge.width() <= width) {
      lineHeight = std::max(titleHeight, badge.height());
      if (apply) {
        title_->setGeometry(origin.x(), y + (lineHeight - titleHeight) / 2, titleWidth, titleHeight);
        badge_->setGeometry(origin.x() + titleWidth + 8, y + (lineHeight - badge.height()) / 2, badge.width(),
                            badge.height());
      }
    } else {
      // The badge wraps under the name instead of overlapping it.
      if (apply) {
        title_->setGeometry(origin.x(), y, titleWidth, titleHeight);
        badge_->setGeometry(origin.x(), y + titleHeight + 4, std::min(badge.width(), width), badge.height());
      }
      lineHeight = titleHeight + 4 + badge.height();
    }
  } else if (apply) {
    title_->setGeometry(origin.x(), y, titleWidth, titleHeight);
  }
  y += lineHeight;
  const int detailHeight = detail_->heightForWidth(std::max(1, width));
  if (apply) detail_->setGeometry(origin.x(), y, width, detailHeight);
  return lineHeight + detailHeight;
}

int TlDeviceRow::arrange(int width, bool apply) const {
  const bool row = inlineAt(width);
  if (apply) inline_ = row;
  const int inner = std::max(0, width - 2 * kDeviceRowPadX);
  int y = kDeviceRowPadY;
  if (row) {
    const int rest = std::max(0, inner - textStart - (actions_.empty() ? 0 : kDeviceRowGap));
    const int textWidth = actions_.empty() ? rest : rest * 3 / 5;
    const int actionsWidth = rest - textWidth;
    const int texts = arrangeTexts({}, textWidth, false);
    const int actions =
        actions_.empty() ? 0 : wrapWidgets(actions_, QRect(0, 0, actionsWidth, 0), 8, 8, Qt::AlignRight, false);
    const int line = std::max({well, texts, actions});
    if (apply) {
      well_ = QRect(kDeviceRowPadX, y + (line - well) / 2, well, well);
      arrangeTexts({kDeviceRowPadX + textStart, y + (line - texts) / 2}, textWidth, true);
      if (!actions_.empty()) {
        wrapWidgets(actions_, QRect(width - kDeviceRowPadX - actionsWidth, y + (line - actions) / 2, actionsWidth, 0), 8, 8,
                    Qt::AlignRight, true);
      }
    }
    y += line;
  } else {
    const int textWidth = std::max(0, inner - textStart);
    const int texts = arrangeTexts({}, textWidth, false);
    const int line = std::max(well, texts);
    if (apply) {
      well_ = QRect(kDeviceRowPadX, y + (line - well) / 2, well, well);
      arrangeTexts({kDeviceRowPadX + textStart, y + (line - texts) / 2}, textWidth, true);
    }
    y += line;
    if (!actions_.empty()) {
      y += kDeviceRowGap;
      // One line from the text column; each action shrinks alike when they do not fit.
      const int room = std::max(0, inner - textStart);
      int wanted = 8 * int(actions_.size() - 1);
      int height = 0;
      for (QWidget* action : actions_) {
        wanted += action->sizeHint().width();
        height = std::max(height, action->sizeHint().height());
      }
      const double scale = wanted > room && wanted > 0
                               ? double(room - 8 * int(actions_.size() - 1)) / (wanted - 8 * int(actions_.size() - 1))
                               : 1.0;
      if (apply) {
        int x = kDeviceRowPadX + textStart;
        for (QWidget* action : actions_) {
          const QSize hint = action->sizeHint();
          const int w = std::max(action->minimumSizeHint().width(), int(hint.width() * scale));
          action->setGeometry(x, y + (height - hint.height()) / 2, w, hint.height());
          x += w + 8;
        }
      }
      y += height;
    }
  }
  if (params_.error) {
    y += 8;
    const int errorWidth = std::max(1, inner - textStart);
    const int h = error_->heightForWidth(errorWidth);
    if (apply) error_->setGeometry(kDeviceRowPadX + textStart, y, errorWidth, h);
    y += h;
  }
  return y + kDeviceRowPadY;
}

int TlDeviceRow::heightForWidth(int width) const { return arrange(width, false); }

QSize TlDeviceRow::sizeHint() const { return {480, heightForWidth(480)}; }

QSize TlDeviceRow::minimumSizeHint() const { return {2 * kDeviceRowPadX + textStart, 2 * kDeviceRowPadY + well}; }

void TlDeviceRow::resizeEvent(QResizeEvent* event) {
  KitContainer::resizeEvent(event);
  arrange(width(), true);
}

void TlDeviceRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = TalvioColorsContext::colors(this);
  TlCard::paintFrame(painter, rect(), c.border, c.surface);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.surfaceSunken);
  painter.drawRoundedRect(QRectF(well_), 10, 10);
  TalvioIcons::paint(painter, QRectF(well_), params_.icon, c.inkMuted, 20);
}

}  // namespace talvio
