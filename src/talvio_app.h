#pragma once

#include "core/di/provider_container.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/theme_mode_setting.h"
#include "core/utils/lifetime.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace talvio {

class RouterView;
class SnackBarMessenger;

// Puts an application-wide host around a page and returns the wrapped widget.
using PageWrapper = std::function<QWidget*(QWidget* page, ProviderContainer& container)>;

// The wrappers around every page, from the outside in.
std::vector<PageWrapper> pageWrappers();

// The root view: the main window that joins the router, the theme, the texts
// and the application-wide hosts around the page being shown. Its theme follows
// the theme mode (and, in system mode, the desktop's scheme), switching over 200 ms.
class TalvioApp final : public QWidget {
  Q_OBJECT

 public:
  // Uses the container without owning it.
  explicit TalvioApp(ProviderContainer& container, QWidget* parent = nullptr);

  ThemeMode themeMode() const { return themeMode_; }
  // The page inside the wrappers.
  QWidget* page() const { return page_; }
  // What shows the router's pages.
  RouterView* routerView() const { return routerView_; }

 protected:
  bool focusNextPrevChild(bool next) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyThemeMode(ThemeMode mode);
  static Brightness brightnessOf(ThemeMode mode);

  ProviderContainer& container_;
  ThemeMode themeMode_ = ThemeMode::system;
  QWidget* page_ = nullptr;
  RouterView* routerView_ = nullptr;
  // Notices for the whole window, made when the first one comes.
  QPointer<SnackBarMessenger> notices_;
  bool iconAsked_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
