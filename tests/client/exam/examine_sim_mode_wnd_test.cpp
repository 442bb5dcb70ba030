// The simulated test window on a small paper in the built database, the manual clock driving
// its timers, MicTap on the fake microphone: the layouts, the steps of the player, the displays
// per layout and the end of the test behind the loading-score window.
#include "client/core/window_messages.h"
#include "client/exam/examine_sim_mode_wnd.h"

#include <cJSON.h>

#include <filesystem>
#include <atomic>
#include <fstream>
#include <thread>

#include <csignal>

#include <unistd.h>

#include "client/core/main_wnd_records.h"
#include "client/core/product_texts.h"
#include "client/db/paper_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/exam/step_scripts.h"
#include "tests/client/exam/testutil/item_run_fixture.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/exam/testutil/wrongbook_service.h"
#include "client/scoring/task_resource.h"
#include "client/server/srv_interface.h"
#include "client/ui/frame_makers.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"

namespace {

using itemtest::ItemRunFixture;

// Records what the page is asked to do.
class TestSimWnd : public CExamineSimModeWnd {
 public:
  using CExamineSimModeWnd::CExamineSimModeWnd;
  std::vector<std::string> loads;
  std::vector<std::string> scripts;
  std::vector<int> dialogs;
  using CExamineSimModeWnd::Find;

 protected:
  void LoadPage(const CString& url) override { loads.push_back(url.GetString()); }
  void RunPageScript(const CString& script) override { scripts.push_back(script.GetString()); }
  void ShowCountDownDialog(int seconds) override { dialogs.push_back(seconds); }
};

struct Step {
  const char* type;
  int playtime = 0;
  const char* file = "";
  const char* params = "";
  const char* synchro = "";
  const char* ext2 = "";
  const char* hint = "";
};

class SimModeTest : public ItemRunFixture {
 protected:
  void SetUp() override {
    ItemRunFixture::SetUp();
    // The practise step asks the service to reset the paper's score: a closed loopback port.
    config_.requestBase.Set("http://127.0.0.1:9");
    PaperRow paper;
    paper.PaperID = 1;
    paper.Publish_no = "S1";
    paper.Paper_mc = "Paper";
    CPaperTable::insertPaper(paper);
  }
  void TearDown() override {
    WithClockMoving([this] {
      if (sim_ != nullptr && ::IsWindow(sim_->GetHWND())) ::DestroyWindow(sim_->GetHWND());
      Pump();
    });
    ItemRunFixture::TearDown();
  }
  void SetVersion(const char* version) {
    ProgramConfig config = config_.Get();
    config.ExamSimModeVersion = version;
    config_.Set(config);
  }
  // The run's configuration the windows are made with.
  ProgramConfigRecord config_;
  // The window's job services (none filled unless a test fills them).
  JobServices services_;
  // One section per entry of sections; every step of a section belongs to item (section × 10 + 1)
  // unless the step list says otherwise.
  void AddSection(int sec, const char* category, const std::vector<Step>& steps, int items = 1) {
    SectionRow s;
    s.SecID = sec;
    s.PaperID = 1;
    s.Sec_order = sec;
    s.Score_max = 10;
    s.Sec_mc.Format("Section %d", sec);
    CSectionTable::insertSection(s);
    for (int k = 1; k <= items; ++k) {
      ItemRow i;
      i.ItemID = sec * 10 + k;
      i.PaperID = 1;
      i.SecID = sec;
      i.Item_order = k;
      i.Category = category;
      i.PublishID.Format("I%d", i.ItemID);
      i.Publish_no.Format("I%d", i.ItemID);
      i.Score_max = 5;
      CItemTable::insertItem(i);
    }
    int serial = 0;
    for (const Step& st : steps) {
      ItemCtrlRow c;
      c.PaperID = 1;
      c.PublishID.Format("I%d", sec * 10 + 1 + (items > 1 ? serial % items : 0));
      c.Serial = ++serial;
      c.Playtype = st.type;
      c.Playtime = st.playtime;
      c.Filename = st.file;
      c.Fileparams = st.params;
      c.Synchro = st.synchro;
      c.extendedfield2 = st.ext2;
      c.Playhint = st.hint;
      CItemCtrlTable::insertItemCtrl(&c);
    }
  }
  TestSimWnd* OpenSim(const char* version = "2", bool resume = false, const char* homework = "0") {
    SetVersion(version);
    sim_ = new TestSimWnd(services_, config_, homeworkTime_, run_, openers_);
    sim_->SetSetId("S1");
    sim_->SetRequestText("req");
    sim_->SetHomeworkId(homework);
    sim_->SetResume(resume);
    const CString title = ProductTexts::Name() + "-模考模式";
    if (sim_->Create(nullptr, title.GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 1000, 700) == nullptr) sim_ = nullptr;
    Pump();
    return sim_;
  }
  DuiLib::CControlUI* C(const char* name) { return sim_->PaintManager().FindControl(name); }
  std::string Text(const char* name) {
    DuiLib::CControlUI* c = C(name);
    return c != nullptr ? std::string(c->GetText()) : std::string("<none>");
  }
  int Value(const char* name) {
    auto* p = dynamic_cast<DuiLib::CProgressUI*>(C(name));
    return p != nullptr ? p->GetValue() : -1;
  }
  void WriteTestIni(const std::string& text) { std::ofstream(dir_ + "/test.ini") << text; }

