// The province-and-city panel over a small area list written to the program's "config" folder.
#include <gtest/gtest.h>

#include "client/account/district_select_frame.h"
#include "tests/client/account/testutil/login_fixture.h"
#include "client/core/district_select_callback.h"
#include "client/core/reference_lists.h"

using namespace DuiLib;
using logintest::LoginFixture;

namespace {

// One report from the panel, in the callback's argument order: both ids first, then both names.
struct Choice {
  std::string provinceId, cityId, provinceName, cityName;
};

// Calls are appended rather than overwritten, so a test can tell one report (size 1) from a
// repeated one, and an empty vector proves that nothing was reported.
class RecordingCallback : public CDistrictSelectCallBack {
 public:
  std::vector<Choice> choices;
  void OnDistrictSelected(const CString& p, const CString& c, const CString& pn, const CString& cn) override {
    choices.push_back({p.str(), c.str(), pn.str(), cn.str()});
  }
};

// Each test starts from the same two-province list, opens the panel with OpenPanel and then looks
// at its controls. The lookup helpers go through pm_, which stays null until OpenPanel has run.
class DistrictSelectTest : public LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    // Two provinces whose cities "新城" and "旧城" share id 900; the first province's comes first.
    ASSERT_TRUE(win::WriteFileBytes(
        dir_ + "/config/province_city_id.json",
        R"({"东省":"10","甲市":"101","乙市":"102","新城":"900","西省":"20","丙市":"201","旧城":"900"})"));
    // This file gives the grouping and the order of the options, while the id file maps province
    // and city names alike to ids. "新城" is thus the third city of "东省" and gets the id 900.
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/config/province_city_name.json",
                                    R"({"东省":["甲市","乙市","新城"],"西省":["丙市","旧城"]})"));
    // Both files must be in place before this call, which loads them into lists_.
    ASSERT_TRUE(lists_.GetAreaInfo());
  }
  void TearDown() override {
    if (::IsWindow(window_)) ::DestroyWindow(window_);
    // Messages left by the destroyed window are handled here, while lists_ and callback_, which
    // the panel was given, still exist.
    ui_.PumpUntilIdle();
    ::SetCursorPos(0, 0);
    LoginFixture::TearDown();
  }
  CDistrictSelectFrame* OpenPanel(const char* province, const char* city) {
    frame_ = new CDistrictSelectFrame(lists_, province, city);
    // Set before Create, so a report made while the window is being built would be recorded too.
    // The test with existing initial ids relies on this to show that none is made.
    frame_->SetCallback(&callback_);
    pm_ = &frame_->PaintManager();
    // The panel covers x from 100 to 560 and y from 100 to 400. The pointer positions in the
    // deactivation test depend on this rectangle.
    window_ = frame_->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 100, 100, 460, 300);
    EXPECT_NE(window_, nullptr);
    ui_.PumpUntilIdle();
    pm_->LayoutNow();
    return frame_;
  }
  CTabLayoutUI* Tab(const char* name) { return static_cast<CTabLayoutUI*>(pm_->FindControl(name)); }
  // Looks at the direct children only and skips those that are no option. The text must match
  // exactly and the first match wins; a null box or no match gives nullptr.
  COptionUI* OptionIn(CContainerUI* box, const char* text) {
    for (int i = 0; box != nullptr && i < box->GetCount(); ++i) {
      auto* option = static_cast<COptionUI*>(box->GetItemAt(i)->GetInterface("Option"));
      if (option != nullptr && std::string(option->GetText()) == text) return option;
    }
    return nullptr;
  }
  COptionUI* Province(const char* name) {
    return OptionIn(static_cast<CContainerUI*>(pm_->FindControl("TlProvinces")), name);
  }
  // Pages stand in the order of the provinces: 0 is "东省", 1 is "西省". The index must be that of an
  // existing page.
  CContainerUI* CityPage(int index) { return static_cast<CContainerUI*>(Tab("TbCitys")->GetItemAt(index)); }
  // A failed ASSERT_NE leaves only this helper, not the calling test. The layout is refreshed
  // first because an earlier choice may have switched the visible page.
  void Activate(COptionUI* option) {
    ASSERT_NE(option, nullptr);
    pm_->LayoutNow();
    EXPECT_TRUE(option->Activate());
    ui_.PumpUntilIdle();
  }
  int SelectedIn(CContainerUI* box) {
    int n = 0;
    for (int i = 0; box != nullptr && i < box->GetCount(); ++i) {
      auto* option = static_cast<COptionUI*>(box->GetItemAt(i)->GetInterface("Option"));
      // The condition adds 1 for a selected option and 0 otherwise, including for children that
      // are no option.
      n += option != nullptr && option->IsSelected();
    }
    return n;
  }

  RecordingCallback callback_;
  ReferenceLists lists_;  // the panel's lists, read from the fixture's program folder
  CDistrictSelectFrame* frame_ = nullptr;
  CPaintManagerUI* pm_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(DistrictSelectTest, OptionsFollowTheListWithTheirGroupsAndTiles) {
  OpenPanel("0", "0");
  auto* provinces = static_cast<CContainerUI*>(pm_->FindControl("TlProvinces"));
  ASSERT_EQ(provinces->GetCount(), 2);
  COptionUI* east = Province("东省");
  ASSERT_NE(east, nullptr);
  EXPECT_EQ(std::string(east->GetUserData()), "10");
  EXPECT_EQ(std::string(east->GetToolTip()), "东省");
  EXPECT_EQ(std::string(east->GetGroup()), "Provice");
  // One city page for each province.
  ASSERT_EQ(Tab("TbCitys")->GetCount(), 2);
  auto* tile = static_cast<CTileLayoutUI*>(CityPage(0)->GetInterface("TileLayout"));
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->GetColumns(), 5);
  ASSERT_EQ(tile->GetCount(), 3);
  // Index 2 is "新城", the last of the first province's three cities.
  auto* city = static_cast<COptionUI*>(tile->GetItemAt(2)->GetInterface("Option"));
  EXPECT_EQ(std::string(city->GetGroup()), "City");
  EXPECT_EQ(std::string(city->GetUserData()), "900");
}

