// The identity and district pages: period and grade options from the period list, the period
// choice, the confirmation, the district chooser's report and the profile sent.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/reference_lists.h"
#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"

using namespace DuiLib;

namespace {

// The loading window of these tests waits (without a window) for the job to close it.
class WaitingFrames : public mainframetest::RecordingFrames {
 public:
  // Blocks its caller until CloseLoading has run, for at most 20 seconds, so a job that never
  // closes the window can't hang the test run. The predicate also covers a close that comes first:
  // the wait then returns at once. Clearing closed_ lets the same object serve the next loading.
  int ShowLoading(HWND, int, int) override {
    std::unique_lock<std::mutex> lock(lock_);
    ++loadings;
    woken_.wait_for(lock, std::chrono::seconds(20), [this] { return closed_; });
    closed_ = false;
    return code_;
  }
  // Stores the code before raising closed_, both under the lock, so the waiter that wakes reads
  // the code of this close. With nobody waiting the flag stays up and ends the next ShowLoading
  // immediately.
  int CloseLoading(int code) override {
    std::lock_guard<std::mutex> lock(lock_);
    code_ = code;
    closed_ = true;
    woken_.notify_all();
    return 0;
  }
  int loadings = 0;

 private:
  std::mutex lock_;
  std::condition_variable woken_;
  bool closed_ = false;
  // What ShowLoading returns if it times out before any close was made.
  int code_ = -99;
};

// An empty controller. The district test registers this type under the name CMeWndController and
// makes it the current page, so the frame can take it for that page.
class MeLike : public CWndController {};

class IdentityTest : public mainframetest::MainFrameFixture {
 protected:
  // Opens no window: each test calls OpenMain itself, so that it can write the period list with
  // Periods first.
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainOpeners_ = &waiting_;
    UserRow user;
    user.Account = "stu01";
    user.Name = "Lin";
    user.Token = "tok";
    session_.SetAccount(user);
    // The main window's services, which its identity page sends the profile with.
    services_.accounts.changeUserInfo = [this](const UserRow& change) {
      // Keeps a copy of each profile sent. changeResult_ is read at the moment of the call, so a
      // test may set a failure code after the window is open.
      sent_.push_back(change);
      return changeResult_;
    };
    services_.accounts.storeCurrentUserGrade = nullptr;
    services_.accounts.referenceLists = &lists_;  // the periods its identity page offers
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
    session_.SetAccount(UserRow{});
  }
  // Writes the period list to the config directory and loads it. The page numbers its options by
  // position, not by id: with the primary period OpPeriod1 is id 5 and OpPeriod2 is id 1; without
  // it OpPeriod1 is id 1.
  void Periods(bool withPrimary) {
    std::string json = "[";
    if (withPrimary) json += R"({"id":5,"name":"小学","grade":[{"id":1,"name":"一年级"},{"id":2,"name":"二年级"}]},)";
    json += R"({"id":1,"name":"初中","grade":[{"id":7,"name":"初一"},{"id":8,"name":"初二"},{"id":9,"name":"初三"}]},)";
    json += R"({"id":2,"name":"高中","grade":[{"id":10,"name":"高一"},{"id":11,"name":"高二"}]}])";
    win::CreateDirectories(dir_ + "/config");
    std::ofstream(dir_ + "/config/grade_period_id.json", std::ios::binary) << json;
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(lists_.GetPeriodInfo());
  }
  COptionUI* Opt(CMainFrameWnd* frame, const char* name) {
    CControlUI* c = Find(frame, name);
    // Null means either that no control has this name or that the control is not an option.
    return c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
  }
  void Choose(CMainFrameWnd* frame, const char* name) {
    COptionUI* option = Opt(frame, name);
    ASSERT_NE(option, nullptr) << name;
    option->Selected(true);
    ui_.PumpUntilIdle();
  }
  std::string Picture(CMainFrameWnd* frame) { return std::string(Find(frame, "PeriodPicture")->GetBkImage()); }

  WaitingFrames waiting_;
  ReferenceLists lists_;
  std::vector<UserRow> sent_;
  int changeResult_ = 0;
};

