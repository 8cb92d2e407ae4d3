#pragma once

class QLayout;

namespace talvio {

// Empties a layout for a redraw. Its widgets leave the tree at once (hidden,
// without a parent, so nothing finds or draws them) and are deleted with
// deleteLater, so a handler of one of them may clear it; nested rows are
// emptied with their widgets (deleting a nested layout alone would leave its
// widgets on screen).
void clearLayout(QLayout* layout);

}  // namespace talvio
