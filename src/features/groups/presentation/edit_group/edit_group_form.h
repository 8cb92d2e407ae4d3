/*
 * Declares one edit form and its two hosts, a page and a dialog. A host fills Params, then hands
 * later versions of the chat to setChat(), which changes what save() compares with but not what
 * the user entered.
 */
#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvio {

class AppRouter;
class TlButton;
class TlSwitchRow;
class TlTextField;

// The name and the two admin switches of a group; sends only what changed.
class EditGroupForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    Chat chat;
    // Also called when there was nothing to change, so it means "done", not "sent".
    std::function<void()> onSaved;
    // Given by the dialog only.
    std::function<void()> onCancel{};
  };

  EditGroupForm(ProviderContainer& container, Params params, QWidget* parent = nullptr);

  void setChat(const Chat& chat) { params_.chat = chat; }
  void save();
  TlTextField* nameField() const { return name_; }
  bool saving() const { return saving_; }
  void setOnlyAdminsPin(bool value);
  void setOnlyAdminsAdd(bool value);

 private:
  void buildSwitches();
  void render();

  ProviderContainer& container_;
  Params params_;
  TlTextField* name_ = nullptr;
  TlButton* save_ = nullptr;
  QWidget* switches_ = nullptr;
  bool onlyAdminsPin_ = false;
  bool onlyAdminsAdd_ = true;
  std::optional<QString> error_;
  // Set when a request starts and reset only when it fails.
  bool saving_ = false;
  Lifetime lifetime_;
};

// "/chats/:chatId/info/edit".
class EditGroupScreen final : public QWidget {
  Q_OBJECT

 public:
  EditGroupScreen(ProviderContainer& container, AppRouter& router, QString chatId, QWidget* parent = nullptr);

 private:
  QWidget* body_ = nullptr;
  // The same widget as body_ while the form is shown, otherwise null; the two must change
  // together.
  EditGroupForm* form_ = nullptr;
  Lifetime lifetime_;
};

QCoro::Task<> showEditGroupDialog(QWidget* context, ProviderContainer& container, QString chatId);

}  // namespace talvio
