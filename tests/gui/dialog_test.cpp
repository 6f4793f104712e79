/*
 * Drives the main window as a user would: files are dropped or added, the make button or menu is
 * used, and the tests then look at the widgets, the recorded warnings and the files left in the
 * work directory. Qt Test calls init before each test slot and cleanup after it, so each test has
 * its own temporary folder, Session and Dialog. The batch templates are written as shell commands
 * that leave traces in that folder. The window and the test share one Session, so a setting
 * changed in the test is what the settings window shows.
 */
#include "app/gui/dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdlib>

#include "app/gui/frm_ini.h"
#include "gui/gui_test_support.h"
#include "support/test_support.h"

namespace vivivav::test {

namespace {

// Records what the batch was given: its own text and its arguments one per line.
constexpr const char* kRecordingTemplate =
    "cp tekito.bat seen.bat\r\n"
    "for f in %*; do echo \"[$f]\" >> args.txt; done\r\n"
    "echo \"<%*>\" > list.txt\r\n"
    "echo ran\r\n";

}  // namespace

// The dialog is built on a reference to the session and works in the folder, so the three have to
// go in the order dialog, session, dir.
class DialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir;
  std::unique_ptr<Session> session;
  std::unique_ptr<Dialog> dialog;
  // The dialog's showWarning writes into this object through its address, so it has to outlive the
  // dialog's use of it. Assigning a new WarningLog in init clears the texts and leaves the address
  // the same.
  WarningLog warnings;

