#pragma once

class QLayout;

namespace talvio {

// Empties a layout for a redraw: its widgets go with deleteLater, so a handler
// of one of them may clear it, and nested rows are emptied with their widgets
// (deleting a nested layout alone would leave its widgets on screen).
void clearLayout(QLayout* layout);

}  // namespace talvio
