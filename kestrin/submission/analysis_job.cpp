/*
 * Turns a scene analysis profile into a Maya cloud job in three stages. First a JSON settings
 * document is built from the profile and the session globals, then the schema is told which
 * sections and fields to read from it, and last the field values are copied into a job container.
 * The stages are linked by key names: a key path in the field table has to match the place where
 * the document keeps its value. On the way a placeholder scene is written below the temp folder,
 * and the output folder is remembered in the registry for the next document.
 */
#include "kestrin/submission/analysis_job.h"

#include <unistd.h>

#include <vector>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/apps/maya.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"
#include "halvex/core/digest.h"
#include "halvex/core/frames.h"
#include "halvex/core/random.h"
#include "halvex/core/store.h"
#include "halvex/files/confined.h"
#include "halvex/platform/registry/registry.h"
#include "halvex/util/paths/paths.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/layouts.h"

namespace {

// Goes into both the settings document and the job record, which therefore agree on the template.
constexpr uint32_t kMayaTemplate = 1;
constexpr uint32_t kFramePiece = 5000;
constexpr int kMayaImageFormats = 0, kMayaFileNameFormats = 6;

std::string utf8(const QString& text) { return text.toStdString(); }

QString profileText(HLV_CONTAINER* profile, HLV_CONTAINER_OID oid) { return uiContainerText(profile, oid); }

QString registryText(const char* name) {
  // The text may lie in this local buffer, so it is turned into a QString before returning. A
  // missing value gives an empty string.
  char buffer[HLV_REGISTRY_TEXT_MAX] = {};
  const char* text = hlvRegistryGetString(g_registryRoot, name, buffer);
  return text ? QString::fromUtf8(text) : QString();
}

// The farm's scene path names the placeholder only by a plain file name.
std::string placeholderName(const std::string& scenePath) {
  const std::string name = hlvPathFileName(scenePath);
  // The name is later used to create a file on this machine, so an empty name, or one the confined
  // check refuses, gives way to the fixed placeholder name.
  if (name.empty() || hlvConfinedCheckName(name) != HLV_CONFINED_OK) return kAnalysisPlaceholderScene;
  return name;
}

// Replaces the placeholder below the project folder with random bytes; a
// failure leaves the job without a local scene, as the farm needs none.
void writePlaceholder(const std::string& projectFolder, const std::string& name) {
  // The file is opened relative to a confined root, not by a joined path, so the name is resolved
  // below the project folder.
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(projectFolder.c_str(), 1, &root) != HLV_CONFINED_OK) return;
  // Takes over the root, so the early return below releases it too.
  hlvConfinedRootPtr held(root);
  int fd = -1;
  if (hlvConfinedOpenFile(root, name, HLV_CONFINED_WRITE, &fd) != HLV_CONFINED_OK) return;
  std::vector<unsigned char> bytes(kAnalysisPlaceholderBytes);
  // The write's result is dropped on purpose, as a short or missing placeholder does no harm to
  // the job. The "!" is there because GCC can still warn about an ignored result after a plain
  // cast to void.
  if (hlvCryptoRandomBytes(bytes.data(), bytes.size())) (void)!write(fd, bytes.data(), bytes.size());
  close(fd);
}

// Builds an id from the scene's stem and a random number: "my shot.ma" with 42 gives
// "maya_my_shot_00042". The number is padded to at least five digits and larger ones are written
// in full, so the length varies. The random tail keeps two jobs of the same scene apart.
std::string jobIdOf(const std::string& scenePath) {
  CStore store;
  std::string id = store.format("maya_%s_%05u", hlvPathStem(hlvPathFileName(scenePath)).c_str(), hlvCryptoRandomUint());
  for (char& c : id)
    if (c == ' ') c = '_';
  return id;
}