TEST_F(IdentityTest, ThreeOrTwoPeriodsBuildTheirOptionsAndPictures) {
  Periods(true);
  CMainFrameWnd* frame = OpenMain();
  // The names are OpPeriod, the period's position and, for a grade, its position in that period,
  // both counted from 1. OpPeriod2_1 is therefore the first grade of the second period, 初一 with id
  // 7.
  for (const char* name : {"OpPeriod1", "OpPeriod2", "OpPeriod3", "OpPeriod1_2", "OpPeriod2_1", "OpPeriod2_3", "OpPeriod3_2"}) {
    EXPECT_NE(Opt(frame, name), nullptr) << name;
  }
  EXPECT_EQ(Opt(frame, "OpPeriod2_4"), nullptr);
  EXPECT_EQ(Opt(frame, "OpPeriod2_1")->GetText(), std::string("初一"));
  // Periods and grades sit in separate groups, since choosing an option deselects the others of
  // its own group: a grade must not deselect its period.
  EXPECT_EQ(Opt(frame, "OpPeriod2_1")->GetGroup(), std::string("GpGrade"));
  EXPECT_EQ(Opt(frame, "OpPeriod2")->GetGroup(), std::string("GpPeriod"));
  EXPECT_EQ(Opt(frame, "OpPeriod2")->GetParent()->GetName(), std::string("LyPeriod"));
  EXPECT_TRUE(Opt(frame, "OpPeriod1")->IsSelected()) << "period 1 chosen at the start";
  EXPECT_EQ(Picture(frame), "Identify//Icon_Primary.png");
  ::DestroyWindow(main_);
  ui_.PumpUntilIdle();

  lists_.ClearReferenceLists();
  Periods(false);
  frame = OpenMain();
  EXPECT_NE(Opt(frame, "OpPeriod2_2"), nullptr);
  EXPECT_EQ(Opt(frame, "OpPeriod3"), nullptr);
  // The picture follows the school and not the position: the first period is now 初中, so it starts
  // with the middle school picture.
  EXPECT_EQ(Picture(frame), "Identify//Icon_Middle.png");
  Choose(frame, "OpPeriod2");
  EXPECT_EQ(Picture(frame), "Identify//Icon_High.png");
}

TEST_F(IdentityTest, PeriodChoiceClearsTheGradeAndMiddleSchoolGoesToTheDistrict) {
  Periods(false);
  CMainFrameWnd* frame = OpenMain();
  frame->Identity().ShowLayout(0);
  Choose(frame, "OpPeriod1_2");
  EXPECT_TRUE(Find(frame, "BtnIdentifyNext")->IsEnabled());
  // Another period makes the chosen grade invalid, so the grade is deselected, Next is disabled
  // and the tab moves to index 1, the second period counted from zero.
  Choose(frame, "OpPeriod2");
  EXPECT_FALSE(Opt(frame, "OpPeriod1_2")->IsSelected());
  EXPECT_FALSE(Find(frame, "BtnIdentifyNext")->IsEnabled());
  EXPECT_TRUE(Visible(frame, "lyPeriodSelect"));
  EXPECT_EQ(static_cast<CTabLayoutUI*>(Find(frame, "tbPeriod"))->GetCurSel(), 1);

  Choose(frame, "OpPeriod1");
  // Third grade of the first period: without the primary period that is school year id 1 and grade
  // id 9, the values expected in the session below.
  Choose(frame, "OpPeriod1_3");
  frame->Identity().ConfirmIdentity();
  EXPECT_TRUE(Visible(frame, "LyDistrictSelect"));
  EXPECT_TRUE(sent_.empty()) << "no request before the district";
  EXPECT_EQ(session_.Account().School_year_id, 1);
  EXPECT_EQ(session_.Account().Grade_id, 9);
}

TEST_F(IdentityTest, PrimarySchoolSendsTheGradeAndShowsAFailure) {
  Periods(true);
  CMainFrameWnd* frame = OpenMain();
  frame->Identity().ShowLayout(0);
  Choose(frame, "OpPeriod1_2");
  // Set before the confirmation, because the profile callback returns it during that call.
  changeResult_ = 4003;
  frame->Identity().ConfirmIdentity();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].School_year_id, 5);
  EXPECT_EQ(sent_[0].Grade_id, 2);
  EXPECT_TRUE(Visible(frame, "LyIdentity")) << "the identity page stays";
  EXPECT_EQ(waiting_.calls.back(), "ShowInfo 修改资料失败:4003 确定 modal");
}

