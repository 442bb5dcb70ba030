// The feedback dialog over its shipped layout: the date list and submit state, the incomplete
// form, suggestions accepted and refused at the fake service, no kind, and a job that outlives
// its loading window.
#include "client/dialogs/upload_log_frame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/client/dialogs/testutil/log_store_fixture.h"

using namespace DuiLib;

namespace {

// Notes when it is freed.
class ProbedFrame : public CUploadLogFrameWnd {
 public:
  ProbedFrame(const MachineFactsRecord& facts, std::atomic<bool>* freed, const WindowOpeners& openers,
              const ProgramConfigRecord& config, const JobServices::Requests& requests)
      : CUploadLogFrameWnd(facts, openers, config, requests), freed_(freed) {}
  // Sets the flag through a pointer to the test's atomic, because the job's end may free the frame
  // while the test polls; the flag must outlive the frame.
  ~ProbedFrame() override { freed_->store(true); }

 private:
  std::atomic<bool>* freed_;
};

class UploadLogFrameTest : public dialogtest::LogStoreDialogTest {
 protected:
  void SetUp() override {
    LogStoreDialogTest::SetUp();
  }
  void TearDown() override {
    // A frame whose window is gone was freed (by itself or by its job).
    if (frame_ != nullptr && ::IsWindow(hwnd_)) WaitFor([&] { return !frame_->JobRunning(); });
    // Comes after the wait, so a job of a still open frame has finished before the fixture takes
    // down what the job uses.
    LogStoreDialogTest::TearDown();
  }
  // The frame is not deleted here: it goes with its window or with its job, so frame_ may be used
  // only while hwnd_ is still a window.
  CUploadLogFrameWnd* Open() {
    frame_ = new CUploadLogFrameWnd(facts_, WindowOpeners(&loading_), config_, services_.requests);
    Create(frame_);
    return frame_;
  }
  // The key-up is sent after both texts are set, so the dialog judges the submit button with the
  // whole form in place.
  void Fill(const char* feedback, const char* contact) {
    frame_->PaintManager().FindControl("EdtFeedback")->SetText(feedback);
    frame_->PaintManager().FindControl("EdtContactWay")->SetText(contact);
    ::SendMessage(hwnd_, WM_KEYUP, 'A', 0);
  }

