/*
 * Captures what the running client shows as PNG pictures and one tab-separated text, using the
 * live Qt widget tree and keeping nothing between calls. The entry point takes the target path
 * from the settings, grabs the given window, then the other shown windows, and last gathers
 * tables, controls and open menus into the text. Each writer fills a ".part" file first and hands
 * it to one rename helper. The text helpers return whole blocks ending in a newline, so they can
 * simply be appended to each other.
 */
#include "kestrin/shell/window/view_screenshot.h"

#include <QAbstractItemModel>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <cstdio>
#include <string>

#include "halvex/core/settings.h"
#include "kestrin/shell/session/session_handle.h"

namespace {

// Both names lie in the same folder, so the rename stays on one file system, where POSIX replaces
// an existing target in a single step.
bool replaceWith(const std::string& partial, const std::string& path) {
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

void savePicture(QWidget* window, const std::string& path) {
  const std::string partial = path + ".part";
  // The format is named because Qt would otherwise pick it from the suffix, and ".part" names no
  // picture format. If the save fails, the earlier picture stays in place.
  if (window->grab().save(QString::fromStdString(partial), "PNG")) replaceWith(partial, path);
}

// Where a user would click the row: the centre of its first cell on the
// screen, "-" while it is scrolled out of sight.
QString rowPosition(const QAbstractItemView& view, const QModelIndex& index) {
  // visualRect answers in viewport coordinates, so the viewport does the mapping to the screen;
  // the view itself also has a frame and headers, which would shift the point.
  const QRect cell = view.visualRect(index);
  // Only the centre has to be inside. In a viewport 100 high, a cell 30 high at y 80 has its
  // centre at 94 and counts, while one at y 90 has it at 104 and gives "-".
  if (!cell.isValid() || !view.viewport()->rect().contains(cell.center())) return "-";
  const QPoint centre = view.viewport()->mapToGlobal(cell.center());
  return QString("%1,%2").arg(centre.x()).arg(centre.y());
}

QString tableText(const QAbstractItemView& view) {
  QStringList lines{view.objectName()};
  // A view may have no model yet; it then yields its name and the lone "Screen" title, and both
  // loops are skipped.
  const QAbstractItemModel* model = view.model();
  QStringList headers{"Screen"};
  for (int column = 0; model && column < model->columnCount(); ++column)
    headers << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  lines << headers.join('\t');
  for (int row = 0; model && row < model->rowCount(); ++row) {
    QStringList cells{rowPosition(view, model->index(row, 0))};
    for (int column = 0; column < model->columnCount(); ++column)
      cells << model->index(row, column).data(Qt::DisplayRole).toString();
    lines << cells.join('\t');
  }
  return lines.join('\n') + '\n';
}

// Where a user would click a part of a widget: its centre on the screen,
// "-" while something covers it or it lies out of sight.
QString partPosition(const QWidget& widget, const QRect& part) {
  if (!part.isValid() || !widget.visibleRegion().contains(part.center())) return "-";
  const QPoint centre = widget.mapToGlobal(part.center());
  return QString("%1,%2").arg(centre.x()).arg(centre.y());
}

// Tabs and newlines are the separators of the output, so a multi-line button text would otherwise
// split its row. The text is taken by value and can be changed in place.
QString oneLine(QString text) { return text.replace('\t', ' ').replace('\n', ' ').trimmed(); }

// The window's shown buttons, tabs, fields and choices, a line each:
// position, kind, object name, text.
QString controlsText(QWidget* window) {
  QStringList lines{"Controls\t" + window->objectName(), "Screen\tKind\tName\tText"};
  // The part is passed apart from the widget because tabs and menu titles have no widget of their
  // own: they share the bar's object name and differ in rectangle and text.
  auto add = [&lines](const QWidget& widget, const QRect& part, const char* kind, const QString& text) {
    lines << QStringList{partPosition(widget, part), kind, widget.objectName(), oneLine(text)}.join('\t');
  };
  for (const QWidget* widget : window->findChildren<QWidget*>()) {
    // A child of a hidden page also counts as not visible, so only the current page of a stack is
    // listed. A widget merely scrolled away stays listed, with "-" as its position.
    if (!widget->isVisible()) continue;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
      add(*button, button->rect(), "button", button->text());
    else if (const auto* field = qobject_cast<const QLineEdit*>(widget))
      add(*field, field->rect(), "field", field->text());
    else if (const auto* choice = qobject_cast<const QComboBox*>(widget))
      add(*choice, choice->rect(), "choice", choice->currentText());
    else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
      for (int tab = 0; tab < tabs->count(); ++tab) add(*tabs, tabs->tabRect(tab), "tab", tabs->tabText(tab));
    else if (const auto* bar = qobject_cast<const QMenuBar*>(widget))
      for (QAction* action : bar->actions()) add(*bar, bar->actionGeometry(action), "menu", action->text());
  }
  return lines.join('\n') + '\n';
}

// An open menu's entries, a line each: position, "entry", the action's
// object name, its text.
QString menuText(const QMenu& menu) {
  // The title line is the same as in controlsText, so both blocks can be read the same way.
  QStringList lines{"Controls\t" + menu.objectName(), "Screen\tKind\tName\tText"};
  for (QAction* action : menu.actions())
    if (action->isVisible() && !action->isSeparator())
      lines << QStringList{partPosition(menu, menu.actionGeometry(action)), "entry", action->objectName(),
                           oneLine(action->text())}
                   .join('\t');
  return lines.join('\n') + '\n';
}

// Every window shown but menus and tips: the main window first.
QList<QWidget*> shownWindows(QWidget* window) {
  // The given window is listed even when hidden; the loop skips it so that it doesn't appear
  // twice.
  QList<QWidget*> windows{window};
  for (QWidget* other : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = other->windowType();
    if (other != window && other->isVisible() && type != Qt::Popup && type != Qt::ToolTip) windows << other;
  }
  return windows;
}

void saveTables(QWidget* window, const std::string& path) {
  QString text;
  for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
    if (view->isVisible()) text += tableText(*view);
  for (QWidget* shown : shownWindows(window)) text += controlsText(shown);
  for (QWidget* other : QApplication::topLevelWidgets())
    if (const auto* menu = qobject_cast<const QMenu*>(other); menu && menu->isVisible()) text += menuText(*menu);
  const std::string partial = path + ".part";
  QFile file(QString::fromStdString(partial));
  // The flush brings a write error, such as a full disk, to light before the rename, so a failed
  // write leaves the old text in place.
  if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.flush()) {
    file.close();
    replaceWith(partial, path);
  }
}

// The other windows shown: dialogs and tool windows, not menus or tips.
void saveOtherWindows(QWidget* window, const std::string& path) {
  std::string stem = path;
  // "/tmp/view.png" becomes "/tmp/view", and a window named "frames" is then saved as
  // "/tmp/view-frames.png". A path without the suffix is used whole.
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
  for (QWidget* other : shownWindows(window)) {
    if (other == window) continue;
    QString name = other->objectName();
    if (name.isEmpty()) name = other->metaObject()->className();
    savePicture(other, stem + "-" + name.toStdString() + ".png");
  }
}

}  // namespace

void shellSaveViewScreenshot(QWidget* window) {
  const char* path = hlvSettingText(HLV_SETTING_SHELL_SCREENSHOT);
  // Without a path or a session nothing is written, and files from earlier calls stay as they are.
  if (!*path || !g_cloudSession) return;
  savePicture(window, path);
  saveOtherWindows(window, path);
  saveTables(window, std::string(path) + ".txt");
}
