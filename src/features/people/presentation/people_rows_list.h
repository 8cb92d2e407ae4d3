#pragma once

#include "core/widgets/tl_person_row.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace talvio {

class PeopleSurface;
class TlVirtualList;

// A virtualised column of people: some fixed rows first (hints, headers), then
// one row per person. Rows are built from these values whenever they come into
// view, so the values are all the list keeps.
class PeopleRowsList final : public QWidget {
  Q_OBJECT

 public:
  // Makes one fixed row; called again each time the row comes into view.
  using RowFactory = std::function<QWidget*()>;

  explicit PeopleRowsList(QWidget* parent = nullptr);

  // Replaces the rows. Person rows are keyed `keyPrefix` + id; `busy` ids show a
  // spinner at their end.
  void setRows(std::vector<RowFactory> fixed, std::vector<TlPersonRowConfig> people, const QStringList& ids,
               const QString& keyPrefix, QSet<QString> busy = {});
  // A thin bar over the top edge while a new search runs.
  void setRefreshing(bool refreshing);

  // The row of a person while it is built (in or near the viewport).
  TlPersonRow* row(const QString& id) const;
  bool refreshing() const;
  TlVirtualList* list() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* build(const QString& key);

  TlVirtualList* list_;
  PeopleSurface* bar_;
  std::vector<RowFactory> fixed_;
  QHash<QString, TlPersonRowConfig> people_;
  QSet<QString> busy_;
  QString keyPrefix_;
};

}  // namespace talvio
