// The homework and classroom layouts name the controls their windows look up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "platform/dui/dui.h"

namespace {

// One row of the check: a layout path, relative to the resource path the test sets, and the
// control names that must be found in that layout. Both are pointers to string literals, so a row
// owns no text.
struct LayoutNames {
  const char* file;
  std::vector<const char*> names;
};

// The names the layout lacks, built as the windows build it (the client's own controls; the
// question page's browser as a plain container: these tests run no browser loop).
std::vector<std::string> MissingNames(const LayoutNames& layout) {
  // The factories have to be in place before Create runs, since the builder makes each control
  // while it reads the layout.
  RegisterOwnControls();
  SetOwnControlFactory("Cef", nullptr);
  DuiLib::CPaintManagerUI pm;
  DuiLib::CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  // Declared after the paint manager, so the control tree is destroyed first, while the manager it
  // was built with still exists.
  std::unique_ptr<DuiLib::CControlUI> root(builder.Create(layout.file, nullptr, &callback, &pm, nullptr));
  // A layout that can't be built gives one empty name instead of an empty list. An empty list
  // means that nothing is missing, so a file that fails to load would otherwise pass.
  if (!root) return {""};
  std::vector<std::string> missing;
  for (const char* name : layout.names) {
    // The root is compared on its own first, so a listed name may also be that of the layout's
    // outermost control. The search through the tree runs just for names the root does not carry.
    if (root->GetName() != name && pm.FindSubControlByName(root.get(), name) == nullptr) missing.push_back(name);
  }
  return missing;
}

TEST(HomeworkLayouts, NameTheControlsOfTheirWindows) {
  // Set before the first layout is built, because the paths in the table are relative to this
  // folder.
  DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  const LayoutNames layouts[] = {
      {"Layout\\Homework\\Homework_Homepage.xml",
       {"TbComRate", "LayoutCategory", "HorRank", "HorLastScore", "BtnClose", "BtnPractice", "BtnRePractice", "BtnFix",
        "BtnDisabled", "CirComRate", "LbStar", "LbTotal", "LbScore", "LbUnitWords", "LbUnitInfo", "LbUnitTag",
        "LbDifficultyRate", "LbUseTime", "LbUnitName", "LbContest", "LbRegion", "TabContent", "LblFail", "LblRank",
        "BtnRank", "BtnLastScore", "HorRankAndScore", "Homework_Score", "LblGoScore", "LbLastScoreName", "LblMsg",
        "Homework_ItemStar1", "Homework_ItemStar2", "Homework_ItemStar3", "Homework_ItemStar4", "Homework_ItemStar5",
        "LbItemCount", "LyItemList", "LyHolidayList"}},
      {"Layout\\Homework\\Homework_HolidayGroup.xml",
       {"LyHolidayGroup", "LyHolidayItemList", "TxtGroupName", "LyLock", "SpaceGroup", "BtnHolHWLock"}},
      {"Layout\\Homework\\Homework_HolidayItem.xml",
       {"LyHolidayItem", "score_layout", "score", "TxtHolItemName", "TxtCompRate", "check_detail", "score_action",
        "Homework_ItemStar1", "Homework_ItemStar5"}},
      {"Layout\\Homework\\Homework_WrongbookItem.xml",
       {"wrong_item", "bottom_layout", "cef", "paper_type", "score", "check_detail", "score_action", "score_layout",
        "Homework_ItemStar1", "Homework_ItemStar5"}},
      {"Layout\\Homework\\HomeworkFail.xml", {"LblMsg", "BtnPrac", "BtnClose"}},
      {"Layout\\HomeworkFeedbackFrame.xml", {"TabPage", "LabTitle0", "BtnClose", "BtnRanking"}},
      {"Layout\\Homework\\LimitTimeTip.xml", {"LblTitle", "LblLimit", "LblMsg", "BtnClose"}},
      {"Layout\\SortListItem_ListenClass.xml",
       {"SortListItem", "paper_image", "DownloadBtn", "DownloadPercent", "paper_name", "paper_desc", "New",
        "complete_rate", "progress", "listen_class_click_btn"}},
      {"Layout\\ListenClass.xml", {"ListenClass_Page", "Content_Title", "FloatSortItems", "ListenClass_List"}},
      {"Layout\\ListenClass\\BlackboardFrame.xml", {"background", "BtnPen"}},
      {"Layout\\ListenClass\\PenPopUpWnd.xml", {"BtnPen", "BtnErase"}},
      {"Layout\\ListenClass\\WebResultWnd.xml", {"CefPage"}},
      {"Layout\\ListenClass\\ClassroomMainFrame.xml",
       {"CefPage", "LstPages", "BtnPrevPage", "BtnNextPage", "MaxBtn", "RestoreBtn", "ItemName", "MainContentPanel",
        "LeftBannerLayout", "LeftBannerExpandBtn", "LeftBannerCollapseBtn", "CloseBtn", "BtnFullScreen", "BtnPen",
        "TitleBar", "PageBar"}},
  };
  for (const LayoutNames& layout : layouts) {
    // The second call to MissingNames builds the layout again, but the message is evaluated only
    // when the expectation fails. The loop then goes on, so one run reports every layout with a
    // gap.
    EXPECT_TRUE(MissingNames(layout).empty())
        << layout.file << " lacks " << ::testing::PrintToString(MissingNames(layout));
  }
  // The feedback window's five pages.
  DuiLib::CPaintManagerUI pm;
  DuiLib::CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  // Built afresh, as MissingNames destroys its tree and paint manager when it returns.
  std::unique_ptr<DuiLib::CControlUI> root(
      builder.Create("Layout\\HomeworkFeedbackFrame.xml", nullptr, &callback, &pm, nullptr));
  ASSERT_NE(root, nullptr);
  // GetInterface hands back an untyped pointer, so the class in the cast has to match the
  // interface named in the string.
  auto* pages = static_cast<DuiLib::CContainerUI*>(pm.FindSubControlByName(root.get(), "TabPage")->GetInterface("Container"));
  // The feedback window picks its pages by index: its tests expect 0, 1 and 3 for a congratulation
  // and 2 and 4 for the fixed page. A page added or removed in the layout shifts those meanings.
  EXPECT_EQ(pages->GetCount(), 5);
}

}  // namespace
