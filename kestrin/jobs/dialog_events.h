// DialogEvents: the "My Events" tab, the client's log of the user events
// the main window receives (job and slice notices, downloads, farm
// messages, alerts), newest first, with a colour per level and an icon per
// kind. It asks the farm for nothing: while the tab exists the main window
// adds every event it receives to the tab's table model (the child model
// named kShellEventModelName, dialog_factories.h; an event whose id is shown
// already is freed) and frees them while it does not. Viewing an event goes
// back to the main window through eventViewSignal.
//
// GUI thread.
#pragma once

#include <QDialog>
#include <QModelIndex>

#include "halvex/container/container.h"
#include "tarvelon/layouts/requests.h"

class CTableViewModel;
class QTableView;


class DialogEvents : public QDialog {
  Q_OBJECT
 public:
  // The parent is the main window: its slot eventViewSlot(CTableViewModel*)
  // receives eventViewSignal.
  explicit DialogEvents(QWidget* parent);
  ~DialogEvents() override;

  CTableViewModel* model = nullptr;

 signals:
  void eventViewSignal(CTableViewModel* model);

 public slots:
  void eventMenuEnable(int id, bool* enabled, bool* visible);
  void eventMenuEvent(int id);
  void eventDoubleClicked(QModelIndex index);

 private:
  QTableView* tableViewEvents = nullptr;
  QWidget* mainWindow_ = nullptr;
};
