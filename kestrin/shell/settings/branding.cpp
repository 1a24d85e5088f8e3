/*
 * Unpacks the farm's branding container into image files and points the three image path globals
 * at them. shellApplyBranding resets the paths, loads the container and hands each row of kImages
 * to applyImage, while brandingIdentity loads the same file for its identity text alone. The file
 * name is built from g_settingsFolder and g_lastRenderServiceConnect, so both have to be set
 * first.
 */
#include "kestrin/shell/settings/branding.h"

#include <memory>

#include "halvex/container/container.h"
#include "halvex/files/files.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/answer_records.h"

// The ":/" prefix names a Qt resource inside the program, so this logo needs no file on disk.
const char* const kBuiltInLogo = ":/ksn/Images/ksn-logo-tarvelon.png";

namespace {

struct BrandingImage {
  HLV_CONTAINER_OID oid;
  const char* fileName;
  QString* path;
  bool writesEmpty;  // a zero-length object still gives a (empty) file
};

const BrandingImage kImages[] = {
    {BRANDING_LOGO, "ksn_graphics_logo.dat", &g_clientLogoPath, true},
    {BRANDING_BACKGROUND, "ksn_graphics_background.dat", &g_backgroundImagePath, false},
    {BRANDING_SPLASH, "ksn_graphics_splash.dat", &g_splashImagePath, false},
};

struct ContainerFree {
  void operator()(HLV_CONTAINER* c) const { hlvContainerFree(c); }
};
using ContainerPtr = std::unique_ptr<HLV_CONTAINER, ContainerFree>;

ContainerPtr loadBranding() {
  return ContainerPtr(hlvContainerFileLoad(brandingFilePath().toUtf8().constData()));
}

void applyImage(HLV_CONTAINER* branding, const BrandingImage& image) {
  QString file = g_settingsFolder + "/" + image.fileName;
  QByteArray path = file.toUtf8();
  if (!hlvContainerIsSet(branding, image.oid)) {
    // An object the file does not carry removes an older image of it.
    hlvFileDelete(path.constData());
    return;
  }
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(branding, image.oid, &length);
  if (!bytes && !image.writesEmpty) return;
  // The path is set only after a successful write, so on failure the logo stays the built-in one
  // and the others stay empty.
  if (hlvFileWrite(path.constData(), bytes ? bytes : "", length)) *image.path = file;
}

}  // namespace

// For example "a/../b" first becomes "a_.._b" and then "a___b".
QString shellSafeFileComponent(const QString& serverName) {
  QString out;
  out.reserve(serverName.size());
  for (QChar c : serverName) {
    bool bad = c == '/' || c == '\\' || c.category() == QChar::Other_Control || c == QChar(0x7f);
    out += bad ? QChar('_') : c;
  }
  while (out.contains("..")) out.replace("..", "_");
  // A lone "." would name the folder itself.
  if (out.isEmpty() || out == ".") out = "_";
  return out;
}

QString brandingFilePath() {
  return QString("%1/ksn_graphics_%2.dat").arg(g_settingsFolder, shellSafeFileComponent(g_lastRenderServiceConnect));
}

QString brandingIdentity() {
  ContainerPtr branding = loadBranding();
  if (!branding) return QString();
  return QString::fromStdString(hlvContainerGetText(branding.get(), BRANDING_IDENTITY));
}

void shellApplyBranding() {
  g_clientLogoPath = kBuiltInLogo;
  g_backgroundImagePath.clear();
  g_splashImagePath.clear();
  ContainerPtr branding = loadBranding();
  if (!branding) return;
  for (const BrandingImage& image : kImages) applyImage(branding.get(), image);
}
