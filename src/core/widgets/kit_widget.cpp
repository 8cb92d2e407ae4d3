/*
 * Turns widgets into nodes for assistive technology and tells it when they change. One factory
 * builds nodes that answer through KitWidget's virtual methods, another builds nodes for plain
 * widgets that leave out children marked by setHiddenFromAccessibility(). The label and state
 * recorded in event() at the first show are the base that notifyAccessibleChange() compares with;
 * it sends events for the differences and passes a live region's new label to announce(). That
 * function speaks through an announcer widget, created on demand as a direct child of the window.
 */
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
  // The control's flags are merged into Qt's with OR, so accessibleState() can add a flag but
  // cannot clear one Qt has set. Flags not listed here are dropped: a control that starts to
  // report another one needs a line for it.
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
  // Indexes count only the parts that show now. With three parts and the second hidden, index 1 is
  // the third part, and it moves back to 2 when the second shows again.
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> parts = kit()->accessibleParts();
    if (index < 0 || index >= parts.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(parts[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return int(kit()->accessibleParts().indexOf(qobject_cast<QWidget*>(child->object())));
  }
  // Both the point and rect() are in screen coordinates. Where parts overlap, the one named first
  // wins.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QWidget* part : kit()->accessibleParts()) {
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(part);
      if (node && node->rect().contains(x, y)) return node;
    }
    return nullptr;
  }

  // The role decides whether a press is offered, while doAction() tries accessiblePress() whatever
  // the role. A control with another role can be pressed by name but does not list the action.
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
    // A hook that returns false did not run the action, so the name falls through to Qt's own
    // handling below.
    if (kit()->accessibleCustomActions().contains(name) && kit()->runAccessibleCustomAction(name)) return;
    QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* kitAccessibleFactory(const QString&, QObject* object) {
  if (auto* kit = qobject_cast<KitWidget*>(object)) return new KitAccessible(kit);
  return nullptr;
}

constexpr const char* kHiddenFromAccessibilityProperty = "talvioHiddenFromAccessibility";

// A plain widget's node, which leaves out the children hidden from the tree.
class ScreeningAccessible final : public QAccessibleWidget {
 public:
  explicit ScreeningAccessible(QWidget* widget)
      : QAccessibleWidget(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client) {}

