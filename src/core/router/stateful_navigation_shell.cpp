/*
 * Mirrors the router into a stack of navigators, one per branch of its route table. goBranch()
 * only asks the router; the widget itself changes in sync(), which reads the current branch and
 * its pages back. A branch's index, its place in the stack and its place in navigators_ are the
 * same number.
 */
#include "core/router/stateful_navigation_shell.h"

#include "core/router/app_router.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvio {

StatefulNavigationShell::StatefulNavigationShell(AppRouter& router, NavigatorView::PageFactory factory,
                                                 QWidget* parent)
    : QWidget(parent), router_(router), stack_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("router.shell"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  for (const auto& branch : router.table().branches) {
    auto* navigator = new NavigatorView(branch.navigatorKey, factory, stack_);
    stack_->addWidget(navigator);
    navigators_.push_back(navigator);
  }
}

int StatefulNavigationShell::currentIndex() const { return stack_->currentIndex(); }

void StatefulNavigationShell::goBranch(int index, bool initialLocation) { router_.goBranch(index, initialLocation); }

QString StatefulNavigationShell::locationPath() const { return router_.configuration().base.path; }

void StatefulNavigationShell::sync() {
  const auto branch = router_.currentBranch();
  // With no current branch, the last one shown stays and nothing is emitted.
  if (!branch) return;
  const int before = stack_->currentIndex();
  navigators_.at(*branch)->setPages(router_.branchPages(*branch));
  stack_->setCurrentIndex(*branch);
  // Stored before the signal, so a slot that calls sync() again does not set off a second
  // changed().
  if (before != *branch || shownLocation_ != router_.location()) {
    shownLocation_ = router_.location();
    Q_EMIT changed();
  }
}

}  // namespace talvio
