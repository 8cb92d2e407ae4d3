// The video view module: the app opens this library the first time a viewer
// plays a video. A QOpenGLWidget draws the engine's frames through its render
// API; start-up maps none of Qt's OpenGL widgets.

#include "features/media/presentation/video_view_module.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtOpenGLWidgets/QOpenGLWidget>

namespace talvio::videoview {
namespace {

// Draws the engine's frames: the render context lives with the widget's GL
// context and is freed before the engine ends.
class MpvVideoView final : public QOpenGLWidget {
 public:
  MpvVideoView(mpv_handle* handle, const MpvLibrary& mpv, std::function<void()> attached)
      : handle_(handle), mpv_(mpv), attached_(std::move(attached)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("viewer.video"));
  }
  ~MpvVideoView() override { detach(); }

  void detach() {
    if (context_) {
      makeCurrent();
      mpv_.renderContextFree(context_);
      context_ = nullptr;
      doneCurrent();
    }
    handle_ = nullptr;
  }

 protected:
  void initializeGL() override {
    if (!handle_) return;
    mpv_opengl_init_params gl{&MpvVideoView::procAddress, nullptr};
    mpv_render_param params[]{{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                              {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                              {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_.renderContextCreate(&context_, handle_, params) < 0) {
      context_ = nullptr;
      return;
    }
    mpv_.renderContextSetUpdateCallback(context_, &MpvVideoView::frameReady, this);
    if (attached_) attached_();
  }

  void paintGL() override {
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!context_) return;
    const double ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
    int flip = 1;
    mpv_render_param params[]{
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo}, {MPV_RENDER_PARAM_FLIP_Y, &flip}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_.renderContextRender(context_, params);
  }

 private:
  static void* procAddress(void*, const char* name) {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    return current ? reinterpret_cast<void*>(current->getProcAddress(name)) : nullptr;
  }
  // Any thread: the repaint is queued to the widget's own.
  static void frameReady(void* self) {
    QMetaObject::invokeMethod(static_cast<MpvVideoView*>(self), "update", Qt::QueuedConnection);
  }

  mpv_handle* handle_ = nullptr;
  const MpvLibrary& mpv_;
  std::function<void()> attached_;
  mpv_render_context* context_ = nullptr;
};

QWidget* create(mpv_handle* handle, const MpvLibrary* mpv, std::function<void()> attached) {
  return new MpvVideoView(handle, *mpv, std::move(attached));
}

void detach(QWidget* view) { static_cast<MpvVideoView*>(view)->detach(); }

constexpr Functions kFunctions{&create, &detach};

}  // namespace
}  // namespace talvio::videoview

extern "C" __attribute__((visibility("default"))) const talvio::videoview::Functions* talvio_video_view_functions() {
  return &talvio::videoview::kFunctions;
}
