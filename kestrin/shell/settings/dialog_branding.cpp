/*
 * Shows the studio's four branding images and sends replacements to the farm, driven by the table
 * kImages. The constructor fetches the images into local files, puts their paths into the line
 * edits and draws the previews from those edits. From then on the edits hold the user's working
 * choice: Browse, Reload and the splash test read them, and paths_ is refreshed from them only in
 * Apply. Apply then checks paths_, sends the files and closes the dialog only if the farm accepted
 * them.
 */
#include "kestrin/shell/settings/dialog_branding.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "halvex/container/container.h"
#include "halvex/core/log.h"
#include "halvex/files/files.h"
#include "kestrin/shell/window/file_pickers.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/splash_preview.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

// One image of the studio's record: its line edit, preview (null: none),
// local copy, record field, the size Browse requires (0: any) and the
// picker's title.
struct BrandingImage {
  // Index into paths_, the label and button name lists and the grid rows. It must equal the
  // entry's position in kImages, because the handlers pick entries with kImages[slot].
  int slot;
  const char* edit;
  const char* preview;
  const char* fileName;
  // The same field serves both directions: the fetch reads the image from it and Apply writes the
  // image to it.
  HLV_CONTAINER_OID field;
  int width, height;
  const char* pickerTitle;
  const char* placeholder;
};

namespace {

// Key under which the window geometry is both saved and restored, so the two calls must share it.
const char* const kWindowName = "DialogBranding";
const char* const kPreviewStyle = "QLabel {color: white;background-color: rgb(40,40,40);}";

// Logo, splash and background must stay 0 to 2, because kInvalidPath has just three messages and
// is indexed by slot.
enum { kLogo, kSplash, kBackground, kEmailHeader };

// The e-mail header has size 0 x 0 because its own Browse handler checks no dimensions; the other
// three must match theirs exactly.
const BrandingImage kImages[4] = {
    {kLogo, "lineEditLogo", "labelLogo", "client_logo.png", CLOUD_CLIENT_LOGO_BITMAP, 183, 102,
     "Select logo (PNG image file)", "< Local path to logo image file >"},
    {kSplash, "lineEditSplash", nullptr, "client_splash.png", CLOUD_CLIENT_SPLASH_BITMAP, 1280, 720,
     "Select splash screen (PNG image file)", "< Local path to splash screen image file >"},
    {kBackground, "lineEditBackground", "labelBackground", "client_background.png", CLOUD_CLIENT_BACKGROUND_BITMAP,
     1080, 720, "Select backgroound (PNG image file)", "< Local path to background image ile >"},
    {kEmailHeader, "lineEditEmailHeaderImage", "labelEmailHeaderImage", "client_email_header.png",
     CLOUD_CLIENT_EMAIL_HEADER_BITMAP, 0, 0, "Select email header image (PNG image file)",
     "< HTTP Web URL path to image file >"},
};

// Apply's checks of the three sized images, in order.
const char* const kInvalidPath[3] = {"Logo image path is not valid!", "Splash screen image path is not valid!",
                                     "Background image path is not valid!"};

// Returns a temporary, so a constData() pointer taken from it is good only until the end of the
// full expression. The callers use it directly as a call argument.
QByteArray utf8(const QString& text) { return text.toUtf8(); }

bool fileExists(const QString& path) { return hlvFileAccess(utf8(path).constData(), 0) == 0; }

// The object name is how loadPreview finds the label again, so it must equal the preview name in
// kImages.
QLabel* previewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setStyleSheet(kPreviewStyle);
  return label;
}

QGroupBox* fixedGroup(QWidget* parent, const QString& title, QSize size) {
  auto* group = new QGroupBox(title, parent);
  group->setFixedSize(size);
  return group;
}

// A fixed group box holding one fixed preview label.
QGroupBox* previewGroup(QWidget* parent, const QString& title, QSize size, const char* preview, QSize previewSize) {
  QGroupBox* group = fixedGroup(parent, title, size);
  auto* layout = new QVBoxLayout(group);
  QLabel* label = previewLabel(group, preview);
  label->setFixedSize(previewSize);
  layout->addWidget(label);
  return group;
}

// A connection to the session's farm for one exchange; null while signed out
// or when the farm cannot be reached.
CLOUD_TRANSFER* openSessionTransfer() { return zqvCloudTransferOpen(hlvSslGetHost(g_cloudSession), hlvSslGetPort(g_cloudSession)); }

// A new client record that carries the session's CID. The caller owns it and must free it with
// hlvContainerFree.
HLV_CONTAINER* studioRecord() {
  HLV_CONTAINER* record = tarvelonContainerCloudClient();
  hlvContainerSet(record, CLOUD_CLIENT_CID, utf8(g_sessionCid).constData());
  return record;
}

}  // namespace

// The order is fixed: the later steps look up widgets that buildForm creates, showPaths needs the
// paths_ that fetchImages fills, and loadPreview reads the edits that showPaths fills. The
// geometry comes last so that a saved size replaces the one set in buildForm. The splash is left
// out of the previews because it has no label.
DialogBranding::DialogBranding(QWidget* parent) : QDialog(parent) {
  buildForm();
  setWindowFlags(Qt::Tool);
  fetchImages();
  showPaths();
  for (int slot : {kLogo, kBackground, kEmailHeader}) loadPreview(kImages[slot]);
  uiRestoreWindowGeometry(kWindowName, this);
}

