// The farm-path classifier of the folder-sync client.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cloudapi/apps/path_classifier.h"

TEST(PathClassifier, TellsFarmPathsFromWindowsPathsAndTrimsTheView) {
  struct Case {
    const char* text;
    bool acceptRelative;
    bool unix;
    const char* trimmed;
  } cases[] = {
      {" \t/mnt/data \r\n", false, true, "/mnt/data"},
      {"~/scenes", false, true, "~/scenes"},
      {"", true, false, ""},
      {" \v\f ", true, false, ""},
      {"C:/proj", true, false, "C:/proj"},
      {"z:/proj", true, false, "z:/proj"},
      {"proj/scene.mb", true, true, "proj/scene.mb"},
      {"proj/scene.mb", false, false, "proj/scene.mb"},
      {"scene.mb", true, false, "scene.mb"},
      {"\\\\server\\share/x", true, false, "\\\\server\\share/x"},
      {"a\\b/c", true, false, "a\\b/c"},
      {"1:/x", true, true, "1:/x"},
  };
  for (const Case& c : cases) {
    PathClassifier classifier;
    classifier.options.acceptRelative = c.acceptRelative;
    std::string_view view(c.text);
    EXPECT_EQ(c.unix, classifier.IsUnixPath(view)) << '"' << c.text << '"' << c.acceptRelative;
    EXPECT_EQ(std::string(c.trimmed), std::string(view)) << '"' << c.text << '"';
  }
  // A view over bytes without a terminator ends where the view ends.
  const char bytes[] = {'/', 'a', ' ', 'X'};
  std::string_view part(bytes, 3);
  EXPECT_TRUE(PathClassifier{}.IsUnixPath(part));
  EXPECT_EQ("/a", std::string(part));
}