  // The "domark" tasks among them but the window's health check.
  std::vector<std::string> Domarks() const {
    std::vector<std::string> out;
    for (const std::string& t : engineGot_)
      if (t.find("\"domark\"") != std::string::npos && t.find("health_check") == std::string::npos)
        out.push_back(t);
    return out;
  }

  TestSimWnd* sim_ = nullptr;
};

TEST_F(SimModeTest, LayoutFilesAndRegistration) {
  struct Case {
    const char* version;
    const char* file;
  };
  for (const Case& c : {Case{"1", "Layout\\Examine\\ExamineSimMode.xml"},
                        Case{"2", "Layout\\Examine\\ExamineSimMode_UT.xml"},
                        Case{"3", "Layout\\Examine\\ExamineSimMode_HYT.xml"},
                        Case{"4", "Layout\\Examine\\ExamineSimMode_shenzhen.xml"},
                        Case{"5", "Layout\\Examine\\ExamineSimMode_yunnan.xml"}, Case{"9", "Layout\\Examine\\ExamineSimMode.xml"}}) {
    EXPECT_STREQ(CExamineSimModeWnd::LayoutFileOf(c.version), c.file) << c.version;
    std::string path = std::string(VEK_SOURCE_DIR "/data/Skin/") + c.file;
    for (char& ch : path)
      if (ch == '\\') ch = '/';
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  // The maker keeps the services by reference: none, for the rest of the program.
  static const JobServices kNoServices;
  FrameMakers makers;
  CExamineSimModeWnd::RegisterMaker(makers, kNoServices, config_, homeworkTime_, run_, openers_);
  // In the opener's order: the request's title text, the paper, the homework, the resume flag
  // (the paper in the first place found no sections: the window showed no items).
  MadeFrame made = makers.Make("CExamineSimModeWnd",
                               FrameArgs::Of(CString("朗读示范卷 Reading Aloud"), CString("S1"), CString("0"), true));
  ASSERT_NE(made.window, nullptr);
  auto* sim = dynamic_cast<CExamineSimModeWnd*>(made.window);
  ASSERT_NE(sim, nullptr);
  EXPECT_STREQ(sim->GetWindowClassName(), "NorvVekExamineSimModeWnd");
  EXPECT_EQ(sim->SetId(), "S1");
  EXPECT_EQ(sim->RequestText(), "朗读示范卷 Reading Aloud");
  EXPECT_EQ(sim->HomeworkId(), "0");
  delete made.window;
}

TEST_F(SimModeTest, NoSectionsShowsTheMessageAndAsksToLeave) {
  ASSERT_NE(OpenSim(), nullptr);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0], "未获取到试题数据");
  EXPECT_EQ(factory_.Count("ShowConfirm"), 1);
}

TEST_F(SimModeTest, ViewStepsCountDownOrMoveOnAtOnce) {
  AddSection(1, "read", {{"view.html", 0, "a.html"}, {"view.html", 5, "b.html", "", "", "", "hint"}, {"wait", 3}});
  ASSERT_NE(OpenSim("2"), nullptr);
  ASSERT_EQ(sim_->loads.size(), 2u);
  EXPECT_NE(sim_->loads[0].find("\\S1\\I11\\view\\a.html"), std::string::npos) << sim_->loads[0];
  EXPECT_EQ(sim_->CurrentStep().FileName, "b.html");
  EXPECT_EQ(Text("CountDownTxt"), "05");
  EXPECT_EQ(Text("StatusTxt"), "hint");
  for (const char* shown : {"04", "03", "02", "01", "00"}) {
    Second();
    EXPECT_EQ(Text("CountDownTxt"), shown);
    EXPECT_EQ(sim_->CurrentStep().FileName, "b.html");
  }
  Second();  // the sixth tick takes the counter to -1
  EXPECT_EQ(sim_->CurrentStep().PlayType, "wait");
}

TEST_F(SimModeTest, ScriptStepsReachThePageOnlyAsJson) {
  AddSection(1, "read",
             {{"script", 0, "viewpng('#ff0000')"},
              {"script", 0, "setPCCheckChoose()"},
              {"changetext", 0, "alert", "[a,b]"},
              {"changetext", 0, "x);evil(", "[a,b]"},
              {"mystery", 0},
              {"practise", 0},
              {"wait", 4}});
  ASSERT_NE(OpenSim("2"), nullptr);
  ASSERT_EQ(sim_->scripts.size(), 2u);
  EXPECT_EQ(sim_->scripts[0], "setBackgroundColor(\"#ff0000\")");
  EXPECT_EQ(sim_->scripts[1], "alert(\"a\", \"b\")");
  EXPECT_TRUE(sim_->PageCheckChooseSeen());
  EXPECT_EQ(sim_->ChoiceTotal(), 1);
  EXPECT_EQ(sim_->CurrentStep().PlayType, "wait");
}

