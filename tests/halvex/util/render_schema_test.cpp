/*
 * Follows hlvRenderSchema through its life: Load checks a settings document, AddSection and
 * AddField pick values from it, ToSchemaJson writes the form description, and CreateContext reads
 * an edited copy of that back. The last tests cover RenderGlobalsToSettings, which builds a
 * settings document from a scene path and a JSON text of render globals. Load has to succeed
 * before sections and fields can be added. The documents start from one that holds the required
 * keys, and a test then changes just what it is about.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "halvex/util/render_schema/render_schema.h"

namespace {

// A document whose baseSettings holds every required key.
hlvJson completeDocument() {
  hlvJson base = hlvJson::object();
  for (const std::string& key : kRenderSchemaRequiredKeys) {
    // A key such as "frames:startFrame" is split at its colon and becomes the member "startFrame"
    // of an object "frames". Keys with the same first part share that object, because indexing
    // creates it once and then finds it again.
    const auto colon = key.find(':');
    if (colon == std::string::npos)
      base[key] = "x";
    else
      base[key.substr(0, colon)][key.substr(colon + 1)] = "x";
  }
  return {{"baseSettings", base}, {"applicationSettings", {{"camera", "persp"}}}};
}

// Builds a fresh complete document for each call, so a change made for one case cannot reach
// another.
hlvJson withBase(const std::function<void(hlvJson& base)>& change) {
  hlvJson document = completeDocument();
  change(document["baseSettings"]);
  return document;
}

}  // namespace

TEST(RenderSchemaLoad, ValidatesTheRequiredKeysOfBaseSettings) {
  // An empty error list beside a failed load is intended in the last two cases: a wrong type of
  // document or baseSettings is refused without a text.
  struct Case {
    const char* what;
    hlvJson document;
    bool loads;
    std::vector<std::string> errors;
  };
  // A null value counts as missing. When "frames" is a string, the five keys below it are missing
  // too, and they are named in one error, joined by commas.
  const Case cases[] = {
      {"complete", completeDocument(), true, {}},
      {"one key null", withBase([](hlvJson& b) { b["jobId"] = nullptr; }), false, {"Missing \"baseSettings: \"jobId"}},
      {"frames a string", withBase([](hlvJson& b) { b["frames"] = "1-10"; }), false,
       {"Missing \"baseSettings: \"frames:framesPerSlice,frames:frameList,frames:startFrame,frames:endFrame,"
        "frames:stepFrame"}},
      {"no baseSettings", hlvJson{{"applicationSettings", hlvJson::object()}}, false,
       {"Missing \"baseSettings\" object"}},
      {"baseSettings no object", hlvJson{{"baseSettings", 3}}, false, {}},
      {"document no object", hlvJson::array({1, 2}), false, {}},
  };
  for (const Case& c : cases) {
    // A new schema for each case keeps errors() free of texts from the case before.
    hlvRenderSchema schema;
    EXPECT_EQ(c.loads, schema.Load(c.document.dump())) << c.what;
    EXPECT_EQ(c.errors, schema.errors()) << c.what;
  }
  hlvRenderSchema schema;
  EXPECT_FALSE(schema.Load("{not json"));
  EXPECT_EQ(std::vector<std::string>{"Not a JSON document"}, schema.errors());
}

TEST(RenderSchemaLoad, KeyPathsOfThreePartsOrUnderANonObjectFindNothing) {
  hlvJson object = {{"a", {{"b", {{"c", 1}}}}}, {"s", "text"}};
  std::string leaf;
  // Paths reach two levels at most, so "a:b:c" finds nothing although the value exists. The two
  // failed lookups leave the object as it was, or the third could not find "a:b".
  EXPECT_TRUE(hlvRenderSchema::GetKeyPath("a:b:c", object, &leaf).is_null());
  EXPECT_TRUE(hlvRenderSchema::GetKeyPath("s:x", object).is_null());
  // The object argument is also an output: it is replaced by the parent of the leaf, here the
  // object under "a", and leaf receives the last part of the path. Pass a copy where the whole
  // document is still needed.
  EXPECT_EQ(hlvJson({{"c", 1}}), hlvRenderSchema::GetKeyPath("a:b", object, &leaf));
  EXPECT_EQ("b", leaf);
  EXPECT_EQ(hlvJson({{"b", {{"c", 1}}}}), object) << "the object became the leaf's parent";
  // "a" and "s" exist and are not reported. The other two need an object where a number and a text
  // stand.
  EXPECT_EQ("a:b:c,s:x", hlvRenderSchema::MissingKeys({{"a", 1}, {"s", "t"}}, {"a", "a:b:c", "s", "s:x"}));
}

TEST(RenderSchemaFields, AreMadeOnlyForAValueOfTheTypeAsked) {
  hlvRenderSchema schema;
  ASSERT_TRUE(schema.Load(withBase([](hlvJson& b) {
                            b["width"] = 12.7;
                            b["imageFormat"] = "png";
                            b["count"] = 5;
                            b["gpu"] = true;
                          }).dump()));
  EXPECT_EQ(nullptr, schema.AddSection("Nothing", true, "missingSection"));
  hlvRenderSectionRef section = schema.AddSection("General", true, "baseSettings");
  ASSERT_NE(nullptr, section);
  // A null section is accepted and gives a null field, so the result of AddSection can be passed
  // straight on.
  EXPECT_EQ(nullptr, schema.AddField(nullptr, "count", "Count", "", HLV_RENDER_VALUE_INT, HLV_RENDER_WIDGET_TEXTBOX));
  // 12.7 is no integer, so no field is made; the same key works below when a real number is asked
  // for.
  EXPECT_EQ(nullptr, schema.AddField(section, "width", "W", "", HLV_RENDER_VALUE_INT, HLV_RENDER_WIDGET_TEXTBOX));
  EXPECT_EQ(nullptr, schema.AddField(section, "absent", "A", "", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_TEXTBOX));
  hlvRenderFieldRef real = schema.AddField(section, "width", "W", "", HLV_RENDER_VALUE_REAL, HLV_RENDER_WIDGET_TEXTBOX);
  ASSERT_NE(nullptr, real);
  // For a real number the field exists but its defaults stay at 0 and empty: the value 12.7 is not
  // carried over.
  EXPECT_EQ(0, real->defaultNumber);
  EXPECT_EQ("", real->defaultText);

  hlvRenderFieldRef format =
      schema.AddField(section, "imageFormat", "Format", "", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_COMBOBOX);
  ASSERT_NE(nullptr, format);
  // A combobox starts with its current value as the first choice. AddValues then skips "png",
  // which is already there, and keeps the order of the rest.
  EXPECT_EQ(std::vector<std::string>{"png"}, format->values);
  format->AddValues({"exr", "png", "tif"});
  EXPECT_EQ((std::vector<std::string>{"png", "exr", "tif"}), format->values);
  EXPECT_EQ(5, schema.AddField(section, "count", "C", "", HLV_RENDER_VALUE_INT, HLV_RENDER_WIDGET_TEXTBOX)->defaultNumber);
  EXPECT_TRUE(schema.AddField(section, "gpu", "G", "", HLV_RENDER_VALUE_BOOL, HLV_RENDER_WIDGET_CHECKBOX)->defaultCheck);

  const hlvJson written = schema.ToSchemaJson();
  // The default of a combobox is written as a position in its choices, and "png" is at 0. Index 1
  // is right for this field because "width" took index 0 and the refused fields took none.
  EXPECT_EQ(0, written["schema"][0]["General"]["fields"][1]["imageFormat"]["default"]);
  // The schema reads its fields anew on each call, so a change through the returned reference
  // shows in the next output. "jpg" is not among the three choices, which gives 3, one past the
  // last position.
  format->defaultText = "jpg";
  EXPECT_EQ(3, schema.ToSchemaJson()["schema"][0]["General"]["fields"][1]["imageFormat"]["default"])
      << "a default that is no choice is written as the number of choices";
}

TEST(RenderSchemaJson, WritesEachKindsPropertiesAndSkipsTheOthers) {
  hlvRenderSchema schema;
  // Before a successful Load there is nothing to write, and the result is JSON null.
  EXPECT_TRUE(schema.ToSchemaJson().is_null());
  ASSERT_TRUE(schema.Load(withBase([](hlvJson& b) {
                            b["frames"]["startFrame"] = -3;
                            b["list"] = "1-10";
                            b["gpu"] = false;
                          }).dump()));
  hlvRenderSectionRef general = schema.AddSection("General", true, "baseSettings");
  hlvRenderFieldRef start = schema.AddField(general, "frames:startFrame", "Start Frame", "First frame",
                                            HLV_RENDER_VALUE_INT, HLV_RENDER_WIDGET_TEXTBOX);
  // The empty pattern of this validator is written as "none" in the output.
  start->SetValidator(HLV_RENDER_VALIDATOR_INT, "");
  // The width appears in the output for this field alone; the others leave the member out.
  start->maxWidth = 100;
  hlvRenderFieldRef list =
      schema.AddField(general, "list", "Frame List", "Frames", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_TEXTBOX);
  list->SetValidator(HLV_RENDER_VALIDATOR_REGEX, "^\\d+$");
  list->readOnly = true;
  schema.AddField(general, "outputDir", "Output", "Folder", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_DIRECTORY_PATH);
  schema.AddField(general, "gpu", "GPU", "Use GPU", HLV_RENDER_VALUE_BOOL, HLV_RENDER_WIDGET_CHECKBOX2);
  // Label and spinbox fields are accepted here but have no entry in the output. Their sections
  // stay, so "Maya" is written with an empty field list.
  schema.AddField(general, "jobId", "Job", "", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_LABEL);
  hlvRenderSectionRef maya = schema.AddSection("Maya", false, "applicationSettings");
  schema.AddField(maya, "camera", "Camera", "", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_SPINBOX);

  // Integer defaults are written as texts, "-3", while the checkbox keeps a JSON boolean. The
  // members validator and regex belong to textboxes, so the directory and checkbox entries lack
  // them. The "x" of outputDir is the filler from completeDocument.
  EXPECT_EQ(
      R"({"schema":[{"General":{"fields":[)"
      R"({"frames:startFrame":{"default":"-3","isUpdated":false,"maxWidth":100,"nice_name":"Start Frame","readOnly":false,"regex":"none","tool_tips":"First frame","type":"string","validator":"int","widget":"textbox"}},)"
      R"({"list":{"default":"1-10","isUpdated":false,"nice_name":"Frame List","readOnly":true,"regex":"^\\d+$","tool_tips":"Frames","type":"string","validator":"regex","widget":"textbox"}},)"
      R"({"outputDir":{"default":"x","isUpdated":false,"nice_name":"Output","readOnly":false,"tool_tips":"Folder","type":"string","widget":"directoryPath"}},)"
      R"({"gpu":{"default":false,"isUpdated":false,"nice_name":"GPU","readOnly":false,"tool_tips":"Use GPU","type":"string","widget":"checkbox2"}}],)"
      R"("panelState":"open"}},{"Maya":{"fields":[],"panelState":"closed"}}]})",
      hlvJsonDump(schema.ToSchemaJson(), -1));
}

TEST(RenderSchemaContext, ReadsTheEditedValuesBack) {
  hlvRenderSchema schema;
  ASSERT_TRUE(schema.Load(withBase([](hlvJson& b) { b["format"] = "png"; }).dump()));
  hlvRenderSectionRef section = schema.AddSection("Render", true, "baseSettings");
  hlvRenderFieldRef format =
      schema.AddField(section, "format", "Format", "", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_COMBOBOX);
  format->AddValues({"exr", "tif"});
  // Two different keys share the label "Same" on purpose: the context finds values by label, so
  // both fields read the entry that comes later in the list.
  hlvRenderFieldRef first = schema.AddField(section, "jobId", "Same", "", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_TEXTBOX);
  hlvRenderFieldRef second =
      schema.AddField(section, "jobDescription", "Same", "", HLV_RENDER_VALUE_STRING, HLV_RENDER_WIDGET_TEXTBOX);

  hlvJson edited = schema.ToSchemaJson();
  // This is a reference into edited, so the assignments in contextWith change the document that
  // CreateContext then reads. Earlier changes stay until they are overwritten, which is why both
  // defaults are set on each call.
  hlvJson& fields = edited["schema"][0]["Render"]["fields"];
  auto contextWith = [&](const hlvJson& formatDefault, const hlvJson& textDefault) {
    fields[0]["format"]["default"] = formatDefault;
    fields[2]["jobDescription"]["default"] = textDefault;
    return schema.CreateContext(edited);
  };
  // The choices are png, exr and tif, so position 2 gives "tif". A position past the end comes
  // back as its own digits, and a boolean gives an empty text.
  EXPECT_EQ("tif", contextWith(2, "")->GetFieldText(format));
  EXPECT_EQ("7", contextWith(7, "")->GetFieldText(format));
  EXPECT_EQ("", contextWith(true, "")->GetFieldText(format));
  EXPECT_EQ("later", contextWith(0, "later")->GetFieldText(first)) << "one label: the later entry holds";
  EXPECT_EQ("later", contextWith(0, "later")->GetFieldText(second));
  EXPECT_EQ("", contextWith(0, "")->GetFieldText(nullptr));
  EXPECT_EQ(0, contextWith(0, "")->GetFieldInt(nullptr));

  struct IntCase {
    const char* text;
    int value;
  };
  // Leading blanks are skipped and reading stops at the first character that is no digit, so "
  // 42px" gives 42 and "px" gives 0. Values beyond the int range are held at its limits instead of
  // wrapping.
  const IntCase ints[] = {{"  42px", 42}, {"", 0},   {"-x", 0},           {"-12", -12},
                          {"+7", 7},      {"px", 0}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
  for (const IntCase& c : ints) EXPECT_EQ(c.value, contextWith(0, c.text)->GetFieldInt(second)) << c.text;

  // Labels and choices that are no texts read as nothing, and nothing stops.
  hlvJson odd = {{"schema", {{{"Render", {{"fields", {{{"x", {{"nice_name", 5}, {"default", "v"}}}}}}}}}}}};
  EXPECT_EQ("", schema.CreateContext(odd)->GetFieldText(second));
  // With numbers as choices, position 1 finds no text, so the result is the position itself, "1",
  // and not the choice 2.
  fields[0]["format"]["values"] = {1, 2};
  fields[0]["format"]["default"] = 1;
  EXPECT_EQ("1", schema.CreateContext(edited)->GetFieldText(format));
}

TEST(RenderGlobals, BecomeTheStartOfTheSettingsDocument) {
  // The result is parsed before comparing, so spacing and member order do not matter, and 1.0
  // equals 1. The scene path shrinks to its file name, byFrame turns into stepFrame, and image
  // values that are not given become png, 1280 and 720.
  const hlvJson settings = hlvJson::parse(hlvRenderSchema::RenderGlobalsToSettings(
      "/scenes/shot 1.mb",
      R"({"render_globals": {"startFrame": 1.0, "endFrame": 120.0, "byFrame": 2.0, "currentRenderer": "arnold"}})"));
  EXPECT_EQ(hlvJson::parse(R"({"baseSettings": {"sceneFile": "shot 1.mb",
      "frames": {"startFrame": 1, "endFrame": 120, "stepFrame": 2}, "cpuRender": {"renderer": "arnold"},
      "imageGeneration": {"imageFormat": "png", "imageWidth": 1280, "imageHeight": 720}}})"),
            settings);

  struct Case {
    const char* globals;
    const char* expected;  // the baseSettings members compared
  };
  // A null outputFolder is left out, true becomes a width of 1, 99.9 is cut to 99 and a start
  // frame of -4 is raised to 0. A member of the wrong type acts as if absent: the start frame "1"
  // leaves no "frames" object at all, and the width "wide" falls back to 1280.
  const Case cases[] = {
      {R"({"render_globals": {"outputFolder": null, "imageWidth": true, "imageHeight": 99.9}})",
       R"({"sceneFile":"a.ma","imageGeneration":{"imageFormat":"png","imageWidth":1,"imageHeight":99}})"},
      {R"({"render_globals": {"outputFolder": "/out", "startFrame": -4, "imageFormatStr": "exr"}})",
       R"({"sceneFile":"a.ma","outputDir":"/out","frames":{"startFrame":0},"imageGeneration":{"imageFormat":"exr","imageWidth":1280,"imageHeight":720}})"},
      // Members of another type are passed over.
      {R"({"render_globals": {"startFrame": "1", "currentRenderer": 3, "imageWidth": "wide", "outputFolder": 5}})",
       R"({"sceneFile":"a.ma","imageGeneration":{"imageFormat":"png","imageWidth":1280,"imageHeight":720}})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hlvJson::parse(c.expected),
              hlvJson::parse(hlvRenderSchema::RenderGlobalsToSettings("/s/a.ma", c.globals))["baseSettings"])
        << c.globals;
  // Input without a render_globals object gives the text "null", which is itself valid JSON, so
  // callers can parse the result in either case.
  for (const char* none : {"", "not json", R"({"render_globals": 3})", "[1]"})
    EXPECT_EQ("null", hlvRenderSchema::RenderGlobalsToSettings("/s/a.ma", none)) << none;
}

TEST(RenderGlobals, WithoutRenderGlobalsTheLoadNamesTheMissingValues) {
  hlvJson document = withBase([](hlvJson&) {});
  // The three groups are removed, then two come back in part and cpuRender stays away, which
  // leaves seven required values missing. The empty frameList is not among them, since an empty
  // text counts as present.
  for (const char* key : {"cpuRender", "frames", "imageGeneration"}) document["baseSettings"].erase(key);
  document["baseSettings"]["frames"] = {{"framesPerSlice", 1}, {"frameList", ""}};
  document["baseSettings"]["imageGeneration"] = {{"imagePrefix", "test"}};
  hlvRenderSchema schema;
  EXPECT_FALSE(schema.Load(document.dump()));
  EXPECT_EQ(std::vector<std::string>{"Missing \"baseSettings: \"cpuRender:renderer,frames:startFrame,frames:endFrame,"
                                     "frames:stepFrame,imageGeneration:imageFormat,imageGeneration:imageWidth,"
                                     "imageGeneration:imageHeight"},
            schema.errors());
}
