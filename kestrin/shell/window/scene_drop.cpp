#include "kestrin/shell/window/scene_drop.h"

#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "halvex/files/paths.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/icons.h"

namespace {

struct SceneExtension {
  int application;
  const char* extension;
};
const SceneExtension kSceneExtensions[] = {{1, "mb"}, {1, "ma"}};

// What a drop holds: every item counts, only a lone supported scene opens
// anything.
struct DroppedItems {
  int count = 0;
  QString scenePath;
  int application = 0;
};

DroppedItems describeDrop(const QList<QUrl>& urls) {
  DroppedItems items;
  const QStringList extensions = analysisSceneExtensions();
  for (const QUrl& url : urls) {
    ++items.count;
    hlvPathInfo info(url.toLocalFile().toUtf8().constData());
    const QString path = QDir::toNativeSeparators(QString::fromUtf8(info.path));
    if (info.isFolder) continue;
    const QString extension = QString::fromUtf8(info.extension);
    if (!extensions.contains(extension, Qt::CaseSensitive)) {
      qDebug().noquote() << "Unsupported file format:" << path;
      continue;
    }
    items.scenePath = path;
    items.application = analysisAppFromExtension(extension);
  }
  if (items.count != 1) items.scenePath.clear();
  return items;
}

}  // namespace

QStringList analysisSceneExtensions() {
  QStringList extensions;
  for (const SceneExtension& row : kSceneExtensions)
    if (!extensions.contains(row.extension, Qt::CaseInsensitive)) extensions << row.extension;
  return extensions;
}

int analysisAppFromExtension(const QString& extension) {
  for (const SceneExtension& row : kSceneExtensions)
    if (extension == row.extension) return row.application;
  return 0;
}

bool analysisHasAppProfile(int application) {
  for (const QString& entry : g_appProfileList.split(',', Qt::SkipEmptyParts)) {
    const QStringList pieces = entry.split(':', Qt::SkipEmptyParts);
    if (static_cast<int>(uiApplicationId(pieces.value(1))) == application) return true;
  }
  return false;
}

QString analysisRequestText(const QString& path, int application, const QString& profile) {
  QJsonObject request;
  request["path"] = path;
  request["templateId"] = application;
  request["appProfile"] = profile;
  return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Indented));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!g_cloudSession || g_sessionDropSubmitDisabled) return;
  const DroppedItems items = describeDrop(event->mimeData()->urls());
  if (items.scenePath.isEmpty() || !analysisHasAppProfile(items.application)) return;

  ShellDialogArgs chooserArgs;
  chooserArgs.parent = this;
  chooserArgs.application = items.application;
  std::unique_ptr<QWidget> chooser(shellCreateDialog(ShellDialog::AppProfileSelect, chooserArgs));
  auto* modal = qobject_cast<QDialog*>(chooser.get());
  if (!modal || modal->exec() != QDialog::Accepted) return;

  ShellDialogArgs analysisArgs;
  analysisArgs.parent = this;
  analysisArgs.request =
      analysisRequestText(items.scenePath, items.application, modal->property("selection").toString());
  QWidget* analysis = shellCreateDialog(ShellDialog::SceneAnalysisSingle, analysisArgs);
  if (!analysis) return;
  analysis->setAttribute(Qt::WA_DeleteOnClose);
  analysis->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
  analysis->show();
  analysis->activateWindow();
  analysis->raise();
}