  int childCount() const override { return int(shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAccessibleInterface*> nodes = shown();
    return index >= 0 && index < nodes.size() ? nodes[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return int(shown().indexOf(const_cast<QAccessibleInterface*>(child)));
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Qt picks the child at the point first. If that child is hidden from the tree the answer is
    // null, not a sibling lying beneath it.
    QAccessibleInterface* at = QAccessibleWidget::childAt(x, y);
    return at && shown().contains(at) ? at : nullptr;
  }

 private:
  // Filters again on each call, so a changed mark takes effect at once. With children A, B and C
  // and B marked, childCount() is 2 and child(1) is C. The calls name the base class because the
  // overrides above use shown() themselves and would recurse without end.
  QList<QAccessibleInterface*> shown() const {
    QList<QAccessibleInterface*> nodes;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
      QAccessibleInterface* node = QAccessibleWidget::child(i);
      if (node && node->object() && node->object()->property(kHiddenFromAccessibilityProperty).toBool()) continue;
      if (node) nodes.append(node);
    }
    return nodes;
  }
};

// Plain widgets (no class of Qt's or the kit's answers for them first).
QAccessibleInterface* screeningAccessibleFactory(const QString& className, QObject* object) {
  // Qt asks the factories with the name of the object's class, then of each base class in turn. A
  // subclass without a node of its own therefore gets here too, once the search reaches "QWidget".
  if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
  return new ScreeningAccessible(static_cast<QWidget*>(object));
}

void installKitAccessibleFactories() {
  static const bool installed = [] {
    QAccessible::installFactory(kitAccessibleFactory);
    QAccessible::installFactory(screeningAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

KitWidget::KitWidget(QWidget* parent) : QWidget(parent) { installKitAccessibleFactories(); }

void setHiddenFromAccessibility(QWidget* widget, bool hidden) {
  // The mark is a flag, not a count: a second hide does nothing, and a single show undoes both.
  if (!widget || isHiddenFromAccessibility(widget) == hidden) return;
  // A plain widget may be marked before any kit control has been constructed, and without the
  // factories its parent's node would not filter it.
  installKitAccessibleFactories();
  widget->setProperty(kHiddenFromAccessibilityProperty, hidden);
  if (!QAccessible::isActive() || !widget->isVisible()) return;
  QAccessibleEvent gone(widget, hidden ? QAccessible::ObjectHide : QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&gone);
  if (QWidget* parent = widget->parentWidget()) {
    // The parent's list of children changed as well, so readers are told to fetch it again.
    QAccessibleEvent reordered(parent, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
  }
}

bool isHiddenFromAccessibility(const QWidget* widget) {
  return widget && widget->property(kHiddenFromAccessibilityProperty).toBool();
}

TalvioColors KitWidget::colors() const { return TalvioColorsContext::colors(this); }

TalvioShadows KitWidget::shadows() const { return TalvioColorsContext::shadows(this); }

const AppLocalizations& KitWidget::texts() const { return AppLocalizations::ofOrEnglish(this); }

QList<QWidget*> KitWidget::accessibleParts() const {
  QList<QWidget*> shown;
  for (const QPointer<QWidget>& part : parts_) {
    // Drops parts that were deleted, hidden themselves or moved out of this control. isHidden()
    // looks at the part alone, so a part stays listed while only an ancestor is hidden.
    if (part && !part->isHidden() && isAncestorOf(part)) shown.append(part);
  }
  return shown;
}

namespace {

// One quiet node per window that reads out what announce() gives it. Qt's
// bridge forwards no announcement or alert event; a notification node that
// comes to show is what screen readers speak without the focus moving.
class KitAnnouncer final : public KitWidget {
 public:
  explicit KitAnnouncer(QWidget* window) : KitWidget(window) {
    setKey(QStringLiteral("kit.announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It has to be shown, since the node of a hidden widget reports itself invisible; one pixel
    // without focus or mouse input keeps it out of the way.
    setGeometry(0, 0, 1, 1);
    show();
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
  QString accessibleLabel() const override { return text_; }
  // The text is stored before the events go out because readers answer them by asking for
  // accessibleLabel(). Nothing is compared, so the same text said twice is sent twice.
  void say(const QString& text) {
    text_ = text;
    raise();
    if (!QAccessible::isActive()) return;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  }

 private:
  QString text_;
};

}  // namespace

void announce(QWidget* source, const QString& text) {
  if (!source || text.isEmpty()) return;
  // A source inside a dialog speaks through the dialog's own announcer, which the dialog then owns
  // as its parent.
  QWidget* window = source->window();
  // Only announcers carry this key.
  auto* announcer = static_cast<KitAnnouncer*>(
      window->findChild<KitWidget*>(QStringLiteral("kit.announcer"), Qt::FindDirectChildrenOnly));
  if (!announcer) announcer = new KitAnnouncer(window);
  announcer->say(text);
}

QAccessible::State KitWidget::accessibleState() const {
  QAccessible::State state;
  // Also true when only an ancestor is disabled. KitAccessible::state() relies on this bit to
  // clear focusable.
  state.disabled = !isEnabled();
  return state;
}

bool KitWidget::event(QEvent* event) {
  // What a screen reader reads when the control first shows: the base of later changes.
  if (event->type() == QEvent::Show && !toldLabel_ && QAccessible::isActive()) {
    toldLabel_ = accessibleLabel();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(this);
    toldState_ = node ? node->state() : QAccessible::State();
  }
  return QWidget::event(event);
}

void KitWidget::notifyAccessibleChange() {
  if (!QAccessible::isActive()) {
    // Changes go unrecorded while accessibility is off, so the old record is dropped and the next
    // call with it on starts afresh.
    toldLabel_.reset();
    return;
  }
  const QString label = accessibleLabel();
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(this);
  const QAccessible::State state = node ? node->state() : QAccessible::State();
  // Without a record there is nothing to compare with: the name is reported, but no state change
  // and no live announcement.
  const bool first = !toldLabel_.has_value();
  const bool renamed = first || *toldLabel_ != label;
  // A set bit means that the flag flipped, not that it is now on: going from checked to unchecked
  // also gives changed.checked = true.
  QAccessible::State changed;
  changed.checked = state.checked != toldState_.checked;
  changed.checkable = state.checkable != toldState_.checkable;
  changed.disabled = state.disabled != toldState_.disabled;
  changed.expanded = state.expanded != toldState_.expanded;
  changed.selected = state.selected != toldState_.selected;
  changed.pressed = state.pressed != toldState_.pressed;
  changed.busy = state.busy != toldState_.busy;
  const bool stateChanged = !first && (changed.checked || changed.checkable || changed.disabled || changed.expanded ||
                                       changed.selected || changed.pressed || changed.busy);
  // Recorded before the events are sent, so a call that leads back here compares with the new
  // values and does not report the same change again.
  toldLabel_ = label;
  toldState_ = state;
  if (renamed) {
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
  }
  if (stateChanged) {
    QAccessibleStateChangeEvent stateEvent(this, changed);
    QAccessible::updateAccessibility(&stateEvent);
  }
  // For a live region shown as "Connecting" and then renamed "Connected", only "Connected" is read
  // out here.
  if (renamed && !first && liveRegion_ && isVisible() && !label.isEmpty()) announce(this, label);
}

}  // namespace talvio
