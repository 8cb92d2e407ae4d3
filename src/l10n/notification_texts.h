/*
 * Declares the wording for notifications as one class without data, whose bodies sit in a separate
 * source, so rewording a text does not recompile the code that includes this. Callers choose a
 * method by situation and pass a flag where the wording depends on layout or content.
 */
#pragma once

#include <QString>

namespace talvio {

// The English texts of notifications, their settings and the permission page.
class NotificationL10n {
 public:
  virtual ~NotificationL10n() = default;

  // Under the Itanium C++ ABI this first non-inline virtual decides where the vtable is emitted:
  // beside its definition, which must therefore be linked in.
  virtual QString reply() const;
  virtual QString markAsRead() const;
  virtual QString openApp() const;
  virtual QString newReaction() const;
  virtual QString settingsTitle() const;
  virtual QString settingsDescription() const;
  virtual QString enabledTitle() const;
  virtual QString enabledSubtitle() const;
  virtual QString soundTitle() const;
  virtual QString soundSubtitle() const;
  virtual QString privacy() const;
  virtual QString previewTitle() const;
  virtual QString previewSubtitle() const;
  virtual QString senderTitle() const;
  virtual QString senderSubtitle() const;
  virtual QString saveOffline() const;
  virtual QString saveFailed() const;
  // An override must repeat the parameter and the const, or it hides this method without replacing
  // it; the override keyword catches that.
  virtual QString noteForced(bool singlePane) const;
  virtual QString noteCan(bool singlePane) const;
  virtual QString systemOffTitle() const;
  virtual QString systemOffBlocked() const;
  virtual QString systemOffAsk() const;
  virtual QString openSettings() const;
  virtual QString turnOn() const;
  virtual QString previewHeader() const;
  virtual QString exampleSender() const;
  virtual QString exampleText() const;
  virtual QString exampleNow() const;
  virtual QString exampleLabel(bool textShown) const;
  virtual QString askTitle() const;
  virtual QString askBody() const;
  virtual QString deniedTitle() const;
  virtual QString deniedBody() const;
  virtual QString blockedTitle() const;
  virtual QString blockedBody() const;
  virtual QString tryAgain() const;
  virtual QString notNow() const;
};

}  // namespace talvio
