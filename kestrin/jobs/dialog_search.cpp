/*
 * Turns a form of criteria into a container record, hands it to a worker thread and shows the job
 * rows that come back in a table. Rows pass from the worker's queue into foundRows_, which owns
 * them until showFound moves them in one batch into the table model. Refilling the combo boxes
 * drives the form's state: their index changes run currentIndexChanged, which enables or disables
 * the fields beside them. criteria_ is lent to the search worker, so it may be freed or replaced
 * only while that worker is not running. A selected row's key goes to a second worker, whose
 * answer opens a report window.
 */
#include "kestrin/jobs/dialog_search.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/random.h"
#include "kestrin/jobs/dialog_render_report.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/job_history.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/names/names.h"

namespace {

// Both the label of the neutral entry and the text fillCriteria compares against to tell whether a
// box restricts the search, so the two uses must stay the same string.
constexpr char kAll[] = "<all>";
// Set as real text in the render time fields, not as a Qt placeholder. It has no leading number,
// so searchRenderSeconds refuses it if a comparison is chosen and no time is typed.
constexpr char kTimePlaceholder[] = "hh:mm:ss";
constexpr uint32_t kSpecifyDates = 15;
// A position in kDatePresets, not a data value: entry 2 is "Today", whose data is 3. Inserting an
// entry before it means changing this number.
constexpr int kTodayPreset = 2;
constexpr int64_t kDaySeconds = 86400;
// Days relative to the current date, giving the range the two date fields accept.
constexpr int kEarliestDay = -1000, kLatestDay = 365;
constexpr int kReportMenuId = 0;
constexpr char kProgressStyle[] =
    "font-weight: bold; color: black; font-size:8pt;border: 3px solid rgb(60,60,60);border-radius: 8px;"
    "background-color: #669966; text-align: center;}QProgressBar::chunk {background-color: "
    "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgb(0,255,0), stop: 1 rgb(0,255,0));;margin: 0.9px; "
    "border-radius: 3px;";
const QColor kCancelledColour(90, 90, 90);

// One combo box entry: the text shown and the number stored with it, which dataOf reads back and
// fillCriteria puts in the record.
struct Choice {
  const char* text;
  uint32_t data;
};
// Data 0 means no comparison, and currentIndexChanged and readRenderTime rely on that. The data
// does not follow the position: the second entry carries 2 and the third 1.
constexpr Choice kComparisons[] = {{kAll, 0}, {"LESS THAN", 2}, {"MORE THAN", 1}};
constexpr Choice kDatePresets[] = {{kAll, 0},           {"<specify>", kSpecifyDates}, {"Today", 3},
                                   {"Last 24 hrs", 4},  {"Yesterday", 5},             {"Last 3 days", 6},
                                   {"Last week", 7},    {"Last 2 weeks", 8},          {"Last 3 weeks", 9},
                                   {"Last month", 10},  {"Last 3 months", 11},        {"Last 6 months", 12},
                                   {"Last year", 13}};
// The data is the number of bytes in one unit, used directly as a multiplier in fillCriteria. The
// largest, 1073741824, still fits the uint32_t of Choice.
constexpr Choice kSizeUnits[] = {{"Kbytes", 1024}, {"Mbytes", 1048576}, {"Gbytes", 1073741824}};

// The array is taken by reference so that its length is deduced and a table can grow without a
// separate count. Clearing first drops the index to -1, and the first item added makes it 0, which
// emits currentIndexChanged.
template <size_t N>
void fillBox(QComboBox* box, const Choice (&choices)[N]) {
  box->clear();
  for (const Choice& choice : choices) box->addItem(choice.text, choice.data);
}

// The names are added without data, so dataOf returns 0 for them just as for "<all>". Code reading
// these boxes has to compare the text as well.
void fillNames(QComboBox* box, const QStringList& names) {
  box->clear();
  box->addItem(kAll, 0u);
  for (const QString& name : names) box->addItem(name);
}

// An empty box or an entry without data gives an invalid QVariant, which toUInt turns into 0, the
// same value as "<all>".
uint32_t dataOf(const QComboBox* box) { return box->currentData().toUInt(); }

uint64_t randomTag() {
  uint64_t tag = 0;
  hlvCryptoRandomBytes(&tag, sizeof tag);
  return tag;
}

// A result column: the container key its cells are read from, its heading, and the flags passed
// unchanged to the model's AddColumn.
struct Column {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};
constexpr Column kColumns[] = {
    {JOB_HISTORY_SUBMIT_TIME, "Submit Time", 0x110}, {JOB_HISTORY_JOB_ID, "Job ID", 0x1},
    {JOB_HISTORY_STATUS, "Status", 0x12},            {JOB_HISTORY_FRAMES, "Frames", 0x1},
    {JOB_HISTORY_SLICE_COUNT, "Num Slices", 0x2},    {JOB_HISTORY_CREDITS, "Render Credits", 0x12},
};

// Supplies display and sort values for four keys. The rest, such as the job id and the slice
// count, get an invalid QVariant from here.
QVariant rowText(HLV_CONTAINER* row, HLV_CONTAINER_OID key, int role) {
  switch (key) {
    case JOB_HISTORY_SUBMIT_TIME:
      // Sorted by the time itself: its text starts with the weekday.
      if (role == CTableViewModel::kSortValueRole) return hlvContainerInternalGetUint(row, key);
      return jobSearchCellText(row, key);
    case JOB_HISTORY_ROW_ID:
    case JOB_HISTORY_STATUS:
    case JOB_HISTORY_CREDITS:
      return jobSearchCellText(row, key);
    default:
      return {};
  }
}

// The cell callback given to SetupView in buildColumns. It answers by role, and a role or column
// without a special value gets an invalid QVariant.
QVariant searchCell(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role, void*) {
  switch (role) {
    case Qt::DisplayRole:
    case CTableViewModel::kSortValueRole:
      return rowText(row, column->key, role);
    case Qt::DecorationRole:
      // The application icon appears in the Job ID column alone, though it is chosen from a
      // different key of the same row.
      if (column->key != JOB_HISTORY_JOB_ID) return {};
      return uiApplicationIcon(hlvContainerInternalGetUint(row, JOB_HISTORY_APPLICATION)).pixmap(16, 16);
    case Qt::ForegroundRole:
      // A cancelled job is greyed across its row except in the Status column, which gets no colour
      // from here.
      if (column->key == JOB_HISTORY_STATUS ||
          hlvContainerInternalGetUint(row, JOB_HISTORY_STATUS) != JOB_HISTORY_STATUS_CANCELLED)
        return {};
      return kCancelledColour;
    default:
      return {};
  }
}

// Criteria texts are sent trimmed and in lower case: " Shot_A " becomes "shot_a". The UTF-8 buffer
// is a temporary that lives until the end of this statement, long enough for the call.
void setLowerText(HLV_CONTAINER* criteria, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(criteria, oid, text.trimmed().toLower().toUtf8().constData());
}

}  // namespace

