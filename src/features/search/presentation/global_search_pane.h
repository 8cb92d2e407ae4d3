#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "features/search/domain/search_filter.h"
#include "features/search/presentation/search_result_rows.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvio {

class TlVirtualList;

// One row of a results list: its widget key and how to build it.
struct SearchListRow {
  QString key;
  std::function<QWidget*()> build;
};

// Exactly one of: the "Searching…" pill (nothing yet, loading), the rows under
// "search.results" (with a thin bar on top while loading), or "No results".
class SearchResultsFrame final : public QWidget {
  Q_OBJECT
 public:
  SearchResultsFrame(bool dense, QWidget* parent = nullptr);
  void present(QList<SearchListRow> rows, bool empty, bool loading, const QString& query, std::optional<QString> note,
            std::function<void()> endReached);
  TlVirtualList* list() const { return list_; }

 private:
  bool dense_;
  QList<SearchListRow> rows_;
  std::function<void()> endReached_;
  QVBoxLayout* column_;
  TlVirtualList* list_;
  QWidget* progress_;
  QPointer<QWidget> other_;
  Lifetime lifetime_;
};

// The filter chips: All, People, Messages, Media, Files.
class SearchFilterChips final : public QWidget {
  Q_OBJECT
 public:
  SearchFilterChips(ProviderContainer& container, bool dense, QWidget* parent = nullptr);

 private:
  void rebuild(SearchFilter selected);
  ProviderContainer& container_;
  bool dense_;
  Lifetime lifetime_;
};

// The results of the selected filter; each filter's view follows its own state.
class GlobalSearchResults final : public QWidget {
  Q_OBJECT
 public:
  GlobalSearchResults(ProviderContainer& container, bool dense, std::function<void(const QString&)> navigate,
                      QWidget* parent = nullptr);
  SearchResultsFrame* frame() const { return frame_; }

 private:
  void showFilter(SearchFilter filter);
  void renderOverview();
  void renderPeople();
  void renderSection(MessageSearchSection section);

  ProviderContainer& container_;
  SearchNavigation navigation_;
  SearchResultsFrame* frame_;
  std::optional<SearchFilter> shown_;
  // The listens of the view on screen; replaced when the filter changes.
  Lifetime view_;
  Lifetime lifetime_;
};

// The chips and the results, shown in place of the chat list while searching.
class GlobalSearchPane final : public QWidget {
  Q_OBJECT
 public:
  GlobalSearchPane(ProviderContainer& container, bool dense, std::function<void(const QString&)> navigate,
                   QWidget* parent = nullptr);
  GlobalSearchResults* results() const { return results_; }

 private:
  GlobalSearchResults* results_;
};

}  // namespace talvio
