// Moving items between the two lists of the chooser dialogs.
#pragma once

#include <QStringList>

class QListWidget;
class QListWidgetItem;

// Appends an item with the same text and tool tip to `to`.
void uiCopyListItem(const QListWidgetItem* item, QListWidget* to);
// The first item whose text is exactly `text`, or null.
QListWidgetItem* uiFindListItem(QListWidget* list, const QString& text);
// Deletes the first item whose text is exactly `text`.
void uiRemoveListItem(QListWidget* list, const QString& text);
// Both lists in ascending order of their texts.
void uiSortLists(QListWidget* first, QListWidget* second);
// The texts of the items in list order.
QStringList uiListTexts(const QListWidget* list);
