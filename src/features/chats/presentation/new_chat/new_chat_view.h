#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/people/application/people_search.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvio {

class PeopleRowsList;
class TlBanner;
class TlTextField;

// The searchable list of people from which a direct chat is opened: search
// field, error banner, the state panels, the New group row, the type-to-find
// hint and the people. Searches under the scope "newChat".
class NewChatView final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    // Called once the direct chat with the chosen person exists.
    std::function<void(const QString& chatId)> onChatOpened;
    // Given: the New group row shows while the query is empty.
    std::function<void()> onNewGroup{};
    // Dialogs and two-pane screens: dense rows, focused field, no "People" header.
    bool compact = false;
  };

  static inline const QString scope = QStringLiteral("newChat");

  NewChatView(ProviderContainer& container, Params params, QWidget* parent = nullptr);
  ~NewChatView() override;

  void setCompact(bool compact);
  const std::optional<QString>& opening() const { return opening_; }
  const std::optional<QString>& error() const { return error_; }
  TlTextField* searchField() const { return search_; }
  // Less than two code points and the backend does not list everybody.
  bool showsTypeHint() const;

 private:
  void render();
  QWidget* body();
  // Whether the state shows as the list of people (not loading, a failure or no results).
  bool showsList() const;
  QWidget* list(const PeopleSearchState& state);
  void fillList(PeopleRowsList* view, const PeopleSearchState& state);
  QWidget* newGroupRow();
  void open(const Person& person);
  QCoro::Task<> openChat(Person person);

  ProviderContainer& container_;
  Params params_;
  std::optional<PeopleSearchState> state_;
  PresenceMap presence_;
  bool listAllPeople_ = false;
  std::optional<QString> opening_;
  std::optional<QString> error_;

  TlTextField* search_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QPointer<TlBanner> banner_;
  QPointer<QWidget> body_;
  Lifetime lifetime_;
};

}  // namespace talvio
