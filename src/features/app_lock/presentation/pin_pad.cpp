/*
 * Joins the dots and the keypad and adds typing from a keyboard. The owner keeps the digits and
 * passes their count in through setParams; key presses only call back to the owner, which is
 * expected to answer with new params.
 */
#include "features/app_lock/presentation/pin_pad.h"

#include "features/app_lock/presentation/pin_dots.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace talvio {

PinPad::PinPad(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  dots_ = new PinDots(length, this);
  keypad_ = new PinKeypad(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(dots_, 0, Qt::AlignHCenter);
  column->addSpacing(32);
  column->addWidget(keypad_, 0, Qt::AlignHCenter);
  setParams({});
}

void PinPad::setParams(Params params) {
  params_ = std::move(params);
  dots_->setState(params_.entered, params_.error);
  PinKeypad::Params keys;
  keys.onDigit = params_.onDigit;
  // Without a digit the delete action stays empty, which turns the delete key off.
  if (params_.entered > 0) keys.onDelete = params_.onDelete;
  keys.enabled = params_.enabled;
  keys.biometric = params_.biometric;
  keypad_->setParams(std::move(keys));
}

void PinPad::keyPressEvent(QKeyEvent* event) {
  if (!params_.enabled) {
    event->ignore();
    return;
  }
  const int key = event->key();
  // Keys of the numeric keypad carry their own modifier; it is masked out so that they count as
  // plain digits, while Ctrl+5 is passed on.
  const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
  if (key >= Qt::Key_0 && key <= Qt::Key_9 && others == Qt::NoModifier) {
    // A held digit key types once; its repeats are swallowed.
    if (params_.onDigit && !event->isAutoRepeat()) {
      // Called through a copy because the handler may call setParams, which would replace the
      // stored function while it runs.
      auto onDigit = params_.onDigit;
      onDigit(QString(QChar(u'0' + (key - Qt::Key_0))));
    }
    return;
  }
  if (key == Qt::Key_Backspace && others == Qt::NoModifier) {
    if (params_.onDelete && params_.entered > 0) {
      auto onDelete = params_.onDelete;
      onDelete();
    }
    return;
  }
  event->ignore();
}

void PinPad::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
}

}  // namespace talvio
