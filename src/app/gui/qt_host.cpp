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

// An immediate message as the collected ones, in a box of its own.
void QtHost::ShowImmediate(const Message& message) {
  shower_(parent_, QString::fromStdString(FormatMessage(message, MessageStyleFromEnvironment(), "vivivav", false)));
}

// Each message with its place and notes, as on standard error, its line breaks kept.
void QtHost::ShowErrors(const std::vector<Message>& messages) {
  if (messages.empty()) return;
  const MessageStyle style = MessageStyleFromEnvironment();
  QString text;
  for (const auto& m : messages) text += QString::fromStdString(FormatMessage(m, style, "vivivav", false));
  shower_(parent_, text);
}

}  // namespace vivivav
