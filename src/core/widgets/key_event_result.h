#pragma once

namespace talvio {

// What a key hook did with a key event: took it (nothing else sees it) or
// left it to the control.
enum class KeyEventResult { handled, ignored };

}  // namespace talvio
