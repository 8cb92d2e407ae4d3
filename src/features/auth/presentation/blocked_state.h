#pragma once

#include "core/router/blocked_reason.h"
#include "core/theme/talvio_button_style.h"
#include "core/widgets/tl_full_screen_state.h"

#include <QString>

namespace talvio {

class AppLocalizations;

// What the blocked screen shows for a reason: one message and one button.
struct BlockedState {
  QString icon;
  TlStateTone tone = TlStateTone::neutral;
  QString title;
  QString body;
  QString actionLabel;
  TlButtonVariant actionVariant = TlButtonVariant::primary;

  static BlockedState of(const BlockedReason& reason, const AppLocalizations& texts);

  bool operator==(const BlockedState&) const = default;
};

}  // namespace talvio