  // Writes song1.mml to songN.mml and returns their paths in that order. Each file has its own
  // title, so a test can tell which source ended up in which tmp file.
  std::vector<std::string> Sources(int count) {
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
      files.push_back(dir->file("song" + std::to_string(i) + ".mml"));
      WriteFile(files.back(), "#TITLE song" + std::to_string(i) + "\r\n");
    }
    return files;
  }

 private slots:
  // The variables are set before the Session and the Dialog are made. A developer variable left
  // over from the caller's environment would show the convert button that looksLikeAConsole
  // expects to be hidden.
  void init() {
    ::unsetenv("VIVIVAV_DEVELOPER");
    dir = std::make_unique<TempDir>();
    ::setenv("VIVIVAV_INI", dir->file("vexacppp.ini").c_str(), 1);
    session = std::make_unique<Session>();
    dialog = std::make_unique<Dialog>(*session);
    dialog->workDirectory = dir->path().string();
    // With this off, the tests find the batch's text in batchOutput().
    dialog->preferTerminal = false;
    warnings = WarningLog{};
    dialog->showWarning = warnings.shower();
    dialog->show();
  }
  // The settings window has no parent, so destroying the dialog would not take it along; it is
  // deleted first, while the dialog can still be asked for it.
  void cleanup() {
    if (dialog->settingsWindow()) delete dialog->settingsWindow();
    dialog.reset();
    session.reset();
    dir.reset();
  }

  void looksLikeAConsole() {
    QCOMPARE(dialog->windowTitle(), QStringLiteral("C:\\WINDOWS\\system32\\cmd.exeじゃないよ"));
    QCOMPARE(dialog->cmdMake->text(), QStringLiteral("作成"));
    QCOMPARE(dialog->cmdMake->geometry(), QRect(200, 4, 73, 21));
    QCOMPARE(dialog->Label1->text(), QStringLiteral("c:\\>vexacpp [infile] [outfile]"));
    QCOMPARE(dialog->Label1->font().families().value(0), QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(dialog->Label1->font().pointSize(), 9);
    QCOMPARE(dialog->lblFiles->text(), QStringLiteral("File"));
    QCOMPARE(dialog->lblIni->text(), QStringLiteral("ini設定"));
    QCOMPARE(dialog->mnuFile->title(), QStringLiteral("ファイル(&F)"));
    QCOMPARE(dialog->mnuINI->text(), QStringLiteral("設定ファイル"));
    QCOMPARE(dialog->centralWidget()->size(), QSize(278, 186));
    QCOMPARE(dialog->centralWidget()->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(dialog->acceptDrops());
    QVERIFY(dialog->Label1->acceptDrops());
    QVERIFY(dialog->lblIni->acceptDrops());
    QVERIFY(!dialog->lblFiles->acceptDrops());
    // isVisibleTo tells whether the button would show along with the dialog, so the answer does
    // not depend on the dialog being on screen.
    QVERIFY(!dialog->cmdDebugCompile->isVisibleTo(dialog.get()));
  }

  // The variable is removed again right after the second dialog is built and the button still
  // shows, so the mode is settled in the constructor.
  void developerModeShowsTheConvertButton() {
    ::setenv("VIVIVAV_DEVELOPER", "1", 1);
    Dialog developer(*session);
    ::unsetenv("VIVIVAV_DEVELOPER");
    QVERIFY(developer.cmdDebugCompile->isVisibleTo(&developer));
    QCOMPARE(developer.cmdDebugCompile->text(), QStringLiteral("コンバート"));
    developer.showWarning = warnings.shower();
    developer.DeveloperConvert();  // nothing dropped: nothing to convert, nothing started
    QVERIFY(warnings.texts.isEmpty());
  }

  // The drop event does not own the QMimeData, so the test keeps it alive across the call. The
  // label holds a heading and then one path per line, each ended by a newline, the last one too.
  void oneDropOfThreeFilesListsThemInOrder() {
    auto data = FileList({"/m/a.mml", "/m/b.mml", "/m/c.mml"});
    Drop(dialog.get(), data.get());
    QCOMPARE(dialog->DroppedFiles, (std::vector<std::string>{"/m/a.mml", "/m/b.mml", "/m/c.mml"}));
    QCOMPARE(dialog->lblFiles->text(), QStringLiteral("処理ファイル\n/m/a.mml\n/m/b.mml\n/m/c.mml\n"));
    QVERIFY(dialog->lblFiles->height() > 3 * 12);  // grows with its text
  }

  // Two paths come from the first drop and one from each of the two labels, which makes four
  // entries; the repeated /m/a.mml is not merged.
  void dropsAppendAndKeepDuplicates() {
    auto first = FileList({"/m/a.mml", "/m/b.mml"});
    auto second = FileList({"/m/a.mml"});
    Drop(dialog.get(), first.get());
    Drop(dialog->Label1, second.get());  // a label passes its drops to the same handler
    Drop(dialog->lblIni, second.get());
    QCOMPARE(dialog->DroppedFiles, (std::vector<std::string>{"/m/a.mml", "/m/b.mml", "/m/a.mml", "/m/a.mml"}));
    QCOMPARE(dialog->lblFiles->text(), QStringLiteral("処理ファイル\n/m/a.mml\n/m/b.mml\n/m/a.mml\n/m/a.mml\n"));
  }

  // Three drops that must add nothing: plain text that looks like a path, a file offered for
  // linking only, and a URL that is not a local file. The first also shows that the label is
  // rewritten with just its heading.
  void aDropWithoutFilesAddsNothingButRebuildsTheList() {
    QMimeData text;
    text.setText(QStringLiteral("/m/a.mml"));
    Drop(dialog.get(), &text);
    QVERIFY(dialog->DroppedFiles.empty());
    QCOMPARE(dialog->lblFiles->text(), QStringLiteral("処理ファイル\n"));

    auto files = FileList({"/m/a.mml"});
    Drop(dialog.get(), files.get(), Qt::LinkAction);  // neither copy nor move allowed
    QVERIFY(dialog->DroppedFiles.empty());

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.mml"))});
    Drop(dialog.get(), &web);
    QVERIFY(dialog->DroppedFiles.empty());
  }

  // The files are numbered across both drops, so the third source becomes tmp3.mml. Each name is
  // put into the list with a blank on both sides, which is why two blanks stand between names. The
  // loop over the list sees three clean arguments, while the quoted echo keeps the blanks.
  void makeConvertsEveryFileAndRunsTheBatch() {
    WriteFile(dir->file("mkmultinsf.bat"), kRecordingTemplate);
    std::vector<std::string> files = Sources(3);
    auto one = FileList({files[0], files[1]});
    auto two = FileList({files[2]});
    Drop(dialog.get(), one.get());
    Drop(dialog.get(), two.get());
    // The click returns after the batch has ended, so the results can be read at once.
    QTest::mouseClick(dialog->cmdMake, Qt::LeftButton);

    QVERIFY2(warnings.texts.isEmpty(), qPrintable(warnings.texts.join('|')));
    for (int i = 1; i <= 3; ++i)
      QCOMPARE(ReadFile(dir->file("tmp" + std::to_string(i) + ".mml")), "#TITLE song" + std::to_string(i) + "\r\n");
    QCOMPARE(ReadFile(dir->file("args.txt")), std::string("[tmp1.mml]\n[tmp2.mml]\n[tmp3.mml]\n"));
    QCOMPARE(ReadFile(dir->file("list.txt")), std::string("< tmp1.mml  tmp2.mml  tmp3.mml >\n"));
    // The batch copies itself to seen.bat because tekito.bat is gone once the run is over, as the
    // next check shows.
    QVERIFY(ReadFile(dir->file("seen.bat")).find("for f in  tmp1.mml  tmp2.mml  tmp3.mml ; do") != std::string::npos);
    QVERIFY(!FileExists(dir->file("tekito.bat")));
    QVERIFY(dialog->cmdMake->isEnabled());
    QVERIFY(dialog->batchOutput() && dialog->batchOutput()->isVisible());
    QVERIFY(dialog->batchOutput()->isReadOnly());
    QCOMPARE(dialog->batchOutput()->toPlainText(), QStringLiteral("ran\n[終了しました: exit status 0]"));
  }

  // Each mark on the line is replaced, so "rem %*%*" becomes "rem " and " tmp1.mml " twice. The
  // template's CR LF line ends arrive in the batch as LF.
  void aTemplateLineWithTwoMarksGetsTheListTwice() {
    WriteFile(dir->file("mkmultinsf.bat"), "cp tekito.bat seen.bat\r\nrem %*%*\r\n");
    dialog->AddFiles(Sources(1));
    dialog->MakeAction();
    QCOMPARE(ReadFile(dir->file("seen.bat")), std::string("cp tekito.bat seen.bat\nrem  tmp1.mml  tmp1.mml \n"));
  }

  // The list is " tmp1.mml ", but it stands unquoted, so the shell drops the extra blanks before
  // echo prints it. The status 4 must reach both the text and the window title.
  void aFailingBatchShowsItsOutputAndStatus() {
    WriteFile(dir->file("mkmultinsf.bat"), "echo no compiler for %*\r\nexit 4\r\n");
    dialog->AddFiles(Sources(1));
    dialog->MakeAction();
    QVERIFY(dialog->batchOutput());
    QCOMPARE(dialog->batchOutput()->toPlainText(),
             QStringLiteral("no compiler for tmp1.mml\n[失敗しました: exit status 4]"));
    QVERIFY(dialog->batchOutput()->windowTitle().contains(QStringLiteral("exit status 4")));
  }

  // The template is there, so an absent batch can be put down to the empty list and not to a
  // missing file.
  void makeWithNothingDroppedDoesNothing() {
    WriteFile(dir->file("mkmultinsf.bat"), kRecordingTemplate);
    dialog->cmdMake->click();
    QVERIFY(!dialog->lastBatch());
    QVERIFY(!FileExists(dir->file("seen.bat")));
    QVERIFY(!FileExists(dir->file("tmp1.mml")));
    QVERIFY(warnings.texts.isEmpty());
  }

  // MakeAction keeps handling events until the batch ends; that lets the timer fire after 150 ms,
  // inside the 400 ms sleep.
  void theMakeButtonIsDisabledWhileTheBatchRuns() {
    WriteFile(dir->file("mkmultinsf.bat"), "sleep 0.4\r\necho once >> runs.txt\r\n");
    dialog->AddFiles(Sources(1));
    // Starts as true so that the test fails if the timer does not fire during the run.
    bool enabledMeanwhile = true;
    QTimer::singleShot(150, dialog.get(), [&] {
      enabledMeanwhile = dialog->cmdMake->isEnabled();
      dialog->MakeAction();  // a second make while one runs is refused
      dialog->close();       // and so is closing the window
    });
    dialog->MakeAction();
    QVERIFY(!enabledMeanwhile);
    // A second batch would have added another line.
    QCOMPARE(ReadFile(dir->file("runs.txt")), std::string("once\n"));
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->cmdMake->isEnabled());
  }

  // The missing file is second of three. The first is converted before the failure and tmp1.mml
  // stays, but neither the third file nor the batch is reached, and the one warning carries the
  // full path.
  void anUnreadableFileStopsTheBatchAndNamesTheFile() {
    WriteFile(dir->file("mkmultinsf.bat"), kRecordingTemplate);
    std::vector<std::string> files = Sources(2);
    files.insert(files.begin() + 1, dir->file("gone.mml"));
    dialog->AddFiles(files);
    dialog->MakeAction();
    QCOMPARE(warnings.texts.size(), 1);
    QVERIFY(warnings.texts[0].contains(QString::fromStdString(dir->file("gone.mml"))));
    QVERIFY(FileExists(dir->file("tmp1.mml")));
    QVERIFY(!FileExists(dir->file("tmp3.mml")));
    QVERIFY(!FileExists(dir->file("seen.bat")));
    QVERIFY(!FileExists(dir->file("tekito.bat")));
    QVERIFY(!dialog->batchOutput());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->cmdMake->isEnabled());
  }

  // The conversion has a valid source here, so the one warning is about the template, and no
  // half-made batch is left behind.
  void aMissingTemplateIsNamed() {
    dialog->AddFiles(Sources(1));
    dialog->MakeAction();
    QCOMPARE(warnings.texts.size(), 1);
    QVERIFY(warnings.texts[0].contains(QString::fromStdString(dir->file("mkmultinsf.bat"))));
    QVERIFY(!FileExists(dir->file("tekito.bat")));
  }

  // The three calls give two texts: both messages of the first list are joined into one, the empty
  // list shows nothing, and ShowImmediate makes its own. A message with a place starts with file,
  // line and column and is followed by a note for the expansion; one without a place starts with
  // the program's name.
  void conversionMessagesAreShownInOneBox() {
    WarningLog log;
    QtHost host(dialog.get(), log.shower());
    MessagePlace at{{"song.mml", 4, 10}, {}, {{{"song.mml", 3, 10}, "$Q"}}};
    host.ShowErrors({MakeMessage(MessageId::Plain, {"first"}, at), MakeMessage(MessageId::Plain, {"second"})});
    host.ShowErrors({});
    host.ShowImmediate(MakeMessage(MessageId::EnvelopeRegistryFull, {}));
    // The places and notes are the same as on standard error.
    QCOMPARE(log.texts,
             (QStringList{QStringLiteral("song.mml:4:10: warning: first\nsong.mml:3:10: note: $Q をここで展開\n"
                                         "vivivav: warning: second\n"),
                          QStringLiteral("vivivav: warning: EPの登録限界！\n")}));
  }

  // The value is put into the session after the dialog was made, so the 7 proves that the settings
  // window reads the shared session when it opens.
  void theMenuOpensOneSettingsWindowBesideTheMainWindow() {
    session->settings.iMeas = 7;
    dialog->mnuINI->trigger();
    frmINI* settings = dialog->settingsWindow();
    QVERIFY(settings && settings->isVisible());
    QVERIFY(!settings->isModal());
    QVERIFY(!settings->parent());  // closing the main window leaves it open
    QCOMPARE(settings->txtMeas->text(), QStringLiteral("7"));
    // It edits the file the settings were read from.
    QCOMPARE(settings->lblPath->toolTip(), QString::fromStdString(dir->file("vexacppp.ini")));
    dialog->mnuINI->trigger();
    // A second trigger while the window is open gives the same object back.
    QCOMPARE(dialog->settingsWindow(), settings);

    settings->txtMeas->setText(QStringLiteral("9"));
    settings->cmdClose->click();
    // The window goes away through the event loop and not inside click(), so the check is repeated
    // until it has gone. The typed 9 was not saved, and the new window shows 7 again.
    QTRY_VERIFY(!dialog->settingsWindow());  // closed windows are made anew
    dialog->mnuINI->trigger();
    QCOMPARE(dialog->settingsWindow()->txtMeas->text(), QStringLiteral("7"));
  }
};

// Needs a QApplication that already exists. The result is 0 when the tests pass and nonzero
// otherwise.
int RunDialogTests(int argc, char** argv) {
  DialogTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace vivivav::test

#include "dialog_test.moc"
