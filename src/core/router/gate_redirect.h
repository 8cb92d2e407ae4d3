#pragma once

#include "core/router/app_gate.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace talvio {

// The paths a gate other than signed-in lets the user see; the first is its
// home. Empty for signed-in, which may see everything but the gate paths.
const QStringList& allowedPathsOf(const AppGate& gate);

// Whether the gate remembers in "from" where the user was (starting, locked,
// set-up of the app lock), to bring them back afterwards.
bool carriesFrom(const AppGate& gate);

// A path the user may be brought back to: below "/", not a gate or developer path.
bool isReturnablePath(const QString& path);

// A "from" value that is safe to follow: an in-app path, never an external or
// protocol-relative address.
bool isSafeReturn(const QString& from);

// Where the gate sends a user who is about to see `location`: none to stay.
// An answer, judged again under the same gate, is always stay.
std::optional<QString> resolveRedirect(const AppGate& gate, const QString& location);

}  // namespace talvio
