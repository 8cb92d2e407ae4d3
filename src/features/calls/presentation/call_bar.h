#pragma once

#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "features/calls/domain/call.h"

#include <QWidget>

#include <optional>

namespace talvio {

class ProviderContainer;

// The strip across the top of the shell while a call can be minimised: who
// the call is with and its time; a click brings the call back. Key "call.bar";
// a button named by its text to assistive technology.
class CallBar final : public KitWidget {
  Q_OBJECT

 public:
  explicit CallBar(ProviderContainer& container, QWidget* parent = nullptr);

  QString label() const { return label_; }
  // The bar's text for a call, on the desktop.
  static QString labelFor(const Call& call, const AppLocalizations& texts);
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }
  bool accessiblePress() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void follow(const std::optional<Call>& call);

  ProviderContainer& container_;
  QString label_;
  Lifetime lifetime_;
};

}  // namespace talvio
