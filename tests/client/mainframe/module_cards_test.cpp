// The card pages: completions as shown, the listening-class and study-plan cards, the rows of the
// synchronised-learning grid, missing controls, and the mock-test cards with the platform row.
#include "client/mainframe/module_cards.h"

#include <gtest/gtest.h>

#include "client/core/client_settings.h"
#include "client/core/module_names.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/current_study_plan.h"

using namespace DuiLib;

namespace {

// Writes rows into the setcolumn table, lets the page controllers build cards from them inside a
// real main window, and reads the cards' controls back by name. The page has to be added before
// its controller is initialised, because the cards go into a list that belongs to the page. Later
// steps change the table, the study plan or the account and build again, which must replace the
// cards already there. Only the completion table runs without a window.
TEST(ModuleCards, ShownCompletionTable) {
  const struct {
    // Small positive values are raised to 1 so that started work does not read as none: 0.3 and
    // 0.004 both become 1. Values of 0.00001 and below stay as they are, as does 0.
    double complete, shown;
  } cases[] = {{0.3, 1}, {0, 0}, {0.004, 1}, {0.000005, 0.000005}, {0.00001, 0.00001}, {1, 1}, {57.4, 57.4}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ShownCompletion(c.complete), c.shown) << c.complete;
}

class CardPageTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    // Column writes its rows under the same resource, R1.
    resourceRows_.SetCurrentUserInfo(active);
    // The tests expect exact card counts, so rows left in the table would break them.
    CBaseOpr::execSql("delete from setcolumn");
    frame_ = OpenMain();
  }
  void TearDown() override {
    // The controller goes first, while the frame, its controls and the plan it points to still
    // exist.
    frame_->Pages().SetController(nullptr);
    resourceRows_.SetCurrentUserInfo(ResourceRow());
    MainFrameFixture::TearDown();
  }
  // The strings go into the statement unescaped, so they must not contain a single quote. Eight
  // decimals keep a completion as small as 0.000005.
  static void Column(const char* l1, const char* l2, const char* name, int order, double complete, double avg,
                     int setCount = 0, const char* text = "") {
    char sql[512];
    std::snprintf(sql, sizeof sql,
                  "insert into setcolumn values('%s','', '%s', '%s', %d, 0, %d, %.8f, %.8f, '%s', 'R1')", l1, l2, name,
                  order, setCount, complete, avg, text);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(CBaseOpr::execSql(sql), 1) << sql;
  }
  CContainerUI* Page(const char* name) {
    auto* page = new CCommonControlUI(name);
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(page);
    ui_.PumpUntilIdle();
    return page;
  }
  // The marker tells a missing control from one with empty text.
  std::string Text(CControlUI* card, const char* name) {
    CControlUI* c = frame_->PaintManager().FindSubControlByName(card, name);
    return c != nullptr ? std::string(c->GetText()) : "<none>";
  }
  // A control the card does not have counts as not visible, so false covers both hidden and
  // absent.
  bool Visible(CControlUI* card, const char* name) {
    CControlUI* c = frame_->PaintManager().FindSubControlByName(card, name);
    return c != nullptr && c->IsVisible();
  }
  // Returns null when the card has no such control, and the callers here use the result unchecked.
  CControlUI* Sub(CControlUI* card, const char* name) { return frame_->PaintManager().FindSubControlByName(card, name); }
  // Sends the notification on which a controller builds its cards, with the page as sender.
  void Init(CWndController* c, CControlUI* sender) {
    TNotifyUI init;
    init.sType = "init";
    init.pSender = sender;
    c->Notify(CString(), 0, init);
  }
  CMainFrameWnd* frame_ = nullptr;
  CurrentStudyPlan plan_;  // the test's current study plan, as the main window's feeds hold the run's
};

