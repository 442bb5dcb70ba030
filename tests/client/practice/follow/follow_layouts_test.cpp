// The follow-reading layouts name the controls their pages look up.
#include <gtest/gtest.h>

#include "tests/client/practice/follow/testutil/layout_names.h"

namespace follow_layouts_test {

// The lists are written by hand and nothing ties them to the page code, so a control that a page
// newly looks up is covered only once its name is added here.
TEST(FollowLayouts, NameTheControlsOfTheirPages) {
  // Set before any layout is loaded, because the file names below are relative to this folder.
  DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  const followtest::LayoutNames layouts[] = {
      {"Layout\\Follow\\FollowFrameWnd.xml",
       {"VerFollowLayout", "PrgPositionChanged", "BtnPlay", "BtnPause", "LabTimeChanged", "LabTipText", "LabPaperName",
        "OpOri", "OpEach", "OpTranslate", "TabMain", "EachSentenceLayout", "HorOriCtrlLayout", "LbMutilPractiseTips",
        "UseTime", "HorActionList", "LyBottom", "LyBottomBtn", "CtrlTabSpace", "BtnClose", "BtnChallenge",
        "BtnLastScore2", "BtnActionForEachOnly"}},
      {"Layout\\Follow\\FollowPractiseItem.xml",
       {"item", "IconHead", "LblName", "BtnItem", "LblWordList", "LblTranslate", "TabPlay_Practise", "BtnPlay_Practise",
        "BtnPlaying_Practise", "GifPlaying_Practise", "TabRecord_Practise", "BtnRecord_Practise", "CirRecording",
        "BtnStop_Practise", "TabReplay_Practise", "BtnReplay_Practise", "BtnReplaying_Practise",
        "GifReplaying_Practise"}},
      {"Layout\\Follow\\FollowFrameActionBtn.xml", {"BtnAction", "BtnLastScore", "LblScore", "HorStarLayout", "LyScore"}},
      {"Layout\\Follow\\FollowListFrame.xml", {"MainFrame", "UnitName", "CloseBtn"}},
      {"Layout\\Follow\\FollowListItem.xml",
       {"FollowType", "PaperName", "Content", "Score", "Action", "New", "ItemStar_1", "ItemStar_2", "ItemStar_3",
        "ItemStar_4", "ItemStar_5"}},
      {"Layout\\Follow\\FollowResultWnd.xml",
       {"VerContentLayout", "HorDetailScoreLayout", "TabStarLayout", "BtnFinish", "BtnRedone", "BtnFix", "LabResTitle",
        "LabTotalScore", "BtnMutilContinue", "BtnClose", "BtnRank", "BtnWrongbook", "Desc"}},
      {"Layout\\Follow\\FollowResultContentItem.xml",
       {"TxtFollowItemScore", "TxtFollowItemContent", "BtnListen", "BtnPlayback"}},
  };
  for (const followtest::LayoutNames& layout : layouts) {
    // A non-fatal check, so one run reports each incomplete layout. The streamed message is
    // evaluated only on failure, so the second MissingNames call costs nothing when the layout is
    // complete.
    EXPECT_TRUE(followtest::MissingNames(layout).empty()) << layout.file << " lacks "
                                                          << ::testing::PrintToString(followtest::MissingNames(layout));
  }
}

// The pages that hold a sentence's score badge define its fonts (the number 14, its unit 15): an
// unknown font is the page's small default, and the badge showed tiny digits beside a raised 分.
TEST(FollowLayouts, TheScoreBadgesPagesDefineItsFonts) {
  DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  RegisterOwnControls();
  for (const char* file : {"Layout\\Follow\\FollowItemFrame.xml", "Layout\\Follow\\FollowFrameWnd.xml"}) {
    // A new manager for each file, so fonts that the first page defines for itself cannot satisfy
    // the checks on the second.
    DuiLib::CPaintManagerUI pm;
    DuiLib::CDialogBuilder builder;
    CDialogBuilderCallbackEx callback;
    // The root is never attached to the manager, so the unique_ptr owns it. Declared after pm, it
    // is destroyed first, while the manager its controls refer to still exists.
    std::unique_ptr<DuiLib::CControlUI> root(builder.Create(file, nullptr, &callback, &pm, nullptr));
    // Fatal, unlike the size checks: a page that fails to build ends the test, and a later file is
    // not tried.
    ASSERT_NE(root, nullptr) << file;
    // An undefined font number yields this same default, so the comparisons must be strict. With a
    // default of 12, a missing 14 also reads 12, and 12 > 12 fails.
    const int base = pm.GetDefaultFontInfo().iSize;
    EXPECT_GT(pm.GetFontInfo(14).iSize, base) << file << ": the score's digits";
    EXPECT_GT(pm.GetFontInfo(15).iSize, base) << file << ": its unit";
    // This cannot replace the check on 15: if only 15 were missing it would read as the default,
    // and 14 would still be larger.
    EXPECT_GT(pm.GetFontInfo(14).iSize, pm.GetFontInfo(15).iSize) << file;
  }
}

}  // namespace follow_layouts_test