// Fills the base settings over whatever the render globals supplied. Keys it sets replace earlier
// values, except outputDir, which is kept when present; keys it doesn't mention, such as
// frames:startFrame, stay as they were.
void completeBase(hlvJson& base, HLV_CONTAINER* profile) {
  const std::string scenePath = utf8(profileText(profile, ANALYSIS_PROFILE_SCENE_PATH));
  base["userName"] = utf8(g_sessionUserName);
  base["studioName"] = utf8(g_sessionStudioName);
  base["leaseTitle"] = utf8(g_sessionLeaseTitle);
  base["appProfile"] = utf8(profileText(profile, ANALYSIS_PROFILE_NAME));
  base["jobId"] = jobIdOf(scenePath);
  base["jobDescription"] = "Maya render job";
  base["templateId"] = kMayaTemplate;
  base["deliveryMethod"] = "none";
  const std::string project = utf8(analysisProjectFolder(profileText(profile, ANALYSIS_PROFILE_USER_PATH)));
  const std::string scene = placeholderName(scenePath);
  // Uses the same folder and name that the document gets just below, so sceneFile points to the
  // placeholder and not to the farm's own path.
  writePlaceholder(project, scene);
  base["projectFolder"] = project;
  base["sceneFile"] = scene;
  // Falls back on the folder that fillFolders stored when a job was last filled with an output
  // folder.
  if (!base.contains("outputDir")) base["outputDir"] = utf8(registryText(kLastOutputFolderValue));
  base["renderQueue"] = utf8(uiRenderQueueName(uiRenderQueueHighest()));
  base["renderPool"] = "";
  base["shotName"] = "";
  base["useGpu"] = false;
  base["gpuRender"]["renderer"] = "redshift";
  base["frames"]["framesPerSlice"] = 1;
  // An empty list makes fillFrames describe the job by start, end and step.
  base["frames"]["frameList"] = "";
  base["imageGeneration"]["imagePrefix"] = "test";
}

// --- the field catalogue ------------------------------------------------------

enum class Choices { None, Queues, Pools, MayaImageFormats, MayaFileNameFormats };

// The title is what the section is called, the key is the object of the document it reads. Several
// sections share "baseSettings", so the split among them is only one of presentation.
struct SectionRow {
  const char* title;
  const char* key;
};
// FieldRow::section counts into this table from zero, so inserting or moving a row here means
// renumbering the fields.
const SectionRow kSections[] = {
    {"General Render Options", "baseSettings"}, {"Local Project Options", "baseSettings"},
    {"Render Frame Settings", "baseSettings"},  {"Render Settings", "baseSettings"},
    {"Maya Specific Settings", "applicationSettings"},
};

// One field of the schema, tied to its slot in AnalysisFields. The key path starts at the
// section's key and each ":" goes one level down: "frames:frameList" in section 2 is the value
// completeBase writes to base["frames"]["frameList"].
struct FieldRow {
  AnalysisField slot;
  int section;  // index into kSections
  const char* keyPath;
  const char* niceName;
  const char* toolTips;
  int valueType;
  int widget;
  bool readOnly;
  int validator;
  // Passed on only together with a validator other than NONE.
  const char* regex;
  uint64_t maxWidth;
  Choices choices;
};
constexpr int S = HLV_RENDER_VALUE_STRING, I = HLV_RENDER_VALUE_INT;
constexpr int TEXT = HLV_RENDER_WIDGET_TEXTBOX, DIR = HLV_RENDER_WIDGET_DIRECTORY_PATH, COMBO = HLV_RENDER_WIDGET_COMBOBOX;
constexpr int NONE = HLV_RENDER_VALIDATOR_NONE, INT = HLV_RENDER_VALIDATOR_INT, REGEX = HLV_RENDER_VALIDATOR_REGEX;
// Accepts single frames and ranges with "-" or ":", joined by commas: "1-10,15,20:30" matches,
// while "1-10," and "1, 2" do not. The order within a range is not checked, so "10-1" matches as
// well.
const char* const kFrameListRegex = "^(\\d+([:-]\\d+)?)(,(\\d+([:-]\\d+)?))*$";

