/*
 * Fills the dialog with a single table and answers for its cells, its context menu and double
 * clicks. No event is fetched here: rows come into the child model from outside, and eventCell
 * turns the container of a row into text, colour and icon when the view asks for a cell. The model
 * asks eventMenuEnable about a menu entry and reports a chosen one to eventMenuEvent. Requests to
 * view an event leave through eventViewSignal with the whole model.
 */
#include "kestrin/jobs/dialog_events.h"

#include <QIcon>
#include <QTableView>
#include <QVBoxLayout>
#include <iterator>

#include "kestrin/jobs/job_cells.h"
#include "kestrin/jobs/job_workers.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/names/names.h"

namespace {

const char* const kWindowName = "DialogEvents";
enum MenuId { kView = 0, kClear = 1 };

// The icon of an event by its kind; other kinds take the icon of their level.
struct KindIcon {
  uint32_t kind;
  const char* icon;
};
// Searched by kind, so the order of the entries has no meaning. Kind 3 is not listed and falls
// back to the icon of its level.
const KindIcon kKindIcons[] = {
    {2, ":/ksn/Images/KSN_ICON_FRAMES.png"},    {4, ":/ksn/Images/KSN_ICON_ACTIVITY.png"},
    {5, ":/ksn/Images/KSN_ICON_CHECKMARK.png"}, {1, ":/ksn/Images/KSN_ICON_DOWN_ARROW.png"},
    {0, ":/ksn/Images/KSN_ICON_CHECKMARK.png"},
};
// By level 0 to 4: the icon of other kinds, and the colour of the level's name.
struct LevelLook {
  const char* icon;
  QColor colour;
};
// Indexed directly by level, so the position of an entry is its level: level 3 is the fourth
// entry, red with error2.png.
const LevelLook kLevelLooks[] = {
    {":/icons/frame.png", QColor(0, 128, 0)},      {":/icons/gnome_status.png", QColor(0, 225, 0)},
    {":/icons/exception.png", QColor(255, 255, 0)}, {":/icons/error2.png", QColor(255, 0, 0)},
    {":/icons/red-led.png", QColor(255, 128, 0)},
};

// Null for a level beyond the table: 4 is the last one with a look, 5 gives null. Callers must
// test the result.
const LevelLook* levelLook(HLV_CONTAINER* event) {
  const uint32_t level = jobsNumber(event, USER_EVENT_SEVERITY);
  return level < std::size(kLevelLooks) ? &kLevelLooks[level] : nullptr;
}

// The kind wins over the level. Kind 3 at level 2 finds no kind entry and takes exception.png;
// kind 3 at level 9 has neither and gets an empty value, so no icon.
QVariant eventIcon(HLV_CONTAINER* event) {
  const uint32_t kind = jobsNumber(event, USER_EVENT_SUB_KIND);
  for (const KindIcon& entry : kKindIcons)
    if (entry.kind == kind) return QIcon(entry.icon);
  const LevelLook* look = levelLook(event);
  return look ? QVariant(QIcon(look->icon)) : QVariant();
}

QVariant eventCell(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role, void*) {
  switch (column->key) {
    case USER_EVENT_TIME:
      return role == Qt::DisplayRole ? QVariant(jobsTimeText(jobsNumber(row, USER_EVENT_TIME))) : QVariant();
    case USER_EVENT_SEVERITY: {
      if (role == Qt::DisplayRole)
        return QString::fromUtf8(eventLevelName(static_cast<CLOUD_EVENT_LEVEL>(jobsNumber(row, USER_EVENT_SEVERITY))));
      const LevelLook* look = levelLook(row);
      return role == Qt::ForegroundRole && look ? QVariant(QBrush(look->colour)) : QVariant();
    }
    // Only the icon is supplied for this column. It is the one column added without
    // VIEW_COLUMN_CALLBACK_TEXT, so its text is not asked of this function.
    case USER_EVENT_TEXT:
      return role == Qt::DecorationRole ? eventIcon(row) : QVariant();
    case USER_EVENT_DETAILS:
      return role == Qt::DisplayRole ? QVariant(jobsTextOrDash(row, USER_EVENT_DETAILS)) : QVariant();
    default:
      return {};
  }
}

}  // namespace

DialogEvents::DialogEvents(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogEvents");
  resize(687, 366);
  setWindowTitle("Vantrel Events");
  auto* layout = new QVBoxLayout(this);
  tableViewEvents = uiNamedWidget<QTableView>("tableViewEvents", this);
  layout->addWidget(tableViewEvents);
  setWindowFlags(Qt::Tool);
  setStyleSheet(kJobsDialogStyle);
  setAcceptDrops(true);
  mainWindow_ = parent;

  model = new CTableViewModel(this);
  model->setObjectName(kShellEventModelName);
  model->AddColumn(USER_EVENT_TIME, "Time", "", VIEW_COLUMN_CALLBACK_TEXT);
  model->AddColumn(USER_EVENT_SEVERITY, "Status", "", VIEW_COLUMN_CALLBACK_TEXT);
  model->AddColumn(USER_EVENT_TEXT, "Farm Message", "", VIEW_COLUMN_ALIGN_LEFT);
  model->AddColumn(USER_EVENT_DETAILS, "Content", "", VIEW_COLUMN_ALIGN_LEFT | VIEW_COLUMN_CALLBACK_TEXT);
  model->SetupView(USER_EVENT_STAMP, tableViewEvents, eventCell, this);
  model->SortByKey(USER_EVENT_TIME, Qt::DescendingOrder);
  model->AddMenuItem(kView, "View ...", VIEW_MENU_ITEM_ACTION);
  model->AddMenuSeparator();
  model->AddMenuItem(kClear, "Clear ...", VIEW_MENU_ITEM_ACTION);

  connect(model, &CTableViewModel::MenuEnable, this, &DialogEvents::eventMenuEnable);
  connect(model, &CTableViewModel::MenuEvent, this, &DialogEvents::eventMenuEvent);
  connect(tableViewEvents, &QTableView::doubleClicked, this, &DialogEvents::eventDoubleClicked);
  // The parent is known only as a QWidget, so its slot is looked up by name at run time. The text
  // must match the normalized signature exactly; a parent without the slot is left unconnected,
  // and viewing an event then has no effect there.
  if (mainWindow_ && mainWindow_->metaObject()->indexOfSlot("eventViewSlot(CTableViewModel*)") >= 0)
    connect(this, SIGNAL(eventViewSignal(CTableViewModel*)), mainWindow_, SLOT(eventViewSlot(CTableViewModel*)));
  uiTranslateDialog(this);
  // Comes after resize(), so that a saved geometry replaces the default 687 by 366 and not the
  // other way round.
  uiRestoreWindowGeometry(kWindowName, this);
}

DialogEvents::~DialogEvents() { uiSaveWindowGeometry(kWindowName, this); }

// View needs at least one selected row, while Clear is offered even for an empty table. Visibility
// is left as the caller set it.
void DialogEvents::eventMenuEnable(int id, bool* enabled, bool*) {
  if (id == kView) *enabled = !model->GetSelectedContainers().isEmpty();
  if (id == kClear) *enabled = true;
}

void DialogEvents::eventMenuEvent(int id) {
  if (id == kView) emit eventViewSignal(model);
  if (id == kClear &&
      uiMessageBox(QMessageBox::Information, this, windowTitle(), "Clear all events?\n",
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    model->Clear();
}

// The index is dropped: the receiver gets only the model, as it does from the menu's View.
void DialogEvents::eventDoubleClicked(QModelIndex) { emit eventViewSignal(model); }
