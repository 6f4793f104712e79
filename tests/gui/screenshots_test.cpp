// Pictures of both windows for the documentation, taken only when VIVIVAV_SCREENSHOT_DIR names a folder.
#include <QDir>
#include <QPixmap>
#include <QtTest>
#include <cstdlib>

#include "app/gui/dialog.h"
#include "app/gui/frm_ini.h"
#include "gui/gui_test_support.h"

namespace vivivav::test {

// Has the shape of a test so that the same runner can start it; without a target folder it counts
// as skipped, not failed.
class Screenshots : public QObject {
  Q_OBJECT

 private slots:
  void bothWindows() {
    const char* target = std::getenv("VIVIVAV_SCREENSHOT_DIR");
    // An empty value counts as not set.
    if (!target || !*target) QSKIP("VIVIVAV_SCREENSHOT_DIR not set");
    QDir dir(QString::fromLocal8Bit(target));
    Session session;
    session.settings.CompileTrack = "ABC";
    Dialog dialog(session);
    // The paths are only listed in the window; nothing is converted here.
    dialog.AddFiles({"/home/user/mml/opening.mml", "/home/user/mml/stage1.mml"});
    dialog.show();
    // The window must be on screen before it is grabbed. A picture that cannot be saved, for
    // instance because the folder does not exist, fails the test.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(dir.filePath(QStringLiteral("main_window.png"))));
    frmINI settings(session, SettingsLocation{"/home/user/.config/vivivav/vexacppp.ini", SettingsOrigin::PerUser});
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QVERIFY(settings.grab().save(dir.filePath(QStringLiteral("settings_window.png"))));
  }
};

int RunScreenshots(int argc, char** argv) {
  Screenshots test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace vivivav::test

#include "screenshots_test.moc"
