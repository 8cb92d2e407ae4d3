#pragma once

#include "core/utils/lifetime.h"
#include "features/messages/application/who_reacted.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;
class QHBoxLayout;

namespace talvio {

class ProviderContainer;
class TlVirtualList;

// Who reacted to one message: a tab per emoji and a row per person. Closes
// itself when the message goes or loses its last reaction.
class WhoReactedView final : public QWidget {
  Q_OBJECT

 public:
  WhoReactedView(ProviderContainer& container, QString chatId, QString clientId, bool asDialog,
                 QWidget* parent = nullptr);
  ~WhoReactedView() override;

  const std::optional<QString>& selectedEmoji() const { return selected_; }

 private:
  void render();
  void closeOnce();
  void followName(const QString& id);
  QWidget* buildRow(const QString& key);

  ProviderContainer& container_;
  QString chatId_;
  QString clientId_;
  bool asDialog_ = false;
  std::optional<QString> selected_;
  bool closing_ = false;
  QHBoxLayout* tabs_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  TlVirtualList* list_ = nullptr;
  QWidget* note_ = nullptr;
  // The reactors shown, by row key; one row per person and emoji.
  QHash<QString, MessageReactor> rows_;
  std::optional<QString> me_;
  QHash<QString, QString> names_;
  Lifetime namesLifetime_;
  Lifetime lifetime_;
};

// In two-pane windows a framed dialog, otherwise a bottom sheet; completes
// when it closes.
QCoro::Task<> showReactionsSheet(QWidget* opener, ProviderContainer& container, QString chatId, QString clientId);

}  // namespace talvio
