/*
 * Shows a tip above a child widget until the user dismisses it. DesktopRunningTip works out from
 * the platform and the stored choice whether the tip is wanted; WithDesktopRunningTip listens to
 * that value and to the pending device approvals, and builds or removes the banner in refresh().
 * The banner does not hide itself: its button calls dismiss() on the notifier, and the changed
 * value leads back to refresh(). The wrapper is registered with the chats home during static
 * initialisation.
 */
#include "app/desktop/desktop_running_tip.h"

#include "app/desktop/desktop_platform.h"
#include "app/desktop/desktop_running_tip_state.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/router/branch_home_parts.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/devices/application/device_providers.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kDesktopRunningTipIconSize = 20;

// The colour is looked up at each paint and not stored, so a repaint is enough to follow the
// theme.
class TipIcon final : public QWidget {
 public:
  explicit TipIcon(QWidget* parent) : QWidget(parent) { setFixedSize(kDesktopRunningTipIconSize, kDesktopRunningTipIconSize); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TalvioIcons::paint(painter, rect(), tlIcon("info-circle"), TalvioColorsContext::colors(this).brand600,
                       kDesktopRunningTipIconSize);
  }
};

}  // namespace

// Without a desktop platform this answers before it fetches the preferences. In a first build
// preferences_ then stays null, which is why dismiss() tests it.
QCoro::Task<bool> DesktopRunningTip::build(Ref& ref) {
  if (!ref.watch(desktopShellPlatformProvider)) co_return false;
  preferences_ = ref.watch(desktopPreferencesProvider);
  auto preferences = preferences_;
  const bool dismissed = co_await preferences->runningTipDismissed();
  co_return !dismissed;
}

// The value changes before the choice is stored, so the banner need not wait for the store. The
// pointer declared in the condition keeps the preferences alive until the await is over.
QCoro::Task<> DesktopRunningTip::dismiss() {
  setData(false);
  if (auto preferences = preferences_) co_await preferences->dismissRunningTip();
}

const NotifierProvider<DesktopRunningTip> desktopRunningTipProvider{QStringLiteral("desktopRunningTipProvider")};

DesktopRunningTipBanner::DesktopRunningTipBanner(DesktopShellPlatform platform, std::function<void()> onDismiss,
                                                 QWidget* parent)
    : KitContainer(parent) {
  setObjectName(QStringLiteral("desktop.runningTip"));
  setLiveRegion(true);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  text_ = hasMenuBar(platform) ? texts.runningTipMenuBarText() : texts.runningTipText();
  icon_ = new TipIcon(this);
  label_ = new TlText(text_, TalvioTypography::body(), ColorRole::ink, this);
  auto* button = new TlButton(texts.runningTipDismiss(), std::move(onDismiss), TlButtonVariant::ghost,
                              TlButtonSize::desktop, this);
  button->setKey(QStringLiteral("desktop.runningTip.dismiss"));
  button_ = button;
  arrange(false);
}

// Switches between the one-row and the stacked form. The test of layout() lets the first call
// through: inline_ starts as false, so arrange(false) in the constructor would otherwise return
// without having made a layout.
void DesktopRunningTipBanner::arrange(bool inlineForm) {
  if (layout() && inline_ == inlineForm) return;
  inline_ = inlineForm;
  // A widget holds one layout at a time, so the old one must go before the new grid is created.
  // Deleting it leaves the icon, label and button alone, because they are children of the banner.
  delete layout();
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 12, 12, 12);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  grid->addWidget(icon_, 0, 0, Qt::AlignTop);
  grid->addWidget(label_, 0, 1);
  if (inlineForm) {
    grid->addWidget(button_, 0, 2, Qt::AlignVCenter);
  } else {
    // Column 1 puts the button under the text, not under the icon.
    grid->addWidget(button_, 1, 1, Qt::AlignLeft);
  }
  grid->setColumnStretch(1, 1);
}

void DesktopRunningTipBanner::resizeEvent(QResizeEvent* event) {
  KitContainer::resizeEvent(event);
  // At 400 px the form is inline, at 399 px stacked. Resizes that stay on one side of the limit
  // return early in arrange() and rebuild nothing.
  arrange(width() >= inlineMinWidth);
}

void DesktopRunningTipBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = TalvioColorsContext::colors(this);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.surface);
  // A 1 px pen is centred on its path. Moving the path in by half a pixel, from 0..400 to
  // 0.5..399.5 for a width of 400, keeps the whole border inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

WithDesktopRunningTip::WithDesktopRunningTip(ProviderContainer& container, QWidget* child, QMargins padding,
                                             QWidget* parent)
    : QWidget(parent), container_(container), padding_(padding) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  slot_ = new QWidget(this);
  auto* slotLayout = new QVBoxLayout(slot_);
  slotLayout->setContentsMargins(padding_);
  // The padding belongs to the slot, so hiding the slot takes away the empty space along with the
  // tip.
  slot_->hide();
  column->addWidget(slot_);
  child->setParent(this);
  column->addWidget(child, 1);
  // Subscribing comes last because refresh() uses slot_ and its layout.
  tip_ = container_.listen(
      desktopRunningTipProvider, [this](const AsyncValue<bool>&) { refresh(); }, true);
  approvals_ = container_.listen(
      pendingDeviceApprovalsProvider, [this](const auto&) { refresh(); }, true);
}

// Both callbacks hold this, so the subscriptions are closed before the members go.
WithDesktopRunningTip::~WithDesktopRunningTip() {
  tip_.close();
  approvals_.close();
}

// Both listeners end here, and both values are read afresh, so it does not matter which one
// changed. A tip without a value counts as not wanted, while approvals without a value count as
// none pending. With the tip on and one approval pending, wanted is false; once the approval is
// gone, a new banner is built.
void WithDesktopRunningTip::refresh() {
  const AsyncValue<bool> tip = container_.read(desktopRunningTipProvider);
  const auto approvals = container_.read(pendingDeviceApprovalsProvider);
  const bool* show = tip.valueOrNull();
  const bool pending = approvals.valueOrNull() && !approvals.valueOrNull()->isEmpty();
  const bool wanted = show && *show && !pending;
  // Nothing to do when the banner's presence already matches; this also prevents a second banner
  // when both values change in turn.
  if (wanted == static_cast<bool>(banner_)) return;
  if (!wanted) {
    banner_->hide();
    // This can run from within the click on the banner's own button, by way of dismiss(), so the
    // deletion waits for the event loop. Clearing banner_ right away lets a later refresh() build
    // a new one.
    banner_->deleteLater();
    banner_ = nullptr;
    slot_->hide();
    return;
  }
  // The fallback has no menu bar, so it selects the tray wording.
  const auto platform = container_.read(desktopShellPlatformProvider).value_or(DesktopShellPlatform::windows);
  banner_ = new DesktopRunningTipBanner(platform, [this] {
    auto tipNotifier = container_.read(desktopRunningTipProvider.notifier());
    spawn(tipNotifier->dismiss());
  });
  slot_->layout()->addWidget(banner_);
  slot_->show();
}

namespace {

// The chats home carries the tip, and sits below the shell.
const bool runningTipFilled = (branchHomeParts().withRunningTip = [](ProviderContainer& container,
                                                                      QWidget* child) -> QWidget* {
                                 // The caller receives the wrapper in place of the child, which
                                 // becomes the wrapper's own. The comma expression around this
                                 // assignment only gives the constant a value, so that the
                                 // assignment runs at start-up.
                                 return new WithDesktopRunningTip(container, child);
                               },
                               true);

}  // namespace

}  // namespace talvio
