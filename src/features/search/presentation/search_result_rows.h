#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_tap_target.h"
#include "features/chats/domain/chat.h"
#include "features/messages/domain/message_search.h"
#include "features/people/domain/person.h"
#include "features/search/domain/search_rows.h"

#include <QPointer>

#include <functional>

namespace talvio {

class AppLocalizations;
class TlText;

// Draws `text` on one line, cut with an ellipsis, with each range in semibold
// ink on the warning-100 background.
void paintMarkedText(QPainter& painter, const QRectF& rect, const QString& text, const QList<SearchRange>& ranges,
                     const TextStyle& style, const QColor& color, const TalvioColors& colors);

struct SearchResultRowConfig {
  QWidget* leading = nullptr;
  QString title;
  QList<SearchRange> titleRanges;
  QString subtitle;
  QList<SearchRange> subtitleRanges;
  std::optional<QString> trailing;
  std::function<void()> onTap;
  QString accessibilityLabel;
};

// One tap target at least 64 px high: leading widget, a marked title with an
// optional trailing time, and a marked subtitle.
class SearchResultRow final : public TlTapTarget {
  Q_OBJECT
 public:
  explicit SearchResultRow(SearchResultRowConfig config, QWidget* parent = nullptr);
  const SearchResultRowConfig& config() const { return config_; }
  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return config_.accessibilityLabel; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF textArea() const;
  SearchResultRowConfig config_;
};

// A 48 px rounded brand-100 square holding a 24 px icon.
QWidget* searchIconWell(const QString& icon);

// Where a tapped hit leads; set by the pane.
struct SearchNavigation {
  ProviderContainer* container = nullptr;
  std::function<void(const QString&)> go;
  bool dense = false;
};

// Opens the hit's chat: in two-pane layouts it keeps the results and marks the
// query in the thread, otherwise it opens the chat's own search at the hit.
void openSearchHit(QWidget* from, const SearchNavigation& navigation, const MessageSearchHit& hit,
                   const QString& query);

// A message hit; follows the chat, the sender and the signed-in user.
class SearchHitResult final : public QWidget {
  Q_OBJECT
 public:
  SearchHitResult(SearchNavigation navigation, MessageSearchHit hit, QString query, QWidget* parent = nullptr);
  SearchResultRow* row() const { return row_; }

 private:
  void rebuild();

  SearchNavigation navigation_;
  MessageSearchHit hit_;
  QString query_;
  std::optional<Chat> chat_;
  std::optional<QString> me_;
  std::optional<QString> senderName_;
  bool online_ = false;
  QPointer<SearchResultRow> row_;
  Lifetime lifetime_;
};

// A chat whose name matches.
QWidget* searchChatResult(const SearchNavigation& navigation, const Chat& chat, const QString& query,
                          const AppLocalizations& texts);

class TlPersonRow;

// A person found; a tap opens the direct chat with them. A tap while the chat
// is being opened is ignored; a person who cannot be reached, or a chat that
// did not open, is said in a note and the row stays usable.
class PersonResult final : public QWidget {
  Q_OBJECT
 public:
  PersonResult(SearchNavigation navigation, Person person, const QString& query, bool online,
               QWidget* parent = nullptr, bool followPresence = false);
  TlPersonRow* row() const;
  bool opening() const { return opening_; }
  void open();

 private:
  QCoro::Task<> openChat();
  void showRow(bool online);

  SearchNavigation navigation_;
  Person person_;
  QString query_;
  bool online_ = false;
  QPointer<TlPersonRow> row_;
  bool opening_ = false;
  Lifetime lifetime_;
};

// With `followPresence`, the row follows the person's presence itself.
QWidget* searchPersonResult(const SearchNavigation& navigation, const Person& person, const QString& query,
                            bool online, bool followPresence = false);

}  // namespace talvio
