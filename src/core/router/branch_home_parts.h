#pragma once

#include "core/router/app_branch.h"

#include <functional>

class QWidget;

namespace talvio {

class ProviderContainer;

// The parts of the shell that a branch's home screen carries. The shell (app/)
// sits above the features whose screens these are, so it fills them when it
// loads; unfilled, a home has no bar and its content stands alone.
struct BranchHomeParts {
  // The one-pane layout's bottom bar with `branch` selected.
  std::function<QWidget*(AppBranch branch, ProviderContainer& container, QWidget* parent)> phoneNavBar;
  // `child` with the desktop's "still running" tip above it, while it is due.
  std::function<QWidget*(ProviderContainer& container, QWidget* child)> withRunningTip;
};

BranchHomeParts& branchHomeParts();

}  // namespace talvio
