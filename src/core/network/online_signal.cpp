/*
 * Maps the connection monitor's status to a boolean for two signals that differ only in their
 * predicate, which each applies both to the current status and to the status stream.
 */
#include "core/network/online_signal.h"

namespace talvio {

namespace {

bool isOnlineStatus(const ConnectionStatus& status) { return status == ConnectionStatus::online; }
bool isNotOffline(const ConnectionStatus& status) { return status != ConnectionStatus::offline; }

}  // namespace

ConnectionOnlineSignal::ConnectionOnlineSignal(std::shared_ptr<ConnectionMonitor> monitor)
    : monitor_(std::move(monitor)) {}

bool ConnectionOnlineSignal::isOnline() const { return isOnlineStatus(monitor_->status()); }

// Connecting and offline both map to false, so distinct() drops a move between them.
Stream<bool> ConnectionOnlineSignal::watch() const { return monitor_->watch().map(isOnlineStatus).distinct(); }

NotOfflineSignal::NotOfflineSignal(std::shared_ptr<ConnectionMonitor> monitor) : monitor_(std::move(monitor)) {}

bool NotOfflineSignal::isOnline() const { return isNotOffline(monitor_->status()); }

Stream<bool> NotOfflineSignal::watch() const { return monitor_->watch().map(isNotOffline).distinct(); }

}  // namespace talvio
