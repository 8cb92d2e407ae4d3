#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/people/application/people_search.h"

#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

namespace talvio {

class TlPeoplePicker;

// The multi-select people picker of a scope ("newGroup", "addMembers:<chatId>"):
// the scope's search, selection and presence handed to the kit's picker.
class PeoplePickerView final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString scope;
    // Footer buttons; the picker takes them over.
    std::vector<QWidget*> actions{};
    bool showFooter = false;
    // Already in the group: shown so, never chosen.
    QSet<QString> lockedIds{};
    bool dense = false;
    bool autofocus = false;
  };

  PeoplePickerView(ProviderContainer& container, Params params, QWidget* parent = nullptr);

  void setLockedIds(QSet<QString> ids);
  void setDense(bool dense);
  TlPeoplePicker* picker() const { return picker_; }

 private:
  void rebuild();

  ProviderContainer& container_;
  Params params_;
  std::optional<PeopleSearchState> search_;
  QList<Person> chosen_;
  PresenceMap presence_;
  TlPeoplePicker* picker_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