// Rows are added to the schema in this order. A new field needs a slot in AnalysisField, a row
// here and, to have a value, a matching key in the document.
const FieldRow kFields[] = {
    {kFieldAppProfile, 0, "appProfile", "Application Profile", "Application Profile", S, TEXT, true, NONE, "", 0, Choices::None},
    {kFieldJobId, 0, "jobId", "Job Identifier", "Name of job in rendering workflow", S, TEXT, false, NONE, "", 0, Choices::None},
    {kFieldJobDescription, 0, "jobDescription", "Job Description", "Job description", S, TEXT, false, NONE, "", 0, Choices::None},
    {kFieldRenderQueue, 0, "renderQueue", "Render Priority Queue", "Render priority queue", S, COMBO, false, NONE, "", 0, Choices::Queues},
    {kFieldRenderPool, 0, "renderPool", "Render Pool", "Job rendering pool", S, COMBO, false, NONE, "", 0, Choices::Pools},
    {kFieldFramesPerSlice, 0, "frames:framesPerSlice", "Frames Per Slice", "Frames Per Slice", I, TEXT, false, INT, "", 100, Choices::None},
    {kFieldProjectFolder, 1, "projectFolder", "Project Folder", "User's project folder", S, TEXT, true, NONE, "", 0, Choices::None},
    {kFieldSceneFile, 1, "sceneFile", "Scene File", "User's scne file to render", S, TEXT, true, NONE, "", 0, Choices::None},
    {kFieldOutputDir, 1, "outputDir", "Output Folder", "User's output folder", S, DIR, false, NONE, "", 0, Choices::None},
    {kFieldFrameList, 2, "frames:frameList", "Frame List", "Frame List", S, TEXT, false, REGEX, kFrameListRegex, 100, Choices::None},
    {kFieldStartFrame, 2, "frames:startFrame", "Start Frame", "Start Frame", I, TEXT, false, INT, "", 100, Choices::None},
    {kFieldEndFrame, 2, "frames:endFrame", "End Frame", "End Frame", I, TEXT, false, INT, "", 100, Choices::None},
    {kFieldStepFrame, 2, "frames:stepFrame", "Step Frame", "Step Frame", I, TEXT, false, INT, "", 100, Choices::None},
    {kFieldRenderer, 3, "cpuRender:renderer", "CPU Render Engine", "CPU Render Engine", S, COMBO, false, NONE, "", 100, Choices::None},
    {kFieldImagePrefix, 3, "imageGeneration:imagePrefix", "Image Prefix", "Image Prefix", S, TEXT, false, NONE, "", 200, Choices::None},
    {kFieldImageFormat, 3, "imageGeneration:imageFormat", "Image Format", "Image Format", S, COMBO, false, NONE, "", 100, Choices::MayaImageFormats},
    {kFieldImageWidth, 3, "imageGeneration:imageWidth", "Image Width", "Image Width", I, TEXT, false, INT, "", 200, Choices::None},
    {kFieldImageHeight, 3, "imageGeneration:imageHeight", "Image Height", "Image Height", I, TEXT, false, INT, "", 200, Choices::None},
    {kFieldCamera, 4, "cameraToRender", "Camera Name", "Camera Name", S, COMBO, false, NONE, "", 0, Choices::None},
    {kFieldFileNameFormat, 4, "imageFileNameFormat", "Image Filename Format", "Image Filename Format", S, COMBO, false, NONE, "", 0, Choices::MayaFileNameFormats},
    {kFieldRenderLayers, 4, "renderLayers", "Render Layers", "Render Layers", S, TEXT, false, NONE, "", 200, Choices::None},
    {kFieldRenderPasses, 4, "renderPasses", "Render Passes", "Render Passes", S, TEXT, false, NONE, "", 200, Choices::None},
};
// Catches a slot added without a row, or the reverse. It compares counts only, so one slot used by
// two rows would still compile.
static_assert(std::size(kFields) == kAnalysisFieldCount);

std::vector<std::string> texts(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& text : list) out.push_back(utf8(text));
  return out;
}

// An option list that is missing or has no text gives no choices.
std::vector<std::string> mayaChoices(int key) {
  const CLOUD_APP_OPTION_LIST* list = zqvCloudMayaOptionList(key);
  return list && list->list ? texts(uiSplitString(QString::fromUtf8(list->list), ",")) : std::vector<std::string>{};
}

// Evaluated while the fields are declared, so the queues and pools offered are those known at that
// moment. None falls to the default and gives an empty list.
std::vector<std::string> choicesOf(Choices choices) {
  switch (choices) {
    case Choices::Queues: return texts(uiRenderQueueEnabledNames());
    case Choices::Pools: return texts(uiSplitString(uiRenderPoolNames(), ","));
    case Choices::MayaImageFormats: return mayaChoices(kMayaImageFormats);
    case Choices::MayaFileNameFormats: return mayaChoices(kMayaFileNameFormats);
    default: return {};
  }
}

