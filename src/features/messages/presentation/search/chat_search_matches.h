#pragma once

#include "core/utils/lifetime.h"
#include "features/messages/application/chat_search.h"

#include <QWidget>

namespace talvio {

class AppLocalizations;
class ProviderContainer;
class TlButton;
class TlText;

// The text a search's count line shows for the state.
QString chatSearchCountText(const ChatSearchState& state, const AppLocalizations& texts);

// The bar that replaces the composer while searching: the count line and the
// previous and next match buttons. Key "chatSearch.matches".
class ChatSearchMatches final : public QWidget {
  Q_OBJECT

 public:
  ChatSearchMatches(ProviderContainer& container, QString chatId, QWidget* parent = nullptr);
  ~ChatSearchMatches() override;

  QString countText() const;
  TlButton* previous() const { return previous_; }
  TlButton* next() const { return next_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render(const ChatSearchState& state);

  ProviderContainer& container_;
  QString chatId_;
  TlText* count_ = nullptr;
  TlButton* previous_ = nullptr;
  TlButton* next_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
