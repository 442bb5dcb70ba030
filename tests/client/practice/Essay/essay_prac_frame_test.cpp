// The essay practice window on the main window's fixture: topics, word count, the paste switch,
// the last-score button, the first page, closing by variant with its draft, and a second submit
// while a run is outstanding.
#include "client/core/frame_state.h"
#include "client/core/homework_time.h"
#include "client/practice/Essay/essay_prac_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/main_window_record.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/db/essay_table.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/server/srv_interface.h"
#include "platform/win/clipboard.h"
#include "platform/win/file.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/write_routes.h"

using namespace DuiLib;

namespace essay_prac_frame_test {

// The main window's stand-in: the window's return messages.
class PracSink : public CWindowWnd {
 public:
  static PracSink* Open() {
    auto* s = new PracSink;
    s->Create(nullptr, "PracSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> got;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekEssayPracSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == 1255) {
      std::unique_ptr<CString> exam(reinterpret_cast<CString*>(wParam));
      got.push_back("1255 " + std::string(exam->GetString()));
    } else if (uMsg == 1311) {
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      got.push_back("1311 " + std::to_string(p->followUpMsg) + (p->recreate ? " recreate" : ""));
    } else if (uMsg == 1200) {
      std::unique_ptr<MainWndTwoTexts> t(reinterpret_cast<MainWndTwoTexts*>(wParam));
      got.push_back("1200 " + std::string(t->first.GetString()) + "|" + t->second.GetString());
    } else if (uMsg == 1228 || uMsg == 1286) {
      got.push_back(std::to_string(uMsg) + " " + std::to_string(wParam));
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

// Records the loading window's use; what the student does while it is up runs then.
class PracFrames : public mainframetest::RecordingFrames {
 public:
  int ShowLoading(HWND, int, int timeoutMs) override {
    calls.push_back("ShowLoading " + std::to_string(timeoutMs));
    if (duringLoading) {
      auto once = std::move(duringLoading);
      duringLoading = nullptr;
      once();
    }
    return loadingCode;
  }
  DuiLib::CWindowWnd* ShowWrongbookTip(HWND owner, const RECT& anchor) override {
    calls.push_back("ShowWrongbookTip " + std::to_string(anchor.left) + "," + std::to_string(anchor.top) + "," +
                    std::to_string(anchor.right) + "," + std::to_string(anchor.bottom) +
                    (owner != nullptr ? " owned" : ""));
    return nullptr;
  }
  std::function<void()> duringLoading;
  int loadingCode = 0;
};

class EssayPracTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainOpeners_ = &prac_;
    sink_ = PracSink::Open();
    sinkWindow_.Set(sink_->GetHWND());
    EssayRow essay;
    essay.EssayID = "e1";
    essay.Column = "c";
    essay.MaxScore = 20;
    essay.HasChild = 1;
    essay.ChildIDList = "k1,k2";
    EssayTbl::AddEssay(essay);
    for (const char* child : {"k1", "k2"}) {
      EssayRow row;
      row.EssayID = child;
      row.Desc = std::string("task ") + child;
      EssayTbl::SaveEssayChild(row);
    }
  }
  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    ::DestroyWindow(sink_->GetHWND());
    ui_.PumpUntilIdle();
    FrameState::homeworkResultView.store(false);
    MainFrameFixture::TearDown();
  }
  static EssayPracParam Block(const char* draft = "", const char* active = "") {
    EssayPracParam p;
    p.EssayID = "e1";
    p.Title = "My essay";
    p.Draft = draft;
    p.ActiveChildID = active;
    p.MaxScore = 20;
    p.HasChild = 1;
    p.ChildIDList = "k1,k2";
    return p;
  }
  CEssayPraticeFrame* Open(const EssayPracParam& p, int openOnResult = 0, const char* host = "") {
    frame_ = new CEssayPraticeFrame(homeworkTime_, WindowOpeners(&prac_, &sinkWindow_), config_, services_.requests);
    frame_->SetParam(p);
    frame_->SetOpenOnResult(openOnResult);
    frame_->SetHostName(host);
    frame_->Create(nullptr, "essay", WS_POPUP, 0, 0, 0, 1000, 680);
    ui_.PumpUntilIdle();
    return frame_;
  }
  CControlUI* Control(const char* name) { return frame_->PaintManager().FindControl(name); }
  COptionUI* Option(const char* name) {
    CControlUI* c = Control(name);
    return c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
  }
  std::string Selected() {
    for (const char* name : {"OpDesc_k1", "OpDesc_k2"}) {
      if (Option(name) != nullptr && Option(name)->IsSelected()) return name;
    }
    return "";
  }
  std::string TextOf(const char* name) {
    CControlUI* c = Control(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  void Type(const char* text) {
    Control("edPratice")->SetText(text);
    frame_->UpdateWordCount();
  }
  // A click on a topic as the kit delivers it: the click first, then the selection.
  void ClickTopic(const char* name) {
    TNotifyUI click;
    click.sType = "click";
    click.pSender = Control(name);
    frame_->Notify(click);
    Option(name)->Selected(true);
    ui_.PumpUntilIdle();
  }
  void Click(const char* name) {
    TNotifyUI click;
    click.sType = "click";
    click.pSender = Control(name);
    ASSERT_NE(click.pSender, nullptr) << name;
    frame_->Notify(click);
    ui_.PumpUntilIdle();
  }

  PracFrames prac_;
  PracSink* sink_ = nullptr;
  MainWindowRecord sinkWindow_;  // the window's main window: the sink
  CEssayPraticeFrame* frame_ = nullptr;
  // The run's homework use-time keeper the window is handed.
  CHomeworkTime homeworkTime_;
  ProgramConfigRecord config_;  // the run's configuration: the shipped service
};

TEST_F(EssayPracTest, TopicFollowsTheDraftAndTheStoredChoice) {
  const struct {
    const char* draft;
    const char* active;
    const char* selected;
    const char* edit;
  } cases[] = {
      {"", "k2", "OpDesc_k1", "开始写作（选题1）"},     // no draft: the first topic
      {"my words", "k2", "OpDesc_k2", "修改作文（选题2）"},  // the stored choice
      {"my words", "zz", "", "修改作文"},               // a choice not offered: none
  };
  for (const auto& c : cases) {
    Open(Block(c.draft, c.active));
    EXPECT_EQ(Selected(), c.selected) << c.draft << c.active;
    EXPECT_EQ(TextOf("lbEdit"), c.edit) << c.draft << c.active;
    EXPECT_TRUE(Control("VerSelect")->IsVisible());
    EXPECT_EQ(TextOf("lbTitle"), "My essay");
    ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
    frame_ = nullptr;
  }
}

TEST_F(EssayPracTest, ChangingTopicAsksOnlyWithTextAndARefusalRestoresIt) {
  Open(Block());
  // The selected topic: nothing happens.
  ClickTopic("OpDesc_k1");
  EXPECT_TRUE(prac_.calls.empty());
  // An empty box switches without a question.
  Click("btnPratice");
  EXPECT_EQ(frame_->UnderPanel(), 1);
  ClickTopic("OpDesc_k2");
  EXPECT_TRUE(prac_.calls.empty());
  EXPECT_EQ(Selected(), "OpDesc_k2");
  EXPECT_EQ(frame_->Param().ActiveChildID, "k2");
  EXPECT_EQ(frame_->UnderPanel(), 0);

  // With text, a refusal brings back the topic and the editing panel.
  Click("btnPratice");
  Type("some words here");
  prac_.confirmAnswer = 0;
  ClickTopic("OpDesc_k1");
  ASSERT_EQ(prac_.calls.size(), 1u);
  EXPECT_NE(prac_.calls[0].find("更换作文选题将会清空编辑中的作文"), std::string::npos);
  EXPECT_EQ(Selected(), "OpDesc_k2");
  EXPECT_EQ(frame_->UnderPanel(), 1);
  EXPECT_EQ(TextOf("edPratice"), "some words here");

  // Confirmed: the box is emptied (and the empty draft stored), the new topic stays.
  prac_.confirmAnswer = 1;
  ClickTopic("OpDesc_k1");
  EXPECT_EQ(Selected(), "OpDesc_k1");
  EXPECT_EQ(TextOf("edPratice"), "");
  EXPECT_EQ(TextOf("lbTextCount"), "字数:  0");
  EXPECT_EQ(Text("select Draft from essay where EssayID='e1'"), "");
}

TEST_F(EssayPracTest, WordCountEnablesSubmit) {
  const struct {
    const char* text;
    int count;
  } cases[] = {{"  two    words  ", 2}, {"one two\r\nthree\nfour five\rsix", 6}, {"", 0}, {"\r\n\r\n", 0},
               {"word", 1}};
  for (const auto& c : cases) EXPECT_EQ(CEssayPraticeFrame::CountWords(c.text), c.count) << c.text;

  Open(Block());
  EXPECT_FALSE(Control("btnSubmit")->IsEnabled());
  Type("hello  world");
  EXPECT_TRUE(Control("btnSubmit")->IsEnabled());
  EXPECT_EQ(TextOf("lbTextCount"), "字数:  2");
  Type("   ");
  EXPECT_FALSE(Control("btnSubmit")->IsEnabled());
}

TEST_F(EssayPracTest, OnlyTheValueOneAllowsPasting) {
  const struct {
    const char* ini;
    bool allowed;
  } cases[] = {{"[UI]\nallow_paste=true\n", false}, {"[UI]\nallow_paste=1\n", true}, {"", false}};
  win::SetClipboardText("pasted words");
  for (const auto& c : cases) {
    std::ofstream(dir_ + "/test.ini") << c.ini;
    Open(Block());
    // Ctrl+V in the edit box of the editing panel, as the keyboard sends it.
    Click("btnPratice");
    frame_->PaintManager().SetFocus(Control("edPratice"));
    ASSERT_EQ(frame_->PaintManager().GetFocus(), Control("edPratice"));
    const HWND w = frame_->GetHWND();
    ::PostMessage(w, WM_KEYDOWN, win::VK_CONTROL, 1);
    ::PostMessage(w, WM_KEYDOWN, 'V', 1);
    ::PostMessage(w, WM_KEYUP, 'V', 1);
    ::PostMessage(w, WM_KEYUP, win::VK_CONTROL, 1);
    ui_.PumpUntilIdle();
    EXPECT_EQ(TextOf("edPratice"), c.allowed ? "pasted words" : "") << c.ini;
    EXPECT_EQ(TextOf("lbTextCount"), c.allowed ? "字数:  2" : "字数:  0") << c.ini;
    ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
    frame_ = nullptr;
  }
}

TEST_F(EssayPracTest, LastScoreButtonAndFirstPage) {
  // Never marked: no last-score button, the writing page.
  Open(Block());
  EXPECT_FALSE(Control("btnScore")->IsVisible());
  EXPECT_EQ(frame_->ViewPage(), 0);
  ::DestroyWindow(frame_->GetHWND());
  ui_.PumpUntilIdle();

  // An essay homework the teacher has not marked yet.
  EssayPracParam p = Block();
  p.Mode = 0;
  p.HomeworkID = "h1";
  p.SeqID = "s1";
  p.HomeworkType = 3;
  Open(p);
  EXPECT_TRUE(Control("btnScore")->IsVisible());
  EXPECT_EQ(TextOf("btnScore"), "上次成绩: 等待老师批阅");
  EXPECT_EQ(Control("btnScore")->GetFixedWidth(), 170);
  EXPECT_EQ(frame_->ViewPage(), 0);
  EXPECT_TRUE(Control("UseTime")->IsVisible());  // writing a homework shows its time
  ::DestroyWindow(frame_->GetHWND());
  ui_.PumpUntilIdle();

  // Opened on the result: page 1 without the use time; likewise a homework being viewed.
  p.HomeworkType = 0;
  Open(p, 1);
  EXPECT_EQ(TextOf("btnScore"), "查看上回成绩");
  EXPECT_EQ(Control("btnScore")->GetFixedWidth(), 120);
  EXPECT_EQ(frame_->ViewPage(), 1);
  EXPECT_FALSE(Control("UseTime")->IsVisible());
  ::DestroyWindow(frame_->GetHWND());
  ui_.PumpUntilIdle();
  FrameState::homeworkResultView.store(true);
  Open(p);
  EXPECT_EQ(frame_->ViewPage(), 1);
  EXPECT_FALSE(Control("UseTime")->IsVisible());
}

TEST_F(EssayPracTest, ClosingSavesTheDraftAndReturnsByVariant) {
  const struct {
    int mode;
    const char* host;
    const char* draft;
    const char* typed;
    std::vector<std::string> got;
  } cases[] = {
      // Free practice opened with a draft, box emptied: the empty draft is stored and told.
      {2, "", "old words", "", {"1200 e1|", "1228 0"}},
      // Free practice, nothing written and no draft: nothing stored.
      {2, "", "", "", {"1228 0"}},
      {2, "ZxxlDetailFrame", "", "new text", {"1200 e1|new text", "1311 1310"}},
      // An exam essay returns to the exam even when the special training opened it.
      {1, "ZxxlDetailFrame", "", "", {"1255 x1"}},
  };
  for (const auto& c : cases) {
    EssayTbl::UpdateDraft("e1", "stored");
    EssayPracParam p = Block(c.draft, "k1");
    p.Mode = c.mode;
    if (c.mode == 1) p.ExamID = "x1";
    Open(p, 0, c.host);
    Type(c.typed);
    sink_->got.clear();
    Click("btnClose");
    EXPECT_EQ(sink_->got, c.got) << c.mode << c.host << c.draft;
    if (c.mode == 2) {
      EXPECT_EQ(Text("select Draft from essay where EssayID='e1'"), c.got.size() == 2 ? c.typed : "stored");
    }
    ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
    frame_ = nullptr;
  }
}

TEST_F(EssayPracTest, SecondSubmitIsRefusedWhileARunIsOutstanding) {
  // A service whose recognize answers slowly keeps the first run going.
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  fake::SignedService service(server);
  fake::WriteRoutes routes(service, server);
  fake::ServiceReply slow = fake::ServiceReply::Ok(R"({"seq_id":""})");
  slow.delayMs = 1500;
  routes.Script("m/composition/recognize", {slow});
  services_.requests.config->requestBase.Set(service.BaseUrl().c_str());  // the requests' run's base address

  Open(Block("", "k1"));
  Type("my essay text");
  prac_.loadingCode = -1;
  prac_.duringLoading = [this] { frame_->Submit(); };
  Click("btnSubmit");
  // One loading window, and the second submit was told to wait.
  int loadings = 0;
  for (const auto& call : prac_.calls) loadings += call.rfind("ShowLoading", 0) == 0 ? 1 : 0;
  EXPECT_EQ(loadings, 1);
  EXPECT_NE(std::find(prac_.calls.begin(), prac_.calls.end(), "ShowInfo 评分中, 请稍候 确定 modal"), prac_.calls.end());
  EXPECT_NE(std::find(prac_.calls.begin(), prac_.calls.end(), "ShowInfo 评分失败，请重试 确定 modal"), prac_.calls.end());
  EXPECT_EQ(frame_->ViewPage(), 0);
  EXPECT_EQ(TextOf("edPratice"), "my essay text");  // the text stays
  for (int i = 0; i < 1000 && frame_->RunOutstanding(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(frame_->RunOutstanding());
  EXPECT_EQ(routes.CallCount("m/composition/recognize"), 1);
}

}  // namespace essay_prac_frame_test

namespace essay_prac_frame_test {

TEST_F(EssayPracTest, ResultAddressByEnvironmentWithTheSequenceIdEncoded) {
  const struct {
    int env;
    const char* seq;
    const char* url;
  } cases[] = {
      {1, "s-1", "https://web-test.norvanevek.cn/zw/pc-result.html?seq_id=s-1"},
      {2, "a&b=c#d", "https://web.norvanevek.cn/zw/pc-result.html?seq_id=a%26b%3Dc%23d"},
      {3, "s 2", "https://web.norvanevek.cn/zw/pc-result.html?seq_id=s%202"},
      {0, "s-1", ""},
      {4, "s-1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CEssayPraticeFrame::ResultUrl(c.env, c.seq, ProgramConfig()), c.url) << c.env;
  // A configured host that is not an http(s) address is not loaded.
  win::CreateDirectories(dir_ + "/essaycfg");
  std::ofstream(dir_ + "/essaycfg/config.ini")
      << "[Web]\nEssayPlainBaseUrl=file:///etc\nEssayTestBaseUrl=http://127.0.0.1:8080/\n";
  ProgramConfig installed;
  installed.dataFolder = (dir_ + "/essaycfg").c_str();
  EXPECT_EQ(CEssayPraticeFrame::ResultUrl(3, "s", installed), "");
  EXPECT_EQ(CEssayPraticeFrame::ResultUrl(1, "s", installed), "http://127.0.0.1:8080/zw/pc-result.html?seq_id=s");
}

TEST_F(EssayPracTest, SubmitReactsToTheCodeOfTheLoadingWindow) {
  const struct {
    int code;
    const char* info;  // the box shown, or ""
    int page;
    bool wrongbook;
  } cases[] = {
      {-2, "ShowInfo {g 1}该练习老师已经批改过, 不可以重复练习哦\n请退出并刷新练习列表~{/g} 我知道了 modal", 0, false},
      {-1, "ShowInfo 评分失败，请重试 确定 modal", 0, false},
      {-3, "ShowInfo 文本不和题意, 请修改 确定 modal", 0, false},
      {-4, "", 2, true},
      {-1000, "", 2, false},
  };
  for (const auto& c : cases) {
    Open(Block("", "k1"));
    Type("my essay text");
    prac_.calls.clear();
    prac_.loadingCode = c.code;
    Click("btnSubmit");
    std::string info;
    for (const auto& call : prac_.calls) {
      if (call.rfind("ShowInfo", 0) == 0) info = call;
    }
    EXPECT_EQ(info, c.info) << c.code;
    EXPECT_EQ(frame_->ViewPage(), c.page) << c.code;
    EXPECT_EQ(Control("BtnWrongbook")->IsVisible(), c.wrongbook) << c.code;
    EXPECT_EQ(TextOf("edPratice"), "my essay text") << c.code;
    // Below the pass mark the mistake book's tip points at its button half a second later.
    auto tips = [this] {
      return std::count_if(prac_.calls.begin(), prac_.calls.end(),
                           [](const std::string& call) { return call.rfind("ShowWrongbookTip", 0) == 0; });
    };
    // The UI task window's delayed tasks are posted by its own thread, which looks at the manual
    // clock every few milliseconds of real time.
    auto settle = [this, &tips](long want) {
      for (int i = 0; i < 100 && tips() < want; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ui_.PumpUntilIdle();
      }
    };
    ui_.Advance(490);
    if (c.wrongbook) settle(1);
    EXPECT_EQ(tips(), 0) << c.code;
    ui_.Advance(20);
    settle(c.wrongbook ? 1 : 0);
    EXPECT_EQ(tips(), c.wrongbook ? 1 : 0) << c.code;
    if (c.wrongbook) {
      const RECT at = Control("BtnWrongbook")->GetPos();
      EXPECT_EQ(prac_.calls.back(), "ShowWrongbookTip " + std::to_string(at.left) + "," + std::to_string(at.top) + "," +
                                        std::to_string(at.right) + "," + std::to_string(at.bottom) + " owned");
    }
    // The run against the closed service ends on its own; the next window starts afresh.
    for (int i = 0; i < 1000 && frame_->RunOutstanding(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
    frame_ = nullptr;
  }
}

}  // namespace essay_prac_frame_test

namespace essay_prac_frame_test {

TEST_F(EssayPracTest, ClosingTheResultRefreshesOnlyAfterAMarkInThisWindow) {
  // The network test the windows' request services carry (it outlives the windows): up until the
  // last step.
  static std::atomic<bool> online;
  online = true;
  static const NetworkTest network([] { return online.load(); });
  services_.requests.network = &network;
  // An essay homework the teacher marks: its refresh asks the service nothing.
  EssayPracParam p = Block("", "k1");
  p.Mode = 0;
  p.HomeworkID = "h1";
  p.HomeworkType = 3;
  p.Marked = 1;
  p.SeqID = "s-old";
  // The last score through btnScore: closing does not refresh.
  Open(p);
  Click("btnScore");
  EXPECT_EQ(frame_->ViewPage(), 1);
  prac_.calls.clear();
  Click("btnClose");
  EXPECT_TRUE(prac_.calls.empty());
  ::DestroyWindow(frame_->GetHWND());
  ui_.PumpUntilIdle();

  // A mark reported by the job: the result page, then a refresh on closing, once.
  Open(p);
  ::SendMessage(frame_->GetHWND(), 1201, reinterpret_cast<WPARAM>(new CString("s-new")), 0);
  EXPECT_EQ(frame_->ViewPage(), 1);
  EXPECT_EQ(frame_->Param().SeqID, "s-new");
  EXPECT_TRUE(frame_->MarkedFlag());
  prac_.calls.clear();
  Click("btnClose");
  EXPECT_EQ(std::count(prac_.calls.begin(), prac_.calls.end(), "ShowLoading 0"), 1);
  EXPECT_FALSE(frame_->MarkedFlag());
  for (int i = 0; i < 1000 && frame_->RunOutstanding(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(frame_->RunOutstanding());
  prac_.calls.clear();
  Click("btnClose");
  EXPECT_EQ(std::count(prac_.calls.begin(), prac_.calls.end(), "ShowLoading 0"), 0);

  // Without network the last score is not shown.
  ::DestroyWindow(frame_->GetHWND());
  ui_.PumpUntilIdle();
  Open(p);
  online = false;
  Click("btnScore");
  EXPECT_EQ(frame_->ViewPage(), 0);
  EXPECT_EQ(prac_.calls.back(), "ShowInfo 当前无网络，无法查看历史成绩 确定 modal");
}

}  // namespace essay_prac_frame_test
