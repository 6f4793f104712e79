/*
 * Builds a window that collects file paths and turns them into music output. Paths come in through
 * drops or a caller's list and gather in one list, which the caption mirrors. A click then either
 * hands the whole list to the batch builder or converts the first file alone and starts a fixed
 * batch file. Both actions share a busy flag that blocks a second start and holds the window open
 * until the work returns. Conversion results come back as values, and failures are shown through
 * the replaceable warning function.
 */
#include "app/gui/dialog.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include "app/driver.h"
#include "app/gui/frm_ini.h"
#include "app/gui/terminal.h"
#include "app/gui/twips.h"
#include "app/settings.h"
#include "platform/interrupt.h"

namespace vivivav {

namespace {

// The minimum size keeps a later adjustSize() from shrinking the label below its given rectangle,
// so it can only grow with its text. The transparent background lets the black client widget show
// through.
QLabel* ConsoleLabel(QWidget* parent, const char* name, const QString& text, QRect where) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(where);
  label->setMinimumSize(where.size());
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  label->setFont(ConsoleFont());
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect where) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(where);
  return button;
}

}  // namespace

Dialog::Dialog(Session& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  setObjectName(QStringLiteral("Dialog"));
  setWindowTitle(QStringLiteral("C:\\WINDOWS\\system32\\cmd.exeじゃないよ"));
  // A fixed single border: no maximise, no minimise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setAcceptDrops(true);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setAutoFillBackground(true);
  QPalette black = client->palette();
  black.setColor(QPalette::Window, Qt::black);
  client->setPalette(black);
  client->setFixedSize(Px(4170), Px(2790));
  setCentralWidget(client);

  cmdMake = Button(client, "cmdMake", QStringLiteral("作成"), TwipRect(3000, 60, 1095, 315));
  cmdDebugCompile = Button(client, "cmdDebugCompile", QStringLiteral("コンバート"), TwipRect(3000, 360, 1095, 375));
  Label1 =
      ConsoleLabel(client, "Label1", QStringLiteral("c:\\>vexacpp [infile] [outfile]"), TwipRect(60, 60, 4095, 255));
  lblFiles = ConsoleLabel(client, "lblFiles", QStringLiteral("File"), TwipRect(60, 300, 285, 180));
  lblIni = ConsoleLabel(client, "lblIni", QStringLiteral("ini設定"), TwipRect(3120, 2460, 540, 180));
  lblFiles->adjustSize();
  lblIni->adjustSize();
  // Label1 and lblIni take drops themselves; a drop on lblFiles reaches the window behind it.
  for (QLabel* target : {Label1, lblIni}) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
  }
  // The buttons stay above the growing list of files.
  cmdMake->raise();
  cmdDebugCompile->raise();

  mnuFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  mnuINI = mnuFile->addAction(QStringLiteral("設定ファイル"));
  mnuINI->setObjectName(QStringLiteral("mnuINI"));

  connect(cmdMake, &QPushButton::clicked, this, &Dialog::MakeAction);
  connect(cmdDebugCompile, &QPushButton::clicked, this, &Dialog::DeveloperConvert);
  connect(mnuINI, &QAction::triggered, this, &Dialog::OpenSettings);

  // Window load.
  DroppedFiles.clear();
  cmdDebugCompile->setVisible(InDeveloperMode());
  // The layout holds the window at its size hint, which follows from the fixed client size and the
  // menu bar, so the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Dialog::~Dialog() {
  // The output window has no parent, so Qt would not delete it along with this one. The settings
  // window is left alone here because it deletes itself when closed.
  if (batchOutput_) delete batchOutput_;
}

QPlainTextEdit* Dialog::batchOutput() const { return batchOutput_; }

frmINI* Dialog::settingsWindow() const { return settingsWindow_; }

// The effects are the actions the drag source offers, tested as bits: copy plus link passes, link
// alone adds nothing. URLs that are not local files are skipped, while duplicates are kept and
// order is preserved. The caption is rebuilt even when nothing was added.
void Dialog::AddDroppedFiles(const QMimeData* data, Qt::DropActions effects) {
  if ((effects & (Qt::CopyAction | Qt::MoveAction)) && data && data->hasUrls()) {
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) DroppedFiles.push_back(url.toLocalFile().toStdString());
  }
  RebuildFileCaption();
}

void Dialog::AddFiles(const std::vector<std::string>& paths) {
  DroppedFiles.insert(DroppedFiles.end(), paths.begin(), paths.end());
  RebuildFileCaption();
}

// Two files give three lines: the heading, then one path on each. The label is resized to its
// text, so it grows down over the client area as the list does.
void Dialog::RebuildFileCaption() {
  QString caption = QStringLiteral("処理ファイル") + QLatin1Char('\n');
  for (const auto& path : DroppedFiles) caption += QString::fromStdString(path) + QLatin1Char('\n');
  lblFiles->setText(caption);
  lblFiles->adjustSize();
}

