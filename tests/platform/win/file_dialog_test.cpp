/*
 * Checks the open-file dialog call with no chooser installed and then with a lambda standing in
 * for the user, which records the request and hands back prepared paths and a verdict.
 */
#include "platform/win/file_dialog.h"

#include <gtest/gtest.h>

TEST(OpenFileDialog, ChooserAnswersFullPathsAndHeadlessCancels) {
  // Seeded so that the empty check proves a cancelled call clears the caller's list.
  std::vector<std::string> paths{"stale"};
  EXPECT_FALSE(GetOpenFileName(OpenFileRequest{}, paths));
  EXPECT_TRUE(paths.empty());

  OpenFileRequest seen;
  std::vector<std::string> answer;
  bool accept = true;
  SetOpenFileChooser([&](const OpenFileRequest& r, std::vector<std::string>& out) {
    seen = r;
    out = answer;
    return accept;
  });
  OpenFileRequest request;
  request.filterName = "Zip压缩包(*.zip)";
  request.pattern = "*.zip";
  request.defaultExt = "zip";
  request.flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  // The blank middle entry must be dropped, leaving two paths from three.
  answer = {"/papers/a.zip", "", "/papers/b.zip"};
  ASSERT_TRUE(GetOpenFileName(request, paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"/papers/a.zip", "/papers/b.zip"}));
  EXPECT_EQ(seen.pattern, "*.zip");
  EXPECT_EQ(seen.defaultExt, "zip");

  // Without multi-select only the first path is taken.
  request.flags = OFN_EXPLORER;
  ASSERT_TRUE(GetOpenFileName(request, paths));
  EXPECT_EQ(paths, std::vector<std::string>{"/papers/a.zip"});

  accept = false;
  EXPECT_FALSE(GetOpenFileName(request, paths));
  EXPECT_TRUE(paths.empty());
  // The lambda holds references to this test's locals, so it must not stay installed after they
  // go.
  SetOpenFileChooser(nullptr);
}