TEST_F(SimModeTest, PractiseClearsTheStoredScoresOnceAndAsksForTheChoices) {
  AddSection(1, "choose", {{"practise", 0}, {"practise", 0}, {"wait", 4}});
  HistoryScoreRow r;
  r.PaperID = 1;
  r.SecID = 1;
  r.ItemID = 11;
  r.Score = 3;
  r.MaxScore = 5;
  r.RecordTime = "2026-01-01 10:00:00";
  CHistoryScoreTable::saveItemRow(r, homeworkTables_.load());
  ASSERT_TRUE(CTblOpr::hasHistoryScores("S1", homeworkTables_.load()));
  ASSERT_NE(OpenSim("2"), nullptr);
  EXPECT_FALSE(CTblOpr::hasHistoryScores("S1", homeworkTables_.load()));
  EXPECT_EQ(sim_->scripts, (std::vector<std::string>{"getChoice()", "getChoice()"}));
  EXPECT_EQ(sim_->ChoiceTotal(), 2);
}

TEST_F(SimModeTest, SetDataCallParsesBackToTheOutsideTexts) {
  const CString call = StepScripts::SetDataCall("{\"a\":\"</script>\"}", "it's\"x", "S1');alert(1);//");
  const std::string text = call.GetString();
  ASSERT_EQ(text.rfind("setData(", 0), 0u);
  // The arguments as one JSON array.
  std::string args = "[" + text.substr(8, text.size() - 9) + "]";
  const std::size_t empty = args.find(", '', 1]");
  ASSERT_NE(empty, std::string::npos) << args;
  args.replace(empty, 8, ", \"\", 1]");
  cJSON* parsed = cJSON_Parse(args.c_str());
  ASSERT_NE(parsed, nullptr) << args;
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(parsed, 0), "a")->valuestring, "</script>");
  EXPECT_STREQ(cJSON_GetArrayItem(parsed, 1)->valuestring, "it's\"x");
  EXPECT_STREQ(cJSON_GetArrayItem(parsed, 2)->valuestring, "S1');alert(1);//");
  cJSON_Delete(parsed);
}

TEST_F(SimModeTest, WaitWithTheDialogMovesOnWhenItCloses) {
  AddSection(1, "read", {{"wait", 10, "", "", "", "1"}, {"wait", 3}});
  ASSERT_NE(OpenSim("2"), nullptr);
  EXPECT_EQ(sim_->dialogs, std::vector<int>{10});
  EXPECT_EQ(sim_->CurrentStep().PlayTime, 3);
  EXPECT_EQ(sim_->Remaining(), 3);
}

TEST_F(SimModeTest, LayoutOneRecordingCountsUpToFiveOfFive) {
  AddSection(1, "read", {{"action.record", 5, "r"}, {"wait", 9}});
  ASSERT_NE(OpenSim("1"), nullptr);
  EXPECT_EQ(Text("CountDownDtl"), "0 / 5");
  EXPECT_EQ(Value("ProgressLabel"), 0);
  EXPECT_TRUE(C("RecordIcon")->IsVisible());
  for (int i = 1; i <= 5; ++i) {
    Second();
    EXPECT_EQ(Text("CountDownDtl"), std::to_string(i) + " / 5");
    EXPECT_EQ(Value("ProgressLabel"), i * 20);
  }
  EXPECT_EQ(sim_->CurrentStep().PlayType, "action.record");
  Second();
  EXPECT_EQ(sim_->CurrentStep().PlayType, "wait");
  EXPECT_FALSE(C("RecordIcon")->IsVisible());
  EXPECT_EQ(sim_->VoiceTotal(), 1);
}

TEST_F(SimModeTest, LayoutThreeBarShrinksByTenthsAndHidesAtZero) {
  AddSection(1, "read", {{"action.record", 10, "r"}, {"wait", 9}});
  ASSERT_NE(OpenSim("3"), nullptr);
  DuiLib::CControlUI* bar = C("CtrlCountDown");
  ASSERT_NE(bar, nullptr);
  const int max = bar->GetMaxWidth();
  EXPECT_EQ(bar->GetFixedWidth(), max);
  EXPECT_TRUE(bar->IsVisible());
  for (int remaining = 9; remaining >= 1; --remaining) {
    Second();
    EXPECT_EQ(bar->GetFixedWidth(), static_cast<int>(static_cast<float>(remaining) / 10.0f * max)) << remaining;
  }
  Second();
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(Text("CountDownTxt"), "倒计时: 00");
}

TEST_F(SimModeTest, LayoutFiveIdleTabForAWaitWithoutTime) {
  AddSection(1, "read", {{"wait", 0}, {"action.record", 2, "r"}});
  ASSERT_NE(OpenSim("5"), nullptr);
  auto* tab = dynamic_cast<DuiLib::CTabLayoutUI*>(C("TabRecordOrWave"));
  ASSERT_NE(tab, nullptr);
  // The wait of 0 s reached the count-down point (idle page) and the recording then shows page 0.
  EXPECT_EQ(sim_->CurrentStep().PlayType, "wait");
  EXPECT_EQ(tab->GetCurSel(), 2);
}

