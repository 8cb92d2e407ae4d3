#include "core/utils/media/mpv_library.h"

#include "core/utils/library_symbol.h"
#include "core/utils/media/mpv_player.h"

#include <dlfcn.h>

#include <atomic>

namespace talvio {

namespace {

QString& fileName() {
  static QString name = QStringLiteral("libmpv.so.2");
  return name;
}

std::atomic<const MpvLibrary*> openLibrary{nullptr};

template <typename F>
void resolve(void* handle, const char* symbol, F& slot, QString& missing) {
  if (!findSymbol(handle, symbol, slot) && missing.isEmpty()) missing = QString::fromLatin1(symbol);
}

}  // namespace

const MpvLibrary& MpvLibrary::get() {
  if (const MpvLibrary* library = openLibrary.load()) return *library;
  // Kept open and alive for the rest of the process, like a linked library.
  void* handle = ::dlopen(fileName().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    throw MpvError(MPV_ERROR_UNSUPPORTED, QStringLiteral("loading the engine"),
                   QStringLiteral("libmpv is not available (%1)").arg(QString::fromLocal8Bit(error ? error : "")));
  }
  auto* library = new MpvLibrary{};
  QString missing;
  resolve(handle, "mpv_client_api_version", library->clientApiVersion, missing);
  resolve(handle, "mpv_error_string", library->errorString, missing);
  resolve(handle, "mpv_create", library->create, missing);
  resolve(handle, "mpv_initialize", library->initialize, missing);
  resolve(handle, "mpv_terminate_destroy", library->terminateDestroy, missing);
  resolve(handle, "mpv_set_option_string", library->setOptionString, missing);
  resolve(handle, "mpv_request_log_messages", library->requestLogMessages, missing);
  resolve(handle, "mpv_observe_property", library->observeProperty, missing);
  resolve(handle, "mpv_set_wakeup_callback", library->setWakeupCallback, missing);
  resolve(handle, "mpv_wait_event", library->waitEvent, missing);
  resolve(handle, "mpv_command_node", library->commandNode, missing);
  resolve(handle, "mpv_command_node_async", library->commandNodeAsync, missing);
  resolve(handle, "mpv_set_property", library->setProperty, missing);
  resolve(handle, "mpv_set_property_async", library->setPropertyAsync, missing);
  resolve(handle, "mpv_get_property", library->getProperty, missing);
  resolve(handle, "mpv_get_property_async", library->getPropertyAsync, missing);
  resolve(handle, "mpv_free_node_contents", library->freeNodeContents, missing);
  resolve(handle, "mpv_render_context_create", library->renderContextCreate, missing);
  resolve(handle, "mpv_render_context_set_update_callback", library->renderContextSetUpdateCallback, missing);
  resolve(handle, "mpv_render_context_update", library->renderContextUpdate, missing);
  resolve(handle, "mpv_render_context_render", library->renderContextRender, missing);
  resolve(handle, "mpv_render_context_free", library->renderContextFree, missing);
  if (!missing.isEmpty()) {
    delete library;
    ::dlclose(handle);
    throw MpvError(MPV_ERROR_UNSUPPORTED, QStringLiteral("loading the engine"),
                   QStringLiteral("libmpv lacks ") + missing);
  }
  openLibrary.store(library);
  return *library;
}

const MpvLibrary* MpvLibrary::loaded() { return openLibrary.load(); }

void MpvLibrary::setFileName(QString name) { fileName() = std::move(name); }

}  // namespace talvio
