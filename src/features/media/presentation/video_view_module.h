#pragma once

#include <mpv/render.h>

#include <functional>

class QWidget;

namespace talvio {

// What the video view module offers the app. The module (opened with the
// first video a viewer plays) holds Qt's OpenGL widgets, so that start-up
// does not map them.
namespace videoview {

// The engine's render calls, from the library the app opened.
struct RenderCalls {
  decltype(&::mpv_render_context_create) create;
  decltype(&::mpv_render_context_set_update_callback) setUpdateCallback;
  decltype(&::mpv_render_context_render) render;
  decltype(&::mpv_render_context_free) free;
};

struct Functions {
  // A widget that draws the engine's frames; `attached` runs once the engine
  // can draw there. The calls must outlive the widget.
  QWidget* (*create)(mpv_handle* handle, const RenderCalls* calls, std::function<void()> attached);
  // Frees the render context of a widget that create() made: it draws
  // nothing from then on, and the engine may end.
  void (*detach)(QWidget* view);
};

using EntryFunction = const Functions* (*)();
inline constexpr const char* kEntrySymbol = "talvio_video_view_functions";
inline constexpr const char* kModuleFile = "libtalvio_video_view.so";

}  // namespace videoview

}  // namespace talvio
