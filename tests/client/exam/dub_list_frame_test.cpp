// The dubbing list window against the fake web service on loopback ("m/dub/list" and the cover
// files), with the picture cache and the pool's request job; a window titled as the main window
// records what the list posts to it.
#include "client/core/program_config.h"
#include "client/core/window_messages.h"
#include "client/exam/dub_list_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "client/core/dub_data.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "client/db/user_tables.h"
#include "tests/client/exam/testutil/item_window_fixture.h"
#include "client/practice/dub/dub_util.h"
#include "client/server/srv_interface.h"
#include "client/ui/frame_makers.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/paging_layout_ui.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/study_routes.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace {

using itemtest::ItemWindowFixture;

std::string Work(int id, const std::string& name, const std::string& cover, int duration, const std::string& score) {
  std::string w = "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name + "\",\"cover\":\"" + cover +
                  "\",\"duration\":" + std::to_string(duration) + ",\"experience\":2";
  if (!score.empty()) w += ",\"score\":" + score;
  return w + "}";
}

std::string Page(int total, const std::vector<std::string>& works) {
  std::string list;
  for (const std::string& w : works) list += (list.empty() ? "" : ",") + w;
  return "{\"total_count\":" + std::to_string(total) + ",\"dub\":[" + list + "]}";
}

class DubListTest : public ItemWindowFixture {
 protected:
  // The run's signed-in session and the request services the list is handed, which carry it.
  SignedInSessionRecord session_;
  // The run's configuration, whose base address (the fake service) the request services carry.
  ProgramConfigRecord config_;
  // The run's resource rows (their active item the session's), which the request services carry.
  ResourceRows resourceRows_{&session_};
  JobServices::Requests requests_ = [this] {
    JobServices::Requests requests = SignedRequests(&session_, nullptr, &config_);
    requests.rows = &resourceRows_;
    return requests;
  }();
  // The test's own dubbing data, as the run's context holds one.
  DubData dubs_;
  void SetUp() override {
    ItemWindowFixture::SetUp();
    // The pager's own class, for this program's other tests only while this one runs.
    SetOwnControlFactory("PagingLayout", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CPagingLayoutUI; });
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    files_ = std::make_unique<fake::FileHost>(server_);
    // The test environment keeps the plain address.
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(server_.BaseUrl().c_str());
    ResourceRow row;
    row.ID = "item-1";
    row.ResID = "res-7";
    row.ParentID = "parent-3";
    resourceRows_.SetCurrentUserInfo(row);
    session_.SetToken("tok-dub");  // the run's session the list's request services carry
    dubs_.ClearGroups();
  }
  void TearDown() override {
    SetOwnControlFactory("PagingLayout", nullptr);
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    Pump();
    // Requests still running finish against the fakes before these go.
    EXPECT_TRUE(PumpUntil([] { return VekGlobal::GetThreadPool().Idle(); }));
    Pump();
    server_.Stop();
    service_.reset();
    resourceRows_.ClearCurrentUserInfo();
    dubs_.ClearGroups();
    ItemWindowFixture::TearDown();
  }
  void OpenList() {
    frame_ = new CDubListFrame(dubs_, openers_, requests_);
    ASSERT_NE(frame_->Create(nullptr, "Vek", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 960, 640), nullptr);
    Pump();
  }
  DuiLib::CContainerUI* List() {
    return static_cast<DuiLib::CContainerUI*>(frame_->PaintManager().FindControl("LyDubList")->GetInterface("IContainer"));
  }
  CPagingLayoutUI* Pager() {
    return static_cast<CPagingLayoutUI*>(frame_->PaintManager().FindControl("LyPaging")->GetInterface("PagingLayout"));
  }
  DuiLib::CControlUI* Sub(int item, const char* name) {
    return frame_->PaintManager().FindSubControlByName(List()->GetItemAt(item), name);
  }
  int StatusPage(int item) {
    return static_cast<DuiLib::CTabLayoutUI*>(Sub(item, "TabScoreStatus")->GetInterface("TabLayout"))->GetCurSel();
  }
  bool WaitForItems(int count) { return PumpUntil([&] { return List()->GetCount() == count; }); }
  int CachedFiles() {
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/temp/ImageFile", ec)) n += entry.is_regular_file() ? 1 : 0;
    return n;
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::FileHost> files_;
  CDubListFrame* frame_ = nullptr;
};

