#include "core/widgets/kit_widget.h"

#include "core/theme/theme_scope.h"
#include "l10n/app_localizations.h"

#include <QAccessibleWidget>

namespace talvio {

namespace {

// One node per control: the parts inside are not separate nodes.
class KitAccessible final : public QAccessibleWidget {
 public:
  explicit KitAccessible(KitWidget* widget) : QAccessibleWidget(widget, widget->accessibleRole()) {}

  KitWidget* kit() const { return static_cast<KitWidget*>(widget()); }

  QAccessible::Role role() const override { return kit()->accessibleRole(); }
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return kit()->accessibleLabel();
      case QAccessible::Value:
        return kit()->accessibleValue();
      case QAccessible::Description:
        return kit()->accessibleDescription();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QAccessible::State own = kit()->accessibleState();
    s.checkable |= own.checkable;
    s.checked |= own.checked;
    s.busy |= own.busy;
    s.selected |= own.selected;
    s.selectable |= own.selectable;
    s.pressed |= own.pressed;
    s.expanded |= own.expanded;
    s.collapsed |= own.collapsed;
    s.expandable |= own.expandable;
    s.disabled |= own.disabled;
    s.checkStateMixed |= own.checkStateMixed;
    s.readOnly |= own.readOnly;
    s.hasPopup |= own.hasPopup;
    if (own.disabled) s.focusable = false;
    if (kit()->excludedFromAccessibility()) s.invisible = true;
    return s;
  }
  int childCount() const override { return int(kit()->accessibleParts().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> parts = kit()->accessibleParts();
    if (index < 0 || index >= parts.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(parts[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return int(kit()->accessibleParts().indexOf(qobject_cast<QWidget*>(child->object())));
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QWidget* part : kit()->accessibleParts()) {
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(part);
      if (node && node->rect().contains(x, y)) return node;
    }
    return nullptr;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (kit()->accessibleRole() == QAccessible::Button || kit()->accessibleRole() == QAccessible::CheckBox ||
        kit()->accessibleRole() == QAccessible::RadioButton || kit()->accessibleRole() == QAccessible::Link) {
      names.prepend(pressAction());
    }
    names << kit()->accessibleCustomActions();
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && kit()->accessiblePress()) return;
    if (kit()->accessibleCustomActions().contains(name) && kit()->runAccessibleCustomAction(name)) return;
    QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* kitAccessibleFactory(const QString&, QObject* object) {
  if (auto* kit = qobject_cast<KitWidget*>(object)) return new KitAccessible(kit);
  return nullptr;
}

}  // namespace

KitWidget::KitWidget(QWidget* parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(kitAccessibleFactory);
    return true;
  }();
  (void)installed;
}

TalvioColors KitWidget::colors() const { return TalvioColorsContext::colors(this); }

TalvioShadows KitWidget::shadows() const { return TalvioColorsContext::shadows(this); }

const AppLocalizations& KitWidget::texts() const { return AppLocalizations::ofOrEnglish(this); }

QList<QWidget*> KitWidget::accessibleParts() const {
  QList<QWidget*> shown;
  for (const QPointer<QWidget>& part : parts_) {
    if (part && !part->isHidden() && isAncestorOf(part)) shown.append(part);
  }
  return shown;
}

namespace {

// One quiet node per window that reads out what announce() gives it.
class KitAnnouncer final : public KitWidget {
 public:
  explicit KitAnnouncer(QWidget* window) : KitWidget(window) {
    setKey(QStringLiteral("kit.announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setLiveRegion(true);
    setGeometry(0, 0, 1, 1);
    show();
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
  QString accessibleLabel() const override { return text_; }
  void say(const QString& text) {
    text_ = text;
    raise();
    notifyAccessibleChange();
  }

 private:
  QString text_;
};

}  // namespace

void announce(QWidget* source, const QString& text) {
  if (!source || text.isEmpty()) return;
  QWidget* window = source->window();
  // Only announcers carry this key.
  auto* announcer = static_cast<KitAnnouncer*>(
      window->findChild<KitWidget*>(QStringLiteral("kit.announcer"), Qt::FindDirectChildrenOnly));
  if (!announcer) announcer = new KitAnnouncer(window);
  announcer->say(text);
}

QAccessible::State KitWidget::accessibleState() const {
  QAccessible::State state;
  state.disabled = !isEnabled();
  return state;
}

void KitWidget::notifyAccessibleChange() {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&nameChanged);
  QAccessibleValueChangeEvent valueChanged(this, accessibleValue());
  QAccessible::updateAccessibility(&valueChanged);
  if (liveRegion_) {
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }
}

}  // namespace talvio
