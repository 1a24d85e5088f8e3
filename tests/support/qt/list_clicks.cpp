/*
 * Looks up widgets by object name and list items by exact text, then sends them QTest mouse
 * events. Both list helpers take their point from centreOf and aim at the viewport, since
 * visualItemRect gives viewport coordinates.
 */
#include "tests/support/qt/list_clicks.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Counts equal texts from 0 and answers (-1, -1) when there are too few: with two matches, `which`
// = 2 is already out. Callers recognise that by the negative x.
QPoint centreOf(QListWidget* list, const QString& text, int which) {
  QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
  if (items.size() <= which) return QPoint(-1, -1);
  return list->visualItemRect(items[which]).center();
}

}  // namespace

QStringList listTexts(const QListWidget* list) {
  QStringList all;
  for (int i = 0; i < list->count(); ++i) all << list->item(i)->text();
  return all;
}

QListWidget* findList(QWidget* window, const char* name) { return window->findChild<QListWidget*>(name); }

void clickListItem(QListWidget* list, const QString& text, Qt::KeyboardModifiers keys) {
  const QPoint at = centreOf(list, text, 0);
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_GE(at.x(), 0) << text.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, at);
}

void doubleClickListItem(QListWidget* list, const QString& text, int which) {
  const QPoint at = centreOf(list, text, which);
  ASSERT_GE(at.x(), 0) << text.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void clickButton(QWidget* window, const char* name) {
  auto* button = window->findChild<QPushButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}