  // The frame's openers point to this object, so it has to last until the job has closed its
  // loading window; TearDown's wait sees to that.
  dialogtest::LoadingFrames loading_{ui_};
  // Null tells TearDown that there is no frame to wait for; a test that leaves its frame to the
  // job sets it back to null.
  CUploadLogFrameWnd* frame_ = nullptr;
};

TEST_F(UploadLogFrameTest, OpensWithTenDatesAndTheSubmitButtonDisabled) {
  Open();
  auto* combo = static_cast<CComboUI*>(frame_->PaintManager().FindControl("CbDate")->GetInterface("Combo"));
  // The qualified call reads the control's own text. DuiLib's combo overrides GetText to return
  // the selected item's text, and nothing is selected yet.
  EXPECT_EQ(std::string(combo->CControlUI::GetText()), CUploadLogFrameWnd::kDatePlaceholder);
  ASSERT_EQ(combo->GetCount(), 10);
  const std::string today = combo->GetItemAt(0)->GetText();
  EXPECT_EQ(today.size(), 8u);
  // The list runs backwards: as strings of equal length, the tenth entry sorts before the first.
  EXPECT_LT(std::string(combo->GetItemAt(9)->GetText()), today);
  EXPECT_FALSE(Enabled(frame_, "BtnSubmit"));
  Fill("程序卡住了", "13800000000");
  EXPECT_TRUE(Enabled(frame_, "BtnSubmit")) << "the placeholder counts as a date";
}

// Enabling the button and accepting the form are two checks: the placeholder is enough for the
// first, but the click refuses it.
TEST_F(UploadLogFrameTest, ReportWithThePlaceholderDateAsksForTheWholeForm) {
  Open();
  Fill("程序卡住了", "13800000000");
  ASSERT_TRUE(Click(frame_, "BtnSubmit"));
  EXPECT_EQ(loading_.LastText("ShowWarning"), "请填写完整资料");
  EXPECT_EQ(loading_.Count("ShowLoading"), 0) << "nothing sent";
}

TEST_F(UploadLogFrameTest, SuggestionHidesTheDateAndIsSentInOrder) {
  service_->Script("m/feedback/submit", {fake::ServiceReply::Ok("{}")});
  Open();
  ASSERT_TRUE(Click(frame_, "OpSuggestion"));
  EXPECT_FALSE(Visible(frame_, "LyBugDate"));
  Fill("希望增加听力", "qq 123");
  ASSERT_TRUE(Click(frame_, "BtnSubmit"));
  EXPECT_EQ(loading_.LastText("ShowWarning"), "提交成功，我们将尽快处理");
  // From here frame_ points to a frame that closed itself, so the checks below read only the
  // service's record.
  EXPECT_FALSE(::IsWindow(hwnd_)) << "closed after a success";
  ASSERT_EQ(service_->CallCount("m/feedback/submit"), 1);
  const fake::ServiceCall call = service_->Calls("m/feedback/submit")[0];
  std::vector<std::string> names = call.ParamNames();
  // Compares the first eleven names in the order sent and leaves any later ones unchecked. With
  // fewer than eleven, resize would pad with empty strings and the comparison would fail.
  names.resize(11);
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "token", "client_version", "r_code", "system_type", "m_code",
                                             "system_version", "m_name", "resource_id", "feedback_content",
                                             "contact"}));
  // A suggestion is filed as system_type 3, the report of a fault below as 9.
  EXPECT_EQ(call.Param("system_type"), "3");
  EXPECT_EQ(call.Param("client_version"), "5.1.0") << "the run's configured version";
  EXPECT_EQ(call.Param("m_code"), "P9") << "the run's device id";
  EXPECT_EQ(call.Param("feedback_content"), "希望增加听力");
  EXPECT_EQ(call.Param("contact"), "qq 123");
  EXPECT_EQ(call.Param("m_name"), "初中 英语");
  EXPECT_EQ(call.Param("r_code"), "stu01");
  EXPECT_EQ(call.Param("system_version"), "Debian 12") << "the machine facts the dialog was handed";
}

TEST_F(UploadLogFrameTest, ReportOfADayWithoutLogsUploadsAnEmptyZipAndFilesIt) {
  store_->Script({fake::Reply::Json(200, "{\"Status\":\"OK\"}")});
  service_->Script("m/feedback/submit", {fake::ServiceReply::Ok("{}")});
  Open();
  auto* combo = static_cast<CComboUI*>(frame_->PaintManager().FindControl("CbDate")->GetInterface("Combo"));
  // Selecting an entry replaces the placeholder, so the form passes the check that refuses it
  // otherwise.
  combo->SelectItem(3);
  Fill("闪退了", "13800000000");
  ASSERT_TRUE(Click(frame_, "BtnSubmit"));
  EXPECT_EQ(loading_.LastText("ShowWarning"), "提交成功，我们将尽快处理");
  const std::vector<std::string> keys = store_->Keys();
  ASSERT_EQ(keys.size(), 1u);
  // rfind from position 0 finds only a prefix; the rest of the key is left open and printed on a
  // failure.
  EXPECT_EQ(keys[0].rfind("dump/log_stu01_", 0), 0u) << keys[0];
  const fake::StoredObject object = *store_->Object(keys[0]);
  std::vector<std::string> names;
  for (const fake::FormField& f : object.fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"OSSAccessKeyId", "policy", "signature", "callback", "key",
                                             "success_action_status", "submit"}));
  ASSERT_EQ(service_->CallCount("m/feedback/submit"), 1);
  const fake::ServiceCall call = service_->Calls("m/feedback/submit")[0];
  EXPECT_EQ(call.Param("system_type"), "9");
  // The content is the store's own reply with the two texts added to the same object:
  // {"Status":"OK"} gains feedback and contact.
  EXPECT_EQ(call.Param("feedback_content"),
            "{\"Status\":\"OK\",\"feedback\":\"闪退了\",\"contact\":\"13800000000\"}");
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().extension(), ".zip") << "the uploaded zip is deleted";
  }
}

