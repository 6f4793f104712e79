// The settings window frmINI: shows the seven settings in memory and saves them to the file.
#pragma once

#include <QWidget>
#include <string>

#include "app/gui/qt_host.h"
#include "app/settings_location.h"
#include "core/session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vivivav {

class frmINI : public QWidget {
  Q_OBJECT

 public:
  // `location` is the file that Update writes (the per-user file and its folder are made when
  // missing); the values in memory are those of `session`.
  frmINI(Session& session, SettingsLocation location, QWidget* parent = nullptr);

  // Fills the controls from the values in memory.
  void Load();
  // Sets the values in memory and writes all seven keys; false (after a box) when the file was not written.
  bool Save();

  QComboBox* cmbInclude;
  QLineEdit* txtCompileTrack;
  QComboBox* cmbSeparate;
  QLineEdit* txtMeas;
  QLineEdit* txtLine;
  QComboBox* cmbDelay;
  QLineEdit* txtFilePath;
  QPushButton* cmdUPD;
  QPushButton* cmdClose;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
  // Which file Update writes.
  QLabel* lblPath;

  WarningShower showWarning = ModalWarningBox();

 private:
  Session& session_;
  SettingsLocation location_;
};

}  // namespace vivivav
