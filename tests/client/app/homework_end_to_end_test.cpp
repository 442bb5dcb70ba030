// The homework services on the real main window against the fake service: the homework tab shows
// the cards of "g/homework/list"; a card's module work (1177) starts the use timing and the return
// (1228) stops it, storing the whole time and reporting it with "m/homework/set-use-time"; the
// home page's listening road scores an item on the scripted engine host and its result display
// opens the feedback window by itself; a
// reading-writing result notification fills the reading-writing tables from "m/homework/struct"
// and "m/homework/info" before the answer report (1226) opens. Time runs on the window kit's
// manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/app/app_context.h"
#include "client/app/frame_factory.h"
#include "client/app/homework_prepare.h"
#include "client/app/homework_windows.h"
#include "client/app/install_services.h"
#include "client/core/program_config.h"
#include "client/core/frame_state.h"
#include "client/core/homework_time.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/thread_pool.h"
#include "client/core/window_messages.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/db/resource_tables.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/exam/listen_item_frame.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/module_entries.h"
#include "client/mainframe/module_work.h"
#include "client/mainframe/page_frame_openers.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/mainframe/testutil/test_frame.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/mainframe/work_item_opener.h"
#include "client/paper/paper_util.h"
#include "client/practice/homework/homework_feedback_frame.h"
#include "client/practice/homework/homework_home_page.h"
#include "client/practice/study/study_plan_frame.h"
#include "client/server/homework_list_load.h"
#include "client/server/homework_struct.h"
#include "client/server/srv_interface.h"
#include "client/server/study_plan.h"
#include "client/ui/own_controls.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/fakeservice/homework_routes.h"
#include "tools/fakeservice/plan_routes.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/paperfixture/listen_papers.h"

using namespace DuiLib;

namespace {

using fake::ServiceReply;

// The window factory of this test: the loading window is modal until its worker closes it (as
// the program's is), and the reading-writing preparation is the program's own.
class WaitingFrames : public mainframetest::RecordingFrames {
 public:
  int ShowLoading(HWND, int, int) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++shown_;
    if (!closed_.wait_for(lock, std::chrono::seconds(60), [this] { return !codes_.empty(); })) return -100;
    const int code = codes_.front();
    codes_.pop_front();
    return code;
  }
  int CloseLoading(int code) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      codes_.push_back(code);
    }
    closed_.notify_all();
    return 0;
  }
  bool OpenPage(const std::string& opener, PageCall& call) override {
    // The program's own openers, when a test asks for them (its windows then are the real ones).
    if (real != nullptr && opener != "PrepareReadWriteHomework") return real->OpenPage(opener, call);
    if (opener != "PrepareReadWriteHomework" || call.texts.empty()) return false;
    HomeworkWindows::PrepareReadWriteHomework(call.texts[0].c_str(), WindowOpeners(this), *steps, *writeShared);
    return true;
  }
  CFrameFactory* real = nullptr;
  // The run's homework steps (the test's context's), which the preparation requests through.
  const HomeworkSteps* steps = nullptr;
  // The run's shared read-write record (the test's context's), which the preparation publishes in.
  WriteSharedData* writeShared = nullptr;
  // The papers a test imported are in place: the work-item click's download check passes.
  bool AskRetryDownload(HWND, const std::string&) override { return papersInPlace; }
  // The download window of a paper already in place finishes at once.
  int ShowDownload(HWND, const std::string&) override { return papersInPlace ? 0 : -1; }
  bool papersInPlace = false;
  int Shown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable closed_;
  std::deque<int> codes_;
  int shown_ = 0;
};

// A page frame the main window asked for, with what the reading-writing tables held then.
struct OpenedFrame {
  UINT message;
  CString homeworkId;
  int rwInfoRows, rwResultRows;
};

