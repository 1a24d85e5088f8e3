// The job page family: one settings page per 3D application, hosted by the
// job submission dialog (kestrin/submission). A page is a QDialog of its own
// named DialogJobApp_<App>; the pages share no base class. Each offers
//   DialogJobApp_<App>(HLV_CONTAINER* job, QWidget* parent)  job may be null
//   bool FillJobContainer(HLV_CONTAINER* job)  checks, then writes the job
// and joins the dialog's table of page makers (submission/job_pages.cpp).
//
// What the pages share lives here, as helpers over the widgets every page
// has (JobPageFields) and over small tables of a page's own widgets
// (JobPageOptionRow). A page's constructor runs, in this order:
//   jobPagePrepare, [jobPageSetPlaceholders], its choice lists
//   (jobPageFillChoices), jobPageLoad and its own options
//   (jobPageShowOptions over jobPageOptions), jobPageConnect,
//   jobPageApplyFixedOutput;
// and its FillJobContainer: jobPageRequire over its fields in check order,
// jobPageWrite, jobPageStoreOptions with its JobCreate and option rows.
//
// A page keeps no job record and no thread; its state is its widgets.
// Threads: GUI thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "halvex/container/container.h"

class QCheckBox;
class QComboBox;
class QDoubleValidator;
class QIntValidator;
class QLineEdit;
class QObject;
class QWidget;
struct CLOUD_APP_OPTION_LIST;

// The widgets of the family (null where a page has none: a page without a
// step field, the verification page's project combo in place of the line
// edit, a page without additional options).
struct JobPageFields {
  QWidget* page = nullptr;
  QLineEdit* projectDir = nullptr;
  QComboBox* projectCombo = nullptr;  // an editable combo in place of projectDir
  QLineEdit* sceneName = nullptr;
  QLineEdit* outputDir = nullptr;
  QLineEdit* startFrame = nullptr;
  QLineEdit* endFrame = nullptr;
  QLineEdit* stepFrame = nullptr;
  QLineEdit* frameList = nullptr;
  QLineEdit* additionalOptions = nullptr;
};

// An integer validator over the whole 32-bit range that reads digits only:
// the C locale, group separators refused ("1,000" would be read as 0).
QIntValidator* jobPageIntegerValidator(QObject* parent);
// Gives each field such a validator, owned by `owner`.
void jobPageSetIntegerFields(QObject* owner, std::initializer_list<QLineEdit*> fields);
// The same for real numbers: "." as the decimal point whatever the user's
// locale (a German "0,5" is refused, never sent as it stands), exponents
// allowed, no range.
QDoubleValidator* jobPageRealValidator(QObject* parent);
void jobPageSetRealFields(QObject* owner, std::initializer_list<QLineEdit*> fields);

// Validators (integers on the frame fields, "[0-9-,:]*" on the frame list)
// and the defaults "1" of start, end and step.
void jobPagePrepare(const JobPageFields& f);
// The family's placeholder texts on the project, scene, output and
// additional-options fields, and on the frame list unless frameList is null
// (a page with its own, or none, passes null).
void jobPageSetPlaceholders(const JobPageFields& f,
                            const char* frameList = "< example: 12-20,40,41,43,80:120 >");
// Only the frame list's and the additional options' placeholders (pages
// whose folder fields have none).
void jobPageSetListPlaceholders(const JobPageFields& f);

// A choice list into a combo: the row's comma list (runs of commas count as
// one), then `extraItem` when not empty; the first item whose text is
// exactly `defaultText` becomes current, else the first item. A null row or
// list adds only the extra item.
void jobPageFillChoices(QComboBox* box, const CLOUD_APP_OPTION_LIST* row, const QString& extraItem = QString(),
                        const QString& defaultText = QString());
// Makes current the first item whose text is exactly `text` (letter case
// counts); false, with the box unchanged, when none is.
bool jobPageSelectText(QComboBox* box, const QString& text);

