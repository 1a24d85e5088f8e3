#include "tarvelon-ui/choosers/list_moves.h"

#include <QListWidget>

void uiCopyListItem(const QListWidgetItem* item, QListWidget* to) {
  auto* copy = new QListWidgetItem(item->text(), to);
  copy->setToolTip(item->toolTip());
}

QListWidgetItem* uiFindListItem(QListWidget* list, const QString& text) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text() == text) return list->item(row);
  return nullptr;
}

void uiRemoveListItem(QListWidget* list, const QString& text) { delete uiFindListItem(list, text); }

void uiSortLists(QListWidget* first, QListWidget* second) {
  first->sortItems(Qt::AscendingOrder);
  second->sortItems(Qt::AscendingOrder);
}

QStringList uiListTexts(const QListWidget* list) {
  QStringList texts;
  for (int row = 0; row < list->count(); ++row) texts.append(list->item(row)->text());
  return texts;
}
