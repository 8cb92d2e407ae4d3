#pragma once

#include "core/utils/media/mpv_library.h"

#include <functional>

class QWidget;

namespace talvio {

// What the video view module offers the app. The module (opened with the
// first video a viewer plays) holds Qt's OpenGL widgets, so that start-up
// does not map them.
namespace videoview {

struct Functions {
  // A widget that draws the engine's frames through the render calls of the
  // library the app opened; `attached` runs once the engine can draw there.
  QWidget* (*create)(mpv_handle* handle, const MpvLibrary* mpv, std::function<void()> attached);
  // Frees the render context of a widget that create() made: it draws
  // nothing from then on, and the engine may end.
  void (*detach)(QWidget* view);
};

using EntryFunction = const Functions* (*)();
inline constexpr const char* kEntrySymbol = "talvio_video_view_functions";
inline constexpr const char* kModuleFile = "libtalvio_video_view.so";

}  // namespace videoview

}  // namespace talvio