// The common job fields into the widgets (start and end as signed numbers,
// step unsigned), then the frame fields enabled exactly when the trimmed
// frame list is empty. A project combo gets the record's folder as its one
// item. Nothing for a null job.
void jobPageLoad(const JobPageFields& f, HLV_CONTAINER* job);
// The job's application record as a fresh copy (null when it has none or
// it does not decode).
hlvContainerPtr jobPageOptions(HLV_CONTAINER* job);

// The frame list to the page's disableStartEndStepButtons(QString) slot and
// the scene field to its sceneFileChange(QString) slot.
void jobPageConnect(QObject* page, const JobPageFields& f);
// With a fixed output folder (g_fixedOutputFolder), the output field shows
// it, disabled, whatever the job said.
void jobPageApplyFixedOutput(const JobPageFields& f);
// Start, end and step enabled exactly when the trimmed frame list is empty;
// their texts stay.
void jobPageEnableFrameFields(const JobPageFields& f);

// The project folder's text, trimmed (the combo's current text on a page
// with one).
QString jobPageProject(const JobPageFields& f);

// Browse buttons. Project: the user project folder picker, from the field's
// text. Output: a folder picker from the field's text. Scene: a file picker
// in the project folder; a file below it goes into the scene field as its
// path below the project (jobPageSceneBelowProject), and then, when the
// output field is empty and a default output folder is set, the output
// field gets "<default output folder>/<file name without extension>". A file
// elsewhere changes nothing. Chosen folders are shown with native separators.
// The scene browse gives the chosen file's path as the picker gave it when
// the file was taken, else a null text.
void jobPageBrowseProject(const JobPageFields& f);
void jobPageBrowseOutput(const JobPageFields& f);
QString jobPageBrowseScene(const JobPageFields& f, const QString& filter = "*.*");
// The chosen file's path below the project folder, with its leading "/"
// (project /p, file /p/s/a.x: "/s/a.x"); a null text when the file does not
// lie below it (/pq/a.x). Both with "/" or "\" separators; an empty project
// gives the whole path.
QString jobPageSceneBelowProject(const QString& project, const QString& chosen);

// One required field and its label in the refusal.
struct JobPageRequired {
  QString text;
  const char* label;
};
// The first blank (trimmed) field is refused with "Field: "<label>" is
// blank." in an information box titled "Job submit"; false then.
bool jobPageRequire(QWidget* page, std::initializer_list<JobPageRequired> fields);
// The family's required fields in their order: project, scene, start, end,
// step (where the page has one), output.
bool jobPageRequireCommon(const JobPageFields& f, const char* outputLabel = "Output directory");

// Writes the common job fields from the widgets: texts trimmed as UTF-8,
// numbers from their texts (0 when not a number), the step and additional
// options only where the page has them.
void jobPageWrite(const JobPageFields& f, HLV_CONTAINER* job);

// One text of an application record and the widget that shows it: a line
// edit's text, a combo's current text (restored by exact text), a check
// box as "true" (unset when not ticked).
struct JobPageOptionRow {
  HLV_CONTAINER_OID oid;
  QWidget* widget;
};
using JobPageOptionRows = std::vector<JobPageOptionRow>;
void jobPageShowOptions(HLV_CONTAINER* options, const JobPageOptionRows& rows);
void jobPageWriteOptions(HLV_CONTAINER* options, const JobPageOptionRows& rows);
// Makes the application record, lets `fill` write it, stores it as the
// job's TemplateOptions and frees it; when it cannot be made the job goes
// on without one.
void jobPageStoreOptions(HLV_CONTAINER* job, HLV_CONTAINER* (*create)(),
                         const std::function<void(HLV_CONTAINER* options)>& fill);

// The checks of a tile render: one frame at most, both resolution values
// set, and (where the page counts tiles) at most 1000 tiles. False after
// the refusal.
struct JobPageTiles {
  uint32_t width = 0, height = 0;
  bool counted = false;
  uint32_t across = 0, down = 0;
};
bool jobPageCheckTiles(const JobPageFields& f, const JobPageTiles& tiles);

// An information box titled "Job submit" over the page.
void jobPageRefuse(QWidget* page, const QString& text);
