#pragma once

#include "core/utils/lifetime.h"

#include <QWidget>

namespace talvio {

class ProviderContainer;
class TlTextField;

// The bar that replaces the chat header while searching: close and the
// field. Enter steps to the older match, Shift+Enter to the newer one,
// Escape closes. Key "chatSearch.bar".
class ChatSearchBar final : public QWidget {
  Q_OBJECT

 public:
  ChatSearchBar(ProviderContainer& container, QString chatId, bool twoPane, QWidget* parent = nullptr);
  ~ChatSearchBar() override;

  TlTextField* field() const { return field_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ProviderContainer& container_;
  QString chatId_;
  TlTextField* field_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
