#include "app/gui/qt_host.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace vivivav {

WarningShower ModalWarningBox() {
  return [](QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, kAppTitle, text, QMessageBox::Ok, parent);
    box.exec();
  };
}

void QtHost::Yield() { QCoreApplication::processEvents(); }

void QtHost::ShowImmediate(const std::string& message) { shower_(parent_, QString::fromStdString(message)); }

void QtHost::ShowErrors(const std::vector<std::string>& messages) {
  if (messages.empty()) return;
  QString text;
  for (const auto& m : messages) text += QString::fromStdString(m) + QLatin1Char('\n');
  shower_(parent_, text);
}

}  // namespace vivivav