QString jobSearchCellText(HLV_CONTAINER* row, HLV_CONTAINER_OID key) {
  // Keys whose upper 16 bits are above 5 are not read as an unsigned integer. They start with 0
  // here, and the cases below that need another type, such as the credits, read the row again.
  const uint32_t value = (key >> 16) <= 5 ? hlvContainerInternalGetUint(row, key) : 0;
  switch (key) {
    case JOB_HISTORY_SUBMIT_TIME:
    case JOB_HISTORY_ROW_ID:
      return jobsTimeText(value);
    case JOB_HISTORY_STATUS:
      return QString::fromUtf8(completionStatusName(value));
    case JOB_HISTORY_SLICE_COUNT:
      return QString::number(value);
    case JOB_HISTORY_CREDITS: {
      const double credits = hlvContainerGetDouble(row, key);
      // Only an exact zero becomes "-"; a small amount such as 0.004 is still formatted and shows
      // as "0.00".
      return credits == 0.0 ? QStringLiteral("-") : uiFormat("%.2f", credits);
    }
    default:
      return uiContainerText(row, key);
  }
}

bool searchRenderSeconds(const QString& text, uint32_t* seconds) {
  // The parts start at zero so that those sscanf does not reach add nothing: "1:30" gives 3600 +
  // 1800 = 5400. For an empty text sscanf returns EOF rather than 0, so it passes the test below.
  // Minutes and seconds are not limited to 59, so "0:90:0" is 5400 too.
  unsigned parts[3] = {0, 0, 0};
  const QByteArray bytes = text.trimmed().toUtf8();
  // An empty text reads as nothing to compare (0); only a text with no
  // number in front is refused.
  if (std::sscanf(bytes.constData(), "%u:%u:%u", &parts[0], &parts[1], &parts[2]) == 0) return false;
  *seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  return true;
}

// Pointers to the form's widgets, kept out of the header. The struct does not own them: they
// belong to the dialog's widget tree, and deleting the struct leaves them alone.
struct DialogSearch::Form {
  QComboBox *comboBoxLease, *comboBoxSubmitter, *comboBoxAppPath, *comboBoxTime, *comboBoxRenderTime,
      *comboBoxSliceRenderTime, *comboBoxRenderCredits, *comboBoxJobDownload, *comboBoxJobDownloadBytes,
      *comboBoxSliceDownload, *comboBoxSliceDownloadBytes, *comboBoxCompletionStatus, *comboBoxLeaseType;
  QLineEdit *lineEditQueueId, *lineEditShotname, *lineEditJobId, *lineEditJobDesc, *lineEditBatchId,
      *lineEditRenderLog, *lineEditRenderTime, *lineEditSliceRenderTime, *lineEditRenderCredits,
      *lineEditJobDownload, *lineEditSliceDownload;
  QDateTimeEdit *dateTimeEditStart, *dateTimeEditEnd;
  QLabel *labelStart, *labelEnd, *labelRenderCredits, *labelStatus;
  QPushButton *pushButtonSearch, *pushButtonClear, *pushButtonList;
  QProgressBar* progressBarLoad;
  QTableView* tableView;

  // The boxes filled from kComparisons, so that on_pushButtonClear_clicked can reset them in one
  // loop.
  std::array<QComboBox*, 5> comparisonBoxes() const {
    return {comboBoxRenderTime, comboBoxSliceRenderTime, comboBoxRenderCredits, comboBoxJobDownload,
            comboBoxSliceDownload};
  }
};

