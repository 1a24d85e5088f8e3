// The page family's helpers that the verification page does not reach:
// choice lists, the scene path below a project, the tile checks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "cloudapi/render_command/render_command.h"
#include "kestrin/pages/job_page.h"
#include "tests/kestrin/submission/submission_fixture.h"

namespace {

QStringList items(const QComboBox& box) {
  QStringList texts;
  for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
  return texts;
}

class JobPageTest : public SubmissionTest {};

}  // namespace

TEST(JobPageHelpers, ChoiceListsAndTheirDefault) {
  // The empty piece between the two commas must not become an entry: the text yields three
  // choices, not four.
  const CLOUD_APP_OPTION_LIST formats{55, 0, "PNG8,,PNG16,EXR"};
  const CLOUD_APP_OPTION_LIST unfilled{55, 1, nullptr};
  struct Case {
    const CLOUD_APP_OPTION_LIST* row;
    const char* extra;
    const char* defaultText;
    QStringList items;
    const char* current;
  };
  // The extra entry goes after the row's own choices and can be the default itself. A default that
  // matches nothing, such as "exr" against "EXR", leaves the first entry current. A row without a
  // list offers just the extra entry, and no row at all leaves the box empty.
  const Case cases[] = {
      {&formats, "", "EXR", {"PNG8", "PNG16", "EXR"}, "EXR"},
      {&formats, "<default>", "<default>", {"PNG8", "PNG16", "EXR", "<default>"}, "<default>"},
      {&formats, "", "exr", {"PNG8", "PNG16", "EXR"}, "PNG8"},  // letter case counts
      {&unfilled, "<default>", "<default>", {"<default>"}, "<default>"},
      {nullptr, "", "", {}, ""},
  };
  for (const Case& c : cases) {
    QComboBox box;
    jobPageFillChoices(&box, c.row, c.extra, c.defaultText);
    EXPECT_EQ(c.items, items(box)) << c.defaultText;
    EXPECT_EQ(c.current, box.currentText()) << c.defaultText;
  }
}

TEST(JobPageHelpers, TheScenePathBelowTheProject) {
  // A trailing slash, backslashes and a doubled slash all lead to the same result, which keeps its
  // leading slash.
  const std::pair<const char*, const char*> below[] = {
      {"/p", "/p/s/a.x"},   {"/p/", "/p/s/a.x"}, {"C:\\p", "C:/p/s/a.x"},
      {"/p", "/p//s/a.x"},
  };
  for (const auto& [project, chosen] : below) EXPECT_EQ("/s/a.x", jobPageSceneBelowProject(project, chosen)) << project;
  // "/pq" only shares its first letters with "/p", "/x/p" has the name further down, "/p" is the
  // project itself, and "/p/../q" climbs out of it. A null string, not merely an empty one,
  // reports each of these.
  for (const char* elsewhere : {"/pq/a.x", "/x/p/a.x", "/p", "/p/../q/a.x"})
    EXPECT_TRUE(jobPageSceneBelowProject("/p", elsewhere).isNull()) << elsewhere;
  EXPECT_EQ("/u/a.x", jobPageSceneBelowProject("", "/u/a.x")) << "no project: the whole path";
}

TEST_F(JobPageTest, TileRendersAreCheckedInOrder) {
  QWidget page;
  QLineEdit start("1"), end("1"), step("1");
  JobPageFields f;
  f.page = &page;
  f.startFrame = &start;
  f.endFrame = &end;
  f.stepFrame = &step;
  struct Case {
    const char* end;
    JobPageTiles tiles;
    const char* refusal;  // null: accepted
  };
  // Frames 1 to 2 are two frames, one too many. A height of 0 is enough to refuse the resolution.
  // 10 times 100 is 1000 tiles and just passes, while 10 times 101 is 1010 and does not. In the
  // last row the flag is false, so its 10000 tiles are not counted.
  const Case cases[] = {
      {"1", {640, 480, true, 10, 100}, nullptr},
      {"2", {640, 480, false, 0, 0}, "Max tile render frames allowed is '1'."},
      {"1", {640, 0, false, 0, 0}, "Tile resolution not specified."},
      {"1", {640, 480, true, 10, 101}, "Max number of tiles  is '1000'"},
      {"1", {640, 480, false, 100, 100}, nullptr},  // a page without tile counts
  };
  for (const Case& c : cases) {
    seen.clear();
    end.setText(c.end);
    EXPECT_EQ(c.refusal == nullptr, jobPageCheckTiles(f, c.tiles)) << (c.refusal ? c.refusal : "accepted");
    if (!c.refusal) continue;
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Job submit", seen[0].title);
    EXPECT_EQ(c.refusal, seen[0].text);
  }
}
