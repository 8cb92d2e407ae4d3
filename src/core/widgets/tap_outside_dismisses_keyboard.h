#pragma once

#include <QHash>
#include <QPointF>
#include <QWidget>

namespace talvio {

// Whether this is a phone build: the on-screen keyboard rules below act only
// there. This desktop build leaves focus to Qt's own handling.
inline constexpr bool isPhoneBuild = false;

// How scrolling lists treat the keyboard: dismiss on drag on phones, never here.
enum class KeyboardDismissBehavior { manual, onDrag };
inline constexpr KeyboardDismissBehavior listKeyboardDismissBehavior =
    isPhoneBuild ? KeyboardDismissBehavior::onDrag : KeyboardDismissBehavior::manual;

// Marks a region (a composer toolbar, a picker) whose taps do not count as
// taps outside the field being edited; returns `child`.
QWidget* keepsKeyboardOpen(QWidget* child);

// Shows its child; on phone builds a touch tap (not a drag) outside the text
// field being edited takes the focus away from it, which hides the on-screen
// keyboard. Mouse presses, and everything on desktop builds, keep Qt's own
// focus handling. The root view puts it around every page.
class TapOutsideDismissesKeyboard final : public QWidget {
  Q_OBJECT

 public:
  explicit TapOutsideDismissesKeyboard(QWidget* child, QWidget* parent = nullptr);
  ~TapOutsideDismissesKeyboard() override;

  // Touch points followed as possible taps.
  int followedPointers() const { return int(pointers_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Pointer {
    QPointF origin;
    double slop = 18;
  };
  void onTouch(QWidget* target, QEvent* event);

  QHash<int, Pointer> pointers_;
};

}  // namespace talvio
