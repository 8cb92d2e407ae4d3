#pragma once

#include "core/domain/text_field_value.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;

namespace talvio {

// Runs a TextInputFormatter on every edit the user makes in a line edit: the
// formatter sees the value before and after the edit, and the editor shows
// what it returns, cursor included. `onChanged` then gets the shown text.
// Owned by the editor.
class LineEditFormatting : public QObject {
  Q_OBJECT

 public:
  LineEditFormatting(QLineEdit* editor, std::shared_ptr<const TextInputFormatter> formatter,
                     std::function<void(const QString&)> onChanged = {});

  // Replaces the text from code (no formatting, no onChanged).
  void setText(const QString& text);

 private:
  void edited(const QString& text);

  QPointer<QLineEdit> editor_;
  std::shared_ptr<const TextInputFormatter> formatter_;
  std::function<void(const QString&)> onChanged_;
  TextFieldValue last_;
};

}  // namespace talvio