// The dialog lives on the stack around exec(), so the geometry is saved whether it was applied or
// closed.
DialogBranding::~DialogBranding() { uiSaveWindowGeometry(kWindowName, this); }

void DialogBranding::buildForm() {
  setObjectName("DialogBranding");
  setWindowTitle(tr("Custom Branding"));
  resize(1364, 401);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;

  QGroupBox* paths = fixedGroup(this, tr("Vantrel Branding"), QSize(650, 160));
  auto* grid = new QGridLayout(paths);
  // Indexed by slot, like the button names below; a new image needs an entry in both lists.
  const char* const labels[4] = {"Logo (preferred size: 183 x 102):", "Splash screen (preferred size: 1280 x 720):",
                                 "Background (preferred size: 1080 x 720):",
                                 "Email Header Image (preferred size: 300x75):"};
  const char* const browse[4] = {"pushButtonBrowseLogo", "pushButtonBrowseSplash", "pushButtonBrowseBackground",
                                 "pushButtonBrowseEmail"};
  for (const BrandingImage& image : kImages) {
    auto* label = new QLabel(tr(labels[image.slot]), paths);
    if (image.slot == kEmailHeader) label->setObjectName("labelEmail");
    grid->addWidget(label, image.slot, 0);
    auto* edit = new QLineEdit(paths);
    edit->setObjectName(image.edit);
    grid->addWidget(edit, image.slot, 1);
    auto* button = new QPushButton(tr("Browse"), paths);
    button->setObjectName(browse[image.slot]);
    grid->addWidget(button, image.slot, 2);
  }
  top->addWidget(paths);

  // A QLabel does not scale its pixmap by default, so the preview sizes are chosen to show the
  // image pixel for pixel: 183 x 103 holds a 183 x 102 logo.
  top->addWidget(previewGroup(this, tr("Logo Image:"), QSize(220, 140), "labelLogo", QSize(183, 103)));
  top->addWidget(previewGroup(this, tr("Email Image:"), QSize(330, 140), "labelEmailHeaderImage", QSize(300, 103)));
  top->addStretch();
  layout->addLayout(top);
  // The stretch of 1 gives the background preview the height the fixed boxes leave over.
  layout->addWidget(previewLabel(this, "labelBackground"), 1);

  auto* buttons = new QHBoxLayout;
  const char* const actions[4][2] = {{"pushButtonApply", "Apply"},
                                     {"pushButtonReload", "Reload logo and background"},
                                     {"pushButtonTestSplash", "Test splash screen"},
                                     {"pushButtonClose", "Close"}};
  buttons->addStretch();
  for (const auto& action : actions) {
    auto* button = new QPushButton(tr(action[1]), this);
    button->setObjectName(action[0]);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  connect(findChild<QPushButton*>("pushButtonClose"), &QPushButton::clicked, this, &QDialog::reject);
  // Binds the on_<object name>_clicked slots by name, so it must run after the buttons exist and
  // are named. Renaming a button without its slot silently disconnects it.
  QMetaObject::connectSlotsByName(this);
}

// Fills paths_ for all four slots before connecting, so the edits name the local copies even when
// the farm cannot be reached. Old copies are removed first, so a failed fetch does not show images
// from an earlier session.
void DialogBranding::fetchImages() {
  for (const BrandingImage& image : kImages) {
    paths_[image.slot] = QString("%1/%2").arg(g_tempFolder, image.fileName);
    // Removing first also drops a link left at the name, so the fetched bytes
    // land in a file of our own.
    std::remove(utf8(paths_[image.slot]).constData());
  }
  CLOUD_TRANSFER* transfer = openSessionTransfer();
  if (!transfer) return;
  HLV_CONTAINER* request = studioRecord();
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  // A null answer means nothing was received: no file is written, and the request and the
  // connection are still released below.
  if (HLV_CONTAINER* answer =
          zqvCloudSendConGetCon(transfer->ssl, TARVELON_MSG_TYPE_CLOUD_BRANDING_IMAGES_GET, &status, nullptr, request)) {
    for (const BrandingImage& image : kImages)
      hlvContainerBinaryGetToFile(answer, image.field, utf8(paths_[image.slot]).constData());
    hlvContainerFree(answer);
  }
  hlvContainerFree(request);
  zqvCloudTransferClose(transfer);
}

void DialogBranding::showPaths() {
  for (const BrandingImage& image : kImages) {
    auto* edit = findChild<QLineEdit*>(image.edit);
    edit->setText(paths_[image.slot]);
    edit->setPlaceholderText(tr(image.placeholder));
  }
}

// An image that does not load leaves the preview as it was.
void DialogBranding::loadPreview(const BrandingImage& image) {
  // The splash has no preview label and ends here.
  if (!image.preview) return;
  // Reads the edit, not paths_, so a path just typed or browsed is previewed before Apply. A file
  // that cannot be decoded gives a null QImage.
  QImage picture(findChild<QLineEdit*>(image.edit)->text());
  if (!picture.isNull()) findChild<QLabel*>(image.preview)->setPixmap(QPixmap::fromImage(picture));
}

// Takes a replacement only in the exact size of its table entry: a 183 x 102 logo passes, a 183 x
// 103 one is refused and the edit keeps its old path.
void DialogBranding::browseSized(const BrandingImage& image) {
  auto* edit = findChild<QLineEdit*>(image.edit);
  const QString chosen = shellPickOpenFile(this, tr(image.pickerTitle), edit->text(), "*.png");
  if (chosen.isEmpty()) return;
  const QImage picture(chosen);
  // A file that cannot be decoded measures 0 x 0 and so fails the size test too; no separate null
  // check is needed.
  if (picture.width() != image.width || picture.height() != image.height || !chosen.contains(".png")) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), tr("Imvalid image dimentions!"));
    return;
  }
  edit->setText(QDir::toNativeSeparators(chosen));
  loadPreview(image);
}