TEST_F(SimModeTest, WaveLevelIsClamped) {
  AddSection(1, "read", {{"wait", 9}});
  ASSERT_NE(OpenSim("3"), nullptr);
  struct Case {
    WPARAM level;
    int width;
  };
  for (const Case& c : {Case{0, 1}, Case{8, 8}, Case{40, 200}, Case{64, 250}, Case{1000, 250}}) {
    ::SendMessage(sim_->GetHWND(), WM_MIC_LEVEL, c.level, 0);
    EXPECT_EQ(C("CtrlWave")->GetFixedWidth(), c.width) << c.level;
  }
}

TEST_F(SimModeTest, TwoRecordingsOfOneItemShareOneTask) {
  AddSection(1, "read", {{"action.record", 1, "r1"}, {"action.record", 1, "r2"}, {"wait", 9}});
  ASSERT_NE(OpenSim("2"), nullptr);
  const CString first = sim_->CurrentTaskId();
  Second();
  Second();
  EXPECT_EQ(sim_->CurrentStep().FileName, "r2");
  EXPECT_NE(sim_->CurrentTaskId(), first);
  ASSERT_EQ(sim_->CurrentSection()->info.Tasks.size(), 1u);
  const auto& task = sim_->CurrentSection()->info.Tasks.begin()->second;
  EXPECT_EQ(task->id, sim_->CurrentTaskId());
  EXPECT_EQ(task->recordFile.Find("r2_"), 0);
  EXPECT_EQ(sim_->VoiceTotal(), 2);
}

TEST_F(SimModeTest, SkipShownByTestIniAndASkippedRecordingIsStillSent) {
  WriteTestIni("[UI]\nexam_sim_show_fast=1\n");
  AddSection(1, "read", {{"action.record", 30, "r"}, {"wait", 9}});
  StartEngineWindow();
  ASSERT_NE(OpenSim("2"), nullptr);
  ASSERT_TRUE(C("NextOpr")->IsVisible());
  WithClockMoving([this] {
    sim_->PaintManager().SendNotify(C("NextOpr"), "click");
    Pump();
  });
  EXPECT_EQ(sim_->CurrentStep().PlayType, "wait");
  const std::vector<std::string> got = Domarks();
  ASSERT_EQ(got.size(), 1u);
}

TEST_F(SimModeTest, CloseAndCancelHoldsTheTestUnderTheQuestionWithModeTwoStored) {
  AddSection(1, "read", {{"wait", 9}, {"wait", 9}});
  ASSERT_NE(OpenSim("2"), nullptr);
  factory_.confirmResult = 0;
  // Five seconds under the question: the test stands still, and goes on after 取消.
  factory_.whileQuestionUp = [this] { harness_->Advance(5000, 100); };
  sim_->PaintManager().SendNotify(C("CloseBtn"), "click");
  factory_.whileQuestionUp = nullptr;
  Pump();
  EXPECT_EQ(factory_.Count("ShowConfirm"), 1);
  EXPECT_EQ(CTblOpr::getLastSelectMode("S1", "0"), 2);
  EXPECT_TRUE(MainGot(WM_RETURN_TO_MAIN).empty());
  EXPECT_EQ(sim_->Remaining(), 9) << "nothing counted under the question";
  EXPECT_EQ(sim_->CurrentStep().PlayType, "wait");
  Second();
  EXPECT_EQ(sim_->Remaining(), 8);
}

// A recording under the exit question is held: what the microphone takes while the question is
// up is no part of the answer (an 8 s answer once became the minute the question stood), and
// after 取消 the answer's own time runs out and it is scored.
TEST_F(SimModeTest, CloseAndCancelDuringAnAnswerKeepsTheQuestionsTimeOutOfTheRecording) {
  AddSection(1, "read", {{"action.record", 3, "rec"}, {"wait", 9}});
  // The microphone at a speaker's pace: its three seconds come while the question is up.
  winmm::FakeDevice mic;
  mic.rampBytes = kMicContent;
  mic.holdAfterContent = true;
  mic.realTime = true;
  winmm::UseFakeDevice(mic);
  StartEngineWindow();
  ASSERT_NE(OpenSim("2"), nullptr);
  ASSERT_EQ(sim_->CurrentStep().PlayType, "action.record");
  factory_.confirmResult = 0;
  // The microphone gives all it has while the question is up.
  factory_.whileQuestionUp = [] { ASSERT_TRUE(WaitForMicContent(kMicContent)); };
  sim_->PaintManager().SendNotify(C("CloseBtn"), "click");
  factory_.whileQuestionUp = nullptr;
  Pump();
  ASSERT_EQ(factory_.Count("ShowConfirm"), 1);
  EXPECT_EQ(sim_->CurrentStep().PlayType, "action.record") << "the answer goes on after 取消";
  for (int i = 0; i < 5 && sim_->CurrentStep().PlayType == "action.record"; ++i) Second();
  const std::vector<std::string> got = Domarks();
  ASSERT_EQ(got.size(), 1u);
  cJSON* task = cJSON_Parse(got[0].c_str());
  ASSERT_NE(task, nullptr);
  std::string wav = cJSON_GetObjectItem(cJSON_GetObjectItem(task, "content"), "wavefile")->valuestring;
  cJSON_Delete(task);
  for (char& ch : wav)
    if (ch == '\\') ch = '/';
  ASSERT_TRUE(std::filesystem::exists(wav)) << wav;
  // Without the hold the file held all three seconds (44 + 96,000 bytes); with it, only what came
  // before the question.
  EXPECT_LT(std::filesystem::file_size(wav), 44u + kMicContent / 2) << "the samples taken under the question were kept";
}