// The tab tag is drawn once here and stays the same for every search of this dialog.
DialogSearch::DialogSearch(QWidget* parent) : QDialog(parent), form_(new Form), tabTag_(randomTag()) {
  // The progress travels queued; the tab does not rely on the shell having
  // registered the type.
  qRegisterMetaType<u_int>("u_int");
  // The form comes first because buildColumns attaches the model to its table view, and the
  // connections below need both.
  buildForm();
  buildColumns();
  Form& ui = *form_;
  connect(model_, &CTableViewModel::MenuEnable, this, &DialogSearch::MenuEnable);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogSearch::MenuEvent);
  connect(ui.tableView, &QTableView::doubleClicked, this, &DialogSearch::doubleClicked);
  // Connected before on_pushButtonClear_clicked runs below, so that the first filling of the boxes
  // already sets which fields are enabled.
  for (QComboBox* box : {ui.comboBoxRenderTime, ui.comboBoxSliceRenderTime, ui.comboBoxRenderCredits,
                         ui.comboBoxTime, ui.comboBoxJobDownload, ui.comboBoxSliceDownload})
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DialogSearch::currentIndexChanged);
  connect(&searchThread_, &JobSearchThread::JobSearchThreadUpdateProgressSignal, this,
          &DialogSearch::JobSearchThreadUpdateProgressSlot);
  // The signal carries no row; rows are taken from the worker's own queue. Naming this as the
  // context object makes the lambda run in the dialog's thread, where the slot may touch widgets,
  // and ends the connection with the dialog.
  connect(&searchThread_, &JobSearchThread::JobSearchThreadUpdateViewSignal, this,
          [this] { jobsDeliver(searchThread_.rows, this, &DialogSearch::JobSearchThreadUpdateViewSlot); });
  connect(&fetchThread_, &JobSearchFetchThread::JobSearchFetchThreadSignal, this,
          [this] { jobsDeliver(fetchThread_.answers, this, &DialogSearch::JobSearchFetchThreadSlot); });
  connect(&fieldThread_, &JobFieldThread::JobFieldThreadSignal, this,
          [this] { jobsDeliver(fieldThread_.answers, this, &DialogSearch::JobFieldThreadSlot); });
  // Gives the form its default state and, through LoadApplicationProfiles, may start the fetch of
  // the field lists.
  on_pushButtonClear_clicked();
  showTimer_ = new QTimer(this);
  // Single shot, because scheduleShow starts it again when there is something new to show; an idle
  // tab causes no repaints through it.
  showTimer_->setSingleShot(true);
  showTimer_->setInterval(static_cast<int>(hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_JOBS_SEARCH_SHOW_MS)))));
  connect(showTimer_, &QTimer::timeout, this, &DialogSearch::showFound);
  timer_ = jobsStartTimer(this, HLV_SETTING_JOBS_SEARCH_REFRESH_MS, &DialogSearch::UpdateView);
  UpdateView();
  uiTranslateDialog(this);
}

// The workers are members and the search worker holds criteria_, so all three must have ended
// before anything is freed. Rows still in foundRows_ never reached the model and are freed here.
DialogSearch::~DialogSearch() {
  timer_->stop();
  // Only the search is asked to stop; the other two workers are waited for until they finish by
  // themselves.
  searchThread_.stop = true;
  searchThread_.wait();
  fieldThread_.wait();
  fetchThread_.wait();
  if (criteria_) hlvContainerFree(criteria_);
  for (HLV_CONTAINER* row : foundRows_) hlvContainerFree(row);
  delete form_;
}

