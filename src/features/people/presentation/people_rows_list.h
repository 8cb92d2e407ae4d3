#pragma once

#include "core/widgets/tl_person_row.h"

#include <QScrollArea>

#include <vector>

class QVBoxLayout;

namespace talvio {

class PeopleSurface;

// A scrolling column of people: some fixed rows first (hints, headers), then
// one row per person. Every people list of these screens goes through here.
class PeopleRowsList final : public QScrollArea {
  Q_OBJECT

 public:
  explicit PeopleRowsList(QWidget* parent = nullptr);

  // Replaces the rows; the list takes ownership of the fixed ones. Row keys
  // are `keyPrefix` + the person's id, in the order of `ids`.
  void setRows(std::vector<QWidget*> fixed, std::vector<TlPersonRowConfig> people, const QStringList& ids,
               const QString& keyPrefix);
  // A thin bar over the top edge while a new search runs.
  void setRefreshing(bool refreshing);

  TlPersonRow* row(const QString& id) const;
  const std::vector<TlPersonRow*>& rows() const { return rows_; }
  bool refreshing() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* page_;
  QVBoxLayout* column_;
  PeopleSurface* bar_;
  std::vector<QWidget*> fixed_;
  std::vector<TlPersonRow*> rows_;
};

}  // namespace talvio
