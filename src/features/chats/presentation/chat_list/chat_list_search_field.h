#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_text_field.h"

#include <QWidget>

namespace talvio {

// The search field bound to the chat list's query. Escape empties both.
// Key "chatList.search".
class ChatListSearchField final : public QWidget {
  Q_OBJECT
 public:
  ChatListSearchField(ProviderContainer& container, TlTextFieldSize size, QWidget* parent = nullptr);

  TlTextField* field() const { return field_; }
  void clear();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ProviderContainer& container_;
  TlTextField* field_;
  Lifetime lifetime_;
};

}  // namespace talvio