// --- the job -------------------------------------------------------------------

struct JobValues {
  const hlvRenderSchemaCtx& values;
  const AnalysisFields& fields;
  QByteArray text(AnalysisField field) const { return QByteArray::fromStdString(values.GetFieldText(fields[field])); }
  int number(AnalysisField field) const { return values.GetFieldInt(fields[field]); }
};

void setText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const QByteArray& text) {
  hlvContainerSet(record, oid, text.constData());
}
void setSession(HLV_CONTAINER* job, HLV_CONTAINER_OID oid, const QString& text) { setText(job, oid, text.toUtf8()); }

// Builds the Maya part of the job as a container of its own, which the caller has to free; null
// when it can't be created.
HLV_CONTAINER* mayaRecord(const JobValues& v) {
  HLV_CONTAINER* maya = zqvCloudMayaJobCreate();
  if (!maya) return nullptr;
  QByteArray renderer = v.text(kFieldRenderer);
  // Maya's command-line renderer knows the software renderer as "sw". The name is changed in the
  // job record only.
  if (renderer == "mayaSoftware") renderer = "sw";
  setText(maya, MAYA_JOB_RENDER_ENGINE, renderer);
  setText(maya, MAYA_JOB_IMAGE_PREFIX, v.text(kFieldImagePrefix));
  setText(maya, MAYA_JOB_IMAGE_FORMAT, v.text(kFieldImageFormat));
  setText(maya, MAYA_JOB_FILENAME_FORMAT, v.text(kFieldFileNameFormat));
  // The size is stored as decimal text, unlike the frame numbers of the job, which are set as
  // numbers.
  setText(maya, MAYA_JOB_IMAGE_WIDTH, QByteArray::number(static_cast<uint32_t>(v.number(kFieldImageWidth))));
  setText(maya, MAYA_JOB_IMAGE_HEIGHT, QByteArray::number(static_cast<uint32_t>(v.number(kFieldImageHeight))));
  setText(maya, MAYA_JOB_CAMERA_NAME, v.text(kFieldCamera));
  setText(maya, MAYA_JOB_RENDER_LAYERS, v.text(kFieldRenderLayers));
  setText(maya, MAYA_JOB_RENDER_PASSES, v.text(kFieldRenderPasses));
  hlvContainerSet(maya, MAYA_JOB_WORKING_DIR, "");
  return maya;
}

void fillFolders(HLV_CONTAINER* job, const JobValues& v) {
  setText(job, CLOUD_JOB_USER_PROJECT_FOLDER, v.text(kFieldProjectFolder));
  setText(job, CLOUD_JOB_ROOT_USER_PROJECT_FOLDER, v.text(kFieldProjectFolder));
  setText(job, CLOUD_JOB_SCENE_FILE, v.text(kFieldSceneFile));
  const QByteArray output = v.text(kFieldOutputDir);
  setText(job, CLOUD_JOB_USER_OUTPUT_DIR, output);
  // An empty folder doesn't wipe the remembered one. completeBase offers the stored folder when a
  // later document brings no outputDir.
  if (!output.isEmpty()) hlvRegistrySetString(g_registryRoot, kLastOutputFolderValue, output.constData());
}

