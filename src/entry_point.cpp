// The C entry point that the program loads from the app library.
#include <QApplication>

extern "C" __attribute__((visibility("default"))) int talvio_app_main(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
