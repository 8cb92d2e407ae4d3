#pragma once

#include "core/widgets/kit_widget.h"

#include <QLineEdit>

#include <functional>
#include <optional>

class QValidator;

namespace talvio {

class FocusRing;

// Field heights: large 48, medium 44, compact 40.
enum class TlTextFieldSize { large, medium, compact };

int textFieldHeight(TlTextFieldSize size);

// The kit's single-line input: a label above a filled, outlined field, an
// optional prefix (a search glyph or a short text such as a dialling code)
// and one helper or error line below. A focused field always shows its ring,
// after mouse use too. The search variant is the field alone. The editor
// (editor()) is the text controller; the whole control is one node for
// assistive technology, labelled by its label. Key: setKey("area.part").
class TlTextField : public KitWidget {
  Q_OBJECT

 public:
  explicit TlTextField(QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setSemanticsLabel(const QString& label);
  void setHint(std::optional<QString> hint);
  void setHelper(std::optional<QString> helper);
  // An error puts the field in its error state and wins over the helper.
  void setError(std::optional<QString> error);
  void setObscure(bool obscure);
  void setSize(TlTextFieldSize size);
  void setPrefixText(std::optional<QString> prefix);
  void setSearch(bool search);
  void setFieldEnabled(bool enabled);
  void setAutofocus(bool autofocus) { autofocus_ = autofocus; }
  // Keyboard kind and other editor hints (Qt::ImhDigitsOnly, ...).
  void setInputMethodHints(Qt::InputMethodHints hints);
  void setValidator(const QValidator* validator);
  // Called with the text after every edit by the user.
  void setOnChanged(std::function<void(const QString&)> onChanged) { onChanged_ = std::move(onChanged); }
  // Called with the text when the user presses Enter.
  void setOnSubmitted(std::function<void(const QString&)> onSubmitted) { onSubmitted_ = std::move(onSubmitted); }

  QString text() const { return editor_->text(); }
  void setText(const QString& text) { editor_->setText(text); }

  QLineEdit* editor() const { return editor_; }
  FocusRing* focusRing() const { return ring_; }
  // The outlined field (without label and helper) in this control's coordinates.
  QRect fieldRect() const;
  bool hasError() const { return error_.has_value(); }
  const std::optional<QString>& errorText() const { return error_; }
  bool obscure() const { return obscure_; }
  bool isSearch() const { return search_; }
  bool fieldHasFocus() const;
  TlTextFieldSize fieldSize() const { return size_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QAccessible::Role accessibleRole() const override { return QAccessible::EditableText; }
  QString accessibleLabel() const override;
  QString accessibleValue() const override;
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Field;
  class Prefix;
  void relayout();
  void applyEditorLook();
  int labelBlockHeight() const;
  int lineBlockHeight() const;
  std::optional<QString> shownLine() const;

  QString label_;
  QString semanticsLabel_;
  std::optional<QString> hint_;
  std::optional<QString> helper_;
  std::optional<QString> error_;
  std::optional<QString> prefixText_;
  bool obscure_ = false;
  bool search_ = false;
  bool enabled_ = true;
  bool autofocus_ = false;
  TlTextFieldSize size_ = TlTextFieldSize::large;
  std::function<void(const QString&)> onChanged_;
  std::function<void(const QString&)> onSubmitted_;

  Field* field_ = nullptr;
  Prefix* prefix_ = nullptr;
  QLineEdit* editor_ = nullptr;
  FocusRing* ring_ = nullptr;
};

}  // namespace talvio
