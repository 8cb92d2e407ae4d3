#pragma once

#include "core/utils/lifetime.h"
#include "features/messages/domain/pinned_message.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace talvio {

class ProviderContainer;
class TlTapTarget;

// One pinned message at a time under the chat header: a tap shows it in the
// thread and moves on to the next pin; "All pinned messages" opens the list.
// Takes no space while there are no pins. Key "chat.pinnedBar".
class PinnedBar final : public QWidget {
  Q_OBJECT

 public:
  PinnedBar(ProviderContainer& container, QString chatId, std::function<void()> onOpenAll,
            QWidget* parent = nullptr);
  ~PinnedBar() override;

  // The position shown: the counter modulo the number of pins.
  int shownPosition() const;
  QString label() const;
  QString preview() const;
  // Jumps to the shown pin and moves on.
  void openShown();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();

  ProviderContainer& container_;
  QString chatId_;
  std::function<void()> onOpenAll_;
  QList<PinnedMessage> pins_;
  int shownIndex_ = 0;
  TlTapTarget* open_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