TEST_F(DubListTest, FirstPageShowsEachWorkByItsScoreRecord) {
  const std::string cover = files_->AddFile("/covers/lion.png", "png-bytes");
  fake::AddDubListRoute(*service_, {Page(3, {Work(5, "狮子王", cover, 65000, "{\"complete_rate\":100,\"avg_point\":88}"),
                                             Work(6, "Frozen", "", 30000, "{\"complete_rate\":99,\"avg_point\":95}"),
                                             Work(7, "Up", "", 9000, "")})});
  OpenList();
  ASSERT_TRUE(WaitForItems(3));

  // The request: the active item's parent and resource, module 4, the pager's ten a page, no
  // offset for the first page.
  const auto calls = service_->Calls("m/dub/list");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Param("token"), "tok-dub");
  EXPECT_EQ(calls[0].Param("parent_resource_id"), "parent-3");
  EXPECT_EQ(calls[0].Param("resource_id"), "res-7");
  EXPECT_EQ(calls[0].Param("module"), "4");
  EXPECT_EQ(calls[0].Param("sort_by"), "1");
  EXPECT_EQ(calls[0].Param("limit"), "10");
  EXPECT_FALSE(calls[0].HasParam("offset"));
  EXPECT_FALSE(calls[0].HasParam("dub_id"));

  EXPECT_EQ(std::string(Sub(0, "LblDubName")->GetText()), "狮子王");
  EXPECT_EQ(std::string(Sub(0, "LblDubName")->GetToolTip()), "狮子王");
  EXPECT_EQ(std::string(Sub(0, "LblDubTime")->GetText()), "01:05");
  EXPECT_EQ(std::string(Sub(0, "BtnDubGo")->GetUserData()), "5");
  struct Case {
    int item;
    int page;
    std::string star;
    std::string status;
    std::string go;  // a finished work is dubbed again, the others dubbed
  } cases[] = {
      {0, 0, "ListItem\\Icon_Star_8.png", "", "重新配音"},  // complete: stars of 88
      {1, 1, "", "未完成", "去配音"},                          // 99 percent is not complete
      {2, 0, "", "", "去配音"},                                // never dubbed: the layout's defaults
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusPage(c.item), c.page) << c.item;
    EXPECT_EQ(std::string(Sub(c.item, "ItemStar")->GetBkImage()), c.star) << c.item;
    EXPECT_EQ(std::string(Sub(c.item, "ItemStatus")->GetText()), c.status) << c.item;
    EXPECT_EQ(std::string(Sub(c.item, "BtnDubGo")->GetText()), c.go) << c.item;
  }
  // The cover arrives through the picture cache.
  EXPECT_TRUE(PumpUntil([&] { return std::string(Sub(0, "LyCover")->GetBkImage()).find("ImageFile") != std::string::npos; }));
  EXPECT_EQ(files_->DownloadCount("/covers/lion.png"), 1);
  EXPECT_EQ(Pager()->GetPageCount(), 1);
}

TEST_F(DubListTest, ChangingThePageDropsTheCoversStillLoading) {
  fake::FileOptions slow;
  slow.delayMs = 600;
  const std::string a = files_->AddFile("/covers/a.png", "a", slow);
  const std::string b = files_->AddFile("/covers/b.png", "b", slow);
  const std::string c = files_->AddFile("/covers/c.png", "c", slow);
  std::vector<std::string> first;
  for (int i = 0; i < 10; ++i) first.push_back(Work(100 + i, "w" + std::to_string(i), i == 0 ? a : i == 1 ? b : "", 1000, ""));
  fake::AddDubListRoute(*service_, {Page(12, first), Page(12, {Work(200, "second", c, 1000, ""), Work(201, "third", "", 1000, "")})});
  OpenList();
  ASSERT_TRUE(WaitForItems(10));
  EXPECT_EQ(Pager()->GetPageCount(), 2);
  ASSERT_TRUE(PumpUntil([&] { return files_->DownloadCount("/covers/a.png") == 1; })) << "the first cover is on its way";

  // The student picks page 2; the pager tells the list 500 ms later.
  Pager()->SelectPage(1);
  harness_->Advance(600);
  ASSERT_TRUE(WaitForItems(2));
  const auto calls = service_->Calls("m/dub/list");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Param("offset"), "1");
  // Every cover asked for is downloaded (the old ones too); the old ones land nowhere, the new
  // page's own cover on its work.
  ASSERT_TRUE(PumpUntil([&] { return CachedFiles() == 3; }));
  ASSERT_TRUE(PumpUntil([&] { return std::string(Sub(0, "LyCover")->GetBkImage()).find("ImageFile") != std::string::npos; }));
  for (int i = 0; i < 20; ++i) {  // time for a dropped picture to reach the UI thread, were it sent
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(std::string(Sub(1, "LyCover")->GetBkImage()), "") << "an old page's cover on the new page";
  EXPECT_EQ(files_->DownloadCount("/covers/c.png"), 1);
}

