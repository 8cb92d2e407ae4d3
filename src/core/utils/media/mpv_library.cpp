/*
 * Opens libmpv at run time and fills a table of function pointers through which the players call
 * it. get() does the work on first use and then returns the same table; loaded() only reads the
 * pointer and opens nothing. The table is published after its functions have been found, so a
 * thread that sees it through loaded() finds it complete.
 */
#include "core/utils/media/mpv_library.h"

#include "core/utils/library_symbol.h"
#include "core/utils/media/mpv_player.h"

#include <dlfcn.h>

#include <atomic>
#include <memory>

namespace talvio {

namespace {

QString& fileName() {
  static QString name = QStringLiteral("libmpv.so.2");
  return name;
}

std::atomic<const MpvLibrary*> openLibrary{nullptr};

}  // namespace

const MpvLibrary& MpvLibrary::get() {
  if (const MpvLibrary* library = openLibrary.load()) return *library;
  // Kept open and alive for the rest of the process, like a linked library.
  auto library = std::make_unique<MpvLibrary>();
  // RTLD_NOW resolves the library's own symbols at once, so an incomplete installation fails here
  // and not in the middle of playback; RTLD_LOCAL keeps them out of the lookups of libraries
  // loaded later.
  const auto problem = openLibraryCalls(fileName().toLocal8Bit(), RTLD_NOW | RTLD_LOCAL, [&library](const auto& find) {
    find("mpv_client_api_version", library->clientApiVersion);
    find("mpv_error_string", library->errorString);
    find("mpv_create", library->create);
    find("mpv_initialize", library->initialize);
    find("mpv_terminate_destroy", library->terminateDestroy);
    find("mpv_set_option_string", library->setOptionString);
    find("mpv_request_log_messages", library->requestLogMessages);
    find("mpv_observe_property", library->observeProperty);
    find("mpv_set_wakeup_callback", library->setWakeupCallback);
    find("mpv_wait_event", library->waitEvent);
    find("mpv_command_node", library->commandNode);
    find("mpv_command_node_async", library->commandNodeAsync);
    find("mpv_set_property", library->setProperty);
    find("mpv_set_property_async", library->setPropertyAsync);
    find("mpv_get_property", library->getProperty);
    find("mpv_get_property_async", library->getPropertyAsync);
    find("mpv_free_node_contents", library->freeNodeContents);
    find("mpv_render_context_create", library->renderContextCreate);
    find("mpv_render_context_set_update_callback", library->renderContextSetUpdateCallback);
    find("mpv_render_context_update", library->renderContextUpdate);
    find("mpv_render_context_render", library->renderContextRender);
    find("mpv_render_context_free", library->renderContextFree);
  });
  if (problem) {
    // Thrown with its own text, because MpvError cannot ask the engine for one while loaded() is
    // still null. The unfinished table is freed, and the next get() starts afresh.
    throw MpvError(MPV_ERROR_UNSUPPORTED, QStringLiteral("loading the engine"),
                   problem->loaded ? QStringLiteral("libmpv lacks ") + problem->detail
                                   : QStringLiteral("libmpv is not available (%1)").arg(problem->detail));
  }
  const MpvLibrary* opened = library.release();
  openLibrary.store(opened);
  return *opened;
}

const MpvLibrary* MpvLibrary::loaded() { return openLibrary.load(); }

void MpvLibrary::setFileName(QString name) { fileName() = std::move(name); }

}  // namespace talvio
