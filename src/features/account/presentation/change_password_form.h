#pragma once

#include "core/theme/talvio_button_style.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "features/auth/domain/account_change_end.h"
#include "features/auth/domain/auth_form_error.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace talvio {

class AuthInlineError;
class ProviderContainer;

// The behaviour shared by the change-password page and dialog: three password
// fields, local checks, the request through the session controller and the
// answer shown as field errors or a form error. The frame places fields(),
// saveButton() and otherDevicesNote() and closes itself on ended(). Typed
// passwords never outlive the form: every answer empties the fields, and so
// does the form's end.
class ChangePasswordForm final : public QObject {
  Q_OBJECT

 public:
  // What differs between the frames.
  struct Look {
    TlTextFieldSize fieldSize = TlTextFieldSize::large;
    TlButtonSize buttonSize = TlButtonSize::large;
    bool fullWidthButton = true;
    Qt::Alignment noteAlignment = Qt::AlignHCenter;
  };

  ChangePasswordForm(ProviderContainer& container, Look look, QObject* parent = nullptr);
  ~ChangePasswordForm() override;

  // The column of the three fields and the inline error; the frame owns it once placed.
  QWidget* fields() const { return fields_; }
  TlButton* saveButton() const { return save_; }
  TlText* otherDevicesNote() const { return note_; }

  TlTextField* currentField() const { return current_; }
  TlTextField* newField() const { return new_; }
  TlTextField* confirmField() const { return confirm_; }
  AuthInlineError* inlineError() const { return inlineError_; }

  bool busy() const { return busy_; }
  const std::optional<AuthFormError>& error() const { return error_; }

  // Checks the fields and sends the change; ignored while busy.
  void submit();

 Q_SIGNALS:
  void busyChanged(bool busy);
  // The form is over: the password was changed (done) or the session ended.
  void ended(AccountChangeEnd end);

 private:
  QCoro::Task<> send(QString current, QString next, QString confirmation);
  void setBusy(bool busy);
  void render();
  void focusFirst(const FieldProblems& problems);
  void clearAndFocus(const FieldProblems& problems);
  void emptyFields();

  ProviderContainer& container_;
  QPointer<QWidget> fields_;
  QPointer<TlButton> save_;
  QPointer<TlText> note_;
  TlTextField* current_ = nullptr;
  TlTextField* new_ = nullptr;
  TlTextField* confirm_ = nullptr;
  AuthInlineError* inlineError_ = nullptr;
  bool busy_ = false;
  std::optional<AuthFormError> error_;
  Lifetime lifetime_;
};

}  // namespace talvio