// Sets who sends the job and how it is queued, together with the fields that start out empty or
// zero. The session values come from the globals as they are now, not from the document.
void fillIdentity(HLV_CONTAINER* job, const JobValues& v, CStore& store) {
  setText(job, CLOUD_JOB_APPLICATION_PROFILE, v.text(kFieldAppProfile));
  hlvContainerSet(job, CLOUD_JOB_TEMPLATE_ID, kMayaTemplate);
  hlvContainerSet(job, CLOUD_JOB_QID, zqvCloudUniqueId("QID", &store, 1));
  setSession(job, CLOUD_JOB_STUDIO_NAME, g_sessionStudioName);
  setSession(job, CLOUD_JOB_CID, g_sessionCid);
  setSession(job, CLOUD_JOB_UID, g_sessionUid);
  setSession(job, CLOUD_JOB_LID, g_sessionLid);
  hlvContainerSet(job, CLOUD_JOB_USER_PROFILE_PROJECT_NAME, "");
  hlvContainerSet(job, CLOUD_JOB_NUM_WOL_NODES, g_sessionNumWolNodes);
  // Clears the whole flag field, so bits of CLOUD_JOB_FLAGS may be set only after this function
  // has run, as analysisFillJob does.
  hlvContainerSet(job, CLOUD_JOB_FLAGS, 0u);
  hlvContainerSet(job, CLOUD_JOB_SHOT_NAME, "");
  setText(job, CLOUD_JOB_JOB_ID, v.text(kFieldJobId));
  setText(job, CLOUD_JOB_JOB_DESCRIPTION, v.text(kFieldJobDescription));
  setSession(job, CLOUD_JOB_USER_NAME, g_sessionUserName);
  // The field holds the queue's name, the job its index, so the name has to be turned back here.
  hlvContainerSet(job, CLOUD_JOB_PRIORITY, uiRenderQueueIndex(QString::fromUtf8(v.text(kFieldRenderQueue))));
  hlvContainerSet(job, CLOUD_JOB_DELIVERY_METHOD, 1u);
  setText(job, CLOUD_JOB_POOL, v.text(kFieldRenderPool));
  hlvContainerSet(job, CLOUD_JOB_FRAMES_PER_SLICE, v.number(kFieldFramesPerSlice));
  for (HLV_CONTAINER_OID zero : {CLOUD_JOB_COLOR_ID, CLOUD_JOB_REMOVAL_METHOD, CLOUD_JOB_VM_CREATION_COUNT})
    hlvContainerSet(job, zero, 0u);
  for (HLV_CONTAINER_OID empty : {CLOUD_JOB_NOTES, CLOUD_JOB_VM_PROFILE_NAME, CLOUD_JOB_VM_INSTANCE_PREFIX, CLOUD_JOB_VM_POOL})
    hlvContainerSet(job, empty, "");
}

void fillSync(HLV_CONTAINER* job, const QString& syncList) {
  if (!syncList.isEmpty()) {
    const QByteArray bytes = syncList.toUtf8();
    // The extra byte is the closing zero that QByteArray keeps behind its data: "a/b" is stored as
    // four bytes. An empty list leaves the field unset instead of storing a lone zero.
    hlvContainerBinarySet(job, CLOUD_JOB_SYNC_UPLOAD_LIST, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
  }
  hlvContainerSet(job, CLOUD_JOB_SYNC_IGNORE_DIR_LIST, "images,data,clips,movies");
}

// Works on what the job already holds, so the start, end, step and frame list must be set before
// the call. A step of 0 becomes 1: start 1, end 10 and step 0 give "1-10 (step=1)".
void fillFrames(HLV_CONTAINER* job, CStore& store) {
  if (hlvContainerInternalGetUint(job, CLOUD_JOB_STEP_FRAME) == 0) hlvContainerSet(job, CLOUD_JOB_STEP_FRAME, 1u);
  hlvContainerSet(job, CLOUD_JOB_FRAMES,
                  store.format("%u-%u (step=%u)", hlvContainerInternalGetUint(job, CLOUD_JOB_START_FRAME),
                               hlvContainerInternalGetUint(job, CLOUD_JOB_END_FRAME),
                               hlvContainerInternalGetUint(job, CLOUD_JOB_STEP_FRAME)));
  const char* list = hlvContainerInternalGetStr(job, CLOUD_JOB_FRAME_LIST);
  if (list && *list) {
    // The pieces are made before the frame list is overwritten, since `list` was read from that
    // same field. With a list, the pieces also replace the start-end text as the job's frames.
    const char* pieces = hlvFrameRangeSplit(list, kFramePiece, &store);
    hlvContainerSet(job, CLOUD_JOB_FRAME_LIST, pieces);
    hlvContainerSet(job, CLOUD_JOB_FRAMES, pieces);
  }
}

}  // namespace

// The same user path always leads to the same folder. The SHA-1 hex is 40 characters without
// separators, so any path, whatever its length or characters, becomes one plain folder name.
QString analysisProjectFolder(const QString& userPath) {
  CStore store;
  const QByteArray bytes = userPath.toUtf8();
  return g_tempFolder + "/" + QString::fromUtf8(hlvSha1Hex(bytes.constData(), static_cast<size_t>(bytes.size()), &store));
}