TEST_F(SimModeTest, HomeworkZeroStartsNoUseTimeAndResumeAtTheLastItemWarns) {
  AddSection(1, "read", {{"wait", 9}});
  HistoryScoreRow r;
  r.PaperID = 1;
  r.SecID = 1;
  r.ItemID = 11;
  r.Score = 3;
  r.MaxScore = 5;
  r.RecordFile = "x.wav";
  r.RecordTime = "2026-01-01 10:00:00";
  CHistoryScoreTable::saveItemRow(r, homeworkTables_.load());
  ASSERT_NE(OpenSim("2", true, "0"), nullptr);
  EXPECT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_EQ(sim_->CurrentStep().PlayType, "wait");
  EXPECT_FALSE(C("UseTime")->IsVisible());
}

TEST_F(SimModeTest, EndOfTheTestWaitsBehindTheLoadingWindowUntilTheTimeOut) {
  AddSection(1, "read", {{"wait", 1}});
  ASSERT_NE(OpenSim("2"), nullptr);
  Second();
  Second();
  EXPECT_TRUE(sim_->Waiting());
  EXPECT_EQ(Text("StatusTxt"), "评分中...");
  EXPECT_EQ(FactoryCount("CreateLoadingScoreWnd:S1:0:1"), 1);  // nothing outstanding: all done
  // A late media end does not end the test again.
  ::PostMessage(sim_->GetHWND(), WM_MEDIA_END, 1, 0);
  Pump();
  EXPECT_EQ(FactoryCount("CreateLoadingScoreWnd"), 1);
  EXPECT_TRUE(LoadingGot(WM_SCORE_WAIT_END).empty());
  harness_->Advance(300000, 1000);
  Pump();
  const auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(static_cast<LPARAM>(got[0].lParam), -1);
  EXPECT_FALSE(sim_->Waiting());
}

// The whole road of a paper on layout "2" with the engine host route: view, audio ended by the
// media end, three seconds recorded from the fake device, practise, the end.
TEST_F(SimModeTest, EndToEndPlaysAPaperAndSendsOneDomark) {
  AddSection(1, "read", {{"view.html", 0, "v.html"}, {"file.audio", 30, "a.mp3"}, {"action.record", 3, "rec"}, {"practise", 0}});
  StartEngineWindow();
  ASSERT_NE(OpenSim("2"), nullptr);
  EXPECT_EQ(sim_->CurrentStep().PlayType, "file.audio");
  ::PostMessage(sim_->GetHWND(), WM_MEDIA_END, 1, 0);
  Pump();
  ASSERT_EQ(sim_->CurrentStep().PlayType, "action.record");
  EXPECT_TRUE(C("RecordingBtn")->IsVisible());
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(WaitForMicContent(kMicContent));  // the fake device delivers on its thread
    Second();
  }
  EXPECT_TRUE(sim_->Waiting());
  const std::vector<std::string> got = Domarks();
  ASSERT_EQ(got.size(), 1u);
  cJSON* task = cJSON_Parse(got[0].c_str());
  ASSERT_NE(task, nullptr);
  EXPECT_STREQ(cJSON_GetObjectItem(task, "task")->valuestring, "domark");
  const std::string id = cJSON_GetObjectItem(task, "id")->valuestring;
  EXPECT_EQ(id.rfind("SCORE_", 0), 0u);
  EXPECT_EQ(id.substr(id.size() - 2), "_1");
  const std::string wav = cJSON_GetObjectItem(cJSON_GetObjectItem(task, "content"), "wavefile")->valuestring;
  cJSON_Delete(task);
  std::string native = wav;
  for (char& ch : native)
    if (ch == '\\') ch = '/';
  ASSERT_TRUE(std::filesystem::exists(native)) << native;
  std::ifstream in(native, std::ios::binary);
  std::string header(44, '\0');
  in.read(header.data(), 44);
  const auto rate = static_cast<unsigned char>(header[24]) | static_cast<unsigned char>(header[25]) << 8;
  EXPECT_EQ(rate, 16000);
  EXPECT_EQ(FactoryCount("CreateLoadingScoreWnd:S1:0:0"), 1);  // one recording outstanding
  harness_->Advance(300000, 1000);
  Pump();
  const auto results = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(static_cast<LPARAM>(results[0].lParam), -1);
}

}  // namespace

