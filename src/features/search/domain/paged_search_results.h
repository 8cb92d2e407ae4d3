#pragma once

#include "core/domain/app_failure.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// One paged list of search results. Without equality on purpose: every
// published value reaches its watchers.
template <class T>
struct PagedSearchResults {
  QString query;
  QList<T> items;
  std::optional<QString> nextCursor;
  // The first page is pending or running.
  bool loading = false;
  bool loadingMore = false;
  std::optional<AppFailure> failure;
  std::optional<AppFailure> moreFailure;

  bool canLoadMore() const { return nextCursor && !loading && !loadingMore && !moreFailure; }
};

}  // namespace talvio
