#include "app/shell/desktop_menu.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/nav_item.h"
#include "app/shell/shell_hooks.h"
#include "core/config/config_providers.h"
#include "core/di/async_value.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_count_badge.h"
#include "core/widgets/tl_text.h"
#include "features/account/application/my_profile_provider.h"
#include "features/settings/presentation/staging_badge.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The panel itself on the surface colour, with a border line on its end side.
class MenuPanel final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const auto c = TalvioColorsContext::colors(this);
    painter.fillRect(rect(), c.surface);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), c.border);
  }
};

}  // namespace

DesktopMenu::DesktopMenu(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("shell.desktop.menu.scrim"));
  // The scrim holds the focus only while the menu has nothing to focus.
  setFocusPolicy(Qt::ClickFocus);
  setAccessibleName(AppLocalizations::ofOrEnglish(this).shellMenu());
  hide();
  panel_ = new MenuPanel(this);
  panel_->setObjectName(QStringLiteral("shell.desktop.menuPanel"));
  auto again = [this](const auto&) { rebuild(); };
  watches_.push_back(container_.listen(appVersionProvider, again));
  watches_.push_back(container_.listen(myProfileProvider, again));
  watches_.push_back(container_.listen(shellCallsAvailableProvider, again));
  watches_.push_back(container_.listen(shellMissedCallCountProvider, again));
  rebuild();
}

DesktopMenu::~DesktopMenu() {
  for (auto& watch : watches_) watch.close();
}

void DesktopMenu::open() {
  if (!parentWidget()) return;
  setGeometry(parentWidget()->rect());
  if (!isVisible()) focusBefore_ = QApplication::focusWidget();
  show();
  raise();
  setFocus();
  // The keyboard starts on the first item.
  focusNextPrevChild(true);
}

bool DesktopMenu::focusNextPrevChild(bool next) {
  if (!isVisible()) return QWidget::focusNextPrevChild(next);
  QList<QWidget*> stops;
  // Items built again join the window's focus chain at its end, not after the
  // panel: the whole chain is walked for the panel's own.
  for (QWidget* w = panel_->nextInFocusChain(); w && w != panel_; w = w->nextInFocusChain()) {
    if (!panel_->isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) stops.append(w);
  }
  if (stops.isEmpty()) return true;
  const qsizetype at = stops.indexOf(QApplication::focusWidget());
  const qsizetype n = stops.size();
  const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
  stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void DesktopMenu::close() {
  const bool hadFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
  // Back to where it was before hiding: hiding first would pass the focus
  // through the next controls of the window on the way.
  if (hadFocus && focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
  hide();
}

void DesktopMenu::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  panel_->setGeometry(0, 0, std::min(panelWidth, width()), height());
}

void DesktopMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor scrim = TalvioColorsContext::colors(this).overlay;
  painter.fillRect(rect(), scrim);
}

void DesktopMenu::mousePressEvent(QMouseEvent* event) {
  if (!panel_->geometry().contains(event->position().toPoint())) close();
}

void DesktopMenu::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  // Up and Down go from entry to entry, as Tab does.
  if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && event->modifiers() == Qt::NoModifier) {
    focusNextPrevChild(event->key() == Qt::Key_Down);
    return;
  }
  QWidget::keyPressEvent(event);
}

void DesktopMenu::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  delete panel_->layout();
  for (auto* child : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->hide();
    child->deleteLater();
  }
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(0);

  const AsyncValue<Person> profile = container_.read(myProfileProvider);
  const Person* person = profile.valueOrNull();
  auto* header = new QWidget(panel_);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(20, 24, 20, 16);
  headerColumn->setSpacing(4);
  headerColumn->addWidget(new TlAvatar(person ? person->name : QString(), TlAvatarSize::lg, false, false, header));
  headerColumn->addSpacing(8);
  auto* name = new TlText(person ? person->name : QString(), TalvioTypography::heading(), ColorRole::ink, header);
  name->setObjectName(QStringLiteral("shell.menu.name"));
  headerColumn->addWidget(name);
  auto* job = new TlText(person ? person->jobTitle : QString(), TalvioTypography::small(), ColorRole::inkMuted, header);
  job->setObjectName(QStringLiteral("shell.menu.jobTitle"));
  headerColumn->addWidget(job);
  column->addWidget(header);
  column->addSpacing(8);

  auto& hooks = shellHooks();
  auto add = [&](const QString& key, const QString& icon, const QString& label, std::function<void()> act,
                 int count = 0) {
    NavItem::Params params{icon, label, false, count, {}};
    if (count > 0) params.badgeLabel = [this](int n) { return AppLocalizations::ofOrEnglish(this).navCallsMissed(n); };
    auto* entry = new NavItem(
        NavItem::Form::desktopMenu, std::move(params),
        [this, act = std::move(act)] {
          close();
          act();
        },
        panel_);
    entry->setKey(key);
    if (entry->badge()) entry->badge()->setObjectName(key + QStringLiteral(".badge"));
    column->addWidget(entry);
  };
  if (hooks.openNewGroup) {
    add(QStringLiteral("shell.menu.newGroup"), tlIcon("users-plus"), texts.shellNewGroup(),
        [this] { shellHooks().openNewGroup(parentWidget(), container_, router_); });
  }
  if (hooks.openNewChat) {
    add(QStringLiteral("shell.menu.newChat"), tlIcon("message-plus"), texts.shellNewChat(),
        [this] { shellHooks().openNewChat(parentWidget(), container_, router_); });
  }
  if (container_.read(shellCallsAvailableProvider)) {
    add(
        QStringLiteral("shell.menu.calls"), tlIcon("phone"), texts.navCalls(),
        [this] {
          if (shellHooks().showCalls) {
            shellHooks().showCalls(parentWidget(), container_, router_);
          } else {
            router_.go(AppRoutes::calls);
          }
        },
        container_.read(shellMissedCallCountProvider));
  }
  add(QStringLiteral("shell.menu.settings"), tlIcon("settings"), texts.navSettings(),
      [this] { router_.go(AppRoutes::settings); });
  column->addStretch(1);

  const AsyncValue<QString> version = container_.read(appVersionProvider);
  auto* versionLine = new TlText(version.valueOrNull() ? texts.appVersion(*version.valueOrNull()) : QString(),
                                 TalvioTypography::small(), ColorRole::inkMuted, panel_);
  versionLine->setObjectName(QStringLiteral("shell.menu.version"));
  versionLine->setAlignment(Qt::AlignHCenter);
  column->addWidget(versionLine);
  column->addWidget(new StagingBadge(container_, panel_));
}

}  // namespace talvio
