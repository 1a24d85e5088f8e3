// A Maya job from a scene the farm has analysed: the settings document made
// of the analysis profile (its render globals, the session's values, fixed
// values and a local project folder), the fields the Maya form shows of it,
// and the job record filled from the edited values.
//
// The local project folder is "<temporary folder>/<SHA-1 of the profile's
// user path>", the client's own place; the farm's scene path only names the
// placeholder scene inside it, and only when it is a plain file name (else
// kAnalysisPlaceholderScene), written through the confined file helper.
//
// GUI thread (the session values and the render queues are read there).
#pragma once

#include <QString>
#include <array>
#include <cstddef>

#include "halvex/util/render_schema/render_schema.h"

struct HLV_CONTAINER;

// The form's fields, in the order they are declared.
enum AnalysisField : size_t {
  kFieldAppProfile,
  kFieldJobId,
  kFieldJobDescription,
  kFieldRenderQueue,
  kFieldRenderPool,
  kFieldFramesPerSlice,
  kFieldProjectFolder,
  kFieldSceneFile,
  kFieldOutputDir,
  kFieldFrameList,
  kFieldStartFrame,
  kFieldEndFrame,
  kFieldStepFrame,
  kFieldRenderer,
  kFieldImagePrefix,
  kFieldImageFormat,
  kFieldImageWidth,
  kFieldImageHeight,
  kFieldCamera,
  kFieldFileNameFormat,
  kFieldRenderLayers,
  kFieldRenderPasses,
  kAnalysisFieldCount
};
using AnalysisFields = std::array<hlvRenderFieldRef, kAnalysisFieldCount>;

// The placeholder's name when the farm's scene path ends in no plain name.
inline constexpr char kAnalysisPlaceholderScene[] = "scene.mb";
inline constexpr size_t kAnalysisPlaceholderBytes = 1000;
// Where the last output folder chosen is kept (under g_registryRoot).
inline constexpr char kLastOutputFolderValue[] = "ksnLastOutputFolder";

// The complete settings document of the profile (compact JSON); makes the
// project folder and writes the placeholder scene on the way. Without a
// "render_globals" object it lacks the frames, renderer and image values.
QString analysisSettingsDocument(HLV_CONTAINER* profile);
// The project folder of a user path: <g_tempFolder>/<40 upper-case hex digits>.
QString analysisProjectFolder(const QString& userPath);

// Declares the sections and fields over a loaded document; a field stays
// null when the document cannot hold it.
AnalysisFields analysisDeclareFields(hlvRenderSchema& schema);

// A new job record filled from the edited values (the caller frees it), or
// null when none can be made. Stores the output folder as the last one.
HLV_CONTAINER* analysisFillJob(const hlvRenderSchemaCtx& values, const AnalysisFields& fields,
                               const QString& profileKey, const QString& syncList);
