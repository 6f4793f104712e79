/*
 * Tests the settings window against the two places it writes to: the settings in memory and the
 * ini file. Each test opens a window on a fresh Session and a path in a new temporary folder,
 * changes the controls, presses update or close, and then compares both places. Update converts
 * the numbers first, then sets memory, then writes the file, so a refused number changes nothing
 * while a failed write still leaves the new values in memory.
 */
#include "app/gui/frm_ini.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/settings.h"
#include "gui/gui_test_support.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace vivivav::test {

// The session is a plain member that init replaces with a new one, so the tests start from the
// default values, such as 4 for iMeas. The windows work on this object, and each is destroyed at
// the end of its test, before cleanup removes the folder.
class SettingsWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir;
  Session session;
  WarningLog warnings;
  std::string ini;

  // The recorder is put in place before the window is shown. The caller owns the window. By
  // default the path counts as one given by option, which matters when its folder is missing.
  std::unique_ptr<frmINI> Open(const std::string& path, SettingsOrigin origin = SettingsOrigin::IniOption) {
    auto window = std::make_unique<frmINI>(session, SettingsLocation{path, origin});
    window->showWarning = warnings.shower();
    window->show();
    return window;
  }

 private slots:
  void init() {
    dir = std::make_unique<TempDir>();
    session = Session{};
    warnings = WarningLog{};
    // This is just a path; no file is made, so a test can take the file's absence as proof that
    // nothing was written.
    ini = dir->file("vexacppp.ini");
  }
  void cleanup() { dir.reset(); }

  // Each item's text begins with its own index, and that index is the number that update stores.
  void showsEveryControlWithItsText() {
    auto w = Open(ini);
    QCOMPARE(w->windowTitle(), QStringLiteral("設定ファイル"));
    QCOMPARE(w->size(), QSize(312, 213));
    QCOMPARE(w->cmbInclude->count(), 2);
    QCOMPARE(w->cmbInclude->itemText(0), QStringLiteral("0:#INCLUDEを展開しない"));
    QCOMPARE(w->cmbInclude->itemText(1), QStringLiteral("1:#INCLUDEを展開する"));
    QCOMPARE(w->cmbSeparate->itemText(0), QStringLiteral("0:1行1トラック"));
    QCOMPARE(w->cmbSeparate->itemText(1), QStringLiteral("1:小節単位で分割"));
    QCOMPARE(w->cmbDelay->itemText(0), QStringLiteral("0:ディレイ処理をしない"));
    QCOMPARE(w->cmbDelay->itemText(1), QStringLiteral("1:ディレイ処理をする"));
    QVERIFY(!w->cmbDelay->isEditable());
    QCOMPARE(w->Label5->text(), QStringLiteral("処理対象トラック"));
    QCOMPARE(w->Label1->text(), QStringLiteral("区切り小節数"));
    QCOMPARE(w->Label2->text(), QStringLiteral("何行ごとに次のトラックに行く？"));
    QCOMPARE(w->Label3->text(), QStringLiteral("ディレイ処理"));
    QCOMPARE(w->Label4->text(), QStringLiteral("デバッグファイル"));
    QCOMPARE(w->cmdUPD->text(), QStringLiteral("更新"));
    QCOMPARE(w->cmdClose->text(), QStringLiteral("閉じる"));
    QCOMPARE(w->cmbDelay->geometry(), QRect(92, 128, 169, 20));
    QCOMPARE(w->cmdClose->geometry(), QRect(244, 184, 61, 21));
  }

  // Delay and Include select an item for 0 and 1 only; 5, 2 or -1 leave the box without a
  // selection, index -1. Separate is treated as a yes or no: 3, 1 and -2 all select item 1, and 0
  // selects item 0. The column names must match those in QFETCH and QTEST.
  void loadShowsTheValuesInMemory_data() {
    QTest::addColumn<int>("Delay");
    QTest::addColumn<int>("Include");
    QTest::addColumn<int>("Separate");
    QTest::addColumn<int>("delayShown");
    QTest::addColumn<int>("includeShown");
    QTest::addColumn<int>("separateShown");
    QTest::newRow("the usual values") << 1 << 0 << 3 << 1 << 0 << 1;
    QTest::newRow("zeros") << 0 << 1 << 0 << 0 << 1 << 0;
    QTest::newRow("no item for the value") << 5 << -1 << -2 << -1 << -1 << 1;
    QTest::newRow("two has no item either") << 2 << 2 << 1 << -1 << -1 << 1;
  }
  // The session is filled before the window opens, as the controls are compared without any
  // reload.
  void loadShowsTheValuesInMemory() {
    QFETCH(int, Delay);
    QFETCH(int, Include);
    QFETCH(int, Separate);
    session.settings.Delay = static_cast<int16_t>(Delay);
    session.settings.Include = static_cast<int16_t>(Include);
    session.settings.Separate = static_cast<int16_t>(Separate);
    session.settings.iMeas = 4;
    session.settings.iLine = 0;
    session.settings.AnalysisFile = "dbg/";
    session.settings.CompileTrack = "AB";
    auto w = Open(ini);
    QTEST(w->cmbDelay->currentIndex(), "delayShown");
    QTEST(w->cmbInclude->currentIndex(), "includeShown");
    QTEST(w->cmbSeparate->currentIndex(), "separateShown");
    QCOMPARE(w->txtMeas->text(), QStringLiteral("4"));
    QCOMPARE(w->txtLine->text(), QStringLiteral("0"));
    QCOMPARE(w->txtFilePath->text(), QStringLiteral("dbg/"));
    QCOMPARE(w->txtCompileTrack->text(), QStringLiteral("AB"));
  }

  // The file starts with one section and an old value. That section keeps its place at the top and
  // its line is replaced, while the missing sections and keys are added after it.
  void updateSetsMemoryAndWritesAllSevenKeysInOrder() {
    WriteFile(ini, "[Debug]\r\nAnalysisFile=old\r\n");
    auto w = Open(ini);
    w->cmbDelay->setCurrentIndex(1);
    w->txtMeas->setText(QStringLiteral("2.5"));
    w->txtLine->setText(QStringLiteral("6 lines"));
    // An empty selection is saved as it is: -1 goes into memory and into the file.
    w->cmbSeparate->setCurrentIndex(-1);
    w->txtFilePath->setText(QStringLiteral(" dbg "));
    w->txtCompileTrack->setText(QStringLiteral(" AC"));
    w->cmbInclude->setCurrentIndex(1);
    w->cmdUPD->click();
    QVERIFY2(warnings.texts.isEmpty(), qPrintable(warnings.texts.join('|')));
    QVERIFY(w->isVisible());

    // The text is read up to where the number ends, so "6 lines" gives 6, and 2.5 rounds to 2.
    const Settings& s = session.settings;
    QCOMPARE(s.Delay, int16_t{1});
    QCOMPARE(s.iMeas, int16_t{2});  // a half goes to the even neighbour
    QCOMPARE(s.iLine, int16_t{6});
    QCOMPARE(s.Separate, int16_t{-1});
    QCOMPARE(s.AnalysisFile, std::string(" dbg "));  // kept as typed until the next start
    QCOMPARE(s.CompileTrack, std::string(" AC"));
    QCOMPARE(s.Include, int16_t{1});

    QCOMPARE(ReadFile(ini), std::string("[Debug]\r\nAnalysisFile= dbg \r\n[Step]\r\nDelay=1\r\n[Out]\r\niMeas=2\r\n"
                                        "iLine=6\r\nSeparate=-1\r\nCompileTrack= AC\r\nInclude=1\r\n"));
    // Reading the file back drops the blanks around the values, so " AC" in memory becomes "AC"
    // after a reload.
    std::vector<std::string> warned;
    Settings reread = LoadSettings(ini, warned);
    QCOMPARE(reread.CompileTrack, std::string("AC"));
    QCOMPARE(reread.AnalysisFile, std::string("dbg"));
  }

  // Nothing was typed, so the defaults are written, among them iMeas=4. A failure prints the key
  // that is missing.
  void updateWithoutChangesWritesEveryKey() {
    auto w = Open(ini);
    w->cmdUPD->click();
    for (const auto& k : SettingKeys) QVERIFY2(IniRead(ini, k.section, k.key).has_value(), k.key);
    QCOMPARE(*IniRead(ini, "Out", "iMeas"), std::string("4"));
  }

  // Both typed values differ from the defaults of 4 and 0, so a close that saved them would be
  // noticed.
  void closeDiscardsWhatWasTyped() {
    auto w = Open(ini);
    w->txtMeas->setText(QStringLiteral("9"));
    w->cmbDelay->setCurrentIndex(1);
    w->cmdClose->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(session.settings.iMeas, int16_t{4});
    QCOMPARE(session.settings.Delay, int16_t{0});
    QVERIFY(!FileExists(ini));
  }

  // The folder does not exist and is not made for a path given by option, unlike a per-user path.
  // Memory is set although the file could not be written.
  void aFailedWriteNamesTheFileAndStillSetsMemory() {
    std::string unwritable = dir->file("no-such-dir/vexacppp.ini");
    auto w = Open(unwritable);
    w->txtMeas->setText(QStringLiteral("8"));
    w->cmdUPD->click();
    QCOMPARE(warnings.texts.size(), 1);
    QVERIFY2(warnings.texts[0].contains(QString::fromStdString(unwritable)), qPrintable(warnings.texts[0]));
    QCOMPARE(session.settings.iMeas, int16_t{8});
  }

  // Neither config nor config/vivivav exists beforehand, so update has to make both folders before
  // it writes. The path label must end to the left of the update button.
  void savesIntoANewPerUserFileAndSaysWhichFileItEdits() {
    const std::string perUser = dir->file("config/vivivav/vexacppp.ini");
    auto w = Open(perUser, SettingsOrigin::PerUser);
    QCOMPARE(w->lblPath->toolTip(), QString::fromStdString(perUser));
    QVERIFY(w->lblPath->geometry().right() < w->cmdUPD->geometry().left());
    w->txtCompileTrack->setText(QStringLiteral("AB"));
    w->cmdUPD->click();
    QVERIFY2(warnings.texts.isEmpty(), qPrintable(warnings.texts.join('|')));
    QCOMPARE(*IniRead(perUser, "Out", "CompileTrack"), std::string("AB"));
    for (const auto& k : SettingKeys) QVERIFY2(IniRead(perUser, k.section, k.key).has_value(), k.key);
  }

  // A plain file stands where the folder should go, so the folder cannot be made. The warning
  // names the folder, the window stays open with the typed 8, and the file in the way is left as
  // it was.
  void aPerUserFolderThatCannotBeMadeIsNamedAndNothingIsLost() {
    WriteFile(dir->file("config"), "not a folder");
    const std::string perUser = dir->file("config/vivivav/vexacppp.ini");
    auto w = Open(perUser, SettingsOrigin::PerUser);
    w->txtMeas->setText(QStringLiteral("8"));
    w->cmdUPD->click();
    QCOMPARE(warnings.texts.size(), 1);
    QVERIFY2(warnings.texts[0].contains(QString::fromStdString(dir->file("config/vivivav"))),
             qPrintable(warnings.texts[0]));
    QCOMPARE(session.settings.iMeas, int16_t{8});
    QVERIFY(w->isVisible());
    QCOMPARE(w->txtMeas->text(), QStringLiteral("8"));
    QCOMPARE(ReadFile(dir->file("config")), std::string("not a folder"));
  }

  // 70000 is above 32767. The valid 3 in the other box is dropped as well: iMeas stays at 4 and no
  // file appears, so the numbers are taken together or not at all.
  void aNumberOutside16BitsIsRefused() {
    auto w = Open(ini);
    w->txtLine->setText(QStringLiteral("70000"));
    w->txtMeas->setText(QStringLiteral("3"));
    w->cmdUPD->click();
    QCOMPARE(warnings.texts, QStringList{QStringLiteral("数値が範囲外です: 70000")});
    QCOMPARE(session.settings.iMeas, int16_t{4});
    QVERIFY(!FileExists(ini));
  }

  // Unlike a number out of range, text without digits is accepted and counts as 0, which replaces
  // the default 4.
  void aTextWithoutANumberSavesZero() {
    auto w = Open(ini);
    w->txtMeas->setText(QStringLiteral("abc"));
    w->cmdUPD->click();
    QCOMPARE(session.settings.iMeas, int16_t{0});
  }
};

int RunSettingsWindowTests(int argc, char** argv) {
  SettingsWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace vivivav::test

#include "frm_ini_test.moc"
