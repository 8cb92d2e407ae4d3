#pragma once

#include "core/widgets/tl_composer.h"
#include "core/widgets/tl_tap_target.h"

#include <QTextEdit>
#include <QTimer>

namespace talvio {

// The composer's text field: plain text only, 15 px on 24 px lines, one to
// five lines high and then scrolling, no frame and no fill. Typing, pasting,
// dropping and input-method commits pass through the input formatters before
// they reach the document, so a cut edit is one undo step; other changes
// (the caller's own) are formatted after the fact. An input method's
// composing text is not part of the text until committed.
class TlComposer::Editor final : public QTextEdit {
 public:
  static constexpr int lineHeight = 24;
  static constexpr int verticalPadding = 9;
  static constexpr int maxLines = 5;

  explicit Editor(QTextDocument* controller, QWidget* parent = nullptr);

  void setFormatters(std::vector<std::shared_ptr<const TextInputFormatter>> formatters);
  // The placeholder of the empty field, drawn on the first line in `ink-muted`.
  void setHint(const QString& hint);
  QString hint() const { return hint_; }
  // The range an input method is composing (document offsets), or none.
  TextRange composingRange() const;
  // The text, selection and composing range now.
  TextFieldValue value() const;
  // Re-reads the theme's colours.
  void applyLook();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The caret is the field's own, in `brand-600`: shown at once after every
  // move or edit, then blinking at the platform's rate while focused.
  void restartCaret();
  void onContentsChanged();
  // What the formatters make of the edit `proposed` of the text now.
  TextFieldValue formatted(const TextFieldValue& proposed) const;
  // The formatted result of replacing the selection by `text`; nullopt when
  // the formatters leave the edit as it is.
  std::optional<TextFieldValue> formattedInsertion(const QString& text) const;
  // Shows `shown` by replacing only what differs from the text now, as one undo step.
  void apply(const TextFieldValue& shown);
  // Inserts `text` at the selection through the formatters.
  void insertFormatted(const QString& text);
  void keepLineHeight();
  int linesHeight() const;

  std::vector<std::shared_ptr<const TextInputFormatter>> formatters_;
  QString hint_;
  TextFieldValue last_;
  QTimer caretBlink_;
  bool caretOn_ = false;
  bool adjusting_ = false;
};

// The sticker and attach buttons inside the field: 44 × 42, a 20 px icon
// (`brand-600` when active, else `ink-muted`), a round hover and press fill,
// the label as tooltip and spoken name, toggled state when it has one.
class TlComposer::FieldButton final : public TlTapTarget {
 public:
  FieldButton(QString icon, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  // Toggle buttons announce their state; `active` draws the icon in `brand-600`.
  void setToggle(bool toggle, bool active);
  bool active() const { return active_; }
  QString icon() const { return icon_; }

  QSize sizeHint() const override { return {44, 42}; }

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString label_;
  bool toggle_ = false;
  bool active_ = false;
};

// The rounded box around the sticker button, the editor and the attach
// button: at least 44 high, radius 22, `surface` with a `border-strong`
// outline; its ring shows whenever the editor has focus.
class TlComposer::Field final : public KitWidget {
 public:
  explicit Field(QTextDocument* controller, QWidget* parent = nullptr);

  Editor* editor() const { return editor_; }
  FieldButton* stickers() const { return stickers_; }
  FieldButton* attach() const { return attach_; }
  FocusRing* ring() const { return ring_; }
  // Shows or hides the buttons and sets the paddings that go with them.
  void arrange(bool stickers, bool attach);

  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Editor* editor_ = nullptr;
  FieldButton* stickers_ = nullptr;
  FieldButton* attach_ = nullptr;
  FocusRing* ring_ = nullptr;
};

}  // namespace talvio
