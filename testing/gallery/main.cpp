// Renders every gallery section under the light and the dark theme to
// <output>/<section>-light.png and <output>/<section>-dark.png.
#include "gallery.h"

#include "core/theme/desktop_appearance.h"
#include "core/theme/talvio_style.h"
#include "core/theme/theme_scope.h"
#include "core/utils/assets.h"
#include "core/widgets/focus_ring.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace talvio;
  registerBundledFonts();
  installTalvioLook(app);
  // Loops rest at their start so that every run draws the same picture.
  DesktopAppearance::instance().setReducedMotion(true);
  FocusHighlight::instance().setKeyboardMode(true);

  const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
  if (!QDir().mkpath(output)) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(output));
    return 1;
  }
  int written = 0;
  for (const auto& section : gallery::sections()) {
    for (const auto brightness : {Brightness::light, Brightness::dark}) {
      QWidget window;
      ThemeScope::install(&window, talvioTheme(brightness));
      window.setAutoFillBackground(true);
      auto* layout = new QVBoxLayout(&window);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(section.build());
      // adjustSize() would keep the window within the screen and squeeze the sheet.
      window.resize(window.sizeHint());
      // The window holds the focus so that only the cells marked focused show rings.
      window.setFocusPolicy(Qt::StrongFocus);
      window.show();
      window.setFocus();
      // Pressed cells fed mouse presses, which leave keyboard navigation; rings show in it only.
      FocusHighlight::instance().setKeyboardMode(true);
      // Lets hover and press transitions run out.
      QTest::qWait(250);
      const QString file =
          QDir(output).filePath(section.name + (brightness == Brightness::dark ? "-dark.png" : "-light.png"));
      if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d images in %s\n", written, qPrintable(output));
  return 0;
}
