#pragma once

#include <QWidget>

namespace talvio {

// The object name that marks the main window among the top-level widgets.
inline constexpr const char* mainWindowObjectName = "talvio.main_window";

// The main window of this process, or nullptr while there is none.
QWidget* findMainWindow();

}  // namespace talvio
