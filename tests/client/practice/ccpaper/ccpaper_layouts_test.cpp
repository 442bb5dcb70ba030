// The grade-and-unit layouts name the controls their pages look up.
#include <gtest/gtest.h>

#include "tests/client/practice/follow/testutil/layout_names.h"

namespace ccpaper_layouts_test {

// Checks that each skin layout still contains the control names listed for it. Names are matched
// only at run time, so a control renamed in the XML would compile and then not be found by its
// page.
TEST(CcPaperLayouts, NameTheControlsOfTheirPages) {
  // Set first, because the layout files below are given relative to the skin folder.
  DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  const followtest::LayoutNames layouts[] = {
      {"Layout\\CcPaper\\CcPaperFrame.xml", {"TabMain", "HorGrade", "TilePaperList", "BtnUnit", "LyMainList", "BtnClose"}},
      {"Layout\\CcPaper\\PaperItem.xml", {"LbPaperName", "LyScore", "HistScoreLayout", "LbScoreStatus", "BtnCcPaper"}},
      {"Layout\\CcPaper\\ColItemList.xml", {"LbColName", "LyItemList"}},
      {"Layout\\CcPaper\\CcSelectUnitFrame.xml", {"LstGrade", "LstUnit", "BtnClose"}},
      {"Layout\\CcPaper\\CcPaperPracFrame.xml",
       {"LyContent", "LyCtrl", "LbItemName", "LyRecord", "RecodTxt", "BtnReplay", "ProgIdx", "LyContent11", "TxtContent",
        "GifRecord", "BtnNext", "BtnClose"}},
  };
  // EXPECT keeps the loop going, so one run reports the gaps of every layout.
  for (const followtest::LayoutNames& layout : layouts) {
    EXPECT_TRUE(followtest::MissingNames(layout).empty()) << layout.file << " lacks "
                                                          << ::testing::PrintToString(followtest::MissingNames(layout));
  }
}

}  // namespace ccpaper_layouts_test
