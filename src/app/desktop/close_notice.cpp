#include "app/desktop/close_notice.h"

#include "app/desktop/desktop_platform.h"

#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_check_mark.h"
#include "core/widgets/tl_dialog.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kCloseNoticeMaxWidth = 440;
constexpr int kCloseNoticePadding = 24;

// "Do not show this again": a click anywhere on the row flips the tick.
class DontShowAgainRow final : public TlTapTarget {
 public:
  explicit DontShowAgainRow(QWidget* parent = nullptr) : TlTapTarget(parent) {
    setKey(QStringLiteral("closeNotice.dontShowAgainRow"));
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    mark_ = new TlCheckMark(false, true, this);
    mark_->setKey(QStringLiteral("closeNotice.dontShowAgain"));
    line->addWidget(mark_, 0, Qt::AlignVCenter);
    label_ = new TlText(AppLocalizations::ofOrEnglish(this).closeNoticeDontShowAgain(), TalvioTypography::body(),
                        ColorRole::ink, this);
    line->addWidget(label_, 1, Qt::AlignVCenter);
    setOnTap([this] {
      mark_->setSelected(!mark_->selected());
      notifyAccessibleChange();
    });
  }

  bool ticked() const { return mark_->selected(); }

  QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
  QString accessibleLabel() const override { return label_->text(); }
  QAccessible::State accessibleState() const override {
    QAccessible::State state = TlTapTarget::accessibleState();
    state.checkable = true;
    state.checked = mark_->selected();
    return state;
  }

 private:
  TlCheckMark* mark_ = nullptr;
  TlText* label_ = nullptr;
};

class CloseNoticeCard final : public TlRouteContent {
 public:
  explicit CloseNoticeCard(DesktopShellPlatform platform) {
    setObjectName(QStringLiteral("closeNotice.dialog"));
    const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
    setAccessibleName(texts.closeNoticeTitle());
    setAccessibleRole(QAccessible::AlertMessage);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCloseNoticePadding, kCloseNoticePadding, kCloseNoticePadding, kCloseNoticePadding);
    column->setSpacing(12);
    auto* title = new TlText(texts.closeNoticeTitle(), TalvioTypography::heading(), ColorRole::ink, this);
    title->setHeading(true);
    column->addWidget(title);
    column->addWidget(new TlText(hasMenuBar(platform) ? texts.closeNoticeMenuBarBody() : texts.closeNoticeBody(),
                                 TalvioTypography::body(), ColorRole::inkMuted, this));
    row_ = new DontShowAgainRow(this);
    column->addWidget(row_);
    auto* quit = new TlButton(
        texts.closeNoticeQuit(), [this] { finish(CloseNoticeChoice::quit); }, TlButtonVariant::secondary,
        TlButtonSize::desktop);
    quit->setKey(QStringLiteral("closeNotice.quit"));
    auto* keep = new TlButton(
        texts.closeNoticeKeepRunning(), [this] { finish(CloseNoticeChoice::keepRunning); }, TlButtonVariant::primary,
        TlButtonSize::desktop);
    keep->setKey(QStringLiteral("closeNotice.keepRunning"));
    keep->setAutofocus(true);
    column->addWidget(new TlWrap({quit, keep}, 8, 8, Qt::AlignRight));
  }

  QRect placeIn(const QSize& window) const override {
    const int margin = TlDialog::outerMargin(window);
    const int width = std::min(kCloseNoticeMaxWidth, std::max(0, window.width() - 2 * margin));
    const int height = std::min(heightForWidth(width), std::max(0, window.height() - 2 * margin));
    return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
  QSize sizeHint() const override { return {kCloseNoticeMaxWidth, heightForWidth(kCloseNoticeMaxWidth)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = TalvioColorsContext::colors(this);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.surfaceRaised);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
  }

 private:
  void finish(CloseNoticeChoice choice) {
    if (auto* route = TlModalRoute::of(this)) {
      route->close(QVariant::fromValue(QPair<int, bool>(static_cast<int>(choice), row_->ticked())));
    }
  }

  DontShowAgainRow* row_ = nullptr;
};

}  // namespace

QString CloseNoticeResult::toString() const {
  return QStringLiteral("CloseNoticeResult(CloseNoticeChoice.") +
         (choice == CloseNoticeChoice::quit ? QStringLiteral("quit") : QStringLiteral("keepRunning")) +
         QStringLiteral(", dontShowAgain: ") + (dontShowAgain ? QStringLiteral("true") : QStringLiteral("false")) +
         QLatin1Char(')');
}

QCoro::Task<std::optional<CloseNoticeResult>> showDesktopCloseNotice(QWidget* opener, DesktopShellPlatform platform) {
  auto* route = TlModalRoute::open(opener, new CloseNoticeCard(platform));
  const QVariant value = co_await route->result();
  if (value.metaType() != QMetaType::fromType<QPair<int, bool>>()) co_return std::nullopt;
  const auto [choice, tick] = value.value<QPair<int, bool>>();
  co_return CloseNoticeResult{static_cast<CloseNoticeChoice>(choice), tick};
}

}  // namespace talvio