// The student picks page 2, then page 3 before page 2 has answered; page 3 answers at once and
// page 2 only afterwards. The list, the pager and the dub data stay on page 3.
TEST_F(DubListTest, AnEarlierPageAnsweredLateIsDropped) {
  struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  std::vector<std::string> first, second;
  for (int i = 0; i < 10; ++i) {
    first.push_back(Work(100 + i, "p1-" + std::to_string(i), "", 1000, ""));
    second.push_back(Work(200 + i, "p2-" + std::to_string(i), "", 1000, ""));
  }
  const std::string pages[] = {Page(30, first), Page(40, second),
                               Page(30, {Work(300, "p3-a", "", 1000, ""), Work(301, "p3-b", "", 1000, "")})};
  service_->AddRoute("m/dub/list", [gate, pages](const fake::ServiceCall& call) {
    const int offset = call.HasParam("offset") ? std::atoi(call.Param("offset").c_str()) : 0;
    if (offset == 1) {  // the second page waits (bounded) until the test lets it answer
      std::unique_lock<std::mutex> lock(gate->lock);
      gate->opened.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
    }
    return fake::ServiceReply::Ok(pages[offset < 3 ? offset : 2]);
  });
  auto openGate = [gate] {
    std::lock_guard<std::mutex> lock(gate->lock);
    gate->open = true;
    gate->opened.notify_all();
  };
  const std::shared_ptr<void> openAtEnd(nullptr, [&](void*) { openGate(); });  // also on a failed assertion
  OpenList();
  ASSERT_TRUE(WaitForItems(10));
  ASSERT_EQ(Pager()->GetPageCount(), 3);

  Pager()->SelectPage(1);
  harness_->Advance(600);
  ASSERT_TRUE(PumpUntil([&] { return service_->CallCount("m/dub/list") == 2; }));
  Pager()->SelectPage(2);
  harness_->Advance(600);
  const bool drawn = WaitForItems(2);
  openGate();
  ASSERT_TRUE(drawn);
  EXPECT_EQ(std::string(Sub(0, "LblDubName")->GetText()), "p3-a");
  // The second page's answer comes back and its job ends; whatever it posted has run.
  ASSERT_TRUE(PumpUntil([] { return VekGlobal::GetThreadPool().Idle(); }));
  Pump();

  const auto calls = service_->Calls("m/dub/list");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].Param("offset"), "1");
  EXPECT_EQ(calls[2].Param("offset"), "2");
  ASSERT_EQ(List()->GetCount(), 2) << "the late page was drawn";
  EXPECT_EQ(std::string(Sub(0, "LblDubName")->GetText()), "p3-a");
  EXPECT_EQ(std::string(Sub(1, "LblDubName")->GetText()), "p3-b");
  EXPECT_EQ(Pager()->GetCurPage(), 2);
  EXPECT_EQ(Pager()->GetPageCount(), 3) << "the late page's total was taken";
  const auto held = dubs_.GetDubGroup(DubUtil::kExamModule, false);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->items.size(), 2u) << "the late page replaced the latest in the dub data";
  EXPECT_EQ(held->items[0]->name, "p3-a");
}

