#include "kestrin/pages/page_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarvelon-ui/common/widget_helpers.h"

QGroupBox* pageFormGroup(QVBoxLayout* layout, const char* title, std::initializer_list<PageFormRow> rows) {
  auto* group = new QGroupBox(title);
  auto* grid = new QGridLayout(group);
  int at = 0;
  for (const PageFormRow& row : rows) {
    auto* label = new QLabel(row.label, group);
    if (row.labelName) label->setObjectName(row.labelName);
    grid->addWidget(label, at, 0);
    if (row.field) grid->addWidget(row.field, at, 1);
    if (row.after) grid->addWidget(row.after, at, 2);
    ++at;
  }
  grid->setColumnStretch(1, 1);
  layout->addWidget(group);
  return group;
}

QLineEdit* pageLineEdit(const char* name, const char* toolTip) {
  auto* edit = uiNamedWidget<QLineEdit>(name);
  if (toolTip) edit->setToolTip(toolTip);
  return edit;
}

QPushButton* pageBrowseButton(const char* name) { return uiNamedWidget<QPushButton>(name, "Browse"); }
