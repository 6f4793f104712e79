/*
 * Starts the graphical program: checks for a display, loads the settings, then shows the dialog
 * and runs the event loop until it ends. The first two steps come before QApplication exists, so
 * their failures go to standard error and an exit status.
 */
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

// A variable that is set but empty counts as not set.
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

int RunWindow(int argc, char** argv, const std::vector<std::string>& initialFiles, const SettingsRequest& settings) {
  // Qt would abort without a display; a terminal user gets the usage instead.
  if (!DisplayAvailable()) {
    std::cerr << UsageText() << "vivivav: no display for the window; give IN and OUT to convert on the command line\n";
    return 2;
  }
  // Developer mode changes no setting of the window: it is a command-line matter.
  const LoadedSettings loaded = LoadSettings(settings, false);
  if (!loaded.ok()) {
    std::cerr << "vivivav: " << loaded.error << "\n";
    return 1;
  }
  // Declared before the dialog that is given it, so it is destroyed after the dialog.
  Session session;
  session.settings = loaded.settings;
  const std::vector<Message>& warnings = loaded.warnings;

  QApplication app(argc, argv);
  QApplication::setApplicationName(kAppTitle);
  Dialog dialog(session);
  dialog.settingsLocation = loaded.location;
  if (!initialFiles.empty()) dialog.AddFiles(initialFiles);
  dialog.show();
  // Waits until the dialog is shown, then puts all warnings in one box over it.
  if (!warnings.empty()) {
    QString text;
    for (const auto& w : warnings) text += QString::fromStdString(FormatMessage(w, MessageStyleFromEnvironment()));
    dialog.showWarning(&dialog, text);
  }
  return app.exec();
}

}  // namespace vivivav
