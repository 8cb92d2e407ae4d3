#pragma once

#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_shadows.h"

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace talvio {

class AppLocalizations;

// The widget kit at a glance (for writing a control):
// - colours, shadows, brightness: TalvioColorsContext (core/theme/theme_scope.h),
//   or colors()/shadows() below; read them in paintEvent, never keep them;
// - text: TextBlock and drawTextLine (core/theme/text_block.h) with the styles
//   of TalvioTypography (core/theme/talvio_typography.h); always plain text;
// - icons: TalvioIcons::paint (core/theme/talvio_icons.h);
// - buttons: TlButton, or talvioButtonStyle for a custom shape;
// - keyboard focus: a FocusRing owned by the control (core/widgets/focus_ring.h);
// - floating surfaces: ShadowPainter with shadows().large;
// - looping effects: LoopState (core/widgets/loop_state.h), which honours reduced motion;
// - the gallery: add a section in testing/gallery (gallery.h).
//
// The base of every kit control: a QWidget that paints itself from the
// nearest theme and is one node for assistive technology.
// - Key: its objectName, "area.part" or "area.part.id" (setKey / key).
// - Accessibility: one node with accessibleRole(), accessibleLabel() (else the
//   accessibleName()), accessibleState() and accessibleValue(); its child
//   widgets are hidden from the tree, except the parts named with
//   addAccessiblePart() (a row's reaction chips, its retry link). A control
//   calls notifyAccessibleChange() after anything its label or state reads
//   may have changed: screen readers cache both, and hear of what really
//   changed; a live region's new label is read out (announce()).
// - Colours: colors() and shadows() of the nearest ThemeScope, read while painting.
class KitWidget : public QWidget {
  Q_OBJECT

 public:
  explicit KitWidget(QWidget* parent = nullptr);

  void setKey(const QString& key) { setObjectName(key); }
  QString key() const { return objectName(); }

  TalvioColors colors() const;
  TalvioShadows shadows() const;
  // The catalogue of the nearest scope; English outside any.
  const AppLocalizations& texts() const;

  // A decorative control has no node of its own for assistive technology.
  void setExcludedFromAccessibility(bool excluded) { excluded_ = excluded; }
  bool excludedFromAccessibility() const { return excluded_; }

  virtual QAccessible::Role accessibleRole() const { return QAccessible::Client; }
  // The complete spoken label; by default the accessibleName().
  virtual QString accessibleLabel() const { return accessibleName(); }
  virtual QAccessible::State accessibleState() const;
  virtual QString accessibleValue() const { return {}; }
  // Runs the control's main action for assistive technology; false when it has none.
  virtual bool accessiblePress() { return false; }
  // Extra named actions for assistive technology, and running one by name.
  virtual QStringList accessibleCustomActions() const { return {}; }
  virtual bool runAccessibleCustomAction(const QString&) { return false; }
  // Texts that change while the user waits.
  bool isLiveRegion() const { return liveRegion_; }
  void setLiveRegion(bool live) { liveRegion_ = live; }
  // A widget inside the control that keeps its own node, as a child of this one.
  void addAccessiblePart(QWidget* part) { parts_.append(part); }
  // The named parts that still exist and show, in the order they were named.
  QList<QWidget*> accessibleParts() const;

 protected:
  bool event(QEvent* event) override;
  // Tells assistive technology of a change of the label or state, if there
  // was one since it was last told (nothing when both read as before).
  void notifyAccessibleChange();

 private:
  bool liveRegion_ = false;
  bool excluded_ = false;
  QList<QPointer<QWidget>> parts_;
  // What assistive technology was last told, once it was told anything.
  std::optional<QString> toldLabel_;
  QAccessible::State toldState_;
};

// Reads `text` out to assistive technology at once, as a polite announcement
// raised by `source` (a message that arrived, a search's match count): the
// window's notification node takes the text and comes to show, which screen
// readers speak wherever the focus is.
void announce(QWidget* source, const QString& text);

// Takes `widget` and everything in it out of the tree that assistive
// technology reads, or puts it back: what lies behind a modal surface (a
// call, a media viewer) that covers it. Its parent's node stops listing it.
void setHiddenFromAccessibility(QWidget* widget, bool hidden);
bool isHiddenFromAccessibility(const QWidget* widget);

// Gives any widget its key (objectName).
inline void setKey(QWidget* widget, const QString& key) { widget->setObjectName(key); }

}  // namespace talvio
