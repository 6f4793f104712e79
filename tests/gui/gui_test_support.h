// What the window tests share: a recorder for message boxes, drops, and the runners of each suite.
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/qt_host.h"

namespace vivivav::test {

struct WarningLog {
  QStringList texts;
  WarningShower shower() {
    return [this](QWidget*, const QString& text) { texts << text; };
  }
};

inline std::unique_ptr<QMimeData> FileList(const std::vector<std::string>& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
  data->setUrls(urls);
  return data;
}

// Delivers a drag over `target` and its drop, the way the window system does.
inline void Drop(QWidget* target, const QMimeData* data, Qt::DropActions effects = Qt::CopyAction | Qt::MoveAction) {
  QDragEnterEvent enter(QPoint(5, 5), effects, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(5, 5), effects, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

int RunDialogTests(int argc, char** argv);
int RunSettingsWindowTests(int argc, char** argv);
int RunScreenshots(int argc, char** argv);

}  // namespace vivivav::test
