// The Maya form of an analysed scene: the settings document made of the
// profile, the local project folder and placeholder, the panels, and the
// job the form sends.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <filesystem>
#include <cstring>

#include "cloudapi/apps/maya.h"
#include "halvex/container/container.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/analysis_job.h"
#include "kestrin/submission/dialog_job_submit_form_maya.h"
#include "tarvelon-ui/panels/panels_widget.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_job.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/submission/analysis_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

// The render command of the job below, its unique queue id written <QID>.
const char* const kMayaRenderCommand =
    "zqv --submit --template Maya --cloudQueueId <QID> --appPath \"$APP(render)\" --jobId \"maya shot 7\" "
    "--jobDesc \"Maya render job\" --sceneFile \"$ZQV(WIP_PROJECT_DIR)/shot.mb\" "
    "--frameList 1-5001,5002-10001,10002-12000, --startFrame 10 --endFrame 20 --stepFrame 1 "
    "--outputDir \"$ZQV(WIP_OUTPUT_DIR)\" --pools -1 --priority 2 --username \"Artist One\" --wolMaxNodes 0 "
    "--compAction remove --useAllCores --framePerSlice $ZQV(FRAMES-PER-SLICE) --maxCpuSlices 0 --dynSliceTime 0 "
    "--projectFolder \"$ZQV(WIP_PROJECT_DIR)\" --useRenderer sw --imagePrefix \"test\"  --tileImagePrefix test "
    "--imageFormat exr --imageWidth 1920 --imageHeight 1080 --imageFilenameFormat name_#.ext";
// These values change on their way to the job: 10.0 becomes frame 10, a byFrame of 0 becomes step
// 1, and mayaSoftware becomes the engine name sw.
const char* const kGlobals =
    R"({"render_globals": {"startFrame": 10.0, "endFrame": 20.0, "byFrame": 0, "currentRenderer": "mayaSoftware",
        "imageFormatStr": "exr", "imageWidth": 1920, "imageHeight": 1080}})";

// A std::string can't be built from null, so a null answer is turned into empty text.
std::string registryValue(const char* name) {
  char buffer[HLV_REGISTRY_TEXT_MAX] = {};
  const char* text = hlvRegistryGetString(g_registryRoot, name, buffer);
  return text ? text : "";
}

std::string text(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetText(record, oid); }
uint32_t number(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }

class AnalysisFormTest : public AnalysisTest {};

}  // namespace

TEST_F(AnalysisFormTest, TheProjectFolderIsTheUserPathsDigestAndHoldsOnlyAPlainPlaceholder) {
  struct Case {
    const char* scenePath;
    const char* placeholder;
  };
  // Backslash and slash both end a folder name, so the first case keeps "shot 1.mb" and the second
  // drops "..". A path that leaves ".." or nothing as its last part falls back to the fixed
  // placeholder name.
  const Case cases[] = {
      {"C:\\scenes\\shot 1.mb", "shot 1.mb"},
      {"../x", "x"},
      {"/farm/scenes/..", kAnalysisPlaceholderScene},
      {"", kAnalysisPlaceholderScene},
  };
  // "/home/artist/scène/ß.mb" in UTF-8: the digest covers every byte (the
  // Latin-1 bytes of the same text give 6AEF15C5...).
  const QString userPath = QString::fromUtf8("/home/artist/sc\xC3\xA8ne/\xC3\x9F.mb");
  EXPECT_EQ(g_tempFolder + "/10E7ED7402873BA26A8AE0FFCE92C27BDB908E4F", analysisProjectFolder(userPath));
  // The four cases share one user path, and so one folder; the scene path decides just the name of
  // the placeholder in it.
  for (const Case& c : cases) {
    TestFarmRecord profile = analysisProfile("p", ANALYSIS_STATE_JOB_READY, userPath.toStdString(), c.scenePath, kGlobals);
    // Building the document also creates the folder and writes the placeholder, which is why the
    // size can be read right after it. file_size throws if the file is missing.
    const hlvJson document = hlvJsonParse(analysisSettingsDocument(profile.get()).toStdString());
    const std::string folder = analysisProjectFolder(userPath).toStdString();
    EXPECT_EQ(folder, document["baseSettings"]["projectFolder"]) << c.scenePath;
    EXPECT_EQ(c.placeholder, document["baseSettings"]["sceneFile"]) << c.scenePath;
    EXPECT_EQ(kAnalysisPlaceholderBytes, fs::file_size(folder + "/" + c.placeholder)) << c.scenePath;
  }
  // Nothing was written outside the folder, not even through a link
  // already in it under the placeholder's name.
  EXPECT_FALSE(fs::exists(g_tempFolder.toStdString() + "/x"));
  const std::string outside = folder("outside.mb");
  writeTestFile(outside, "keep");
  // The link carries the name that the next document gives its placeholder. Opening that name for
  // writing would follow the link and overwrite "keep" in the outside file.
  fs::create_symlink(outside, analysisProjectFolder(userPath).toStdString() + "/linked.mb");
  TestFarmRecord linked = analysisProfile("p", ANALYSIS_STATE_JOB_READY, userPath.toStdString(), "/s/linked.mb", kGlobals);
  analysisSettingsDocument(linked.get());
  EXPECT_EQ("keep", readTestFile(outside));
  size_t entries = 0;
  // is_directory adds 0 or 1, so plain files aren't counted. One directory is right: the five
  // documents came from one user path, and a second would mean that a scene path had made a
  // folder.
  for (const auto& entry : fs::directory_iterator(g_tempFolder.toStdString())) entries += entry.is_directory();
  EXPECT_EQ(1u, entries);
}

