#pragma once

#include "app/desktop/desktop_shell_platform.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace talvio {

enum class CloseNoticeChoice { keepRunning, quit };

struct CloseNoticeResult {
  CloseNoticeChoice choice = CloseNoticeChoice::keepRunning;
  bool dontShowAgain = false;
  bool operator==(const CloseNoticeResult&) const = default;
  // "CloseNoticeResult(CloseNoticeChoice.quit, dontShowAgain: true)"
  QString toString() const;
};

// Tells the user that closing the window keeps the program running and offers
// to quit instead. Gives the choice with the "Do not show this again" tick, or
// none when dismissed (Escape, a click outside). "Keep running" has the focus.
QCoro::Task<std::optional<CloseNoticeResult>> showDesktopCloseNotice(QWidget* opener, DesktopShellPlatform platform);

}  // namespace talvio