namespace {

TEST_F(SimModeTest, RecordingUnderASynchronisedVideoEndsWithTheVideo) {
  AddSection(1, "read", {{"file.video", 0, "v.mp4", "", "1"}, {"action.record", 5, "r"}, {"wait", 9}});
  // The video is there (a minute of silence, longer than the test): it opens and goes on playing.
  std::filesystem::create_directories(dir_ + "/Paper/S1/material");
  std::ofstream(dir_ + "/Paper/S1/material/v.mp4", std::ios::binary) << itemtest::SilentWav(60000);
  StartEngineWindow();
  ASSERT_NE(OpenSim("2"), nullptr);
  ASSERT_EQ(sim_->CurrentStep().PlayType, "action.record");
  EXPECT_EQ(Text("StatusTxt"), "录音中");
  EXPECT_EQ(sim_->Remaining(), 0);  // no count-down runs
  Second();
  Second();
  EXPECT_EQ(sim_->CurrentStep().PlayType, "action.record");
  WithClockMoving([this] {
    ::PostMessage(sim_->GetHWND(), WM_MEDIA_END, 1, 0);
    Pump();
  });
  EXPECT_EQ(sim_->CurrentStep().PlayType, "wait");
  EXPECT_EQ(Domarks().size(), 1u);
}

TEST_F(SimModeTest, MicLevelDrivesTheGreenBar) {
  AddSection(1, "read", {{"wait", 9}});
  ASSERT_NE(OpenSim("2"), nullptr);
  struct Case {
    std::vector<short> samples;
    int width;
  };
  for (const Case& c : {Case{{0, 0}, 0}, Case{{100, -3000}, 99}, Case{{32767}, 109}, Case{{-32768}, 109}}) {
    ::SendMessage(sim_->GetHWND(), WM_MIC_SAMPLES, reinterpret_cast<WPARAM>(c.samples.data()),
                  static_cast<LPARAM>(c.samples.size()));
    EXPECT_EQ(C("Vol_Green")->GetFixedWidth(), c.width) << c.samples[0];
  }
}

}  // namespace

namespace {

TEST_F(SimModeTest, LayoutFourGoesFullScreenUnlessTestIniSaysNo) {
  AddSection(1, "read", {{"wait", 9}});
  for (bool keep : {false, true}) {
    if (keep) WriteTestIni("[UI]\nexam_sim_full_screen=0\n");
    ASSERT_NE(OpenSim("4"), nullptr);
    EXPECT_NE(C("CountDownDtl"), nullptr);  // the Shenzhen layout
    RECT rc{};
    ::GetWindowRect(sim_->GetHWND(), &rc);
    if (keep) {
      EXPECT_EQ(rc.right - rc.left, 1000);
      EXPECT_EQ(rc.bottom - rc.top, 753);  // the layout's own size
    } else {
      EXPECT_EQ(rc.right - rc.left, DuiLib::CWindowWnd::kWorkAreaWidth);
      EXPECT_EQ(rc.bottom - rc.top, DuiLib::CWindowWnd::kWorkAreaHeight);
    }
    ::DestroyWindow(sim_->GetHWND());
    Pump();
    sim_ = nullptr;
  }
}

}  // namespace

namespace {

// A media library that cannot start: the video is tried three times 100 ms apart (delayed
// tasks, the UI thread never waits), then the warning and the way back to the main window.
// A video file that is not there fails to open: three attempts, one warning, and the test stops.
TEST_F(SimModeTest, AMissingVideoFailsThreeTimesAndStopsTheTest) {
  AddSection(1, "read", {{"file.video", 5, "gone.mp4"}, {"wait", 9}});
  ASSERT_NE(OpenSim("2"), nullptr);
  ASSERT_TRUE(PumpUntil([this] {
    harness_->Advance(20, 10);
    return !MainGot(WM_RETURN_TO_MAIN).empty();
  }));
  EXPECT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_EQ(sim_->CurrentStep().PlayType, "file.video");
  EXPECT_FALSE(sim_->Player()->HasPlayer());
}

TEST_F(SimModeTest, VideoFailingThreeTimesStopsTheTest) {
  auto restore = [] {
    CMediaPlayer::ReleaseInstance();
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
  };
  CMediaPlayer::ReleaseInstance();
  CMediaPlayer::SetInstanceArgumentsForTest({"--no-such-option-at-all"});
  if (CMediaPlayer::Instance() != nullptr) {
    restore();
    GTEST_SKIP() << "the media library starts even with an unknown option";
  }
  AddSection(1, "read", {{"file.video", 5, "v.mp4"}, {"wait", 9}});
  ASSERT_NE(OpenSim("2"), nullptr);
  const bool stopped = PumpUntil([this] {
    harness_->Advance(20, 10);
    return !MainGot(WM_RETURN_TO_MAIN).empty();
  });
  restore();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_EQ(sim_->CurrentStep().PlayType, "file.video");
  EXPECT_EQ(sim_->Remaining(), 0);  // no count-down
}

}  // namespace

