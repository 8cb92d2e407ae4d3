#include "app/shell/phone_nav_bar.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/nav_item.h"
#include "app/shell/shell_hooks.h"
#include "core/router/branch_home_parts.h"
#include "core/router/stateful_navigation_shell.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_count_badge.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>

namespace talvio {

PhoneNavBar::PhoneNavBar(AppBranch branch, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), branch_(branch), container_(container) {
  setObjectName(QStringLiteral("shell.nav"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 12);
  row->setSpacing(0);
  calls_ = container_.listen(shellCallsAvailableProvider, [this](const bool&) { rebuild(); });
  missed_ = container_.listen(shellMissedCallCountProvider, [this](const int&) { rebuild(); });
  rebuild();
}

PhoneNavBar::~PhoneNavBar() {
  calls_.close();
  missed_.close();
}

StatefulNavigationShell* PhoneNavBar::shellOf(const QWidget* widget) {
  for (QWidget* at = widget ? widget->parentWidget() : nullptr; at; at = at->parentWidget()) {
    if (auto* shell = qobject_cast<StatefulNavigationShell*>(at)) return shell;
  }
  return nullptr;
}

NavItem* PhoneNavBar::item(const QString& key) const { return findChild<NavItem*>(key); }

void PhoneNavBar::go(AppBranch target) {
  StatefulNavigationShell* shell = shellOf(this);
  if (!shell) return;
  shell->goBranch(target.index(), shell->currentIndex() == target.index());
}

void PhoneNavBar::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  for (auto* old : findChildren<NavItem*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  auto add = [&](AppBranch target, const QString& key, const QString& icon, const QString& label, int count) {
    NavItem::Params params{icon, label, branch_ == target, count, {}};
    if (target == AppBranch::calls)
      params.badgeLabel = [this](int n) { return AppLocalizations::ofOrEnglish(this).navCallsMissed(n); };
    auto* item = new NavItem(
        NavItem::Form::phoneBar, std::move(params), [this, target] { go(target); }, this);
    item->setKey(key);
    if (item->badge()) item->badge()->setObjectName(key + QStringLiteral(".badge"));
    layout()->addWidget(item);
  };
  add(AppBranch::chats, QStringLiteral("shell.nav.chats"), tlIcon("message-circle"), texts.navChats(), 0);
  if (container_.read(shellCallsAvailableProvider)) {
    add(AppBranch::calls, QStringLiteral("shell.nav.calls"), tlIcon("phone"), texts.navCalls(),
        container_.read(shellMissedCallCountProvider));
  }
  add(AppBranch::settings, QStringLiteral("shell.nav.settings"), tlIcon("settings"), texts.navSettings(), 0);
}

void PhoneNavBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  painter.fillRect(rect(), c.surface);
  painter.fillRect(QRect(0, 0, width(), 1), c.border);
}

namespace {

// The branch homes carry the bar, and sit below the shell.
const bool phoneNavBarFilled =
    (branchHomeParts().phoneNavBar = [](AppBranch branch, ProviderContainer& container, QWidget* parent) -> QWidget* {
       return new PhoneNavBar(branch, container, parent);
     },
     true);

}  // namespace

}  // namespace talvio