void DialogBranding::on_pushButtonBrowseLogo_clicked() { browseSized(kImages[kLogo]); }

void DialogBranding::on_pushButtonBrowseSplash_clicked() { browseSized(kImages[kSplash]); }

void DialogBranding::on_pushButtonBrowseBackground_clicked() { browseSized(kImages[kBackground]); }

// Separate from browseSized because any dimensions are accepted; the 300x75 in the form's label is
// only a recommendation.
void DialogBranding::on_pushButtonBrowseEmail_clicked() {
  const BrandingImage& image = kImages[kEmailHeader];
  auto* edit = findChild<QLineEdit*>(image.edit);
  const QString chosen = shellPickOpenFile(this, tr(image.pickerTitle), edit->text(), "*.png");
  if (chosen.isEmpty()) return;
  if (!chosen.contains(".png")) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), tr("Imvalid image format!"));
    return;
  }
  edit->setText(QDir::toNativeSeparators(chosen));
  loadPreview(image);
}

// Redraws from the paths now in the edits, which makes a typed path visible. It does not ask the
// farm again.
void DialogBranding::on_pushButtonReload_clicked() {
  for (int slot : {kLogo, kBackground, kEmailHeader}) loadPreview(kImages[slot]);
}

void DialogBranding::on_pushButtonTestSplash_clicked() {
  // Uses the text in the edit, so a splash screen can be tried before it is applied. A path that
  // does not exist ends the test without a message.
  const QString splash = findChild<QLineEdit*>(kImages[kSplash].edit)->text();
  if (!fileExists(splash)) return;
  DialogBrandingSplashTest preview(splash, this);
  preview.exec();
}

// Checks paths_, so Apply must copy the edits into it first. An empty logo, splash or background
// is allowed and means that image is not sent. The first failure shows its message and ends the
// check.
bool DialogBranding::pathsValid() {
  for (int slot : {kLogo, kSplash, kBackground}) {
    if (!paths_[slot].isEmpty() && !fileExists(paths_[slot])) {
      uiMessageBox(QMessageBox::Information, this, windowTitle(), tr(kInvalidPath[slot]));
      return false;
    }
  }
  if (paths_[kEmailHeader].isEmpty()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), tr("Please validate email URL !"));
    return false;
  }
  return true;
}

// True when the farm took the record.
bool DialogBranding::sendImages() {
  CLOUD_TRANSFER* transfer = openSessionTransfer();
  if (!transfer) return false;
  HLV_CONTAINER* record = studioRecord();
  // An empty path leaves its field out of the record instead of sending an empty image.
  for (const BrandingImage& image : kImages)
    if (!paths_[image.slot].isEmpty())
      hlvContainerBinarySetFromFile(record, image.field, utf8(paths_[image.slot]).constData());
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  const ZQV_CLOUD_STATUS sent =
      zqvCloudSendCon(transfer->ssl, TARVELON_MSG_TYPE_CLOUD_BRANDING_IMAGES_SET, &status, nullptr, record);
  // The result is already held in sent, so the record and the connection are released the same way
  // on success and on failure.
  hlvContainerFree(record);
  zqvCloudTransferClose(transfer);
  return sent == ZQV_CLOUD_STATUS_OK;
}

// Copies the trimmed edits into paths_, then checks, then sends; each failure returns with the
// dialog still open, and the next click copies the edits afresh.
void DialogBranding::on_pushButtonApply_clicked() {
  for (const BrandingImage& image : kImages) paths_[image.slot] = findChild<QLineEdit*>(image.edit)->text().trimmed();
  if (!pathsValid()) return;
  // The dialog stays open when the images did not reach the farm, so the
  // user's choice is not lost behind a window that closed as if it had.
  if (!sendImages()) {
    hlvLogError("DialogBranding: the branding images could not be sent\n");
    uiMessageBox(QMessageBox::Information, this, windowTitle(), tr("The branding images could not be sent."));
    return;
  }
  accept();
}

void shellOpenBranding(QWidget* parent) {
  DialogBranding dialog(parent);
  dialog.exec();
}
