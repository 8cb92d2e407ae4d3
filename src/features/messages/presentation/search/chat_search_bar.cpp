/*
 * Edits the search of one chat: typing, Enter and Escape are turned into calls on the chat's
 * search notifier, and no search state is kept here beyond the text in the field. The query is
 * read once, when the bar is built, and afterwards flows only from the field to the notifier. Keys
 * are caught in two places, in the inner editor through an event filter and on the bar itself.
 */
#include "features/messages/presentation/search/chat_search_bar.h"

#include "core/theme/talvio_icons.h"
#include "core/di/di.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text_field.h"
#include "features/messages/application/chat_search.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace talvio {

ChatSearchBar::ChatSearchBar(ProviderContainer& container, QString chatId, bool twoPane, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)) {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  setObjectName(QStringLiteral("chatSearch.bar"));
  setMinimumHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 12, 7);
  row->setSpacing(8);
  auto* close = new TlButton;
  close->setIcon(twoPane ? tlIcon("x") : tlIcon("arrow-left"));
  close->setLabel(std::nullopt);
  close->setVariant(TlButtonVariant::plain);
  close->setTooltip(twoPane ? words.closeSearch() : words.back());
  close->setKey(QStringLiteral("chatSearch.close"));
  close->setOnPressed([this] { container_.read(chatSearchProvider(chatId_).notifier())->close(); });
  row->addWidget(close);
  field_ = new TlTextField;
  field_->setKey(QStringLiteral("chatSearch.field"));
  field_->setSearch(true);
  field_->setHint(words.search());
  field_->setSemanticsLabel(words.searchInChat());
  if (twoPane) field_->setSize(TlTextFieldSize::compact);
  // A bar built during a running search starts with its query. The text is set before the change
  // handler, so filling the field does not send the query back as a new one.
  const QString query = container_.read(chatSearchProvider(chatId_)).query;
  field_->setText(query);
  field_->setOnChanged([this](const QString& text) {
    container_.read(chatSearchProvider(chatId_).notifier())->setQuery(text);
  });
  // Key presses go to the focused editor before its parents, so Enter and Escape have to be caught
  // there.
  field_->editor()->installEventFilter(this);
  row->addWidget(field_, 1);
  // Focus waits for the event loop, when the bar can be in its window. With a query already
  // present the focus is left where it is.
  if (query.isEmpty()) {
    QTimer::singleShot(0, this, [this] { field_->editor()->setFocus(); });
  }
}

ChatSearchBar::~ChatSearchBar() { lifetime_.end(); }

// Returning true keeps the handled keys from the editor; everything else, typing included, passes
// through. Both Enter keys step through the matches, with Shift reversing the direction.
bool ChatSearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_->editor() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      auto search = container_.read(chatSearchProvider(chatId_).notifier());
      if (key->modifiers() & Qt::ShiftModifier) {
        search->newer();
      } else {
        search->older();
      }
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      container_.read(chatSearchProvider(chatId_).notifier())->close();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Covers Escape when the editor does not have the focus, for example when the close button has it
// and lets the key through to its parent.
void ChatSearchBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    container_.read(chatSearchProvider(chatId_).notifier())->close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The line takes the lowest pixel row, within the bottom margin of 7.
void ChatSearchBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  painter.fillRect(rect(), c.surface);
  painter.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

}  // namespace talvio