// The window's choice count, which the page's choice steps raise.
class SimStepAccess {
 public:
  static void SetChoiceTotal(CExamineSimModeWnd& wnd, int total) {
    wnd.m_wait.SetChoice(total, wnd.m_wait.ChoiceDone());
  }
};

namespace {

// A scoring reply to the window, as the engine host sends it.
LRESULT SendReply(HWND to, const std::string& id, int code, const char* fs) {
  const std::string text = "{\"id\":\"" + id + "\",\"sender\":\"RidiruVI\",\"task\":\"resultmark\",\"content\":{" +
                           "\"msgcode\":\"" + std::to_string(code) +
                           "\",\"msgstr\":\"\",\"category\":\"read_sentence\",\"resultxml\":\"\",\"resultfs\":\"" + fs +
                           "\",\"wav_url\":\"w\",\"xml_url\":\"x\"}}";
  COPYDATASTRUCT cds{};
  cds.cbData = static_cast<DWORD>(text.size() + 1);
  cds.lpData = const_cast<char*>(text.c_str());
  return ::SendMessage(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

// Plays one section with one recording to the end: the task id sent to the engine host.
class SimResultTest : public SimModeTest {
 protected:
  std::string PlayOneRecording() {
    AddSection(1, "read_sentence", {{"action.record", 1, "rec"}});
    StartEngineWindow();
    if (OpenSim("2") == nullptr) return "";
    for (int i = 0; i < 3; ++i) {
      if (!WaitForMicContent(kMicContent)) return "";  // the fake device delivers on its thread
      Second();
    }
    const auto got = Domarks();
    if (got.size() != 1) return "";
    cJSON* task = cJSON_Parse(got[0].c_str());
    const std::string id = cJSON_GetObjectItem(task, "id")->valuestring;
    cJSON_Delete(task);
    return id;
  }
};

TEST_F(SimResultTest, AResultAfterTheLastStepCompletesOnceAndIsStored) {
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(sim_->Waiting());
  EXPECT_EQ(SendReply(sim_->GetHWND(), id, 28678, "4.0"), 0);  // 28678 is a result
  EXPECT_EQ(SendReply(sim_->GetHWND(), id, 0, "4.0"), -1);     // the same task again: a duplicate
  Pump();
  const auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(static_cast<LPARAM>(got[0].lParam), 0);
  EXPECT_EQ(sim_->VoiceDone(), 1);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 1);
  EXPECT_NE(Log().find("reset score in record"), std::string::npos);
  // 1217 frees the tasks and hands the results to the main window.
  ::SendMessage(sim_->GetHWND(), WM_SCORE_CONFIRMED, 0, 0);
  Pump();
  const auto main = MainGot(1265);
  ASSERT_EQ(main.size(), 1u);
  std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(main[0].wParam));
  std::unique_ptr<MainWndMsgExtra> option(reinterpret_cast<MainWndMsgExtra*>(main[0].lParam));
  EXPECT_EQ(request->id, "S1");
  EXPECT_EQ(request->subId, "req");
  EXPECT_EQ(request->sourceTitle, "NorvVekExamineSimModeWnd");
  EXPECT_EQ(option->kind, 1);
  EXPECT_TRUE(sim_->CurrentSection()->info.Tasks.empty());
}

TEST_F(SimModeTest, TheWrongbookIsAskedAtTheStartAndItsListGoesWithTheResults) {
  itemtest::WrongbookService wrongbook(R"({"entity":[{"id":"I11","is_mistake":1},{"id":"I12","is_mistake":0}]})");
  wrongbook.Fill(services_.requests);
  AddSection(1, "read", {{"view.html", 30, "a.html"}}, 2);
  ASSERT_NE(OpenSim("2"), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return wrongbook.Checks() == 1; }));
  EXPECT_EQ(wrongbook.LastEntities(), R"([{"id":"I11"},{"id":"I12"}])");
  // The reply reaches the window on its UI thread; the results then carry the list.
  ASSERT_TRUE(PumpUntil([&] { return !sim_->WrongbookIds().empty(); }));
  EXPECT_EQ(sim_->WrongbookIds(), std::vector<CString>{"I12"});
  ::SendMessage(sim_->GetHWND(), WM_SCORE_CONFIRMED, 0, 0);
  Pump();
  const auto main = MainGot(1265);
  ASSERT_EQ(main.size(), 1u);
  std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(main[0].wParam));
  std::unique_ptr<MainWndMsgExtra> option(reinterpret_cast<MainWndMsgExtra*>(main[0].lParam));
  EXPECT_EQ(request->idList, std::vector<CString>{"I12"});
}

