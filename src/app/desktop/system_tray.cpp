/*
 * Shows the program's icon and menu in the desktop's tray, and keeps the wanted menu while there
 * is no tray. show() creates the icon when needed, then updates the native menu in place or
 * rebuilds it. Without a tray the menu waits in waiting_; recheck(), run by a timer and by bus
 * signals, shows it once a tray appears and takes the icon down when the tray goes. Icon clicks,
 * menu openings and chosen entries go out through iconActivations_, menuOpened_ and actions_,
 * which the destructor closes.
 */
#include "app/desktop/system_tray.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/assets.h"
#include "core/diagnostics/uncaught_errors.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFont>
#include <QGuiApplication>
#include <QIconEngine>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include <algorithm>
#include <memory>

namespace talvio {

namespace {

const QString kSystemTrayLog = QStringLiteral("talvio.desktop");

// Call it only from a catch block: it names the exception being handled at that moment.
void warnCouldNot(const QString& what) {
  developerLog(kSystemTrayLog, LogLevel::warning,
               QStringLiteral("could not ") + what + QStringLiteral(": ") + errorTypeName(std::current_exception()));
}

QString logoAsset() { return assetPath(QStringLiteral("assets/images/talvio-logo.svg")); }

QPixmap logoPixmap(QSvgRenderer& renderer, int size) {
  // A logo that could not be loaded gives a null pixmap, which badged() passes through and
  // refreshImage() skips.
  if (!renderer.isValid()) return {};
  QPixmap pixmap(size, size);
  // A new pixmap has undefined content, which would show around the logo.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, size, size));
  return pixmap;
}

// The logo drawn at each size when it is asked for: a window asks for every
// size once, when it is made, and its icon then holds no pixmaps.
class LogoIconEngine final : public QIconEngine {
 public:
  explicit LogoIconEngine(std::shared_ptr<QSvgRenderer> renderer) : renderer_(std::move(renderer)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    renderer_->render(painter, QRectF(rect));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    // The logo is drawn square on the shorter side: a request for 48 by 32 gives 32 by 32.
    return logoPixmap(*renderer_, std::min(size.width(), size.height()));
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) sizes.append(QSize(size, size));
    return sizes;
  }
  // Copies share the parsed logo, so cloning an icon does not read the file again.
  QIconEngine* clone() const override { return new LogoIconEngine(renderer_); }
  QString key() const override { return QStringLiteral("talvio-logo"); }

 private:
  std::shared_ptr<QSvgRenderer> renderer_;
};

// The logo with `label` in a red pill at its top right corner.
QPixmap badged(QPixmap base, const QString& label) {
  // The pixmap comes in by value, so painting on it leaves the caller's copy as it was.
  if (label.isEmpty() || base.isNull()) return base;
  QPainter painter(&base);
  painter.setRenderHint(QPainter::Antialiasing);
  const double size = base.width();
  QFont font;
  font.setBold(true);
  font.setPixelSize(static_cast<int>(size * 0.36));
  painter.setFont(font);
  const double height = size * 0.5;
  // At 32 pixels the font is 11 pixels high and the pill 16. A label 12 wide gives 12 + 5.12 =
  // 17.12, while a narrow one is held at 16, which makes the pill a circle.
  const double width = std::max(height, QFontMetricsF(font).horizontalAdvance(label) + size * 0.16);
  const QRectF pill(size - width, 0, width, height);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xE5, 0x39, 0x35));
  painter.drawRoundedRect(pill, height / 2, height / 2);
  painter.setPen(Qt::white);
  painter.drawText(pill, Qt::AlignCenter, label);
  return base;
}

}  // namespace

// One native menu, submenus included, with one slot per entry.
struct NativeSystemTray::BuiltMenu {
  // Slot i belongs to entry i of the list the menu was built from; matches() and update() rely on
  // that.
  struct Slot {
    QAction* action = nullptr;  // none for a separator
    std::unique_ptr<BuiltMenu> submenu;
    std::optional<TrayAction> trayAction;
    bool checkable = false;
  };

  // Declared before slots and so destroyed after them: the submenus go while the menu that shows
  // them still stands.
  std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
  std::vector<Slot> slots;

  BuiltMenu(const std::vector<TrayMenuEntry>& entries, const std::function<void(TrayAction)>& onAction) {
    for (const TrayMenuEntry& entry : entries) {
      const auto* entryItem = std::get_if<TrayMenuItem>(&entry);
      if (!entryItem) {
        menu->addSeparator();
        // An empty slot keeps the positions in step with the entries.
        slots.push_back(Slot{});
        continue;
      }
      Slot slot;
      slot.action = menu->addAction(entryItem->label);
      slot.trayAction = entryItem->action;
      slot.checkable = entryItem->checked.has_value();
      slot.action->setCheckable(slot.checkable);
      if (entryItem->submenu) {
        // The slot owns the submenu, since setMenu() on an action does not take it over.
        slot.submenu = std::make_unique<BuiltMenu>(*entryItem->submenu, onAction);
        slot.submenu->menu->setTitle(entryItem->label);
        slot.action->setMenu(slot.submenu->menu.get());
      }
      if (const auto action = entryItem->action) {
        // The menu is the context, so the connection ends with it. The action is copied, as the
        // entry need not outlive the constructor.
        QObject::connect(slot.action, &QAction::triggered, menu.get(),
                         [onAction, action = *action] { onAction(action); });
      }
      apply(slot.action, *entryItem);
      slots.push_back(std::move(slot));
    }
  }