TEST_F(CardPageTest, SynchronisedLearningCards) {
  Column("1", "9", "听力", 1, 0.3, 80);
  Column("1", "10", "写作", 2, 0, 0);
  Column("1", "11", "阅读", 3, 0.004, 0, 0, "新");
  Column("1", "13", "词汇", 4, 0.000005, 0);
  // Stored completion 5 with a SetCount of 4 is shown as 20%. Once SetCount is 0, further down,
  // the stored 5 is shown itself.
  Column("1", "108", "听说课堂", 5, 5, 0, 4);
  // The stored 10 is not what the card shows: the completion of 42 from the current plan takes its
  // place.
  Column("1", "168", "学习计划", 6, 10, 20);
  Column("1", "169", "其他", 7, 33, 0, 0);
  Column("4", "1", "听说模拟", 1, 0, 0);  // another level-1 column: no card
  auto plan = std::make_shared<StudyPlanCounts>();
  plan->completion = 42;
  plan->avg_point = 90;
  plan->first_day_count = 3;
  plan->second_day_count = 8;
  // The reader hands out the same object each time, so later changes to the counts are seen by the
  // next build.
  plan_.SetReader([plan] { return plan; });

  CContainerUI* page = Page("Tbxl");
  auto* c = new CTbxlWndController(resourceRows_, [] { return std::vector<double>{50, 30}; }, &plan_);
  frame_->Pages().SetController(c);
  Init(c, page);
  auto* list = static_cast<CContainerUI*>(Find(frame_, "Tbxl_List"));
  ASSERT_EQ(list->GetCount(), 7);
  // The fourth card shows 0% because 0.000005 is too small to be raised to 1 and rounds down.
  const char* shown[] = {"完成度: 1%", "完成度: 0%", "完成度: 1%", "完成度: 0%", "完成度: 20%", "完成度: 42%", "完成度: 33%"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(list->GetItemAt(i), "comp_rate"), shown[i]) << i;
  EXPECT_EQ(Text(list->GetItemAt(0), "module_name"), "听力");
  EXPECT_EQ(Sub(list->GetItemAt(0), "work_module")->GetUserData(), ModuleNames::GetModuleNameByType("9").GetString());
  EXPECT_EQ(Text(list->GetItemAt(0), "work_module"), "开始练习");
  EXPECT_TRUE(Visible(list->GetItemAt(2), "Tag"));
  EXPECT_EQ(Text(list->GetItemAt(2), "Tag"), "新");
  EXPECT_FALSE(Visible(list->GetItemAt(0), "Tag"));
  EXPECT_FALSE(Visible(list->GetItemAt(4), "ScoreLayout"));  // the listening class has no stars
  EXPECT_FALSE(Visible(list->GetItemAt(4), "height_1"));
  EXPECT_TRUE(Visible(list->GetItemAt(5), "Tag1"));
  // The tag shows the difference of the day counts, 8 - 3 = 5. One digit uses Tag1, while two
  // digits and the dots for 120 use Tag2.
  EXPECT_EQ(Text(list->GetItemAt(5), "Tag1"), "5");
  // Seven cards make three rows.
  const int card = list->GetItemAt(0)->GetFixedHeight();
  const RECT inset = list->GetInset();
  // Three rows have only two gaps between them, so one padding is taken off again.
  EXPECT_EQ(list->GetFixedHeight(), 3 * (card + list->GetChildPadding()) + inset.top + inset.bottom - list->GetChildPadding());

  // The plan's day counts and a listening class without lessons counted.
  for (const auto& [days, tag, text] : {std::tuple<int, const char*, const char*>{42, "Tag2", "42"},
                                        std::tuple<int, const char*, const char*>{120, "Tag2", "···"}}) {
    // Set relative to the first count of 3, giving 45 and 123, so that the difference equals the
    // wanted days.
    plan->second_day_count = plan->first_day_count + days;
    ASSERT_EQ(c->BuildModuleCards(), 0);
    EXPECT_EQ(Text(list->GetItemAt(5), tag), text) << days;
    EXPECT_FALSE(Visible(list->GetItemAt(5), "Tag1")) << days;
  }
  CBaseOpr::execSql("update setcolumn set SetCount=0 where L2_id='108'");
  ::SendMessage(frame_->GetHWND(), 1305, 0, 0);  // the main window's rebuild of the current page
  EXPECT_EQ(Text(list->GetItemAt(4), "comp_rate"), "完成度: 5%");
  EXPECT_EQ(list->GetCount(), 7);  // rebuilt, not added to
}

