// Mouse use of list widgets and buttons by their texts and object names.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QListWidget;
class QWidget;

// The texts of the items in list order.
QStringList listTexts(const QListWidget* list);
// The list below `window` with that object name (null when none).
QListWidget* findList(QWidget* window, const char* name);
// A click on the first item with exactly that text (the test fails when
// there is none).
void clickListItem(QListWidget* list, const QString& text, Qt::KeyboardModifiers keys = {});
// A double click on the `which`-th item with exactly that text, as the
// window system delivers it: a click, then the second press as a double click.
void doubleClickListItem(QListWidget* list, const QString& text, int which = 0);
// A click on the push button below `window` with that object name.
void clickButton(QWidget* window, const char* name);
