/*
 * Keeps a text field and the chat list's query provider in step. Typing writes each change to the
 * provider; in the other direction only an emptied query reaches the field, so a non-empty query
 * set elsewhere leaves the text alone.
 */
#include "features/chats/presentation/chat_list/chat_list_search_field.h"

#include "features/chats/application/chat_list_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace talvio {

ChatListSearchField::ChatListSearchField(ProviderContainer& container, TlTextFieldSize size, QWidget* parent)
    : QWidget(parent), container_(container) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  setLayout(new QVBoxLayout);
  layout()->setContentsMargins(0, 0, 0, 0);
  field_ = new TlTextField;
  field_->setKey(QStringLiteral("chatList.search"));
  field_->setSearch(true);
  field_->setSize(size);
  field_->setSemanticsLabel(texts.chats().chatsSearchLabel());
  field_->setHint(texts.chats().chatsSearchHint());
  // Filled in before the change callback is attached, so restoring the current query is not
  // written back to the provider as an edit.
  field_->setText(container_.read(chatListQueryProvider));
  field_->setOnChanged([this](const QString& text) { container_.read(chatListQueryProvider.notifier())->set(text); });
  // The editor gets the key presses while typing, so Escape has to be caught there.
  field_->editor()->installEventFilter(this);
  layout()->addWidget(field_);
  lifetime_ += container_.listen(chatListQueryProvider, [this](const QString& query) {
    // Cleared elsewhere (the back or close-search button): the text goes too.
    if (query.isEmpty() && !field_->text().isEmpty()) field_->setText(QString());
  });
}

void ChatListSearchField::clear() {
  field_->setText(QString());
  container_.read(chatListQueryProvider.notifier())->clear();
}

bool ChatListSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_->editor() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    clear();
    // Consumed here, so Escape does not also reach the editor.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace talvio
