#pragma once

#include "core/di/di.h"
#include "core/widgets/tl_text_range.h"
#include "features/messages/domain/message.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// A search's marks in one chat's thread: the query and the message to outline.
struct ThreadHighlight {
  QString query;
  std::optional<QString> focused;

  bool operator==(const ThreadHighlight&) const = default;
};

// The marks of one chat; kept while the app runs, so they stay when the user
// moves between chats until a search clears them.
class ThreadHighlights final : public Notifier<std::optional<ThreadHighlight>> {
 public:
  explicit ThreadHighlights(QString) {}
  std::optional<ThreadHighlight> build(Ref&) override { return std::nullopt; }
  // A blank query removes the marks.
  void show(const QString& query, std::optional<QString> focused = std::nullopt);
  void clear();
};

extern const NotifierFamily<QString, ThreadHighlights> threadHighlightsProvider;

// Where the query occurs in the message's searchable text, as ranges of that
// text (folded matching: case and accents ignored).
QList<TlTextRange> highlightsIn(const Message& message, const std::optional<ThreadHighlight>& highlight);

}  // namespace talvio