TEST_F(AnalysisFormTest, TheDocumentCompletesTheRenderGlobalsWithSessionAndFixedValues) {
  // The profile's outputFolder is null, so the document has to take the folder from this registry
  // value. It must be set before the document is made.
  hlvRegistrySetString(g_registryRoot, kLastOutputFolderValue, "/renders/last");
  TestFarmRecord profile = analysisProfile("p", ANALYSIS_STATE_JOB_READY, "/u/shot.mb", "C:\\s\\my shot.mb",
                                            R"({"render_globals": {"outputFolder": null, "startFrame": 1}})");
  hlvJson document = hlvJsonParse(analysisSettingsDocument(profile.get()).toStdString());
  hlvJson& base = document["baseSettings"];
  // The id is "maya_", the scene's name without its extension and with the blank turned into "_",
  // and then an ending the test can't know. It is therefore checked by its start and taken out
  // before the comparison.
  EXPECT_TRUE(std::string(base["jobId"]).starts_with("maya_my_shot_")) << base["jobId"];
  base.erase("jobId");
  base.erase("projectFolder");
  // Image size, format and prefix are filled in when the globals lack them, but endFrame is not:
  // the frames object holds just the startFrame that was given. The queue is the last of the three
  // the fixture enables.
  EXPECT_EQ(hlvJson::parse(R"({"appProfile": "render", "deliveryMethod": "none", "frames": {"frameList": "",
      "framesPerSlice": 1, "startFrame": 1}, "gpuRender": {"renderer": "redshift"}, "imageGeneration": {
      "imageFormat": "png", "imageHeight": 720, "imagePrefix": "test", "imageWidth": 1280},
      "jobDescription": "Maya render job", "leaseTitle": "Lease One", "outputDir": "/renders/last",
      "renderPool": "", "renderQueue": "PRIORITY 02", "sceneFile": "my shot.mb", "shotName": "",
      "studioName": "Studio One", "templateId": 1, "useGpu": false, "userName": "Artist One"})"),
            base);
  EXPECT_EQ(hlvJson::parse(R"({"cameraToRender": "<default>", "imageFileNameFormat": "name_#.ext",
      "renderLayers": "", "renderPasses": ""})"),
            document["applicationSettings"]);
}

