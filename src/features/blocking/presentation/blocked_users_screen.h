#pragma once

#ifndef Q_MOC_RUN
#include "core/di/async_value.h"
#endif
#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/blocking/domain/blocked_person.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvio {

class WidthClassWatcher;

// The people the user blocks, each with an Unblock button ("/settings/blocked").
// Opening it always reloads the list. Key "blocked.screen".
class BlockedUsersScreen final : public QWidget {
  Q_OBJECT

 public:
  // `onBack` serves the narrow top bar's Back button.
  BlockedUsersScreen(ProviderContainer& container, std::function<void()> onBack = {}, QWidget* parent = nullptr);

 private:
  void render();
  QWidget* state(const AsyncValue<QList<BlockedPerson>>& people);
  // The blocked people, one row each.
  QWidget* peopleList(const QList<BlockedPerson>& people);
  QWidget* blockedRow(const QString& userId);

  ProviderContainer& container_;
  std::function<void()> onBack_;
  std::optional<AsyncValue<QList<BlockedPerson>>> people_;
  QVBoxLayout* column_ = nullptr;
  QPointer<QWidget> content_;
  WidthClassWatcher* width_ = nullptr;
  Lifetime lifetime_;
};

// Across the bottom of a direct chat with a blocked person, instead of the
// composer. Key "chat.blockedBar".
class BlockedChatBar final : public QWidget {
  Q_OBJECT

 public:
  BlockedChatBar(ProviderContainer& container, QString userId, QString name, QWidget* parent = nullptr);

 private:
  void layOut();

  QWidget* note_ = nullptr;
  QWidget* button_ = nullptr;
  WidthClassWatcher* width_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