// Creates the widgets, lays them out and connects the button slots by name. It does not fill the
// boxes; on_pushButtonClear_clicked does that.
void DialogSearch::buildForm() {
  setObjectName("DialogSearch");
  setWindowTitle("Dialog");
  setStyleSheet(kJobsDialogStyle);
  setAcceptDrops(true);
  resize(1589, 693);
  Form& ui = *form_;
  auto combo = [this](const char* name) { return uiNamedWidget<QComboBox>(name, this); };
  auto line = [this](const char* name, const char* placeholder) {
    auto* edit = uiNamedWidget<QLineEdit>(name, this);
    edit->setPlaceholderText(placeholder);
    return edit;
  };
  // A date field starts at today's midnight, and fillCriteria depends on that time of day. The
  // permitted range is fixed from the date on which the form is built.
  auto date = [this](const char* name) {
    auto* edit = uiNamedWidget<QDateTimeEdit>(name, QDateTime(QDate::currentDate(), QTime(0, 0)), this);
    edit->setDisplayFormat("MM/dd/yyyy");
    edit->setCalendarPopup(true);
    edit->setDateRange(QDate::currentDate().addDays(kEarliestDay), QDate::currentDate().addDays(kLatestDay));
    return edit;
  };
  ui.comboBoxLease = combo("comboBoxLease");
  // Editable, so that a lease title missing from the fetched list can be typed; fillCriteria
  // therefore reads the text and not just the entry's data.
  ui.comboBoxLease->setEditable(true);
  ui.comboBoxSubmitter = combo("comboBoxSubmitter");
  ui.comboBoxAppPath = combo("comboBoxAppPath");
  ui.comboBoxTime = combo("comboBoxTime");
  ui.comboBoxRenderTime = combo("comboBoxRenderTime");
  ui.comboBoxSliceRenderTime = combo("comboBoxSliceRenderTime");
  ui.comboBoxRenderCredits = combo("comboBoxRenderCredits");
  ui.comboBoxJobDownload = combo("comboBoxJobDownload");
  ui.comboBoxJobDownloadBytes = combo("comboBoxJobDownloadBytes");
  ui.comboBoxSliceDownload = combo("comboBoxSliceDownload");
  ui.comboBoxSliceDownloadBytes = combo("comboBoxSliceDownloadBytes");
  ui.comboBoxCompletionStatus = combo("comboBoxCompletionStatus");
  ui.comboBoxLeaseType = combo("comboBoxLeaseType");
  ui.lineEditQueueId = line("lineEditQueueId", " < queid id > ");
  ui.lineEditShotname = line("lineEditShotname", " < shot name > ");
  ui.lineEditJobId = line("lineEditJobId", " < job id > ");
  ui.lineEditJobDesc = line("lineEditJobDesc", " < description > ");
  ui.lineEditBatchId = line("lineEditBatchId", " < batch id > ");
  ui.lineEditRenderLog = line("lineEditRenderLog", " < render log text > ");
  ui.lineEditRenderTime = line("lineEditRenderTime", "");
  ui.lineEditSliceRenderTime = line("lineEditSliceRenderTime", "");
  ui.lineEditRenderCredits = line("lineEditRenderCredits", " < render credits > ");
  ui.lineEditJobDownload = line("lineEditJobDownload", " < size > ");
  ui.lineEditSliceDownload = line("lineEditSliceDownload", " < size> ");
  // Each validator has its field as parent and is destroyed with it.
  for (QLineEdit* number : {ui.lineEditRenderCredits, ui.lineEditJobDownload, ui.lineEditSliceDownload})
    number->setValidator(new QIntValidator(number));
  for (QLineEdit* number : {ui.lineEditRenderTime, ui.lineEditSliceRenderTime, ui.lineEditRenderCredits,
                            ui.lineEditJobDownload, ui.lineEditSliceDownload})
    number->setAlignment(Qt::AlignCenter);
  ui.dateTimeEditStart = date("dateTimeEditStart");
  ui.dateTimeEditEnd = date("dateTimeEditEnd");
  ui.labelStart = uiNamedWidget<QLabel>("labelStart", "Start Time:", this);
  ui.labelEnd = uiNamedWidget<QLabel>("labelEnd", "End Time:", this);
  ui.labelRenderCredits = uiNamedWidget<QLabel>("labelRenderCredits", "Render credits:", this);

  auto* criteria = uiNamedWidget<QGroupBox>("groupBoxCriteria", "Search criteria", this);
  criteria->setMinimumHeight(240);
  auto* grid = new QGridLayout(criteria);
  grid->setVerticalSpacing(2);
  // Puts a label and its controls into one of three column pairs: pair 1 uses grid columns 2 and
  // 3. The inner layout lets several controls share a cell, and adding it to the grid moves them
  // under the group box.
  auto place = [&](int row, int pair, QWidget* label, std::initializer_list<QWidget*> controls) {
    grid->addWidget(label, row, pair * 2);
    auto* cell = new QHBoxLayout;
    for (QWidget* control : controls) cell->addWidget(control);
    grid->addLayout(cell, row, pair * 2 + 1);
  };
  auto label = [this](const char* text) { return new QLabel(text, this); };
  place(0, 0, label("Lease title:"), {ui.comboBoxLease});
  place(0, 1, label("Queue identifier:"), {ui.lineEditQueueId});
  place(0, 2, label("Submitter:"), {ui.comboBoxSubmitter});
  place(1, 0, label("Shot name:"), {ui.lineEditShotname});
  place(1, 1, label("Job identifier:"), {ui.lineEditJobId});
  place(1, 2, label("Job description:"), {ui.lineEditJobDesc});
  place(2, 0, label("Batch identifier:"), {ui.lineEditBatchId});
  place(2, 1, label("Application:"), {ui.comboBoxAppPath});
  place(2, 2, label("Render logs:"), {ui.lineEditRenderLog});
  place(3, 0, label("Submit date(s):"), {ui.comboBoxTime});
  place(3, 1, ui.labelStart, {ui.dateTimeEditStart});
  place(3, 2, ui.labelEnd, {ui.dateTimeEditEnd});
  place(4, 0, label("Job render time:"), {ui.comboBoxRenderTime, ui.lineEditRenderTime});
  place(4, 1, label("Slice render time:"), {ui.comboBoxSliceRenderTime, ui.lineEditSliceRenderTime});
  place(4, 2, ui.labelRenderCredits, {ui.comboBoxRenderCredits, ui.lineEditRenderCredits});
  place(5, 0, label("Job download size:"),
        {ui.comboBoxJobDownload, ui.lineEditJobDownload, ui.comboBoxJobDownloadBytes});
  place(5, 1, label("Slice download size:"),
        {ui.comboBoxSliceDownload, ui.lineEditSliceDownload, ui.comboBoxSliceDownloadBytes});
  place(5, 2, label("Completion status:"), {ui.comboBoxCompletionStatus});
  place(6, 0, label("Lease type:"), {ui.comboBoxLeaseType});

  ui.pushButtonSearch = uiNamedWidget<QPushButton>("pushButtonSearch", "Search", this);
  ui.pushButtonClear = uiNamedWidget<QPushButton>("pushButtonClear", "Default", this);
  ui.pushButtonList = uiNamedWidget<QPushButton>("pushButtonList", "Clear list", this);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {ui.pushButtonSearch, ui.pushButtonClear, ui.pushButtonList}) buttons->addWidget(button);
  buttons->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(criteria, 1);
  top->addLayout(buttons);

  ui.tableView = uiNamedWidget<QTableView>("tableView", this);
  ui.labelStatus = uiNamedWidget<QLabel>("labelStatus", "Job list: 0", this);
  ui.progressBarLoad = uiNamedWidget<QProgressBar>("progressBarLoad", this);
  ui.progressBarLoad->setFixedWidth(300);
  ui.progressBarLoad->setRange(0, 100);
  ui.progressBarLoad->setValue(0);
  ui.progressBarLoad->setFormat("Searching ...");
  ui.progressBarLoad->setStyleSheet(kProgressStyle);
  ui.progressBarLoad->hide();
  auto* status = new QHBoxLayout;
  status->addWidget(ui.labelStatus);
  status->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  status->addWidget(ui.progressBarLoad);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(ui.tableView, 1);
  layout->addLayout(status);
  // Connects slots such as on_pushButtonSearch_clicked to the child object named pushButtonSearch.
  // It finds only children that already exist, so it has to stay last, and renaming a widget or
  // its slot alone breaks the link without a compile error.
  QMetaObject::connectSlotsByName(this);
}