TEST_F(SimResultTest, AFailedTaskOffersTheRetryAndTheRetrySendsItOnce) {
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(SendReply(sim_->GetHWND(), id, 28693, ""), 0);
  Pump();
  auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(static_cast<LPARAM>(got[0].lParam), -1);
  EXPECT_EQ(sim_->VoiceFailed(), 1);
  // The retry lowers the failed count and sends the task again.
  ::SendMessage(sim_->GetHWND(), WM_SCORE_AGAIN, 0, 0);
  Pump();
  EXPECT_EQ(sim_->VoiceFailed(), 0);
  EXPECT_EQ(Domarks().size(), 2u);
  EXPECT_EQ(SendReply(sim_->GetHWND(), id, 0, "5"), 0);
  Pump();
  got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(static_cast<LPARAM>(got[1].lParam), 0);
  // Everything scored: a further retry sends nothing and reports the results at once.
  ::SendMessage(sim_->GetHWND(), WM_SCORE_AGAIN, 0, 0);
  Pump();
  EXPECT_EQ(Domarks().size(), 2u);
  got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(static_cast<LPARAM>(got[2].lParam), 0);
}

TEST_F(SimResultTest, APendingChoiceHoldsTheResultUntil1172) {
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  SimStepAccess::SetChoiceTotal(*sim_, 1);
  EXPECT_EQ(SendReply(sim_->GetHWND(), id, 0, "3"), 0);
  Pump();
  EXPECT_TRUE(LoadingGot(WM_SCORE_WAIT_END).empty());
  ::SendMessage(sim_->GetHWND(), WM_CHOICE_SCORED, 0, 0);
  Pump();
  const auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(static_cast<LPARAM>(got[0].lParam), 0);
}

TEST_F(SimResultTest, UnreadableReplyIsRefusedWithTheBox) {
  AddSection(1, "read", {{"wait", 9}});
  ASSERT_NE(OpenSim("2"), nullptr);
  const std::string text = "{not json";
  COPYDATASTRUCT cds{};
  cds.cbData = static_cast<DWORD>(text.size() + 1);
  cds.lpData = const_cast<char*>(text.c_str());
  EXPECT_EQ(::SendMessage(sim_->GetHWND(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), -1);
  EXPECT_EQ(::SendMessage(sim_->GetHWND(), WM_COPYDATA, 0, 0), 0);  // a null record is no reply
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "评分失败");
}

}  // namespace

namespace {

// The scripted engine host (the dummy companion as "EvalHost") answers each "domark" with the
// next scripted result; the simulated test stores it and completes behind the wait window.
TEST_F(SimModeTest, ScriptedEngineHostAnswersTheRecordingAndThePaperCompletes) {
  AddSection(1, "read_sentence", {{"action.record", 1, "rec"}});
  testutil::ScratchDir records("/tmp/vek-marks-XXXXXX");
  const DWORD pid = itemtest::StartScriptedHost(records.path(), "0\t4.0\n");
  ASSERT_NE(pid, 0u);
  ASSERT_NE(OpenSim("2"), nullptr);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(WaitForMicContent(kMicContent));  // the fake device delivers on its thread
    Second();
  }
  ASSERT_TRUE(sim_->Waiting() || sim_->VoiceDone() == 1);
  // The companion is a separate sanitized process: on a loaded machine its answer can take
  // seconds, so the bound is generous.
  ASSERT_TRUE(PumpUntil([this] { return ScoresHandedOver("S1"); }));
  itemtest::StopScriptedHost(pid);
  ExpectOneCleanHandOver("S1");
  EXPECT_EQ(sim_->VoiceDone(), 1);
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = 1"), 1);
}

}  // namespace

namespace {

// Two sections, two recordings, both failed: the retry resends each under its own task id.
TEST_F(SimModeTest, RetryResendsEveryFailedTaskUnderItsOwnId) {
  AddSection(1, "read_sentence", {{"action.record", 1, "a"}});
  AddSection(2, "read_sentence", {{"action.record", 1, "b"}});
  StartEngineWindow();
  ASSERT_NE(OpenSim("2"), nullptr);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(WaitForMicContent(kMicContent));  // the fake device delivers on its thread
    Second();
  }
  std::vector<std::string> ids;
  for (const std::string& t : Domarks()) {
    cJSON* task = cJSON_Parse(t.c_str());
    ids.emplace_back(cJSON_GetObjectItem(task, "id")->valuestring);
    cJSON_Delete(task);
  }
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_NE(ids[0], ids[1]);
  for (const std::string& id : ids) EXPECT_EQ(SendReply(sim_->GetHWND(), id, 28682, ""), 0);
  Pump();
  EXPECT_EQ(sim_->VoiceFailed(), 2);
  ::SendMessage(sim_->GetHWND(), WM_SCORE_AGAIN, 0, 0);
  Pump();
  const std::vector<std::string> all = Domarks();
  ASSERT_EQ(all.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    cJSON* task = cJSON_Parse(all[2 + i].c_str());
    EXPECT_EQ(std::string(cJSON_GetObjectItem(task, "id")->valuestring), ids[i]);
    cJSON_Delete(task);
  }
  EXPECT_EQ(sim_->VoiceFailed(), 0);
  for (const std::string& id : ids) EXPECT_EQ(SendReply(sim_->GetHWND(), id, 0, "5"), 0);
  Pump();
  const auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(static_cast<LPARAM>(got.back().lParam), 0);
}

}  // namespace
