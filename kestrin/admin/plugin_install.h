// Installing one plug-in package into a plug-in folder: the package cache,
// the fetch of a package from the farm (457), the extraction and the
// installation of one queued record. Runs on the wizard's install thread.
//
// Packages are code the 3D applications run. They are fetched only from the
// signed-in farm over its verified TLS connection, into a private cache
// folder (0700, "<temp>/plugin_packages") whose names are made from the
// application's short name and the farm's version through
// shellSafeFileComponent. Beside each package the cache records the SHA-256
// of its archive and file list; a cached package is used again only while
// both match, anything else there is fetched anew. A package that does not
// extract is deleted from the cache.
//
// Extraction goes through hlvChilkatExtract only (no absolute names, "..",
// links leading out, devices; set-id bits dropped), also into the staging
// folder of the second road: when the plug-in folder does not take the
// archive, it is unpacked into a staging folder of the temporary folder and
// copied in as the user through the confined calls, and the copy must have
// succeeded before the installation counts.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

struct HLV_CONTAINER;
struct HLV_LIST;

// Bits of a plug-in record's Flags.
constexpr uint32_t PLUGIN_FLAG_REINSTALL = 0x1;
constexpr uint32_t PLUGIN_FLAG_FIRST_START = 0x2;
constexpr uint32_t PLUGIN_FLAG_COPIED_IN = 0x8;

// The cache folder of the packages.
QString pluginPackageCacheFolder();

// Extracts the archive into the folder; when that fails, through a staging
// folder and the confined copy (*copiedIn set). True when the folder holds
// the package.
bool pluginManagerInstallArchive(const QString& archive, const QString& target, bool* copiedIn);

// What installing a queue of records reports: the running programs to be
// closed and the failed installations, each listed once.
struct PluginInstallReport {
  QStringList closeApplications, failures;
};

// Installs the farm's package of the record's application into its Path
// and updates the record in place (Version, FileList, AppPrefix, counts,
// Flags, Status); a record without a farm record, with its program running,
// without its folder or without a fetched package keeps its state.
void pluginInstallRecord(HLV_CONTAINER* record, HLV_LIST* farmPlugins, const QString& farmText,
                         PluginInstallReport& report);