TEST_F(AnalysisFormTest, RenderGlobalsThatAreNoJsonOrLackTheirObjectGiveAnEmptyForm) {
  // Text that doesn't parse, an object without render_globals and an empty string must end alike:
  // no sections, and one error naming the missing fields.
  for (const char* globals : {"not json {", R"({"other": 1})", ""}) {
    TestFarmRecord profile = analysisProfile("p", ANALYSIS_STATE_JOB_READY, "/u/a.mb", "/s/a.mb", globals);
    DialogJobSubmitForm_Maya form(profile.get(), nullptr);
    EXPECT_TRUE(form.schema().sections().empty()) << globals;
    ASSERT_EQ(1u, form.schema().errors().size()) << globals;
    EXPECT_EQ("Missing \"baseSettings: \"cpuRender:renderer,frames:startFrame,frames:endFrame,frames:stepFrame,"
              "imageGeneration:imageFormat,imageGeneration:imageWidth,imageGeneration:imageHeight",
              form.schema().errors()[0]);
    clickNamed(&form, "pushButton");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ("Output Folder does not exist !!", seen.back().text);
  }
  // A null profile is allowed and gives a form without sections as well.
  DialogJobSubmitForm_Maya none(nullptr, nullptr);
  EXPECT_TRUE(none.schema().sections().empty());
}

