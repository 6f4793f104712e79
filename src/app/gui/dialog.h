// The main window Dialog: a console-like window that takes dropped files and builds them as a batch.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_build.h"
#include "app/gui/qt_host.h"
#include "app/settings_location.h"
#include "core/session.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;

namespace vivivav {

class frmINI;

inline constexpr const char* kDeveloperOutput = "C:\\plimtree\\ppvexac\\temp001.mml";
inline constexpr const char* kDeveloperBatch = "C:\\plimtree\\ppvexac\\make2.bat";

class Dialog : public QMainWindow {
  Q_OBJECT

 public:
  explicit Dialog(Session& session, QWidget* parent = nullptr);
  ~Dialog() override;

  // The one handler of every drop: appends the dropped files and rebuilds lblFiles.
  void AddDroppedFiles(const QMimeData* data, Qt::DropActions effects);
  // Files given on the command line count as one drop.
  void AddFiles(const std::vector<std::string>& paths);
  void MakeAction();
  void DeveloperConvert();
  void OpenSettings();

  std::vector<std::string> DroppedFiles;

  QPushButton* cmdMake;
  QPushButton* cmdDebugCompile;
  QLabel* Label1;
  QLabel* lblFiles;
  QLabel* lblIni;
  QMenu* mnuFile;
  QAction* mnuINI;

  // The settings file that the settings window edits: the one the settings were read from.
  SettingsLocation settingsLocation = LocateSettingsFile();
  // Where the batch is built; empty means the current directory.
  std::string workDirectory;
  // Run the batch in a terminal window when one is found (POSIX); otherwise its output is shown
  // in a read-only window when it ends.
  bool preferTerminal = true;
  WarningShower showWarning = ModalWarningBox();

  bool making() const { return making_; }
  const std::optional<BatchResult>& lastBatch() const { return lastBatch_; }
  QPlainTextEdit* batchOutput() const;
  frmINI* settingsWindow() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RebuildFileCaption();
  void ShowBatchOutput(const BatchResult& result);

  Session& session_;
  bool making_ = false;
  std::optional<BatchResult> lastBatch_;
  QPointer<QPlainTextEdit> batchOutput_;
  QPointer<frmINI> settingsWindow_;
};

}  // namespace vivivav