// Unlike a success, an error reply leaves the window open with the form still there.
TEST_F(UploadLogFrameTest, RefusedSuggestionFailsAndStaysOpen) {
  service_->Script("m/feedback/submit", {fake::ServiceReply::Error(50001, "no")});
  Open();
  ASSERT_TRUE(Click(frame_, "OpSuggestion"));
  Fill("建议", "qq");
  ASSERT_TRUE(Click(frame_, "BtnSubmit"));
  EXPECT_EQ(loading_.LastText("ShowWarning"), "提交失败, 请重试");
  EXPECT_TRUE(::IsWindow(hwnd_));
}

TEST_F(UploadLogFrameTest, NoKindSendsNothingAndSucceeds) {
  Open();
  // A layout that preselects neither option.
  static_cast<COptionUI*>(frame_->PaintManager().FindControl("OpBugFeedback")->GetInterface("Option"))
      ->Selected(false, false);
  // Hidden by hand, since Selected with false as its second argument raises no selection message
  // that could do it.
  frame_->PaintManager().FindControl("LyBugDate")->SetVisible(false);
  Fill("x", "y");
  ASSERT_TRUE(Click(frame_, "BtnSubmit"));
  EXPECT_EQ(loading_.LastText("ShowWarning"), "提交成功，我们将尽快处理");
  EXPECT_EQ(service_->CallCount("m/feedback/submit"), 0);
}

TEST_F(UploadLogFrameTest, LoadingTimeOutWhileTheJobRunsFailsAndPostsNoSecondJob) {
  fake::ServiceReply slow = fake::ServiceReply::Ok("{}");
  slow.delayMs = 1500;
  // The second reply is there so that a second job, if one were posted, would be answered and show
  // up in the call count at the end.
  service_->Script("m/feedback/submit", {slow, fake::ServiceReply::Ok("{}")});
  // Declared before the frame and waited for at the end, because the frame's destructor writes to
  // it.
  std::atomic<bool> freed{false};
  frame_ = new ProbedFrame(facts_, &freed, WindowOpeners(&loading_), config_, services_.requests);
  Create(frame_);
  ASSERT_TRUE(Click(frame_, "OpSuggestion"));
  Fill("建议", "qq");
  // The loading window gives up (its own time-out) before the slow reply comes.
  loading_.giveUpMs = 300;
  ASSERT_TRUE(Click(frame_, "BtnSubmit"));
  EXPECT_EQ(loading_.LastText("ShowWarning"), "提交失败, 请重试");
  EXPECT_TRUE(::IsWindow(hwnd_));
  // The precondition of the next click: with the job already over, a second submit would rightly
  // start a new one.
  ASSERT_TRUE(frame_->JobRunning());
  ASSERT_TRUE(Click(frame_, "BtnSubmit"));
  EXPECT_EQ(loading_.Count("ShowLoading"), 1) << "no second job while the first runs";
  // Closing the dialog meanwhile leaves the frame to the job, which frees it at its end.
  ::DestroyWindow(hwnd_);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(freed.load());
  // The frame now belongs to the job and can be freed at any moment, so neither TearDown nor the
  // wait below may touch it; the wait polls the flag instead.
  frame_ = nullptr;
  ASSERT_TRUE(WaitFor([&] { return freed.load(); }));
  EXPECT_EQ(service_->CallCount("m/feedback/submit"), 1);
}

}  // namespace
