/*
 * Builds a small form with a project list and leaves its result in a public field. Apply stores
 * the choice and ends the dialog as accepted; Cancel rejects it and leaves that field untouched.
 */
#include "kestrin/jobs/dialog_project_copy_move.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"

DialogProjectCopyMove::DialogProjectCopyMove(const QString& currentProject, bool move, const QStringList& projects,
                                             QWidget* parent)
    : QDialog(parent), currentProject_(currentProject) {
  setObjectName("DialogProjectCopyMove");
  setWindowTitle(move ? "Move profiles" : "Copy profiles");
  resize(448, 120);
  setFixedHeight(120);
  auto* layout = new QVBoxLayout(this);
  auto* chooser = new QHBoxLayout;
  label = uiNamedWidget<QLabel>("label", move ? "Move selected profiles to:" : "Copy selected profiles to:", this);
  comboBox = uiNamedWidget<QComboBox>("comboBox", this);
  comboBox->setMinimumWidth(250);
  comboBox->addItems(projects);
  chooser->addWidget(label);
  chooser->addWidget(comboBox, 1);
  layout->addLayout(chooser);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButtonApply", "Apply", this));
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connects on_pushButtonApply_clicked by the button's object name, so it must follow the
  // creation of the widgets; Cancel has no slot of that pattern and is connected by hand above.
  QMetaObject::connectSlotsByName(this);
  uiTranslateDialog(this);
}

void DialogProjectCopyMove::on_pushButtonApply_clicked() {
  const QString target = comboBox->currentText();
  // An empty list gives an empty text. The comparison is exact: with "Film" current, "Film" is
  // ignored but "film" goes through.
  if (target.isEmpty() || target == currentProject_) return;
  targetProject = target;
  done(QDialog::Accepted);
}
