// The Terragen project reader over small project files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/parse/terragen.h"
#include "tests/support/test_env.h"

namespace {

struct Node {
  std::string name;
  uint32_t flags, width, height;
  std::string prefix, extraPrefix, extension;  // "-": unset
  uint32_t digits;
};

struct Case {
  const char* what;
  std::string text;
  std::string names, master;  // "-": unset
  uint32_t start, end;
  std::vector<Node> nodes;
};

std::string textOr(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  return hlvContainerIsSet(record, oid) ? hlvContainerGetText(record, oid) : "-";
}

const char* const kExampleNode =
    "<project\n"
    "  start_frame = \"1\"\n"
    "  end_frame = \"100\"\n"
    ">\n"
    "<render\n"
    "  name = \"Render 1\"\n"
    "  master = \"1\"\n"
    "  image_width = \"1920\"\n"
    "  image_height = \"1080\"\n"
    "  output_image_filename = \"C:/out/frames.%04d.exr\"\n"
    "  extra_output_images = \"0\"\n"
    "  extra_output_image_filename = \"C:\\out\\extra\\IMAGE.%04d.exr\"\n"
    "  start_frame = \"5\"\n"
    "  end_frame = \"9\"\n"
    "</render>\n"
    "<camera\n"
    "  end_frame = \"120\"\n"
    "/>\n";

}  // namespace

TEST(TerragenProject, ReadsNodesNamesMasterAndFrames) {
  const Case cases[] = {
      {"the example node; frames inside it do not count, the last outside one does",
       kExampleNode, "Render 1", "Render 1", 1, 120,
       {{"Render 1", HLV_TGD_NODE_MASTER, 1920, 1080, "frames", "IMAGE", "exr", 4}}},
      {"no render node", "start_frame = \"10\"\nend_frame = \"20\"\n", "-", "-", 10, 20, {}},
      {"A and a: two records, one name; CRLF lines",
       "<render\r\nname = \"A\"\r\n</render>\r\n\r\n<render\r\nname = \"a\"\r\nimage_width = \"640\"\r\n</render>\r\n",
       "A", "-", 0, 0,
       {{"A", 0, 0, 0, "-", "-", "-", 0}, {"a", 0, 640, 0, "-", "-", "-", 0}}},
      {"a comma in a name", "<render\nname = \"Left, Right\"\n</render>\n", "Left,Right", "-", 0, 0,
       {{"Left, Right", 0, 0, 0, "-", "-", "-", 0}}},
      {"master then an extra output: the later one is the master",
       "<render\nname = \"M\"\nmaster = \"1\"\n</render>\n<render\nname = \"X\"\nextra_output_images = \"1\"\n</render>\n",
       "M,X", "X", 0, 0, {{"M", HLV_TGD_NODE_MASTER, 0, 0, "-", "-", "-", 0},
                          {"X", HLV_TGD_NODE_EXTRA_OUTPUT, 0, 0, "-", "-", "-", 0}}},
      {"capital extension: no frame pattern",
       "<render\nname = \"R\"\noutput_image_filename = \"/o/frames.%04d.EXR\"\n</render>\n", "R", "-", 0, 0,
       {{"R", 0, 0, 0, "frames.%04d.EXR", "-", "-", 0}}},
      {"<render after other text; attributes before the name line are ignored",
       "<camera\n</camera><render\nimage_width = \"640\"\nname = \"Late\"\nimage_height = \"480\"\n"
       "output_image_filename = \"shots/\"\n</render>\n",
       "Late", "-", 0, 0, {{"Late", 0, 0, 480, "shots/", "-", "-", 0}}},
      {"a node without a name line gives no record",
       "<render\nimage_width = \"640\"\n</render>\nstart_frame = \"7\"\n", "-", "-", 7, 0, {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("project.tgd");
    ASSERT_TRUE(writeTestFile(path, c.text));
    hlvContainerPtr project(hlvParseTerragenProject(path.c_str()));
    ASSERT_NE(nullptr, project);
    EXPECT_EQ(path, textOr(project.get(), HLV_TGD_PROJECT_PATH));
    EXPECT_EQ(c.names, textOr(project.get(), HLV_TGD_PROJECT_NODE_NAMES));
    EXPECT_EQ(c.master, textOr(project.get(), HLV_TGD_PROJECT_MASTER));
    EXPECT_EQ(c.start, hlvContainerInternalGetUint(project.get(), HLV_TGD_PROJECT_START_FRAME));
    EXPECT_EQ(c.end, hlvContainerInternalGetUint(project.get(), HLV_TGD_PROJECT_END_FRAME));
    EXPECT_EQ(c.nodes.empty(), !hlvContainerIsSet(project.get(), HLV_TGD_PROJECT_NODES));
    HLV_LIST* nodes = hlvContainerBinaryTableGet(project.get(), HLV_TGD_PROJECT_NODES);
    size_t at = 0;
    HLV_LIST_POS pos{};
    if (nodes && hlvListLock(nodes)) {
      while (auto* node = static_cast<HLV_CONTAINER*>(hlvListNext(nodes, &pos))) {
        ASSERT_LT(at, c.nodes.size());
        const Node& n = c.nodes[at++];
        EXPECT_EQ(n.name, textOr(node, HLV_TGD_NODE_NAME));
        EXPECT_EQ(n.flags, hlvContainerInternalGetUint(node, HLV_TGD_NODE_FLAGS)) << n.name;
        EXPECT_EQ(n.width, hlvContainerInternalGetUint(node, HLV_TGD_NODE_WIDTH)) << n.name;
        EXPECT_EQ(n.height, hlvContainerInternalGetUint(node, HLV_TGD_NODE_HEIGHT)) << n.name;
        EXPECT_EQ(n.prefix, textOr(node, HLV_TGD_NODE_OUTPUT_PREFIX)) << n.name;
        EXPECT_EQ(n.extraPrefix, textOr(node, HLV_TGD_NODE_EXTRA_PREFIX)) << n.name;
        EXPECT_EQ(n.extension, textOr(node, HLV_TGD_NODE_EXTENSION)) << n.name;
        EXPECT_EQ(n.digits, hlvContainerInternalGetUint(node, HLV_TGD_NODE_DIGITS)) << n.name;
      }
      hlvListUnlock(nodes);
    }
    EXPECT_EQ(c.nodes.size(), at);
    hlvContainerListDestroy(nodes);
  }
}

TEST(TerragenProject, NothingToReadGivesNull) {
  TempDir dir;
  ASSERT_TRUE(writeTestFile(dir.file("empty.tgd"), ""));
  for (const std::string& path : {dir.file("empty.tgd"), dir.file("missing.tgd"), dir.path()})
    EXPECT_EQ(nullptr, hlvParseTerragenProject(path.c_str())) << path;
  EXPECT_EQ(nullptr, hlvParseTerragenProject(nullptr));
}
