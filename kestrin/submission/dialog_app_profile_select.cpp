#include "kestrin/submission/dialog_app_profile_select.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/scene_drop.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/names/app_types.h"

DialogAppProfileSelect::DialogAppProfileSelect(int applicationId, QWidget* parent) : QDialog(parent) {
  setObjectName("DialogAppProfileSelect");
  setFixedSize(400, 100);
  setWindowTitle("Application Profile Select");
  auto* layout = new QHBoxLayout(this);
  labelIcon_ = uiNamedWidget<QLabel>("labelIcon", "TextLabel", this);
  labelIcon_->setFixedSize(50, 50);
  labelIcon_->setScaledContents(true);
  auto* column = new QVBoxLayout;
  labelTemplate_ = uiNamedWidget<QLabel>("labelTemplate", "TextLabel", this);
  comboBoxProfile_ = uiNamedWidget<QComboBox>("comboBoxProfile", this);
  comboBoxProfile_->setMinimumWidth(175);
  column->addWidget(labelTemplate_);
  column->addWidget(comboBoxProfile_);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButtonSelect", "Select", this));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addWidget(labelIcon_);
  layout->addLayout(column);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);

  setWindowFlags(Qt::Tool);
  const auto id = static_cast<uint32_t>(applicationId);
  labelIcon_->setPixmap(
      QPixmap(uiApplicationIconPath(id)).scaled(50, 50, Qt::KeepAspectRatio, Qt::FastTransformation));
  labelTemplate_->setText(QString::fromUtf8(appTypeDisplayName(id)));
  for (const QString& entry : g_appProfileList.split(',', Qt::SkipEmptyParts)) {
    const QStringList pieces = entry.split(':', Qt::SkipEmptyParts);
    if (uiApplicationId(pieces.value(1)) == id) comboBoxProfile_->addItem(uiApplicationIcon(id), pieces.value(0), id);
  }
  activateWindow();
  raise();
}

bool DialogAppProfileSelect::HasProfile(int applicationId) { return analysisHasAppProfile(applicationId); }

void DialogAppProfileSelect::on_pushButtonSelect_clicked() {
  selection = comboBoxProfile_->currentText();
  accept();
}