TEST_F(DistrictSelectTest, NoInitialIdsSelectNothingAndACityClickBeforeAProvinceIsIgnored) {
  // "0" is no id in the list, so neither a province nor a city matches it.
  OpenPanel("0", "0");
  EXPECT_EQ(SelectedIn(static_cast<CContainerUI*>(pm_->FindControl("TlProvinces"))), 0);
  EXPECT_EQ(SelectedIn(CityPage(0)) + SelectedIn(CityPage(1)), 0);
  EXPECT_EQ(Tab("TbCitys")->GetCurSel(), 0);
  // The notification goes straight to the panel, so its click handling is reached with a city
  // while no province has been chosen.
  pm_->SendNotify(CityPage(0)->GetItemAt(0), DUI_MSGTYPE_CLICK);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(callback_.choices.empty());
}

TEST_F(DistrictSelectTest, ExistingInitialIdsStartSelectedOnTheirProvincesPageWithoutNotifications) {
  OpenPanel("20", "201");
  EXPECT_TRUE(Province("西省")->IsSelected());
  EXPECT_FALSE(Province("东省")->IsSelected());
  // Page 1 holds the cities of "西省", the province with id 20.
  EXPECT_EQ(Tab("TbCitys")->GetCurSel(), 1);
  EXPECT_TRUE(OptionIn(CityPage(1), "丙市")->IsSelected());
  EXPECT_EQ(Tab("TbProvinceCity")->GetCurSel(), 0);  // no "selectchanged" switched the page
  EXPECT_TRUE(callback_.choices.empty());
}

TEST_F(DistrictSelectTest, ProvinceThenCityReportsOnceAndHides) {
  OpenPanel("0", "0");
  Activate(Province("西省"));
  // Choosing a province moves the outer tab from the provinces to the cities, and the inner tab to
  // that province's page. Only then is a city chosen.
  EXPECT_EQ(Tab("TbProvinceCity")->GetCurSel(), 1);
  EXPECT_EQ(Tab("TbCitys")->GetCurSel(), 1);
  Activate(OptionIn(CityPage(1), "丙市"));
  ASSERT_EQ(callback_.choices.size(), 1u);
  EXPECT_EQ(callback_.choices[0].provinceId, "20");
  EXPECT_EQ(callback_.choices[0].cityId, "201");
  EXPECT_EQ(callback_.choices[0].provinceName, "西省");
  EXPECT_EQ(callback_.choices[0].cityName, "丙市");
  EXPECT_FALSE(::IsWindowVisible(window_));
  EXPECT_TRUE(::IsWindow(window_));  // kept for the next use
}

TEST_F(DistrictSelectTest, ACityIdSharedByTwoProvincesFindsTheFirst) {
  OpenPanel("0", "0");
  Activate(Province("西省"));
  Activate(OptionIn(CityPage(1), "旧城"));
  ASSERT_EQ(callback_.choices.size(), 1u);
  EXPECT_EQ(callback_.choices[0].provinceId, "20");
  EXPECT_EQ(callback_.choices[0].cityId, "900");
  // The clicked option is "旧城", but the reported name is found through its id: 900 meets "新城" of
  // the first province before "旧城". The province id is still 20, from the province that was
  // clicked.
  EXPECT_EQ(callback_.choices[0].cityName, "新城");
}

TEST_F(DistrictSelectTest, DeactivationHidesUnlessThePointerIsOverThePanel) {
  OpenPanel("0", "0");
  ::SetCursorPos(200, 200);  // inside the panel
  ::SendMessage(window_, WM_ACTIVATE, WA_INACTIVE, 0);
  ui_.PumpUntilIdle();
  // The point (200, 200) lies within the panel's rectangle, so losing activation leaves it open;
  // (900, 900) below lies outside.
  EXPECT_TRUE(::IsWindowVisible(window_));
  ::SetCursorPos(900, 900);
  ::SendMessage(window_, WM_ACTIVATE, WA_INACTIVE, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(window_));
  // Other activation states change nothing.
  ::ShowWindow(window_, SW_SHOWNOACTIVATE);
  ::SendMessage(window_, WM_ACTIVATE, WA_ACTIVE, 0);
  // The pointer is still outside the panel, so the activation state is the one thing that differs
  // from the step that hid it.
  EXPECT_TRUE(::IsWindowVisible(window_));
}

TEST_F(DistrictSelectTest, AnEmptyListGivesAnEmptyPanel) {
  // Cleared before the panel is created from the list. The ids 10 and 101 exist in the full list,
  // so this also covers initial ids that can no longer be found.
  lists_.ClearReferenceLists();
  OpenPanel("10", "101");
  EXPECT_EQ(static_cast<CContainerUI*>(pm_->FindControl("TlProvinces"))->GetCount(), 0);
  EXPECT_EQ(Tab("TbCitys")->GetCount(), 0);
}

}  // namespace
