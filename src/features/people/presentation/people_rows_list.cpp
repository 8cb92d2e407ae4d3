/*
 * Shows a scrolling column by giving a virtual list nothing but string keys and making the widget
 * for a key when the list asks for it. setRows stores the row values and then publishes the keys;
 * build turns a key back into its value, so the values have to be in place first. A two pixel bar
 * lies over the list, outside the layout, while a refresh runs.
 */
#include "features/people/presentation/people_rows_list.h"

#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/people/presentation/people_surface.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Fixed rows and people share one key space: fixed rows cannot collide with ids.
const QString fixedKey = QStringLiteral(
    "\x1f"
    "fixed.");

}  // namespace

PeopleRowsList::PeopleRowsList(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  list_ = new TlVirtualList(this);
  list_->setEstimatedRowHeight(TlPersonRow::minimumHeight(TlPersonRowDensity::regular));
  list_->setDelegate({.build = [this](const QString& key) { return build(key); }});
  column->addWidget(list_);
  bar_ = new PeopleSurface(ColorRole::brand600, PeopleSurface::Rule::none, 0, this);
  bar_->setFixedHeight(2);
  bar_->hide();
}

void PeopleRowsList::setRows(std::vector<RowFactory> fixed, std::vector<TlPersonRowConfig> people,
                             const QStringList& ids, const QString& keyPrefix, QSet<QString> busy) {
  fixed_ = std::move(fixed);
  keyPrefix_ = keyPrefix;
  busy_ = std::move(busy);
  people_.clear();
  QStringList keys;
  for (size_t i = 0; i < fixed_.size(); ++i) keys.append(fixedKey + QString::number(i));
  // Stops at the shorter list: five configs with three ids give three person rows. Ids should be
  // unique, since the hash holds one config per id.
  for (size_t i = 0; i < people.size() && i < size_t(ids.size()); ++i) {
    people_.insert(ids[qsizetype(i)], std::move(people[i]));
    keys.append(ids[qsizetype(i)]);
  }
  list_->setKeys(keys);
  // Rows already built show the old values: build them again from the new ones.
  list_->updateKeys(keys);
}

QWidget* PeopleRowsList::build(const QString& key) {
  // The prefix tells the two kinds apart: what follows it is the index into fixed_. An index past
  // the end or an empty factory gives a blank widget, not null.
  if (key.startsWith(fixedKey)) {
    const size_t index = key.sliced(fixedKey.size()).toULongLong();
    return index < fixed_.size() && fixed_[index] ? fixed_[index]() : new QWidget;
  }
  // A copy, so the spinner of a busy person is not written back to people_ and each build makes
  // its own.
  TlPersonRowConfig config = people_.value(key);
  if (busy_.contains(key)) config.trailing = new TlSpinner(20);
  auto* row = new TlPersonRow(std::move(config));
  row->setKey(keyPrefix_ + key);
  return row;
}

void PeopleRowsList::setRefreshing(bool refreshing) {
  bar_->setVisible(refreshing);
  if (refreshing) bar_->raise();
}

// Asks whether the bar would show if this widget did, so the answer also holds while the widget
// itself is hidden.
bool PeopleRowsList::refreshing() const { return bar_->isVisibleTo(this); }

TlPersonRow* PeopleRowsList::row(const QString& id) const { return qobject_cast<TlPersonRow*>(list_->row(id)); }

void PeopleRowsList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar is not in the layout, so its width has to follow by hand.
  bar_->setGeometry(0, 0, event->size().width(), 2);
}

}  // namespace talvio
