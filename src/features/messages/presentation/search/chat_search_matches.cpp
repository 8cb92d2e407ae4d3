/*
 * Shows how far the search of a chat has come and steps between its matches. Each change of the
 * search state goes through render(), which updates the count text and gives the two buttons their
 * handlers or takes them away. The buttons only call the notifier; the new position comes back as
 * another state. The text is worked out by a free function that needs no widget.
 */
#include "features/messages/presentation/search/chat_search_matches.h"

#include "core/theme/talvio_icons.h"
#include "core/di/di.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QHBoxLayout>
#include <QPainter>

namespace talvio {

// The order of the checks decides the text. A blank query asks for input even if old hits remain,
// and a failure hides the hits that are there. A new load keeps the count visible while there are
// hits, but loading older ones shows the searching text regardless. While a cursor is left the
// total is not final, so the count is given without a position; otherwise position 3 of 12 passes
// both numbers.
QString chatSearchCountText(const ChatSearchState& state, const AppLocalizations& texts) {
  const MessageActionTexts& words = texts.messageActions();
  if (state.query.trimmed().isEmpty()) return words.typeToSearch();
  if ((state.loading && state.hits.isEmpty()) || state.loadingOlder) return words.searching();
  if (state.failure) return words.searchFailed();
  if (state.hits.isEmpty()) return words.noMatches();
  if (state.nextCursor) return texts.searchMatchCountMore(state.count());
  return texts.searchMatchCount(state.position(), state.count());
}

ChatSearchMatches::ChatSearchMatches(ProviderContainer& container, QString chatId, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)) {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  setObjectName(QStringLiteral("chatSearch.matches"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 9, 12, 12);
  row->setSpacing(4);
  count_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted);
  count_->setObjectName(QStringLiteral("chatSearch.count"));
  // The count is read out as it changes.
  count_->setLiveRegion(true);
  row->addWidget(count_, 1);
  previous_ = new TlButton;
  previous_->setIcon(tlIcon("chevron-up"));
  previous_->setLabel(std::nullopt);
  previous_->setVariant(TlButtonVariant::plain);
  previous_->setTooltip(words.previousMatch());
  previous_->setKey(QStringLiteral("chatSearch.previous"));
  row->addWidget(previous_);
  next_ = new TlButton;
  next_->setIcon(tlIcon("chevron-down"));
  next_->setLabel(std::nullopt);
  next_->setVariant(TlButtonVariant::plain);
  next_->setTooltip(words.nextMatch());
  next_->setKey(QStringLiteral("chatSearch.next"));
  row->addWidget(next_);
  // Added last, because render() uses the count and both buttons.
  lifetime_ += container_.listen(
      chatSearchProvider(chatId_), [this](const ChatSearchState& state) { render(state); }, true);
}

ChatSearchMatches::~ChatSearchMatches() { lifetime_.end(); }

QString ChatSearchMatches::countText() const { return count_->text(); }

void ChatSearchMatches::render(const ChatSearchState& state) {
  // An unchanged text is not set again, so the live region gets no update when only other parts of
  // the state change.
  if (const QString count = chatSearchCountText(state, AppLocalizations::ofOrEnglish(this)); count != count_->text())
    count_->setText(count);
  // The handlers hold the container and a copy of the id instead of this, so they use no member of
  // the widget. The container has to outlive them.
  const QString chatId = chatId_;
  ProviderContainer* container = &container_;
  // The upward button leads to older matches. With none left it gets an empty function, so a press
  // cannot ask for a step past the end.
  previous_->setOnPressed(state.hasOlder() ? std::function<void()>([container, chatId] {
    container->read(chatSearchProvider(chatId).notifier())->older();
  })
                                           : std::function<void()>{});
  // Index 0 is the newest match: at index 2 a newer one exists, while at 0 or with no index the
  // button gets an empty function.
  next_->setOnPressed(state.index && *state.index >= 1 ? std::function<void()>([container, chatId] {
    container->read(chatSearchProvider(chatId).notifier())->newer();
  })
                                                        : std::function<void()>{});
}

// The line runs along the top edge, between the conversation side and this bar.
void ChatSearchMatches::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  painter.fillRect(rect(), c.surface);
  painter.fillRect(QRect(0, 0, width(), 1), c.border);
}

}  // namespace talvio
