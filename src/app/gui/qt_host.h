// The window's side of a conversion: modal message boxes, and yields to the event loop.
#pragma once

#include <QString>
#include <functional>

#include "core/host.h"

class QWidget;

namespace vivivav {

// The caption of every message box of the windows.
inline const QString kAppTitle = QStringLiteral("vivivav");

// Shows one modal warning; the windows hold one so that tests can watch instead of blocking.
using WarningShower = std::function<void(QWidget* parent, const QString& text)>;
WarningShower ModalWarningBox();

class QtHost : public Host {
 public:
  QtHost(QWidget* parent, WarningShower shower) : parent_(parent), shower_(std::move(shower)) {}
  void Yield() override;
  void ShowImmediate(const Message& message) override;
  void ShowErrors(const std::vector<Message>& messages) override;

 private:
  QWidget* parent_;
  WarningShower shower_;
};

}  // namespace vivivav
