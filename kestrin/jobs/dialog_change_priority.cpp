#include "kestrin/jobs/dialog_change_priority.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/render/render_queue.h"

DialogChangePriority::DialogChangePriority(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogChangePriority");
  setWindowFlags(Qt::Tool);
  setWindowTitle("Change Render Queue");
  setFixedSize(310, 105);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  auto* top = new QHBoxLayout;
  auto* label = uiNamedWidget<QLabel>("label", "New render queue:", this);
  // The fixed width leaves the list what the label does not need.
  label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  top->addWidget(label);
  comboBoxPriority = uiNamedWidget<QComboBox>("comboBoxPriority", this);
  // The list takes the width the label leaves.
  comboBoxPriority->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  top->addWidget(comboBoxPriority, 1);
  layout->addLayout(top);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* acceptButton = uiNamedWidget<QPushButton>("pushButton", "Accept", this);
  buttons->addWidget(acceptButton);
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);

  const uint32_t mask = g_renderQueueMask.load();
  for (uint32_t queue = 0; queue < UI_RENDER_QUEUE_COUNT; ++queue)
    if (mask & (1u << queue)) comboBoxPriority->addItem(uiRenderQueueName(queue), queue);
  // Accepting an empty list would move the jobs to queue 0, which the
  // session may not use.
  acceptButton->setEnabled(comboBoxPriority->count() > 0);
}

void DialogChangePriority::on_pushButton_clicked() {
  if (comboBoxPriority->count() == 0) return;
  renderQueue_ = comboBoxPriority->currentData().toUInt();
  accept();
}
