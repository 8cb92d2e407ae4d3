#pragma once

#include <QString>

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace talvio {

// libmpv, opened on first use: the program starts without it and the 200-odd
// libraries it pulls in. Only the functions the players use are resolved.
struct MpvLibrary {
  decltype(&::mpv_client_api_version) clientApiVersion;
  decltype(&::mpv_error_string) errorString;
  decltype(&::mpv_create) create;
  decltype(&::mpv_initialize) initialize;
  decltype(&::mpv_terminate_destroy) terminateDestroy;
  decltype(&::mpv_set_option_string) setOptionString;
  decltype(&::mpv_request_log_messages) requestLogMessages;
  decltype(&::mpv_observe_property) observeProperty;
  decltype(&::mpv_set_wakeup_callback) setWakeupCallback;
  decltype(&::mpv_wait_event) waitEvent;
  decltype(&::mpv_command_node) commandNode;
  decltype(&::mpv_command_node_async) commandNodeAsync;
  decltype(&::mpv_set_property) setProperty;
  decltype(&::mpv_set_property_async) setPropertyAsync;
  decltype(&::mpv_get_property) getProperty;
  decltype(&::mpv_get_property_async) getPropertyAsync;
  decltype(&::mpv_free_node_contents) freeNodeContents;
  // The render API, for video views that draw the engine's frames themselves.
  decltype(&::mpv_render_context_create) renderContextCreate;
  decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
  decltype(&::mpv_render_context_update) renderContextUpdate;
  decltype(&::mpv_render_context_render) renderContextRender;
  decltype(&::mpv_render_context_free) renderContextFree;

  // Opens the library once per process (UI thread). Throws MpvError when it
  // is missing or lacks a function; a later call tries again.
  static const MpvLibrary& get();
  // The library once get() has succeeded, else null; any thread.
  static const MpvLibrary* loaded();
  // The file get() opens; the default is the system's libmpv.so.2. For tests
  // of a machine without it; takes effect only before the library is open.
  static void setFileName(QString fileName);
};

}  // namespace talvio
