/*
 * A row that paints its title itself and leaves the value to a child field, which opens a pop-up
 * menu of the options. A tap on the field runs toggleMenu, which builds a fresh menu from params_,
 * and a chosen option goes to onChanged. The row does not store the new choice: the label and the
 * check mark follow the value given at construction. resizeEvent places the field, and paintEvent
 * gives the title the space left of it.
 */
#include "core/widgets/tl_select_row.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"

#include <QMenu>
#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

constexpr int chevron = 20;

}  // namespace

// The outlined field with the current label and a downward chevron.
class TlSelectRow::Field final : public TlTapTarget {
 public:
  // Starts inert, with the forbidden cursor, until the row's constructor gives it a tap. The label
  // has no setter, so a new value needs a new field.
  Field(TlSelectRow* row, QString title, QString label)
      : TlTapTarget(row, {10, false, 2, true}), title_(std::move(title)), label_(std::move(label)) {
    setInertCursor(Qt::ForbiddenCursor);
    setMinimumHeight(44);
  }

  QSize sizeHint() const override {
    // Inset 12, text, gap 8, chevron, inset 8, rounded up so that no fraction of the label is
    // lost: a label 50.3 wide gives 98.3, so 99.
    return {int(std::ceil(12 + textWidth(label_, TalvioTypography::body()) + 8 + chevron + 8)), 44};
  }
  QSize minimumSizeHint() const override { return {12 + 8 + chevron + 8, 44}; }

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return title_; }
  QString accessibleValue() const override { return label_; }
  QAccessible::State accessibleState() const override {
    QAccessible::State state = TlTapTarget::accessibleState();
    state.disabled = !interactive();
    state.hasPopup = true;
    return state;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!interactive()) painter.setOpacity(disabledAlpha);
    const auto c = colors();
    // Half a pixel in, so the 1 px outline covers whole pixels instead of being smeared over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(c.borderStrong, 1));
    painter.setBrush(c.surface);
    painter.drawRoundedRect(box, 9.5, 9.5);
    // Another half pixel in, with the radius cut to match, keeps the highlight inside the outline.
    paintHighlight(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), 9);
    const double chevronLeft = width() - 8 - chevron;
    drawTextLine(painter, QRectF(12, 4, std::max(0.0, chevronLeft - 8 - 12), height() - 8), label_,
                 TalvioTypography::body(), c.ink);
    TalvioIcons::paint(painter, QRectF(chevronLeft, 0, chevron, height()), tlIcon("chevron-down"), c.inkMuted,
                       chevron);
  }

 private:
  QString title_;
  QString label_;
};

TlSelectRow::TlSelectRow(Params params, QWidget* parent) : KitContainer(parent), params_(std::move(params)) {
  setAccessibleRole(QAccessible::Grouping);
  field_ = new Field(this, params_.title, params_.labelFor ? params_.labelFor(params_.value) : QString());
  field_->setKey(params_.fieldKey);
  if (params_.onChanged) field_->setOnTap([this] { toggleMenu(); });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QMenu* TlSelectRow::menu() const { return menu_; }

void TlSelectRow::toggleMenu() {
  if (menu_ && menu_->isVisible()) {
    menu_->close();
    return;
  }
  // A closed menu may still be waiting for its deferred deletion. If it is already gone, the
  // QPointer is null and the delete does nothing.
  delete menu_;
  menu_ = new QMenu(this);
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  const auto c = TalvioColorsContext::colors(this);
  const QPixmap check = TalvioIcons::pixmap(tlIcon("check"), 20, c.brand600, devicePixelRatioF());
  // A transparent icon of the same size keeps the other labels in line with the checked one.
  QPixmap empty(check.size());
  empty.setDevicePixelRatio(check.devicePixelRatio());
  empty.fill(Qt::transparent);
  for (const QVariant& option : params_.options) {
    QAction* action = menu_->addAction(option == params_.value ? QIcon(check) : QIcon(empty), params_.labelFor(option));
    if (params_.optionKey) action->setObjectName(params_.optionKey(option));
    action->setEnabled(bool(params_.onChanged));
    connect(action, &QAction::triggered, this, [this, option] {
      if (menu_) menu_->close();
      // onChanged may rebuild and delete this row; run a copy.
      auto onChanged = params_.onChanged;
      if (onChanged) onChanged(option);
    });
  }
  menu_->setMinimumWidth(field_->width());
  // popup returns at once; the choice arrives later through triggered.
  menu_->popup(field_->mapToGlobal(QPoint(0, field_->height())));
}

QSize TlSelectRow::sizeHint() const {
  const int title = int(std::ceil(textWidth(params_.title, TalvioTypography::body())));
  return {16 + title + 12 + field_->sizeHint().width() + 16, 56};
}

QSize TlSelectRow::minimumSizeHint() const { return {16 + 12 + field_->minimumSizeHint().width() + 16, 56}; }

void TlSelectRow::resizeEvent(QResizeEvent* event) {
  KitContainer::resizeEvent(event);
  // The field takes what it wants and shrinks when the row is narrow.
  const int room = std::max(field_->minimumSizeHint().width(), width() - 32 - 12 - 40);
  const int w = std::min(field_->sizeHint().width(), room);
  field_->setGeometry(width() - 16 - w, (height() - 44) / 2, w, 44);
}

void TlSelectRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double right = field_->x() - 12;
  drawTextLine(painter, QRectF(16, 0, std::max(0.0, right - 16), height()), params_.title, TalvioTypography::body(),
               TalvioColorsContext::colors(this).ink);
}

}  // namespace talvio
