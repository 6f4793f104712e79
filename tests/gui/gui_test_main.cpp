/*
 * Runs three suites under one QApplication, OR-ing their results so a later pass cannot hide a
 * failure.
 */
#include <QApplication>

#include "gui/gui_test_support.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int status = 0;
  status |= vivivav::test::RunDialogTests(argc, argv);
  status |= vivivav::test::RunSettingsWindowTests(argc, argv);
  status |= vivivav::test::RunScreenshots(argc, argv);
  return status;
}