class HomeworkEndToEndTest : public mainframetest::MainFrameFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainSession_ = &context_.session;  // the run's one session, the main window's too
    context_.session.SetToken("tok-e2e");
    // The run's request services, as the start-up fills them: the signed request with the session
    // and the resource rows.
    context_.services.requests = SignedRequests(&context_.session, &resourceRows_, &config_, &network_);
    // The run's homework records, as the job services' install points the request services at them.
    context_.services.requests.homeworkPage = &context_.homeworkPage;
    context_.services.requests.homeworkPractice = &context_.homeworkPractice;
    // The main window's services are the run's too: its homework tab shows the page the loads fill.
    services_.requests.homeworkPage = &context_.homeworkPage;
    services_.requests.homeworkPractice = &context_.homeworkPractice;
    // The homework tab's controller, registered in the run's registry as the start-up does.
    RegisterHomeworkController(controllerMakers_);
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    routes_ = std::make_unique<fake::HomeworkRoutes>(*service_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());  // the main window's run's base address
    RegisterOwnControls();
    ResourceRow account;
    account.ID = "e1";
    account.ResID = "r1";
    account.ClassID = "c1";
    account.ClassName = "3";
    resourceRows_.SetCurrentUserInfo(account);
    mainOpeners_ = &waiting_;
    // What the makers hand the item windows, over the run's main window's record (the main window
    // the test opens notes itself in it).
    context_.openers = WindowOpeners(&waiting_, &mainWindow_);
    context_.services.mainWindow = &mainWindow_;
    InstallHomeworkServices(context_);
    waiting_.steps = &context_.homeworkSteps;
    waiting_.writeShared = &context_.writeShared;
    mainHomeworkTime_ = &context_.homeworkTime;  // the run's one keeper, the main window's too
    // Every page frame the main window opens is a plain window here, noted with the tables'
    // state at that moment.
    for (const PageFrameRow& row : PageFrameOpeners::Rows()) {
      const UINT message = row.message;
      controllerMakers_.PageFrames().Set(message, [this, message](const MainWndMsgParam& r, const MainWndMsgExtra*, LPARAM) {
        opened_.push_back({message, r.name, Int("select count(*) from rw_info"),
                           Int("select count(*) from rw_result where HomeworkID='" + std::string(r.name.GetString()) +
                               "'")});
        mainframetest::TestFrame* frame = mainframetest::TestFrame::Open();
        ::ShowWindow(frame->GetHWND(), SW_SHOW);
        return static_cast<CWindowWnd*>(frame);
      });
    }
    service_->Script("m/homework/set-use-time", {ServiceReply::Ok("{}")});
  }
  void TearDown() override {
    ui_.PumpUntilIdle();
    if (::IsWindow(main_)) ::DestroyWindow(main_);
    ui_.PumpUntilIdle();
    server_.Stop();
    HomeworkPageFeeds::Reset();
    WorkItemFeeds::Reset();
    ModuleEntryFeeds::Reset();
    ModuleWorkFeeds::Reset();
    FrameState::homeworkResultView = false;
    FrameState::practiseAgain = false;
    resourceRows_.ClearCurrentUserInfo();
    MainFrameFixture::TearDown();
    routes_.reset();
    service_.reset();
  }
  // The card of a homework on the tab's list (null when it is not shown).
  CControlUI* Card(CMainFrameWnd* frame, const char* id) {
    auto* list = static_cast<CContainerUI*>(Find(frame, "Homework_ItemListLayout"));
    if (list == nullptr) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
      CControlUI* item = frame->PaintManager().FindSubControlByName(list->GetItemAt(i), "Homework_WorkItem");
      if (item != nullptr && item->GetUserData() == id) return list->GetItemAt(i);
    }
    return nullptr;
  }
  // Waits in real time (bounded) for the service to see that many calls of a route.
  bool WaitForCalls(const char* route, int count) {
    for (int i = 0; i < 600 && service_->CallCount(route) < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return service_->CallCount(route) >= count;
  }
  // Pumps with the manual clock following real time (bounded: 60 s), for the roads whose
  // players and devices run in real time beside the window's timers.
  bool PumpRealTimeUntil(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    for (;;) {
      ui_.PumpUntilIdle();
      if (done()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now - start > std::chrono::seconds(60)) return false;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
      if (ms > 0) {
        ui_.Advance(static_cast<std::uint64_t>(ms));
        last = now;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Waits (bounded) until the fake microphone has delivered its whole content to every recording
  // opened so far.
  static bool WaitForMicContent(std::uint64_t contentBytes) {
    for (int i = 0; i < 6000; ++i) {
      const winmm::FakeStats stats = winmm::GetFakeStats();
      if (stats.opens > 0 && stats.bytesDelivered >= static_cast<std::uint64_t>(stats.opens) * contentBytes) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The fixture's listening paper 7301 imported into the program folder's data.
  void ImportListenPaper() {
    const std::string data = dir_ + "/data";
    ASSERT_TRUE(paperfix::Write(paperfix::ListenPaperV1("7301"), dir_ + "/pkg", data));
    context_.config.Update([&](ProgramConfig& c) { c.dataFolder = data.c_str(); });
    ASSERT_EQ(CPaperUtil::ImportAPaper((dir_ + "/data").c_str(), (dir_ + "/pkg").c_str(), "Paper", "L1", "L2", ""), 0);
    CConfigTable::SetGuideShown("Translate");  // the item windows' one-time guide is not the road's
  }
  // The main window on its homework tab with the program's own frames (the home page, the
  // listening window, the feedback window, the study plan; their pages need the browser loop
  // this test does not run), the papers in place and the score synchronisation finding nothing.
  CMainFrameWnd* OpenMainWithProgramFrames(CFrameFactory& real) {
    SetOwnControlFactory("Cef", nullptr);
    InstallFrameMakers(context_);
    mainFeeds_ = &context_.feeds;
    mainMakers_ = &context_.frameMakers;
    mainControllerMakers_ = &context_.controllerMakers;
    waiting_.real = &real;
    real.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    real.UseHomeworkSteps(&context_.homeworkSteps);  // as the start-up hands the run's
    real.UseWriteShared(&context_.writeShared);
    real.UseListenClassSteps(&context_.listenClassSteps);
    waiting_.papersInPlace = true;
    service_->Script("m/homework/info", {ServiceReply::Ok(R"({"score":[],"entity_info":[]})")});
    service_->Script("g/set/ppr-res", {ServiceReply::Ok("[]")});
    CMainFrameWnd* frame = OpenMain();
    EXPECT_TRUE(::PostMessage(main_, WM_OPEN_HOMEWORK_TAB, 0, 0));
    ui_.PumpUntilIdle();
    return frame;
  }
  // The windows' refresh jobs wait on the clock for the main window: until the pool is idle.
  void SettlePoolOnTheClock() {
    for (int i = 0; i < 2000 && !VekGlobal::GetThreadPool().Idle(); ++i) {
      ui_.Clock().Advance(50);
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ui_.PumpUntilIdle();
  }
  std::vector<UINT> OpenedMessages() const {
    std::vector<UINT> messages;
    for (const OpenedFrame& o : opened_) messages.push_back(o.message);
    return messages;
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::HomeworkRoutes> routes_;
  WaitingFrames waiting_;
  std::vector<OpenedFrame> opened_;
};

TEST_F(HomeworkEndToEndTest, ModuleWorkFromTheTabIsTimedStoredAndReported) {
  routes_->Add({1, "data",
                R"({"id":"21","set_id":"P21","name":"听力作业","first_column_id":"5","first_column_name":"听力",)"
                R"("resource_id":"r-21","use_time":100,"limit_time":0,"status":1,"total_point":100,)"
                R"("end":4102444800})"});
  routes_->Add({1, "data",
                R"({"id":"22","set_id":"P22","name":"另一个","first_column_id":"5","use_time":0,"status":1,)"
                R"("end":4102444800})"});
  CMainFrameWnd* frame = OpenMain();

  // The homework tab: the list, then its first page, both from the service.
  ASSERT_TRUE(::PostMessage(main_, WM_OPEN_HOMEWORK_TAB, 0, 0));
  ui_.PumpUntilIdle();
  ASSERT_NE(dynamic_cast<CHomeworkWndController*>(frame->Pages().Current()), nullptr);
  EXPECT_GE(service_->CallCount("g/homework/list"), 2);
  EXPECT_EQ(waiting_.Shown(), 2) << "the list and its page, each under the loading window";
  ASSERT_NE(Card(frame, "21"), nullptr);
  ASSERT_NE(Card(frame, "22"), nullptr);
  EXPECT_EQ(HomeworkList::GetHomework("21").UseTime, 100);

  // The card's module work, as the homework's page asks for it: the timing starts from the
  // stored time and the practice window opens.
  auto* work = new PageJumpRequest;
  work->moduleName = "Listen";
  work->text3 = "P21";
  work->homeworkId = "21";
  ASSERT_TRUE(::PostMessage(main_, WM_MAIN_OPEN_MODULE_WORK, reinterpret_cast<WPARAM>(work), 0));
  ui_.PumpUntilIdle();
  EXPECT_EQ(OpenedMessages(), std::vector<UINT>{WM_OPEN_LISTEN_ITEM});
  EXPECT_EQ(context_.homeworkTime.TimedHomework(), "21");
  EXPECT_EQ(context_.homeworkTime.GetCostNow("21"), 100);

  // 50 s in the practice window, then the return: the whole time is stored at once (before the
  // tab's refresh) and reported on the pool.
  ui_.Clock().Advance(50'000);
  EXPECT_EQ(context_.homeworkTime.GetCostNow("21"), 150);
  ::SendMessage(main_, WM_RETURN_TO_MAIN, 0, 0);
  EXPECT_EQ(HomeworkList::GetHomework("21").UseTime, 150);
  EXPECT_EQ(context_.homeworkTime.TimedHomework(), "");
  ASSERT_TRUE(WaitForCalls("m/homework/set-use-time", 1));
  const fake::ServiceCall report = service_->Calls("m/homework/set-use-time").front();
  EXPECT_EQ(report.Param("homework_id"), "21");
  EXPECT_EQ(report.Param("resource_id"), "r-21");
  EXPECT_EQ(report.Param("use_time"), "150");
  EXPECT_EQ(report.Param("reset"), "0");
  EXPECT_EQ(report.Param("token"), "tok-e2e");

  // The return closed the practice window and showed the main window again; nothing is timed
  // or reported twice.
  ui_.PumpUntilIdle();
  EXPECT_EQ(mainframetest::TestFrame::alive.load(), 0);
  EXPECT_TRUE(::IsWindowVisible(main_));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(service_->CallCount("m/homework/set-use-time"), 1);
}

TEST_F(HomeworkEndToEndTest, ReadingWritingResultFillsTheTablesBeforeTheReportOpens) {
  for (const char* id : {"31", "32"}) {
    routes_->Add({2, "read_write",
                  std::string(R"({"id":")") + id +
                      R"(","set_id":"0","name":"读写","first_column_id":"10","use_time":70,"status":2,)"
                      R"("complete":100,"end":4102444800})"});
  }
  service_->Script("m/homework/struct", {ServiceReply::Ok(R"({"combination":[{"id":"c1","name":"C","question":[
      {"id":"q1","type":1,"info":[{"order":1,"answer":"A","point":2},{"order":2,"answer":"B","point":2}]}]}]})")});
  service_->Script("m/homework/info", {ServiceReply::Ok(R"({"seq_id":"s","use_time":70,"score":[
      {"combination_id":"c1","question_id":"q1","order":2,"timestamp":1,"client_time":0,"real_score":2,
       "answer":"B"}]})")});
  CMainFrameWnd* frame = OpenMain();
  auto* homework = new CHomeworkWndController(&frame->PaintManager(), MainOpeners(), *mainSession_, resourceRows_,
                                              &context_.homeworkPage, mainRun_->repayHintDue);
  homework->HandOpeners(homework->FrameOpeners(), &controllerMakers_.PageFrames());  // the table the test replaced
  frame->Pages().SetController(homework);

  // A "reading_result" notification of the two homework: the first one's answer report.
  auto* notice = new MSG_Detail;
  notice->kind = 4;
  notice->homeworkIds = {"31", "32"};
  ASSERT_TRUE(::PostMessage(main_, WM_OPEN_NOTIFICATION, reinterpret_cast<WPARAM>(notice), 0));
  ui_.PumpUntilIdle();

  ASSERT_EQ(service_->CallCount("m/homework/struct"), 1);
  EXPECT_EQ(service_->Calls("m/homework/struct").front().Param("id"), "31");
  EXPECT_EQ(service_->Calls("m/homework/info").front().Param("homework_id"), "31");
  ASSERT_FALSE(opened_.empty());
  for (const OpenedFrame& o : opened_) {
    SCOPED_TRACE(o.message);
    EXPECT_EQ(o.message, WM_OPEN_WRITE_REPORT);
    EXPECT_EQ(o.homeworkId, "31");
    EXPECT_EQ(o.rwInfoRows, 2) << "the structure is stored before the report opens";
    EXPECT_EQ(o.rwResultRows, 2) << "and the answers";
  }
  EXPECT_EQ(Int("select count(*) from rw_result where HomeworkID='31' and Input='B' and IsHandled=1"), 1);
  EXPECT_TRUE(FrameState::homeworkResultView.load());
  EXPECT_EQ(context_.homeworkTime.TimedHomework(), "") << "a result view is not timed";
}

// The homework's road through its home page on the real main window and the program's own
// windows: the tab's card opens the home page over the hidden main window; its practise button
// hands the listening work to the main window (1177), which starts the use timing and opens the
// listening window on the imported paper; its read item records the fake microphone's espeak-ng
// answer through MicTap and the scripted engine host scores it; the score's upload
// ("m/audio/sync-v2") reports the homework complete, and the window's result display opens the
// feedback window over the practice window by itself; the window's close button returns (1228):
// the time is reported and the tab reloads its list (whose rows, the stored use time among them,
// are the service's from then on).
TEST_F(HomeworkEndToEndTest, TheHomePageOpensTheListeningWorkAndTheReturnReportsAndRefreshes) {
  const std::vector<espeak_fixture::recording> speech = espeak_fixture::read_list("listen_paper");
  ASSERT_EQ(speech.size(), 2u) << "the espeak-ng list listen_paper was not made";
  ImportListenPaper();
  // The paper's pages and material, where the listening window reads them.
  ASSERT_TRUE(paperfix::WriteListenPaperFiles(dir_ + "/Paper/7301", speech[0].wav));
  CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
  routes_->Add({1, "data",
                R"({"id":"41","set_id":"7301","name":"听力作业","first_column_id":"5","first_column_name":"听说同步",)"
                R"("resource_id":"r-41","use_time":20,"status":0,"complete":0,"operation":2,"total_point":100,)"
                R"("end":4102444800})"});
  // The main window's upload loop reports the score: the service answers the homework complete.
  auto reserved = std::make_shared<std::atomic<int>>(0);
  service_->AddRoute("m/file/pre-upload", [reserved](const fake::ServiceCall&) {
    return ServiceReply::Ok("{\"id\":\"file-" + std::to_string(++*reserved) + "\"}");
  });
  service_->Script("m/audio/sync-v2",
                   {ServiceReply::Ok(R"({"point":80,"total_point":100,"avg_point":80,"complete":100})")});
  // The fake microphone says the answer; the scripted engine host scores every recording 4.
  itemtest::UseFakeMicSaying(dir_ + "/answer.wav", speech[1].wav, dir_);
  testutil::ScratchDir records("/tmp/vek-homework-road-XXXXXX");
  const DWORD hostPid = itemtest::StartScriptedHost(records.path(), "0\t4.0\n");
  ASSERT_NE(hostPid, 0u);
  struct HostStop {
    DWORD pid;
    ~HostStop() {
      itemtest::StopScriptedHost(pid);
      winmm::UseSystemDevices();
    }
  } hostStop{hostPid};

  CFrameFactory real;
  CMainFrameWnd* frame = OpenMainWithProgramFrames(real);
  ASSERT_NE(dynamic_cast<CHomeworkWndController*>(frame->Pages().Current()), nullptr);
  const int listLoads = service_->CallCount("g/homework/list");
  CControlUI* card = Card(frame, "41");
  ASSERT_NE(card, nullptr);
  CControlUI* button = frame->PaintManager().FindSubControlByName(card, "Homework_WorkItem");
  frame->PaintManager().SendNotify(button, "click");
  ui_.PumpUntilIdle();

  // The home page, the main window hidden behind it.
  HWND pageWindow = ::FindWindow(CHomeworkHomePageFrame::kClassName, nullptr);
  ASSERT_NE(pageWindow, nullptr) << Log().substr(Log().size() > 4000 ? Log().size() - 4000 : 0);
  EXPECT_TRUE(::IsWindowVisible(pageWindow));
  EXPECT_FALSE(::IsWindowVisible(main_));
  auto* page = dynamic_cast<CHomeworkHomePageFrame*>(apptest::FrameOf(pageWindow));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(std::string(page->PaintManager().FindControl("LbUnitName")->GetText()), "听力作业");
  EXPECT_EQ(std::string(page->PaintManager().FindControl("BtnPractice")->GetText()), "开始作业");

  // Practise: the work goes to the main window, the page closes, the listening window opens for
  // the homework with its use time counted on from the stored 20 s.
  page->PaintManager().SendNotify(page->PaintManager().FindControl("BtnPractice"), "click");
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(pageWindow));
  HWND listen = ::FindWindow(CListenItemFrameWnd::kClassName, nullptr);
  ASSERT_NE(listen, nullptr);
  auto* window = dynamic_cast<CListenItemFrameWnd*>(apptest::FrameOf(listen));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ItemCount(), 7);
  EXPECT_EQ(context_.homeworkTime.TimedHomework(), "41");
  EXPECT_EQ(context_.homeworkTime.GetCostNow("41"), 20);
  EXPECT_TRUE(FrameState::homeworkLaunched.load()) << "opened unfinished from the tab";
  const std::uint64_t practiceStart = ui_.Clock().NowMs();

  // The read item: its material plays to its end, then the student records the answer.
  CControlUI* node = window->PaintManager().FindControl("TreeChild_5");
  ASSERT_NE(node, nullptr);
  TNotifyUI choose;
  choose.sType = DUI_MSGTYPE_SELECTCHANGED;
  choose.pSender = node;
  window->OnSelectChanged(choose);
  auto shown = [window](const char* name) {
    CControlUI* c = window->PaintManager().FindControl(name);
    return c != nullptr && c->IsVisible();
  };
  ASSERT_TRUE(PumpRealTimeUntil([&] { return shown("btnStartRecord"); }));
  window->PaintManager().SendNotify(window->PaintManager().FindControl("btnStartRecord"), "click");
  ASSERT_TRUE(WaitForMicContent(speech[1].wav.size() - 44));
  ui_.Advance(4'000);  // the recording step's time runs out: the answer goes to the host

  // The host's score is stored and queued, the upload loop reports it, the service answers the
  // homework complete, and the result display opens the feedback window over the practice
  // window by itself (nothing of the test asks for it).
  HWND feedback = nullptr;
  ASSERT_TRUE(PumpRealTimeUntil([&] {
    feedback = ::FindWindow(CHomeworkFeedbackFrame::kClassName, nullptr);
    return feedback != nullptr && ::IsWindowVisible(feedback);
  })) << "score rows " << Int("select count(*) from HistoryScore") << ", sync calls "
      << service_->CallCount("m/audio/sync-v2") << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_EQ(Int("select count(*) from HistoryScore where ItemID in (select ItemID from Item where PublishID = 'R_1')"),
            1);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID = '41' and IsUploadRec = 1"), 1);
  ASSERT_GE(service_->CallCount("m/audio/sync-v2"), 1);
  const fake::ServiceCall sync = service_->Calls("m/audio/sync-v2").front();
  EXPECT_EQ(sync.Param("homework_id"), "41");
  EXPECT_EQ(sync.Param("set_id"), "7301");
  EXPECT_GT(std::stod(sync.Param("score")), 0);
  EXPECT_EQ(HomeworkList::GetHomework("41").Complete, 100);
  // Centred over the practice window, owned by it.
  RECT over{}, under{};
  ::GetWindowRect(feedback, &over);
  ::GetWindowRect(listen, &under);
  EXPECT_EQ((over.left + over.right) / 2, (under.left + under.right) / 2);
  EXPECT_EQ((over.top + over.bottom) / 2, (under.top + under.bottom) / 2);
  EXPECT_EQ(::GetWindow(feedback, GW_OWNER), listen);

  // The listening window's close button: back to the main window, which stores and reports the
  // time and reloads the tab's list.
  const int practised = static_cast<int>((ui_.Clock().NowMs() - practiceStart) / 1000);
  window->PaintManager().SendNotify(window->PaintManager().FindControl("Common_CloseBtn"), "click");
  ui_.PumpUntilIdle();
  EXPECT_EQ(context_.homeworkTime.TimedHomework(), "");
  ASSERT_TRUE(WaitForCalls("m/homework/set-use-time", 1));
  const fake::ServiceCall report = service_->Calls("m/homework/set-use-time").front();
  EXPECT_EQ(report.Param("homework_id"), "41");
  EXPECT_NEAR(std::stoi(report.Param("use_time")), 20 + practised, 1) << "the stored 20 s and the practice";
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindowVisible(main_));
  EXPECT_FALSE(::IsWindow(listen));
  EXPECT_GT(service_->CallCount("g/homework/list"), listLoads) << "the tab's list is loaded again";
  if (::IsWindow(feedback)) ::DestroyWindow(feedback);
  SettlePoolOnTheClock();
}

// The study plan on the real main window: the "StudyPlan" module entry opens the plan window
// (1303), which loads the current plan; "BtnAction" opens its first unfinished homework through
// 1177 in the listening window; closing that window activates the open plan window again (1303
// naming 1304), which reloads its plan: one plan window throughout.
TEST_F(HomeworkEndToEndTest, TheStudyPlanOpensItsHomeworkAndIsRefreshedWhenItCloses) {
  ImportListenPaper();
  fake::PlanRoutes plans(*service_);
  fake::PlanEntry plan;
  plan.json = R"({"id":"p1","name":"三月学习计划","type":1,"begin":10,"end":4102444800,"remark":"",)"
              R"("complete":0,"complete_count":0,"homework_count":2})";
  plan.homework = {
      {"data", R"({"id":"40","set_id":"7300","name":"已做","first_column_id":"5","status":1,"complete":100,)"
               R"("week":1,"order":1})"},
      {"data", R"({"id":"41","set_id":"7301","name":"听力作业","first_column_id":"5","first_column_name":"听说同步",)"
               R"("status":0,"complete":0,"week":1,"order":2,"total_point":100,"end":4102444800})"},
  };
  plans.Add(plan);
  CFrameFactory real;
  CMainFrameWnd* frame = OpenMainWithProgramFrames(real);

  // The module entry.
  CButtonUI entry;
  entry.SetName("work_module");
  entry.SetUserData("StudyPlan");
  TNotifyUI click;
  click.sType = DUI_MSGTYPE_CLICK;
  click.pSender = &entry;
  frame->Notify(click);
  ui_.PumpUntilIdle();
  const HWND planWindow = ::FindWindow("StudyPlanFrame", nullptr);
  ASSERT_NE(planWindow, nullptr);
  auto* planFrame = dynamic_cast<CStudyPlanFrame*>(apptest::FrameOf(planWindow));
  ASSERT_NE(planFrame, nullptr);
  ASSERT_NE(planFrame->ShownPlan(), nullptr);
  EXPECT_EQ(planFrame->ShownPlan()->id, "p1");
  EXPECT_EQ(service_->CallCount("g/homework/plan-detail"), 1);
  EXPECT_EQ(Int("select count(*) from homeworklist"), 2) << "the plan's homework";

  // The first homework still to do, in the listening window.
  planFrame->PaintManager().SendNotify(planFrame->PaintManager().FindControl("BtnAction"), "click");
  ui_.PumpUntilIdle();
  const HWND listen = ::FindWindow(CListenItemFrameWnd::kClassName, nullptr);
  ASSERT_NE(listen, nullptr);
  auto* window = dynamic_cast<CListenItemFrameWnd*>(apptest::FrameOf(listen));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(context_.homeworkTime.TimedHomework(), "41");

  // Closing it: the plan window is asked to refresh itself (its current plan again).
  const int lists = service_->CallCount("g/homework/plan-list");
  window->PaintManager().SendNotify(window->PaintManager().FindControl("Common_CloseBtn"), "click");
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(listen));
  EXPECT_TRUE(::IsWindow(planWindow));
  EXPECT_EQ(::FindWindow("StudyPlanFrame", nullptr), planWindow);
  EXPECT_EQ(::FindWindowEx(nullptr, planWindow, "StudyPlanFrame", nullptr), nullptr) << "no second plan window";
  EXPECT_EQ(service_->CallCount("g/homework/plan-list"), lists + 1) << "1304 reloaded the current plan";
  EXPECT_EQ(planFrame->ViewMode(), 0);

  SettlePoolOnTheClock();
  ::DestroyWindow(planWindow);
  ui_.PumpUntilIdle();
}

}  // namespace