  static void apply(QAction* action, const TrayMenuItem& entry) {
    if (action->text() != entry.label) action->setText(entry.label);
    action->setEnabled(entry.enabled);
    // Setting the mark does not emit triggered, so an update is not reported as a choice by the
    // user.
    if (entry.checked) action->setChecked(*entry.checked);
  }

  // Whether `entries` have the structure this menu was built with.
  bool matches(const std::vector<TrayMenuEntry>& entries) const {
    // Labels, enabled states and the marks themselves may differ, as apply() can change them in
    // place. A different number of entries, or another action, separator, submenu or checkable
    // state at some position, calls for a new menu.
    if (entries.size() != slots.size()) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Slot& slot = slots[i];
      const auto* entry = std::get_if<TrayMenuItem>(&entries[i]);
      if (!entry) {
        if (slot.action) return false;
        continue;
      }
      if (!slot.action || slot.trayAction != entry->action || slot.checkable != entry->checked.has_value())
        return false;
      if (static_cast<bool>(slot.submenu) != entry->submenu.has_value()) return false;
      if (slot.submenu && !slot.submenu->matches(*entry->submenu)) return false;
    }
    return true;
  }

  // Call it only after matches() returned true: slots are indexed by the position of the entry,
  // and a longer list would run past their end.
  void update(const std::vector<TrayMenuEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto* entry = std::get_if<TrayMenuItem>(&entries[i]);
      if (!entry || !slots[i].action) continue;
      apply(slots[i].action, *entry);
      if (entry->submenu && slots[i].submenu) slots[i].submenu->update(*entry->submenu);
    }
  }

  QAction* find(const QString& label) const {
    for (const Slot& slot : slots) {
      // Exact text, searched depth first, and the first of several equal labels wins. An entry
      // that opens a submenu is not returned itself; only what it contains is searched.
      if (slot.action && slot.action->text() == label && !slot.submenu) return slot.action;
      if (slot.submenu) {
        if (QAction* inner = slot.submenu->find(label)) return inner;
      }
    }
    return nullptr;
  }
};

namespace {

const QString kTrayWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Whether a StatusNotifier host (the panel that draws tray icons) is registered now.
bool statusNotifierHostPresent() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kTrayWatcherService)) {
    return false;
  }
  QDBusMessage asking =
      QDBusMessage::createMethodCall(kTrayWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  asking << kTrayWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
  // Blocks for at most one second, and no reply in that time counts as no host.
  const QDBusMessage answer = bus.call(asking, QDBus::Block, 1000);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
  // The property arrives wrapped in a D-Bus variant, so it is unwrapped before it is read as a
  // boolean.
  return qdbus_cast<QDBusVariant>(answer.arguments().first()).variant().toBool();
}

// Qt decides once per run whether tray icons go over the session bus, the first
// time it is asked: asking before a panel's host is there would fix it to "no"
// for good. So the bus is asked first, and Qt only where X11's own tray can serve.
bool desktopHasTray() {
  if (statusNotifierHostPresent()) return true;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace

NativeSystemTray::NativeSystemTray(Availability available)
    : available_(std::move(available)), clock_(Clock::current()) {
  // A check passed in replaces the desktop's own, both when the icon is created and on every
  // recheck.
  if (!available_) available_ = desktopHasTray;
  // A panel that starts (or restarts) after the program registers its host here.
  auto* watcher = new QDBusServiceWatcher(kTrayWatcherService, QDBusConnection::sessionBus(),
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
  // Covers the watcher service itself coming or going; the signal below covers a host that
  // registers with a watcher already running.
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { recheck(); });
  // SLOT() is resolved by name at run time, so recheck() must remain a slot without arguments.
  QDBusConnection::sessionBus().connect(kTrayWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                        kTrayWatcherService, QStringLiteral("StatusNotifierHostRegistered"), this,
                                        SLOT(recheck()));
}

NativeSystemTray::~NativeSystemTray() {
  // The timer goes first so that it cannot start another recheck. The icon is deleted here rather
  // than as a child of this object, which would happen only after built_ and its menu are gone.
  recheckTimer_.reset();
  delete icon_;
  actions_.close();
  menuOpened_.close();
  iconActivations_.close();
}

QIcon NativeSystemTray::programIcon() {
  // One parse of the logo for every size.
  auto renderer = std::make_shared<QSvgRenderer>(logoAsset());
  if (!renderer->isValid()) return {};
  // The icon takes ownership of the engine.
  return QIcon(new LogoIconEngine(std::move(renderer)));
}

QMenu* NativeSystemTray::menu() const { return built_ ? built_->menu.get() : nullptr; }

bool NativeSystemTray::triggerItem(const QString& label) {
  QAction* action = built_ ? built_->find(label) : nullptr;
  // Triggering a disabled action does nothing, so it is reported as a failure instead.
  if (!action || !action->isEnabled()) return false;
  action->trigger();
  return true;
}

bool NativeSystemTray::createIcon(const QString& title) {
  try {
    if (!available_()) return false;
    icon_ = new QSystemTrayIcon(this);
    refreshImage();
    if (icon_->icon().isNull()) icon_->setToolTip(title);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // Other reasons, such as a middle click or a request for the context menu, are not passed
      // on.
      if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) iconActivations_.add(Signal{});
    });
    // Shown only after refreshImage() has set the image, because Qt warns about a visible tray
    // icon without one.
    icon_->setVisible(true);
    return true;
  } catch (...) {
    warnCouldNot(QStringLiteral("create the tray icon"));
    // Also right when the availability check threw: the pointer is still null then, and deleting
    // null does nothing.
    delete icon_;
    icon_ = nullptr;
    return false;
  }
}

