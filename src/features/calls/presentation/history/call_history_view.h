#pragma once

#include "core/utils/lifetime.h"
#include "features/calls/domain/call.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvio {

class ProviderContainer;
class TlVirtualList;

// The call history: the All and Missed chips over the list of past calls,
// newest first; each row calls back, opens the chat or deletes the entry.
// Marks the missed calls seen while it is on screen.
class CallHistoryView final : public QWidget {
  Q_OBJECT

 public:
  CallHistoryView(ProviderContainer& container, bool inDialog, std::function<void()> onLeave,
                  QWidget* parent = nullptr);

  CallHistoryFilter filter() const { return filter_; }
  void setFilter(CallHistoryFilter filter);
  TlVirtualList* list() const { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildChips();
  void rebuildBody();
  void markSeenIfShown();
  QWidget* buildRow(const CallHistoryEntry& entry);
  void openChat(const CallHistoryEntry& entry);
  void remove(const CallHistoryEntry& entry);
  void callBack(const CallHistoryEntry& entry);
  QCoro::Task<> openMenu(CallHistoryEntry entry, QPoint at);

  ProviderContainer& container_;
  bool inDialog_;
  std::function<void()> onLeave_;
  CallHistoryFilter filter_ = CallHistoryFilter::all;
  bool markingSeen_ = false;
  int missed_ = 0;
  std::optional<QList<CallHistoryEntry>> entries_;
  bool failed_ = false;
  QVBoxLayout* root_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* body_ = nullptr;
  TlVirtualList* list_ = nullptr;
  Lifetime lifetime_;
};

// Opens the history in a framed dialog ("Calls"); completes when it closes.
QCoro::Task<> showCallsDialog(QWidget* opener, ProviderContainer& container);

}  // namespace talvio