// Accepts any drag without looking at its contents; the choice of what to keep is made at the
// drop, in AddDroppedFiles.
void Dialog::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void Dialog::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void Dialog::dropEvent(QDropEvent* event) {
  AddDroppedFiles(event->mimeData(), event->possibleActions());
  event->acceptProposedAction();
}

// Sends drags over the two labels through the same handlers as drags over the window. Returning
// true ends the event there, so the label does not handle it as well; all other events go on to
// the base class.
bool Dialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label1 || watched == lblIni) {
    switch (event->type()) {
      case QEvent::DragEnter:
        dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        return true;
      case QEvent::DragMove:
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
      case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
      default:
        break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void Dialog::closeEvent(QCloseEvent* event) {
  // The batch is waited for inside the click; closing now would leave it without its window.
  if (making_) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void Dialog::MakeAction() {
  // The list is not cleared after a make, so the next one builds the same files again together
  // with any added since.
  if (making_ || DroppedFiles.empty()) return;
  making_ = true;
  cmdMake->setEnabled(false);

  BatchOptions options;
  options.directory = workDirectory;
#ifdef _WIN32
  options.output = ProcessOutput::Console;
#else
  // With a launcher found, the batch inherits its output streams; with none, its output is
  // captured and shown by ShowBatchOutput afterwards.
  if (preferTerminal) options.launcher = FindTerminalLauncher();
  options.output = options.launcher.empty() ? ProcessOutput::Capture : ProcessOutput::Inherit;
#endif
  QtHost host(this, showWarning);
  // A copy: drops that arrive while the batch runs join the list for the next make.
  const std::vector<std::string> files = DroppedFiles;
  BatchResult result = BuildBatch(session_, host, files, options);

  // SIGINT or SIGTERM ended the batch: the program ends as it was asked to, its batch file gone.
  if (result.failedAt == BatchFailure::Interrupted) EndBySignal(result.interrupt);
  // Cleared before any warning or output window appears, so from here on the window can be closed
  // again.
  making_ = false;
  cmdMake->setEnabled(true);
  if (!result.ok()) showWarning(this, QString::fromStdString(result.message));
  if (result.ran && options.output == ProcessOutput::Capture) ShowBatchOutput(result);
  // Moved last, because the warning and the output window above still read the result.
  lastBatch_ = std::move(result);
}

// The window is created on first use and kept; closing it only hides it, and a later batch
// replaces its text.
void Dialog::ShowBatchOutput(const BatchResult& result) {
  if (!batchOutput_) {
    batchOutput_ = new QPlainTextEdit();
    batchOutput_->setObjectName(QStringLiteral("batchOutput"));
    batchOutput_->setReadOnly(true);
    batchOutput_->setFont(ConsoleFont());
    batchOutput_->resize(640, 360);
  }
  batchOutput_->setWindowTitle(
      QStringLiteral("%1: %2 (exit status %3)").arg(kAppTitle, QString::fromLatin1(kBatchFile)).arg(result.exitStatus));
  QString text = QString::fromStdString(result.output);
  // Puts the status on a line of its own: output "done" without a newline and exit status 2 gives
  // "done", then the failure line with 2.
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  text += result.exitStatus == 0 ? QStringLiteral("[終了しました: exit status 0]")
                                 : QStringLiteral("[失敗しました: exit status %1]").arg(result.exitStatus);
  batchOutput_->setPlainText(text);
  batchOutput_->show();
  batchOutput_->raise();
}

// Converts only the first file, with FirstRun 1 so that the kept registries start afresh. The
// batch file is started detached, so the busy flag covers the conversion alone.
void Dialog::DeveloperConvert() {
  if (making_ || DroppedFiles.empty()) return;
  making_ = true;
  cmdMake->setEnabled(false);
  QtHost host(this, showWarning);
  const std::string first = DroppedFiles.front();
  ConversionOutcome outcome = ConversionDriver(session_, host, first, kDeveloperOutput, 1);
  making_ = false;
  cmdMake->setEnabled(true);
  // Leaves before the batch file is started, so it does not run after a conversion that wrote
  // nothing.
  if (!outcome.written) {
    showWarning(this, QString::fromStdString(first + " を変換できませんでした: " + outcome.failure));
    return;
  }
#ifdef _WIN32
  std::vector<std::string> command = {"cmd.exe", "/c", kDeveloperBatch};
#else
  std::vector<std::string> command = {"/bin/sh", kDeveloperBatch};
#endif
  std::string error;
  if (!StartDetached(command, workDirectory, error))
    showWarning(this, QString::fromStdString(std::string("バッチファイルを起動できません: ") + kDeveloperBatch + " (" +
                                             error + ")"));
}

void Dialog::OpenSettings() {
  // At most one settings window exists. Closing it deletes it, which sets this QPointer to null,
  // and the next call builds a new one.
  if (settingsWindow_) {
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
    return;
  }
  // No parent: the settings window stays open when the main window closes.
  settingsWindow_ = new frmINI(session_, settingsLocation);
  settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
  settingsWindow_->showWarning = showWarning;
  settingsWindow_->show();
}

}  // namespace vivivav