TEST_F(DubListTest, ClosingBeforeTheAnswerDrawsNothingAndTellsTheMainWindow) {
  fake::AddDubListRoute(*service_, {Page(1, {Work(5, "late", "", 1000, "")})}, 400);
  OpenList();
  EXPECT_EQ(List()->GetCount(), 0);
  // The close button: the window goes and the main window hears 1228.
  const HWND hwnd = frame_->GetHWND();
  DuiLib::CControlUI* close = frame_->PaintManager().FindControl("BtnClose");
  frame_->PaintManager().SendNotify(close, "click");
  frame_ = nullptr;  // deleted with its window
  Pump();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(MainGot(WM_RETURN_TO_MAIN).size(), 1u);
  // The answer still arrives and is stored, but nobody draws it.
  ASSERT_TRUE(PumpUntil([this] { return dubs_.GetDubGroup(DubUtil::kExamModule, false) != nullptr; }));
  for (int i = 0; i < 20; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(dubs_.GetDubGroup(DubUtil::kExamModule, false)->items.size(), 1u);
}

TEST_F(DubListTest, RefreshRedrawsFromTheDataHeldAndTheGoButtonOpensTheWork) {
  fake::FileOptions slow;
  slow.delayMs = 300;
  const std::string cover = files_->AddFile("/covers/a.png", "a", slow);
  fake::AddDubListRoute(*service_, {Page(2, {Work(5, "a", cover, 1000, ""), Work(9, "b", "", 1000, "")})});
  OpenList();
  ASSERT_TRUE(WaitForItems(2));
  // The refresh comes while the cover is still loading: the old controls go, the new ones get it.
  ::SendMessage(frame_->GetHWND(), WM_REFRESH_LIST, 0, 0);
  EXPECT_EQ(List()->GetCount(), 2) << "redrawn, not appended";
  EXPECT_EQ(service_->CallCount("m/dub/list"), 1) << "no new request";
  EXPECT_TRUE(PumpUntil([&] { return std::string(Sub(0, "LyCover")->GetBkImage()).find("ImageFile") != std::string::npos; }));

  frame_->PaintManager().SendNotify(Sub(1, "BtnDubGo"), "click");
  const auto opened = dubs_.OpenCalls();  // the run's dubbing data notes the opening
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].window, frame_->GetHWND());
  EXPECT_EQ(opened[0].caller, "DubListFrame");
  EXPECT_EQ(opened[0].dubId, "9");
  EXPECT_EQ(opened[0].module, 4);
  // The opening asks the main window for the practice window (1295) once its job has run.
  ASSERT_TRUE(PumpUntil([&] { return !MainGot(WM_OPEN_DUB_PRACTICE).empty(); }));
  std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(MainGot(WM_OPEN_DUB_PRACTICE)[0].wParam));
  EXPECT_EQ(request->id, "DubListFrame");
  EXPECT_EQ(request->name, "") << "no homework id: the work is practised outside any homework";
  EXPECT_EQ(request->number5, 4);
  EXPECT_STREQ(frame_->GetWindowClassName(), "DubListFrame");
  FrameMakers makers;
  CDubListFrame::RegisterMaker(makers, dubs_, openers_, requests_);
  MadeFrame made = makers.Make("CDubListFrame", FrameArgs());
  EXPECT_NE(dynamic_cast<CDubListFrame*>(made.window), nullptr);
  delete made.window;
}

TEST(DubListReplyTest, ReadsWorksAndRefusesWhatIsNotAList) {
  DubGroup group;
  ASSERT_TRUE(DubUtil::ParseDubList(
      R"({"total_count":"7","dub":[{"id":"3","name":"x","duration":"4000","score":{"complete_rate":"100","avg_point":91.6}},
          {"id":4,"score":null},{"id":3,"name":"again"},7]})",
      group));
  EXPECT_EQ(group.total_count, 7);
  ASSERT_EQ(group.items.size(), 2u);
  EXPECT_EQ(group.items[0]->name, "again") << "a repeated id replaces the earlier work in its place";
  EXPECT_EQ(group.items[0]->score, nullptr);
  EXPECT_EQ(group.items[1]->id, 4);
  EXPECT_EQ(group.items[1]->score, nullptr) << "a score that is not an object is no record";

  DubGroup kept;
  kept.total_count = 5;
  for (const char* bad : {"", "[]", "{\"dub\":{}}", "{\"total_count\":3}", "not json"}) {
    EXPECT_FALSE(DubUtil::ParseDubList(bad, kept)) << bad;
    EXPECT_EQ(kept.total_count, 5) << bad;
  }
}

}  // namespace