TEST_F(CardPageTest, CardPagesWithoutTheirControlsStop) {
  Column("1", "9", "听力", 1, 0.3, 80);
  CContainerUI* page = Page("Examine");  // not a card page
  // Built without a value source or a study plan; with no card list on the page, the build has to
  // stop at -1.
  auto* tbxl = new CTbxlWndController(resourceRows_, nullptr);
  frame_->Pages().SetController(tbxl);
  Init(tbxl, page);
  EXPECT_EQ(tbxl->BuildModuleCards(), -1);
  auto* mnks = new CMnksWndController(MainOpeners(), session_, resourceRows_, &config_);
  frame_->Pages().SetController(mnks);
  EXPECT_EQ(mnks->BuildCards(&frame_->PaintManager()), -1);
}

TEST_F(CardPageTest, MockTestCardsFollowTheColumnsAndThePlatformRow) {
  CContainerUI* page = Page("Mnks");
  auto* c = new CMnksWndController(MainOpeners(), session_, resourceRows_, &config_);
  frame_->Pages().SetController(c);
  // Stays on for the whole test, so the change of user type is what brings the platform row in.
  config_.clientSettings.Update([](ClientSettingValues& v) { v.mobile_login_education_jk = 1; });
  UserRow user = session_.Account();
  user.UserType = 1;
  session_.SetAccount(user);
  Init(c, page);
  auto* list = static_cast<CContainerUI*>(Find(frame_, "Mnks_List"));
  ASSERT_EQ(list->GetCount(), 2);  // no listening card
  const char* data[] = {"Examine", "WriteExam"};
  const char* names[] = {"听说模拟", "读写模拟"};
  for (int i = 0; i < 2; ++i) {
    CControlUI* card = list->GetItemAt(i);
    EXPECT_EQ(Text(card, "module_name"), names[i]);
    EXPECT_EQ(Text(card, "work_module"), "敬请期待");
    EXPECT_FALSE(Sub(card, "work_module")->IsEnabled());
    EXPECT_TRUE(Visible(card, "building"));
    EXPECT_EQ(Sub(card, "work_module")->GetUserData(), data[i]);
    // The spacer is 77 high without the platform row and 35 with it, as the second half shows.
    EXPECT_EQ(Sub(card, "LbFlexHeight")->GetFixedHeight(), 77);  // user type 1: no platform row
  }
  EXPECT_FALSE(Find(frame_, "LyStudyPlatform")->IsVisible());
  EXPECT_EQ(list->GetChildPadding(), 30);

  // Only the listening column: three cards, the listening one available.
  Column("4", "88", "听力考试", 1, 0.004, 100);
  user.UserType = 0;
  session_.SetAccount(user);
  // Called directly, without a new init. Three cards rather than five show that the first two were
  // cleared.
  ASSERT_EQ(c->BuildCards(&frame_->PaintManager()), 0);
  ASSERT_EQ(list->GetCount(), 3);
  // The listening card goes between the two others, which moves WriteExam to index 2.
  CControlUI* listen = list->GetItemAt(1);
  EXPECT_EQ(Text(listen, "module_name"), "听力考试");
  EXPECT_EQ(Text(listen, "work_module"), "开始练习");
  EXPECT_TRUE(Sub(listen, "work_module")->IsEnabled());
  EXPECT_EQ(Sub(listen, "work_module")->GetUserData(), "ListenExam");
  EXPECT_EQ(Text(listen, "comp_rate"), "完成度: 1%");
  EXPECT_EQ(Text(list->GetItemAt(2), "work_module"), "敬请期待");
  EXPECT_EQ(Sub(list->GetItemAt(2), "work_module")->GetUserData(), "WriteExam");
  EXPECT_EQ(Sub(listen, "LbFlexHeight")->GetFixedHeight(), 35);
  CControlUI* platform = Find(frame_, "LyStudyPlatform");
  EXPECT_TRUE(platform->IsVisible());
  const int w = list->GetItemAt(2)->GetFixedWidth();
  // The platform row is as wide as the cards above it: three widths and the two gaps of 10 between
  // them.
  EXPECT_EQ(platform->GetFixedWidth(), 3 * w + 2 * list->GetChildPadding());
  EXPECT_EQ(list->GetChildPadding(), 10);
}

}  // namespace
