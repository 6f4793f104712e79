#include "app/gui/window_entry.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "app/cli.h"
#include "app/gui/dialog.h"
#include "app/gui/qt_host.h"
#include "app/settings.h"

namespace vivivav {

namespace {

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool DisplayAvailable() {
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("QT_QPA_PLATFORM");
#endif
}

int RunWindow(int argc, char** argv, const std::vector<std::string>& initialFiles) {
  // Qt would abort without a display; a terminal user gets the usage instead.
  if (!DisplayAvailable()) {
    std::cerr << UsageText() << "vivivav: no display for the window; give IN and OUT to convert on the command line\n";
    return 2;
  }
  Session session;
  std::vector<std::string> warnings;
  session.settings = LoadSettings(warnings);

  QApplication app(argc, argv);
  QApplication::setApplicationName(kAppTitle);
  Dialog dialog(session);
  if (!initialFiles.empty()) dialog.AddFiles(initialFiles);
  dialog.show();
  if (!warnings.empty()) {
    QString text;
    for (const auto& w : warnings) text += QString::fromStdString(w) + QLatin1Char('\n');
    dialog.showWarning(&dialog, text);
  }
  return app.exec();
}

}  // namespace vivivav