TEST_F(IdentityTest, DistrictLabelsByProvinceCityAndGrade) {
  // The button shows one name when province and city are equal. The exam text names the province,
  // except for a 初 grade in 浙江省, which names the city: 初二 gives 杭州市 中考, while 高一 in the same place
  // gives 浙江省 高考.
  struct Case {
    const char* grade;
    const char* province;
    const char* city;
    const char* button;
    const char* future;
  } cases[] = {
      {"初一", "北京市", "北京市", "北京市", "将迎战 北京市 中考"},
      {"初二", "江苏省", "南京市", "江苏省/南京市", "将迎战 江苏省 中考"},
      {"初二", "浙江省", "杭州市", "浙江省/杭州市", "将迎战 杭州市 中考"},
      {"初三", "香港", "九龙", "香港/九龙", "将迎战 香港 中考"},
      {"高一", "浙江省", "杭州市", "浙江省/杭州市", "将迎战 浙江省 高考"},
  };
  CMainFrameWnd* frame = OpenMain();
  frame->Identity().ShowLayout(2);
  for (const Case& c : cases) {
    UserRow user = session_.Account();
    user.GradeName = c.grade;
    // The exam text depends on the grade name in the session, so it must be there before the
    // district is reported.
    session_.SetAccount(user);
    frame->OnDistrictSelected("32", "3201", c.province, c.city);
    EXPECT_EQ(TextOf(frame, "BtnDistrictInfo"), c.button);
    EXPECT_EQ(TextOf(frame, "LbFuture"), c.future) << c.province;
    EXPECT_TRUE(Visible(frame, "LbFuture"));
    EXPECT_TRUE(Find(frame, "BtnStartToLearn")->IsEnabled());
  }
  EXPECT_EQ(session_.Account().Province_id, 32);
  EXPECT_EQ(session_.Account().City_id, 3201);
}

TEST_F(IdentityTest, DistrictOnTheMePageOnlyEnablesStart) {
  controllerMakers_.Register<MeLike>("CMeWndController", [](const ControllerInputs&) { return new MeLike; });
  CMainFrameWnd* frame = OpenMain();
  frame->Pages().SetController(new MeLike);
  const std::string before = TextOf(frame, "BtnDistrictInfo");
  frame->OnDistrictSelected("32", "3201", "江苏省", "南京市");
  EXPECT_EQ(TextOf(frame, "BtnDistrictInfo"), before);
  // The district was not taken into the session either; only the start button reacted.
  EXPECT_EQ(session_.Account().Province_id, 0);
  EXPECT_TRUE(Find(frame, "BtnStartToLearn")->IsEnabled());
}

TEST_F(IdentityTest, UpdateWithGradeOnlyDropsTheDistrict) {
  CMainFrameWnd* frame = OpenMain();
  UserRow user = session_.Account();
  user.School_year_id = 1;
  user.Grade_id = 7;
  session_.SetAccount(user);
  frame->OnDistrictSelected("32", "3201", "江苏省", "南京市");
  // Mode 1 sends grade 7 with province 0, although 32 was just chosen, and clears the district in
  // the session as well. Mode 3 below still carries the grade.
  EXPECT_EQ(frame->Identity().UpdateUserInfo(1), 0);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].Grade_id, 7);
  EXPECT_EQ(sent_[0].Province_id, 0);
  EXPECT_EQ(session_.Account().Province_id, 0);
  EXPECT_TRUE(session_.Account().ProvinceName.IsEmpty());
  EXPECT_EQ(frame->Identity().UpdateUserInfo(3), 0);
  EXPECT_EQ(sent_.back().Grade_id, 7);
}

TEST_F(IdentityTest, SkipIsRememberedAndShowsTheMainLayout) {
  CMainFrameWnd* frame = OpenMain();
  frame->Identity().ShowLayout(2);
  TNotifyUI click;
  click.sType = "click";
  click.pSender = Find(frame, "BtnJumpDistrict");
  ASSERT_NE(click.pSender, nullptr);
  // Handed to the frame directly instead of being posted, so the layout and the stored value can
  // be checked right after the call.
  frame->Notify(click);
  EXPECT_TRUE(Visible(frame, "LyMain"));
  CString value;
  CConfigTable::GetValue("stu01", "IdentityAndDistrict", value);
  EXPECT_EQ(value, "1") << "where the start-up check reads it";
  ui_.PumpUntilIdle();
}

}  // namespace
