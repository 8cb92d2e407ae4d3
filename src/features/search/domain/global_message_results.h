#pragma once

#include "core/domain/app_failure.h"
#include "features/messages/domain/message_search.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// The first page of message hits of the whole account for the "All" view.
// Without equality on purpose: every published value reaches its watchers.
struct GlobalMessageResults {
  QString query;
  QList<MessageSearchHit> hits;
  bool loading = false;
  std::optional<AppFailure> failure;

  // The hits whose content belongs to the section: text for messages; image,
  // video or album for media; file for files. Voice, stickers and the rest
  // belong to none.
  QList<MessageSearchHit> of(MessageSearchSection section) const;
  static bool belongsTo(const MessageContent& content, MessageSearchSection section);
};

}  // namespace talvio