TEST_F(AnalysisFormTest, TheFilledJobCarriesTheEditedValuesObjectByObject) {
  const std::string output = folder("renders");
  fs::create_directories(output);
  TestFarmRecord profile = analysisProfile("key-7", ANALYSIS_STATE_JOB_READY, "/u/shot.mb", "/s/shot.mb", kGlobals);
  hlvContainerSet(profile.get(), ANALYSIS_PROFILE_SYNC_LIST, "/u/tex,textures");
  DialogJobSubmitForm_Maya form(profile.get(), nullptr);
  ASSERT_EQ(5u, form.schema().sections().size());
  form.show();
  // The image formats list the document's first, then Maya's others.
  QComboBox* formats = form.panels()->comboBoxWidget("Render Settings:imageGeneration:imageFormat");
  ASSERT_GT(formats->count(), 2);
  EXPECT_EQ("exr", formats->itemText(0));
  // A comparison adds 1 per match: exr is put first because the document names it, and it must not
  // turn up again among Maya's own formats.
  int exr = 0;
  for (int i = 0; i < formats->count(); ++i) exr += formats->itemText(i) == "exr";
  EXPECT_EQ(1, exr);
  // A widget's name is its section title and then the path of the value in the document: "Render
  // Frame Settings:frames:frameList" is frameList in the frames object.
  form.panels()->lineEditWidget("Local Project Options:outputDir")->setText(QString::fromStdString(output));
  // 1-12000 leaves as three ranges of 5001, 5000 and 1999 frames, each followed by a comma, which
  // makes 12000 again.
  form.panels()->lineEditWidget("Render Frame Settings:frames:frameList")->setText("1-12000");
  form.panels()->lineEditWidget("General Render Options:jobId")->setText("maya shot 7");
  saveScreenshot(&form);

  // The edits live in the widgets, so the document is read back from the panels before a context
  // is made of it. The job is then filled directly, without pressing the form's button.
  const hlvJson edited = hlvJsonParse(form.panels()->GetSchemaText().toStdString());
  hlvContainerPtr job(analysisFillJob(*form.schema().CreateContext(edited), form.fields(), "key-7", "/u/tex,textures"));
  ASSERT_NE(nullptr, job);
  HLV_CONTAINER* j = job.get();
  const std::string project = analysisProjectFolder("/u/shot.mb").toStdString();
  EXPECT_EQ("key-7", text(j, CLOUD_JOB_ANALYSIS_PROFILE_KEY));
  EXPECT_EQ(project, text(j, CLOUD_JOB_USER_PROJECT_FOLDER));
  EXPECT_EQ(project, text(j, CLOUD_JOB_ROOT_USER_PROJECT_FOLDER));
  EXPECT_EQ("shot.mb", text(j, CLOUD_JOB_SCENE_FILE));
  EXPECT_EQ(output, text(j, CLOUD_JOB_USER_OUTPUT_DIR));
  // Filling a job also stores its output folder, which the next document offers when its globals
  // name none.
  EXPECT_EQ(output, registryValue(kLastOutputFolderValue));
  EXPECT_EQ(10u, number(j, CLOUD_JOB_START_FRAME));
  EXPECT_EQ(20u, number(j, CLOUD_JOB_END_FRAME));
  EXPECT_EQ(1u, number(j, CLOUD_JOB_STEP_FRAME)) << "a step of 0 becomes 1";
  EXPECT_EQ("1-5001,5002-10001,10002-12000,", text(j, CLOUD_JOB_FRAME_LIST));
  EXPECT_EQ("1-5001,5002-10001,10002-12000,", text(j, CLOUD_JOB_FRAMES));
  EXPECT_EQ("render", text(j, CLOUD_JOB_APPLICATION_PROFILE));
  EXPECT_EQ(1u, number(j, CLOUD_JOB_TEMPLATE_ID));
  EXPECT_TRUE(text(j, CLOUD_JOB_QID).starts_with("QID:"));
  EXPECT_EQ("Studio One", text(j, CLOUD_JOB_STUDIO_NAME));
  EXPECT_EQ("maya shot 7", text(j, CLOUD_JOB_JOB_ID));
  EXPECT_EQ("Maya render job", text(j, CLOUD_JOB_JOB_DESCRIPTION));
  EXPECT_EQ("Artist One", text(j, CLOUD_JOB_USER_NAME));
  EXPECT_EQ(2u, number(j, CLOUD_JOB_PRIORITY));
  EXPECT_EQ(1u, number(j, CLOUD_JOB_DELIVERY_METHOD));
  EXPECT_EQ(1u, number(j, CLOUD_JOB_FRAMES_PER_SLICE));
  EXPECT_EQ("images,data,clips,movies", text(j, CLOUD_JOB_SYNC_IGNORE_DIR_LIST));
  size_t length = 0;
  const void* sync = hlvContainerBinaryGet(j, CLOUD_JOB_SYNC_UPLOAD_LIST, &length);
  // 15 characters and the zero make 16. The length is asserted first so that memcmp can't read
  // past the stored bytes.
  ASSERT_EQ(sizeof("/u/tex,textures"), length);
  EXPECT_EQ(0, std::memcmp("/u/tex,textures", sync, length)) << "the text and its zero byte";
  // Compared as whole values, so an extra bit fails the test as much as a missing one: 0x10 and
  // 0x80 make 0x90.
  EXPECT_EQ(0x10u | 0x80u, number(j, CLOUD_JOB_FLAGS));
  EXPECT_EQ(0x80u | 0x8u, number(j, CLOUD_JOB_FLAGS2));
  EXPECT_EQ(0x10000000u, number(j, CLOUD_JOB_FLAGS3));

  // Maya's own options sit in a container nested in the job; the getter's result is owned here and
  // freed at the end of the test.
  hlvContainerPtr maya(hlvContainerBinaryGetCon(j, CLOUD_JOB_TEMPLATE_OPTIONS));
  ASSERT_NE(nullptr, maya);
  EXPECT_EQ("sw", text(maya.get(), MAYA_JOB_RENDER_ENGINE)) << "mayaSoftware goes as sw";
  EXPECT_EQ("test", text(maya.get(), MAYA_JOB_IMAGE_PREFIX));
  EXPECT_EQ("exr", text(maya.get(), MAYA_JOB_IMAGE_FORMAT));
  EXPECT_EQ("1920", text(maya.get(), MAYA_JOB_IMAGE_WIDTH));
  EXPECT_EQ("1080", text(maya.get(), MAYA_JOB_IMAGE_HEIGHT));
  EXPECT_EQ("<default>", text(maya.get(), MAYA_JOB_CAMERA_NAME));
  EXPECT_EQ("name_#.ext", text(maya.get(), MAYA_JOB_FILENAME_FORMAT));
  std::string command = text(j, CLOUD_JOB_RENDER_COMMAND);
  // Finding the job's own id in the command proves that both carry the same one. It is unique to
  // the job, so it gives way to <QID> for the comparison.
  const size_t qid = command.find(text(j, CLOUD_JOB_QID));
  ASSERT_NE(std::string::npos, qid);
  EXPECT_EQ(kMayaRenderCommand, command.replace(qid, text(j, CLOUD_JOB_QID).size(), "<QID>"));
}
