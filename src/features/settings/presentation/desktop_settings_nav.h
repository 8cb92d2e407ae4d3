#pragma once

#include "core/di/provider_container.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace talvio {

class AppRouter;
class NavItem;

// The settings sections in the desktop shell's list pane: "Back to chats",
// the heading, and one item per available section, the one the current path
// belongs to selected. Sections whose page no feature offers yet are left out.
class DesktopSettingsNav final : public QWidget {
  Q_OBJECT

 public:
  DesktopSettingsNav(ProviderContainer& container, AppRouter& router, std::function<void()> onBack,
                     QWidget* parent = nullptr);
  ~DesktopSettingsNav() override;

  void setCurrentPath(const QString& path);
  QString currentPath() const { return currentPath_; }
  NavItem* item(const QString& key) const;

 private:
  void rebuild();

  ProviderContainer& container_;
  AppRouter& router_;
  std::function<void()> onBack_;
  QString currentPath_;
  QWidget* items_ = nullptr;
  ProviderSubscription capabilities_;
};

}  // namespace talvio