// Rows are identified by JOB_HISTORY_ROW_ID, which is not a visible column. The initial order puts
// the newest job first.
void DialogSearch::buildColumns() {
  model_ = new CTableViewModel(this);
  for (const Column& column : kColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->AddMenuItem(kReportMenuId, "Render Report", VIEW_MENU_ITEM_ACTION);
  model_->SetupView(JOB_HISTORY_ROW_ID, form_->tableView, searchCell, this);
  model_->SortByKey(JOB_HISTORY_SUBMIT_TIME, Qt::DescendingOrder);
}

void DialogSearch::LoadApplicationProfiles() {
  // Without a session nothing changes, and the remembered profiles and cid stay as they are, so a
  // later call still sees the difference.
  if (!g_cloudSession) return;
  QString profiles, cid;
  {
    // Both values are copied under one lock, which is released before the widgets are touched, so
    // threads using the lock do not wait for the box to be rebuilt.
    QMutexLocker lock(&g_sessionValuesLock);
    profiles = g_appProfileList;
    cid = g_sessionCid;
  }
  // An empty profile list leaves the present choices in place.
  if (profiles != appProfiles_ && !profiles.isEmpty()) {
    QComboBox* box = form_->comboBoxAppPath;
    box->clear();
    box->addItem(kAll);
    // Entries are separated by commas and their parts by a colon: "Name:app" is listed as "Name",
    // with icon and data derived from "app". value() returns an empty string for a missing part
    // where indexing would be out of range.
    for (const QString& entry : uiSplitString(profiles, ",")) {
      const QStringList parts = uiSplitString(entry, ":");
      const uint32_t application = uiApplicationId(parts.value(1));
      box->addItem(uiApplicationIcon(application), parts.value(0), application);
    }
    box->setCurrentIndex(0);
    appProfiles_ = profiles;
  }
  // The cid is noted as soon as the fetch is started. When the lists arrive, JobFieldThreadSlot
  // calls on_pushButtonClear_clicked, which comes back here; with the cid already noted, that does
  // not start another fetch.
  if (cid != sessionCid_) {
    if (!fieldThread_.isRunning()) fieldThread_.start();
    sessionCid_ = cid;
  }
}

// Takes ownership of the answer and frees it on both paths. An answer without the field list flag
// leaves the old lists untouched.
void DialogSearch::JobFieldThreadSlot(HLV_CONTAINER* answer) {
  if (!answer) return;
  if (!hlvContainerIsFlagSet2(answer, JOB_SEARCH_FLAGS, JOB_SEARCH_FLAG_FIELD_LISTS)) {
    hlvContainerFree(answer);
    return;
  }
  leaseTitles_ = uiSplitString(uiContainerText(answer, JOB_SEARCH_LEASE_TITLE), ",");
  submitters_ = uiSplitString(uiContainerText(answer, JOB_SEARCH_SUBMITTER), ",");
  hlvContainerFree(answer);
  // The lists reach their boxes through the full reset, so choices made before the answer arrived
  // return to their defaults.
  on_pushButtonClear_clicked();
}

void DialogSearch::on_pushButtonClear_clicked() {
  Form& ui = *form_;
  // Forgetting the profiles makes the next call see a difference, so the application box is
  // rebuilt and returns to "<all>" even when the session's list has not changed.
  appProfiles_.clear();
  LoadApplicationProfiles();
  fillNames(ui.comboBoxLease, leaseTitles_);
  fillNames(ui.comboBoxSubmitter, submitters_);
  fillBox(ui.comboBoxTime, kDatePresets);
  ui.comboBoxTime->setCurrentIndex(kTodayPreset);
  ui.comboBoxLeaseType->clear();
  ui.comboBoxLeaseType->addItem(kAll, 0u);
  // Type 0 is a real lease type with the same data as "<all>", so fillCriteria tells them apart by
  // text.
  for (uint32_t type : {0u, 1u}) ui.comboBoxLeaseType->addItem(leaseTypeName(static_cast<LEASE_TYPE>(type)), type);
  for (QComboBox* box : ui.comparisonBoxes()) {
    fillBox(box, kComparisons);
    box->setCurrentIndex(0);
  }
  fillBox(ui.comboBoxJobDownloadBytes, kSizeUnits);
  fillBox(ui.comboBoxSliceDownloadBytes, kSizeUnits);
  ui.comboBoxCompletionStatus->clear();
  ui.comboBoxCompletionStatus->addItem(kAll, 0u);
  for (uint32_t status : {1u, 2u}) ui.comboBoxCompletionStatus->addItem(completionStatusName(status), status);
  for (QLineEdit* text : {ui.lineEditQueueId, ui.lineEditJobId, ui.lineEditJobDesc, ui.lineEditBatchId,
                          ui.lineEditRenderLog, ui.lineEditRenderCredits, ui.lineEditJobDownload,
                          ui.lineEditSliceDownload})
    text->clear();
  ui.lineEditRenderTime->setText(kTimePlaceholder);
  ui.lineEditSliceRenderTime->setText(kTimePlaceholder);
}

// Six boxes share this slot, so the index is ignored and the state is worked out again from all of
// them. A change in any one also puts both render times back to the placeholder and empties the
// credits; the two sizes keep their text.
void DialogSearch::currentIndexChanged(int) {
  Form& ui = *form_;
  for (QLineEdit* time : {ui.lineEditRenderTime, ui.lineEditSliceRenderTime}) time->setText(kTimePlaceholder);
  ui.lineEditRenderTime->setEnabled(dataOf(ui.comboBoxRenderTime) != 0);
  ui.lineEditSliceRenderTime->setEnabled(dataOf(ui.comboBoxSliceRenderTime) != 0);
  ui.lineEditRenderCredits->setEnabled(dataOf(ui.comboBoxRenderCredits) != 0);
  ui.lineEditRenderCredits->clear();
  // The dates can be edited only with "<specify>" chosen; for the other presets they are disabled
  // but still sent.
  const bool dates = dataOf(ui.comboBoxTime) == kSpecifyDates;
  for (QWidget* widget : {static_cast<QWidget*>(ui.dateTimeEditStart), static_cast<QWidget*>(ui.dateTimeEditEnd),
                          static_cast<QWidget*>(ui.labelStart), static_cast<QWidget*>(ui.labelEnd)})
    widget->setEnabled(dates);
  const bool jobSize = dataOf(ui.comboBoxJobDownload) != 0, sliceSize = dataOf(ui.comboBoxSliceDownload) != 0;
  ui.lineEditJobDownload->setEnabled(jobSize);
  ui.comboBoxJobDownloadBytes->setEnabled(jobSize);
  ui.lineEditSliceDownload->setEnabled(sliceSize);
  ui.comboBoxSliceDownloadBytes->setEnabled(sliceSize);
}

bool DialogSearch::readRenderTime(QComboBox* compare, QLineEdit* field, const char* refusal, uint32_t* seconds) {
  *seconds = 0;
  // The comparison is tested first, so a field still holding the placeholder is not parsed, and
  // not refused, while its box says "<all>".
  if (dataOf(compare) == 0 || searchRenderSeconds(field->text(), seconds)) return true;
  uiMessageBox(QMessageBox::Information, this, windowTitle(), refusal);
  return false;
}

void DialogSearch::on_pushButtonSearch_clicked() {
  // Guards more than a double click: criteria_ is freed further down, which is allowed only when
  // the worker that was given it has finished.
  if (searchThread_.isRunning()) return;
  Form& ui = *form_;
  ui.progressBarLoad->show();
  model_->Clear();
  jobCount_ = frameCount_ = 0;
  credits_ = 0;
  uint32_t renderSeconds = 0, sliceSeconds = 0;
  if (!readRenderTime(ui.comboBoxRenderTime, ui.lineEditRenderTime, "Invalid job render time format",
                      &renderSeconds) ||
      !readRenderTime(ui.comboBoxSliceRenderTime, ui.lineEditSliceRenderTime, "Invalid slice render time format",
                      &sliceSeconds))
    return;
  model_->Clear();
  // Done after both times are accepted, so a refused search keeps the previous record.
  if (criteria_) hlvContainerFree(criteria_);
  criteria_ = tarvelonContainerJobSearch();
  if (!criteria_) return;
  // showFound enables the button again when progress reports the end.
  ui.pushButtonSearch->setEnabled(false);
  fillCriteria(renderSeconds, sliceSeconds);
  // The flag and the record are set before start(), so the worker finds them ready when it begins.
  searchThread_.stop = false;
  searchThread_.criteria = criteria_;
  searchThread_.start();
}

void DialogSearch::fillCriteria(uint32_t renderSeconds, uint32_t sliceSeconds) {
  Form& ui = *form_;
  HLV_CONTAINER* c = criteria_;
  hlvContainerSet(c, JOB_SEARCH_CID, g_sessionCid.toUtf8().constData());
  // The mark says whether a lease type was chosen at all, because the value 0 is itself a type and
  // cannot mean "any".
  if (ui.comboBoxLeaseType->currentText() == kAll) {
    hlvContainerSet(c, JOB_SEARCH_LEASE_TYPE_MARK, 0u);
  } else {
    hlvContainerSet(c, JOB_SEARCH_LEASE_TYPE_MARK, JOB_SEARCH_LEASE_TYPE_SET);
    hlvContainerSet(c, JOB_SEARCH_LEASE_TYPE, dataOf(ui.comboBoxLeaseType));
  }
  // Names carry no data, so for them the text decides; a box left at "<all>" adds nothing to the
  // record. The application is sent as its displayed name, not as its number.
  for (auto [box, oid] : {std::pair{ui.comboBoxLease, JOB_SEARCH_LEASE_TITLE},
                          std::pair{ui.comboBoxAppPath, JOB_SEARCH_APPLICATION},
                          std::pair{ui.comboBoxSubmitter, JOB_SEARCH_SUBMITTER}})
    if (dataOf(box) != 0 || box->currentText() != kAll) setLowerText(c, oid, box->currentText());
  for (auto [edit, oid] : {std::pair{ui.lineEditQueueId, JOB_SEARCH_QUEUE_ID},
                           std::pair{ui.lineEditShotname, JOB_SEARCH_SHOT_NAME},
                           std::pair{ui.lineEditJobId, JOB_SEARCH_JOB_ID},
                           std::pair{ui.lineEditBatchId, JOB_SEARCH_BATCH_ID},
                           std::pair{ui.lineEditJobDesc, JOB_SEARCH_DESCRIPTION},
                           std::pair{ui.lineEditRenderLog, JOB_SEARCH_RENDER_LOG}})
    if (!edit->text().isEmpty()) setLowerText(c, oid, edit->text());
  const auto start = static_cast<uint32_t>(ui.dateTimeEditStart->dateTime().toMSecsSinceEpoch() / 1000);
  // One day is added so that the end date itself is covered: with the same date in both fields the
  // range is 86400 seconds long, not empty.
  const auto end = static_cast<uint32_t>(ui.dateTimeEditEnd->dateTime().toMSecsSinceEpoch() / 1000 + kDaySeconds);
  hlvContainerSet(c, JOB_SEARCH_DATE_PRESET, dataOf(ui.comboBoxTime));
  hlvContainerSet(c, JOB_SEARCH_START, start);
  hlvContainerSet(c, JOB_SEARCH_END, end);
  hlvContainerSet(c, JOB_SEARCH_RENDER_TIME_COMPARE, dataOf(ui.comboBoxRenderTime));
  hlvContainerSet(c, JOB_SEARCH_RENDER_TIME, renderSeconds);
  hlvContainerSet(c, JOB_SEARCH_SLICE_TIME_COMPARE, dataOf(ui.comboBoxSliceRenderTime));
  hlvContainerSet(c, JOB_SEARCH_SLICE_TIME, sliceSeconds);
  hlvContainerSet(c, JOB_SEARCH_CREDITS_COMPARE, dataOf(ui.comboBoxRenderCredits));
  // toUInt gives 0 for an empty field.
  hlvContainerSet(c, JOB_SEARCH_CREDITS, ui.lineEditRenderCredits->text().toUInt());
  hlvContainerSet(c, JOB_SEARCH_JOB_DOWNLOAD_COMPARE, dataOf(ui.comboBoxJobDownload));
  // Widened before multiplying, since 5 Gbytes is 5 * 1073741824 = 5368709120 and would not fit 32
  // bits.
  hlvContainerSetUint64(c, JOB_SEARCH_JOB_DOWNLOAD,
                        uint64_t{ui.lineEditJobDownload->text().toUInt()} * dataOf(ui.comboBoxJobDownloadBytes));
  hlvContainerSet(c, JOB_SEARCH_SLICE_DOWNLOAD_COMPARE, dataOf(ui.comboBoxSliceDownload));
  hlvContainerSetUint64(c, JOB_SEARCH_SLICE_DOWNLOAD,
                        uint64_t{ui.lineEditSliceDownload->text().toUInt()} * dataOf(ui.comboBoxSliceDownloadBytes));
  hlvContainerSet(c, JOB_SEARCH_COMPLETION_STATUS, dataOf(ui.comboBoxCompletionStatus));
  // Random numbers, not addresses: the tag names this search and this tab
  // to the farm and tells it nothing of the client's memory.
  const QString tag = uiFormat("%s:%llu:%llu", hlvSystemGetComputerName(),
                               static_cast<unsigned long long>(randomTag()),
                               static_cast<unsigned long long>(tabTag_));
  hlvContainerSet(c, JOB_SEARCH_TAG, tag.toUtf8().constData());
}

// Takes ownership of the row. The totals are added up now, while the row is certain to exist; once
// showFound has passed it on, the model may free it.
void DialogSearch::JobSearchThreadUpdateViewSlot(HLV_CONTAINER* row) {
  ++jobCount_;
  frameCount_ += hlvContainerInternalGetUint(row, JOB_HISTORY_FRAME_COUNT);
  credits_ += hlvContainerGetDouble(row, JOB_HISTORY_CREDITS);
  foundRows_.push_back(row);
  scheduleShow();
}

void DialogSearch::JobSearchThreadUpdateProgressSlot(u_int current, u_int total) {
  progressCurrent_ = current;
  progressTotal_ = total;
  // A total of 0 counts as the end as well, because a search without hits has no last job to
  // reach. The end is shown at once instead of waiting for the timer.
  if (current == total || total == 0)
    showFound();
  else
    scheduleShow();
}

void DialogSearch::scheduleShow() {
  // A running timer is not restarted. Otherwise rows arriving faster than the interval would keep
  // pushing the update back until they stopped.
  if (!showTimer_->isActive()) showTimer_->start();
}

void DialogSearch::showFound() {
  // Also called directly at the end of a search, when a pending timer would only repeat the same
  // work.
  showTimer_->stop();
  if (!foundRows_.empty()) {
    // One insertion; a row whose key is listed already is freed by the model.
    HLV_LIST* rows = hlvContainerListCreate();
    for (HLV_CONTAINER* row : foundRows_) hlvListAdd(rows, row);
    // The rows now belong to the list and then to the model; leaving them here would make the
    // destructor free them a second time.
    foundRows_.clear();
    model_->_addContainerList(rows);
  }
  Form& ui = *form_;
  const u_int current = progressCurrent_, total = progressTotal_;
  // The "%p%" is appended after formatting so that uiFormat does not take it for a conversion;
  // QProgressBar replaces %p with the percentage.
  ui.progressBarLoad->setFormat(uiFormat("    Loading: %u of %u jobs ... ", current, total) + "  %p%  ");
  // 30 of 120 jobs gives 3000 / 120 = 25. The product is 64 bits wide because current * 100 can
  // exceed 32 bits, and a total of 0 must not reach the division.
  ui.progressBarLoad->setValue(total ? static_cast<int>(uint64_t{current} * 100 / total) : 0);
  if (current == total || total == 0) {
    ui.progressBarLoad->hide();
    ui.pushButtonSearch->setEnabled(true);
  }
  ui.labelStatus->setText(jobCount_ ? uiFormat("Jobs: %s   Num Frames: %s    Render Credits: %.2f   ",
                                               uiFormatGrouped64(jobCount_).toUtf8().constData(),
                                               uiFormatGrouped64(frameCount_).toUtf8().constData(), credits_)
                                    : QStringLiteral("  No jobs found !!  "));
}

// The report entry is enabled when the selection holds at least one row; the visibility argument
// is left untouched.
void DialogSearch::MenuEnable(int id, bool* enabled, bool*) {
  *enabled = false;
  if (id != kReportMenuId) return;
  for (HLV_CONTAINER* row : model_->GetSelectedContainers())
    if (row) *enabled = true;
}

void DialogSearch::MenuEvent(int id) {
  if (id == kReportMenuId) openReport();
}

// The index is ignored: openReport works from the selection, as the menu entry does.
void DialogSearch::doubleClicked(QModelIndex) { openReport(); }

void DialogSearch::openReport() {
  // The key is a plain member of the worker, so it must not be changed while a fetch is running; a
  // request made meanwhile is dropped.
  if (fetchThread_.isRunning()) return;
  for (HLV_CONTAINER* row : model_->GetSelectedContainers()) {
    if (!row) continue;
    fetchThread_.key = uiContainerText(row, JOB_HISTORY_KEY);
    fetchThread_.start();
    // With several rows selected, only the first non-null one is opened.
    return;
  }
}

// A null report opens no window. Otherwise the window deletes itself when closed, or goes with
// this dialog, its parent, if that is destroyed first.
void DialogSearch::JobSearchFetchThreadSlot(HLV_CONTAINER* report) {
  if (!report) return;
  auto* window = new DialogRenderReport(report, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
  window->show();
}

void DialogSearch::on_pushButtonList_clicked() {
  model_->Clear();
  form_->labelStatus->clear();
}

// Run once by the constructor and then by timer_, so a change of g_sessionShowCredits appears at
// the next tick. The column and its search controls are switched together.
void DialogSearch::UpdateView() {
  const bool shown = g_sessionShowCredits;
  model_->SetColumnVisible(JOB_HISTORY_CREDITS, shown);
  for (QWidget* widget : {static_cast<QWidget*>(form_->labelRenderCredits),
                          static_cast<QWidget*>(form_->comboBoxRenderCredits),
                          static_cast<QWidget*>(form_->lineEditRenderCredits)})
    widget->setVisible(shown);
}