QString analysisSettingsDocument(HLV_CONTAINER* profile) {
  // Missing globals are passed on as an empty string, not as the text "null" that dumping them
  // would give.
  const hlvJson globals = hlvJsonParse(utf8(profileText(profile, ANALYSIS_PROFILE_RENDER_GLOBALS)));
  hlvJson document = hlvJsonParse(hlvRenderSchema::RenderGlobalsToSettings(
      utf8(profileText(profile, ANALYSIS_PROFILE_SCENE_PATH)), globals.is_null() ? "" : hlvJsonDump(globals, -1)));
  // Without render globals the document still gets its own values (and the
  // project folder): the load then names what the farm did not give.
  completeBase(document["baseSettings"], profile);
  // These are the keys read by the fields of section 4. They are set after the conversion, so they
  // replace values it may have put there.
  hlvJson& application = document["applicationSettings"];
  application["cameraToRender"] = "<default>";
  application["renderLayers"] = "";
  application["renderPasses"] = "";
  application["imageFileNameFormat"] = "name_#.ext";
  return QString::fromStdString(hlvJsonDump(document, -1));
}

// Adds the sections first, because each field is added to the section its row names. The returned
// references are what analysisFillJob later reads the values by.
AnalysisFields analysisDeclareFields(hlvRenderSchema& schema) {
  hlvRenderSectionRef sections[std::size(kSections)];
  for (size_t i = 0; i < std::size(kSections); ++i) sections[i] = schema.AddSection(kSections[i].title, true, kSections[i].key);
  AnalysisFields fields;
  for (const FieldRow& row : kFields) {
    const hlvRenderSectionRef& section = sections[row.section];
    // If a section could not be added, its fields are left out and their slots keep their initial
    // value.
    if (!section) continue;
    hlvRenderFieldRef field = schema.AddField(section, row.keyPath, row.niceName, row.toolTips, row.valueType, row.widget);
    fields[row.slot] = field;
    if (!field) continue;
    field->readOnly = row.readOnly;
    if (row.validator != NONE) field->SetValidator(row.validator, row.regex);
    field->maxWidth = row.maxWidth;
    field->AddValues(choicesOf(row.choices));
  }
  return fields;
}

// Fills a new job container, which belongs to the caller; null when it can't be created. The order
// matters: fillFrames and the render command read back from the job what earlier steps have put
// in, and fillIdentity resets the main flags.
HLV_CONTAINER* analysisFillJob(const hlvRenderSchemaCtx& values, const AnalysisFields& fields, const QString& profileKey,
                               const QString& syncList) {
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  if (!job) return nullptr;
  const JobValues v{values, fields};
  // Backs the texts formatted for this job, so it has to live until the last of them is set.
  CStore store;
  setText(job, CLOUD_JOB_ANALYSIS_PROFILE_KEY, profileKey.toUtf8());
  fillFolders(job, v);
  hlvContainerSet(job, CLOUD_JOB_START_FRAME, v.number(kFieldStartFrame));
  hlvContainerSet(job, CLOUD_JOB_END_FRAME, v.number(kFieldEndFrame));
  hlvContainerSet(job, CLOUD_JOB_STEP_FRAME, v.number(kFieldStepFrame));
  setText(job, CLOUD_JOB_FRAME_LIST, v.text(kFieldFrameList));
  hlvContainerSet(job, CLOUD_JOB_EXTRA_OPTIONS, "");
  // May come before fillIdentity, which clears CLOUD_JOB_FLAGS but not this second flag field.
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS2, 0x80);
  fillIdentity(job, v, store);
  fillSync(job, syncList);
  if (HLV_CONTAINER* maya = mayaRecord(v)) {
    hlvContainerBinarySetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS, maya);
    // The record is still owned here after being put into the job, so it is freed at once. Without
    // a record the job goes on without template options.
    hlvContainerFree(maya);
  }
  // Comes after the four frame fields above and before the render command, so the command is built
  // from a job with the normalised step and split list.
  fillFrames(job, store);
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS3, 0x10000000);
  // Built from the job itself, so whatever the command may depend on has to be set above. The flag
  // bits below are set afterwards and are not there yet when it is built.
  hlvContainerSet(job, CLOUD_JOB_RENDER_COMMAND, zqvCloudAppRenderCommand(job, &store));
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, 0x10);
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS2, 0x8);
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, 0x80);
  return job;
}
