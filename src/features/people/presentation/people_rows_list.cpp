#include "features/people/presentation/people_rows_list.h"

#include "features/people/presentation/people_surface.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace talvio {

PeopleRowsList::PeopleRowsList(QWidget* parent) : QScrollArea(parent), page_(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column_ = new QVBoxLayout(page_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column_->addStretch(1);
  setWidget(page_);
  bar_ = new PeopleSurface(ColorRole::brand600, PeopleSurface::Rule::none, 0, this);
  bar_->setFixedHeight(2);
  bar_->hide();
}

void PeopleRowsList::setRows(std::vector<QWidget*> fixed, std::vector<TlPersonRowConfig> people,
                             const QStringList& ids, const QString& keyPrefix) {
  for (QWidget* widget : fixed_) delete widget;
  for (TlPersonRow* row : rows_) delete row;
  fixed_ = std::move(fixed);
  rows_.clear();
  int index = 0;
  for (QWidget* widget : fixed_) column_->insertWidget(index++, widget);
  for (size_t i = 0; i < people.size(); ++i) {
    auto* row = new TlPersonRow(std::move(people[i]), page_);
    if (i < size_t(ids.size())) row->setKey(keyPrefix + ids[qsizetype(i)]);
    column_->insertWidget(index++, row);
    rows_.push_back(row);
  }
}

void PeopleRowsList::setRefreshing(bool refreshing) {
  bar_->setVisible(refreshing);
  if (refreshing) bar_->raise();
}

bool PeopleRowsList::refreshing() const { return bar_->isVisibleTo(this); }

TlPersonRow* PeopleRowsList::row(const QString& id) const {
  for (TlPersonRow* row : rows_) {
    if (row->key().endsWith(QLatin1Char('.') + id)) return row;
  }
  return nullptr;
}

void PeopleRowsList::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  bar_->setGeometry(0, 0, event->size().width(), 2);
}

}  // namespace talvio