void NativeSystemTray::refreshImage() {
  // Without an icon the label just stays in badge_, and createIcon() paints it when it calls this.
  if (!icon_) return;
  QIcon image;
  QSvgRenderer renderer(logoAsset());
  for (int size : {16, 22, 24, 32, 48, 64}) {
    // The badge is painted into the pixels, so each change starts from a fresh logo at every size.
    const QPixmap pixmap = badged(logoPixmap(renderer, size), badge_);
    if (!pixmap.isNull()) image.addPixmap(pixmap);
  }
  icon_->setIcon(image);
}

void NativeSystemTray::setBadgeLabel(const QString& label) {
  if (badge_ == label) return;
  badge_ = label;
  refreshImage();
}

// With true, the caller must have filled waiting_ first; this only starts the timer and leaves a
// running one alone. With false, the waiting menu is forgotten as well.
void NativeSystemTray::waitForTray(bool waiting) {
  if (!waiting) {
    waiting_.reset();
    recheckTimer_.reset();
  } else if (!recheckTimer_) {
    recheckTimer_ = clock_.startTimer(recheckInterval, [this] { recheck(); }, true);
  }
}

void NativeSystemTray::recheck() {
  const bool available = available_();
  if (icon_ && !available) {
    // Keeps the menu for a tray that comes back.
    std::optional<TrayMenu> kept = lastShown_;
    dropIcon();
    waiting_ = std::move(kept);
    if (waiting_) waitForTray(true);
  } else if (!icon_ && waiting_ && available) {
    // A copy, because show() clears waiting_ on its way, and puts the menu back there if the icon
    // still cannot be created.
    TrayMenu menu = *waiting_;
    spawn(show(std::move(menu)));
  }
}

QCoro::Task<> NativeSystemTray::show(TrayMenu menu) {
  // Nothing is shown while lastShown_ is empty, so the same menu is not skipped after the icon was
  // dropped.
  if (lastShown_ == menu) co_return;
  if (!icon_ && !createIcon(menu.tooltip)) {
    waiting_ = std::move(menu);
    waitForTray(true);
    co_return;
  }
  waitForTray(false);
  try {
    icon_->setToolTip(menu.tooltip);
    // Keeping the native menu while only its texts or marks change spares a rebuild, even if the
    // user has it open.
    if (built_ && built_->matches(menu.entries)) {
      built_->update(menu.entries);
    } else {
      // The new menu is complete before the old one is touched, so an exception while building
      // leaves the old one in use.
      auto next = std::make_unique<BuiltMenu>(menu.entries, [this](TrayAction action) { actions_.add(action); });
      connect(next->menu.get(), &QMenu::aboutToShow, this, [this] { menuOpened_.add(Signal{}); });
      // The icon must point to the new menu before the assignment below destroys the old one.
      icon_->setContextMenu(next->menu.get());
      built_ = std::move(next);
      ++builds_;
    }
    // Set last: after a failed update, asking for the same menu tries again instead of returning
    // early.
    lastShown_ = std::move(menu);
  } catch (...) {
    warnCouldNot(QStringLiteral("update the tray menu"));
  }
}

void NativeSystemTray::dropIcon() {
  // icon_ is null from here on, so anything that runs during the teardown sees no icon.
  QSystemTrayIcon* icon = std::exchange(icon_, nullptr);
  lastShown_.reset();
  if (icon) {
    try {
      icon->setContextMenu(nullptr);
      icon->hide();
      delete icon;
    } catch (...) {
      warnCouldNot(QStringLiteral("remove the tray icon"));
    }
  }
  // The menu goes last, once the icon that refers to it has been deleted.
  built_.reset();
}

QCoro::Task<> NativeSystemTray::remove() {
  // Ends the waiting first, so that no recheck brings the icon back. A later show() creates it
  // anew.
  waitForTray(false);
  dropIcon();
  co_return;
}

}  // namespace talvio
