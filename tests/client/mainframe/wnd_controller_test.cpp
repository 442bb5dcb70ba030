// The page controller base: the control-name splitter, the star rating, the page-script
// helpers and the frame map with its page-frame dispatcher, on the kit's manual clock.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/page_frame_openers.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/mainframe/testutil/test_frame.h"
#include "client/mainframe/wnd_controller.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;
using mainframetest::TestFrame;

namespace {

TEST(WndControllerNames, SplitControlNameByTheLastUnderscore) {
  const struct {
    const char* name;
    const char* prefix;
    const char* suffix;
    int number;
  } cases[] = {
      {"Homework_WorkItem_3", "Homework", "WorkItem", 3},
      {"Main_ExamineBtn", "Main", "ExamineBtn", 0},
      {"OpTbBook", "OpTbBook", "", 0},
      {"Listen_Item_0", "Listen_Item", "0", 0},
      {"WorkItem_7", "", "WorkItem", 7},
      {"A_B_C_12", "A_B", "C", 12},
      {"Module_Item_12abc", "Module", "Item", 12},
      {"Trailing_", "Trailing", "", 0},
      {"", "", "", 0},
  };
  for (const auto& c : cases) {
    CString prefix = "x", suffix = "x";
    int number = -5;
    CWndController::SplitControlName(c.name, prefix, suffix, number);
    EXPECT_EQ(std::string(prefix), c.prefix) << c.name;
    EXPECT_EQ(std::string(suffix), c.suffix) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
}

TEST(WndControllerNames, StarRatingByScore) {
  const struct {
    double score;
    double rating;
  } cases[] = {{95, 5}, {94.9, 4.5}, {50, 2.5}, {49.9, 2}, {0, 0}, {10, 0.5}, {100, 5}, {9.99, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CWndController::StarRating(c.score), c.rating) << c.score;
}

// Reads a comma-separated list of script literals back as the page's script engine would.
std::vector<std::string> ParseLiteralList(const std::string& list) {
  std::vector<std::string> out;
  cJSON* array = cJSON_Parse(("[" + list + "]").c_str());
  EXPECT_NE(array, nullptr) << list;
  if (array == nullptr) return out;
  for (cJSON* item = array->child; item != nullptr; item = item->next) {
    EXPECT_TRUE(cJSON_IsString(item)) << list;
    if (cJSON_IsString(item)) out.emplace_back(item->valuestring);
  }
  cJSON_Delete(array);
  return out;
}

TEST(WndControllerScripts, OutsideTextReachesThePageUnchanged) {
  const std::vector<std::string> texts = {"it's", "say \"hi\"", "back\\slash", "two\nlines", std::string("a\x01z"),
                                          "中文答案", ""};
  CString list;
  for (const std::string& t : texts) CWndController::AppendJsStringArg(list, CString(t));
  EXPECT_EQ(ParseLiteralList(list.GetString()), texts);

  const CString joined = CWndController::JoinJsArguments("a'b", "2", "3", "4", "5", "6", "7", "8");
  EXPECT_EQ(std::string(joined), std::string("a'b\x01" "2\x01" "3\x01" "4\x01" "5\x01" "6\x01" "7\x01" "8"));
}

TEST(WndControllerScripts, BuildJsPairCallNeedsTwoPartsAndAName) {
  EXPECT_EQ(std::string(CWndController::BuildJsPairCall("showPair", "[ a'1 , \"b\" ]")),
            "showPair(\"a'1 \", \" \\\"b\\\"\")");
  const CString call = CWndController::BuildJsPairCall("f", "[x,y]");
  EXPECT_EQ(std::string(call), "f(\"x\", \"y\")");
  EXPECT_EQ(std::string(CWndController::BuildJsPairCall("f", "[x,y,z]")), "");
  EXPECT_EQ(std::string(CWndController::BuildJsPairCall("f", "x")), "");
  EXPECT_EQ(std::string(CWndController::BuildJsPairCall("alert(1);f", "[x,y]")), "");
}

class TestController : public CWndController {
 public:
  size_t Kept() const { return m_frames.size(); }
};

class WndControllerFrames : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainFrame_ = OpenMain();
    ::SetWindowPos(main_, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    controller_ = new TestController;
    controller_->HandOpeners(MainOpeners(), &pageFrames_);
    mainFrame_->Pages().SetController(controller_);
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
    EXPECT_EQ(TestFrame::alive.load(), 0);
  }
  // Installs an opener for the message that makes a frame of the size and records it.
  void OpenerFor(UINT message, int width = 400, int height = 300) {
    pageFrames_.Set(message, [this, width, height](const MainWndMsgParam& r, const MainWndMsgExtra* e, LPARAM) {
      TestFrame* frame = TestFrame::Open(width, height);
      opened_.push_back(frame);
      lastId_ = std::string(r.id);
      lastExtra_ = e != nullptr ? std::string(e->text) : "";
      return frame;
    });
  }
  RECT RectOf(HWND hwnd) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    return rc;
  }

  // The table of openers the test controller is handed, whose rows the tests replace.
  PageFrameOpeners pageFrames_;
  CMainFrameWnd* mainFrame_ = nullptr;
  TestController* controller_ = nullptr;
  std::vector<TestFrame*> opened_;
  std::string lastId_;
  std::string lastExtra_;
};

TEST_F(WndControllerFrames, SetPageIdAppendsTheMilliseconds) {
  const std::uint64_t before = CTimeUtil::GetTickMs();
  controller_->SetPageId("Me");
  const std::string key = controller_->PageKey().GetString();
  ASSERT_EQ(key.rfind("Me_", 0), 0u) << key;
  const unsigned long long ms = std::stoull(key.substr(3));
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, CTimeUtil::GetTickMs());
}

TEST_F(WndControllerFrames, CloseFramesWithExceptionsStillEmptiesTheMap) {
  TestFrame* a = TestFrame::Open();
  TestFrame* b = TestFrame::Open();
  controller_->RememberFrame(1261, a);
  controller_->RememberFrame(1262, b);
  controller_->CloseFrames({1262});
  ui_.PumpUntilIdle();
  EXPECT_EQ(controller_->Kept(), 0u);
  EXPECT_EQ(TestFrame::alive.load(), 1);  // the excepted frame lives on, forgotten
  ::DestroyWindow(b->GetHWND());
}

TEST_F(WndControllerFrames, CloseVisibleFrameClosesOnlyTheFirstVisible) {
  TestFrame* hidden = TestFrame::Open();
  TestFrame* first = TestFrame::Open();
  TestFrame* second = TestFrame::Open();
  controller_->RememberFrame(1203, hidden);
  controller_->RememberFrame(1261, second);
  controller_->RememberFrame(1208, first);
  first->ShowWindow(true, false);
  second->ShowWindow(true, false);
  EXPECT_EQ(controller_->GetVisibleFrame(), first);
  controller_->CloseVisibleFrame();
  ui_.PumpUntilIdle();
  EXPECT_EQ(controller_->FindFrame(1208), nullptr);
  EXPECT_EQ(controller_->FindFrame(1261), second);
  EXPECT_EQ(controller_->FindFrame(1203), hidden);
  EXPECT_EQ(TestFrame::alive.load(), 2);
}

TEST_F(WndControllerFrames, ShowFrameAtMovesToTheReferenceOrCentresATooWideFrame) {
  TestFrame* fits = TestFrame::Open(400, 300);
  controller_->RememberFrame(1261, fits);
  controller_->ShowFrameAt(1261);
  RECT rc = RectOf(fits->GetHWND());
  EXPECT_EQ(rc.left, 200);
  EXPECT_EQ(rc.top, 100);
  EXPECT_TRUE(::IsWindowVisible(fits->GetHWND()));

  // The reference is now the visible frame at (200, 100); 1800 wide does not fit right of it.
  TestFrame* wide = TestFrame::Open(1800, 300);
  controller_->RememberFrame(1262, wide);
  controller_->ShowFrameAt(1262);
  rc = RectOf(wide->GetHWND());
  EXPECT_EQ(rc.left, (CWindowWnd::kWorkAreaWidth - 1800) / 2);
  EXPECT_TRUE(::IsWindowVisible(wide->GetHWND()));
  EXPECT_FALSE(::IsWindowVisible(fits->GetHWND()));
}

MainWndMsgParam* Request(const char* id, bool recreate = true) {
  auto* r = new MainWndMsgParam;
  r->id = id;
  r->recreate = recreate;
  return r;
}

TEST_F(WndControllerFrames, RecreateReplacesOrReshowsTheKeptFrame) {
  OpenerFor(1261);
  ASSERT_TRUE(controller_->ShowFrame(1261, Request("p1"), 0));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_FALSE(::IsWindowVisible(main_));
  EXPECT_TRUE(::IsWindowVisible(opened_[0]->GetHWND()));

  ASSERT_TRUE(controller_->ShowFrame(1261, Request("p2"), 0));
  ui_.PumpUntilIdle();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(lastId_, "p2");
  EXPECT_EQ(TestFrame::alive.load(), 1);  // the first was closed
  EXPECT_EQ(controller_->FindFrame(1261), opened_[1]);

  opened_[1]->ShowWindow(false, false);
  ASSERT_TRUE(controller_->ShowFrame(1261, Request("p3", false), 0));
  EXPECT_EQ(opened_.size(), 2u);
  EXPECT_TRUE(::IsWindowVisible(opened_[1]->GetHWND()));
}

// The close-visible flag closes the page the request replaces, not the frame it opens: the
// sentence homework's study page (kept under 1309) opens its practice page (1208), created
// visible, and the study page goes.
TEST_F(WndControllerFrames, CloseVisibleClosesThePageShownBeforeNotTheNewOne) {
  pageFrames_.Set(1208, [this](const MainWndMsgParam&, const MainWndMsgExtra*, LPARAM) {
    TestFrame* frame = TestFrame::Open();
    frame->ShowWindow(true, false);
    opened_.push_back(frame);
    return frame;
  });
  TestFrame* study = TestFrame::Open();
  controller_->RememberFrame(1309, study);
  study->ShowWindow(true, false);
  MainWndMsgParam* r = Request("6101");
  r->closeCurrent = true;
  ASSERT_TRUE(controller_->ShowFrame(1208, r, 0));
  ui_.PumpUntilIdle();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(controller_->FindFrame(1208), opened_[0]);
  EXPECT_TRUE(::IsWindowVisible(opened_[0]->GetHWND()));
  EXPECT_EQ(controller_->FindFrame(1309), nullptr);
  EXPECT_EQ(TestFrame::alive.load(), 1);
}

TEST_F(WndControllerFrames, FollowUp1194OpensButHidesNothing) {
  OpenerFor(1261);
  OpenerFor(1262);
  ASSERT_TRUE(controller_->ShowFrame(1261, Request("p1"), 0));
  ::ShowWindow(main_, SW_SHOW);
  MainWndMsgParam* r = Request("l1");
  r->followUpMsg = 1194;
  r->followUpWParam = 7;
  ASSERT_TRUE(controller_->ShowFrame(1262, r, 0));
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindowVisible(main_));
  EXPECT_TRUE(::IsWindowVisible(opened_[0]->GetHWND()));
  EXPECT_FALSE(::IsWindowVisible(opened_[1]->GetHWND()));
  EXPECT_EQ(opened_[1]->received, std::vector<UINT>{1194});
}

TEST_F(WndControllerFrames, ModalRunsUntilTheFrameClosesAndKeepsTheMainWindow) {
  pageFrames_.Set(1261, [this](const MainWndMsgParam&, const MainWndMsgExtra*, LPARAM) {
    TestFrame* frame = TestFrame::Open();
    frame->Close(3);  // answered as soon as the modal loop runs
    opened_.push_back(frame);
    return frame;
  });
  MainWndMsgParam* r = Request("m");
  r->modal = true;
  EXPECT_TRUE(controller_->ShowFrame(1261, r, 0));
  EXPECT_TRUE(::IsWindowVisible(main_));
  EXPECT_EQ(TestFrame::alive.load(), 0);
  // The frame deleted itself: the map no longer hands it out, and a request that would re-show
  // it opens a new one instead.
  EXPECT_EQ(controller_->FindFrame(1261), nullptr);
  MainWndMsgParam* again = Request("m2", false);
  again->modal = true;
  EXPECT_TRUE(controller_->ShowFrame(1261, again, 0));
  EXPECT_EQ(opened_.size(), 2u);
}

TEST_F(WndControllerFrames, StudyPlanSitsAtTheMainWindowCorner) {
  pageFrames_.Set(1303, [this](const MainWndMsgParam&, const MainWndMsgExtra*, LPARAM) {
    TestFrame* frame = TestFrame::Open(700, 500, 600, 400);
    CWndController::PlaceAtMainWindow(frame->GetHWND(), mainWindow_.Get());
    opened_.push_back(frame);
    return frame;
  });
  ASSERT_TRUE(controller_->ShowFrame(1303, Request(""), 0));
  const RECT rc = RectOf(opened_[0]->GetHWND());
  EXPECT_EQ(rc.left, 200);
  EXPECT_EQ(rc.top, 100);
  EXPECT_EQ(rc.right - rc.left, 700);
}

// A window of the study plan's class, as the real one registers it.
class PlanWindowStandIn : public TestFrame {
 public:
  static PlanWindowStandIn* Open() {
    auto* frame = new PlanWindowStandIn;
    frame->Create(nullptr, "plan", WS_POPUP, 0, 10, 10, 300, 200);
    return frame;
  }

 protected:
  LPCTSTR GetWindowClassName() const override { return "StudyPlanFrame"; }
};

// A study plan window the current controller's map does not know (opened while another page
// controller was current) is found by its class: a request that keeps it hands it the follow-up
// and shows it, no second one is made; a request for a new window closes it first.
TEST_F(WndControllerFrames, AnOpenStudyPlanWindowIsFoundByItsClass) {
  PlanWindowStandIn* plan = PlanWindowStandIn::Open();
  const HWND window = plan->GetHWND();
  MainWndMsgParam* keep = Request("", false);
  keep->followUpMsg = WM_STUDY_PLAN_FOLLOW_UP;
  ASSERT_TRUE(controller_->ShowFrame(WM_MAIN_STUDY_PLAN, keep, 0));
  ui_.PumpUntilIdle();
  ASSERT_TRUE(::IsWindow(window));
  EXPECT_EQ(plan->received, std::vector<UINT>{WM_STUDY_PLAN_FOLLOW_UP});
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(controller_->Kept(), 1u);

  PlanWindowStandIn* other = PlanWindowStandIn::Open();
  const HWND otherWindow = other->GetHWND();
  ::DestroyWindow(window);
  MainWndMsgParam fresh;
  fresh.recreate = true;
  EXPECT_EQ(PageFrameOpeners::Find(WM_MAIN_STUDY_PLAN, MainOpeners())(fresh, nullptr, 0), nullptr) << "this factory makes none";
  EXPECT_FALSE(::IsWindow(otherWindow));
  ui_.PumpUntilIdle();
}

TEST_F(WndControllerFrames, NothingToShowLeavesEverythingAsItWas) {
  OpenerFor(1261);
  // A message of the range without a row.
  EXPECT_FALSE(controller_->ShowFrame(1174, Request("x"), 0));
  // The row that opens no frame yet.
  EXPECT_FALSE(controller_->ShowFrame(1311, Request("x"), 0));
  EXPECT_EQ(controller_->Kept(), 0u);
  // No request and nothing kept: the main window stays.
  EXPECT_FALSE(controller_->ShowFrame(1261, nullptr, 0));
  EXPECT_TRUE(::IsWindowVisible(main_));
  // No request, a kept frame: it is shown again in place of the main window.
  ASSERT_TRUE(controller_->ShowFrame(1261, Request("k"), 0));
  opened_[0]->ShowWindow(false, false);
  ::ShowWindow(main_, SW_SHOW);
  EXPECT_TRUE(controller_->ShowFrame(1261, nullptr, 0));
  EXPECT_TRUE(::IsWindowVisible(opened_[0]->GetHWND()));
  EXPECT_FALSE(::IsWindowVisible(main_));
}

TEST(MainWndRecords, DefaultsAndCorrectionModes) {
  const MainWndMsgParam r;
  EXPECT_TRUE(r.recreate);
  EXPECT_FALSE(r.modal || r.closeCurrent || r.closeOthers || r.useIdList);
  EXPECT_FALSE(r.option1 || r.option2 || r.option3 || r.option4 || r.option5);
  EXPECT_EQ(r.number1, 1);
  EXPECT_EQ(r.mode, 6);
  EXPECT_EQ(r.number5, 4);
  EXPECT_EQ(r.number2 + r.number3 + r.number4 + r.object1 + r.object2 + r.senderWnd + r.followUpWParam, 0);
  EXPECT_EQ(r.followUpMsg, 0u);
  EXPECT_TRUE(r.id.IsEmpty() && r.sourceTitle.IsEmpty() && r.idList.empty() && !r.wordContext.listData);
  const MainWndMsgExtra extra;
  EXPECT_EQ(extra.kind, 0);
  EXPECT_EQ(extra.flag, 0);
  const struct {
    int mode;
    bool correction;
  } modes[] = {{4, true}, {5, true}, {6, false}, {0, false}, {3, false}, {-4, false}};
  for (const auto& m : modes) EXPECT_EQ(IsCorrectionMode(m.mode), m.correction) << m.mode;
  // Copies take every field, the word context's shared parts included.
  MainWndMsgParam a;
  a.idList = {"1", "2"};
  a.wordContext.listData = std::make_shared<int>(3);
  a.wordContext.favourites[5101] = 1;
  const MainWndMsgParam b = a;
  EXPECT_EQ(b.idList.size(), 2u);
  EXPECT_EQ(b.wordContext.listData, a.wordContext.listData);
  EXPECT_EQ(b.wordContext.favourites.at(5101), 1);
}

// The controller's steps in order: build or reuse, follow-up (1194 stops there), close the
// current page, close the others, modal or in place.
TEST_F(WndControllerFrames, RequestStepsInOrder) {
  OpenerFor(1203);
  OpenerFor(1208);
  OpenerFor(1303);
  ASSERT_TRUE(controller_->ShowFrame(1203, Request("list"), 0));
  TestFrame* list = opened_[0];

  // recreate false with a page already there: no page is built, the page gets the follow-up.
  ASSERT_TRUE(controller_->ShowFrame(1303, Request("plan"), 0));
  TestFrame* plan = opened_[1];
  MainWndMsgParam* again = Request("plan2", false);
  again->followUpMsg = 1304;
  again->followUpWParam = 0;
  ASSERT_TRUE(controller_->ShowFrame(1303, again, 0));
  ui_.PumpUntilIdle();
  EXPECT_EQ(opened_.size(), 2u);
  EXPECT_EQ(plan->received, std::vector<UINT>{1304});
  EXPECT_TRUE(::IsWindowVisible(plan->GetHWND()));
  EXPECT_FALSE(::IsWindowVisible(list->GetHWND()));

  // closeCurrent closes the page visible now (the plan), closeOthers every other kept page.
  MainWndMsgParam* practice = Request("p");
  practice->closeCurrent = true;
  ASSERT_TRUE(controller_->ShowFrame(1208, practice, 0));
  ui_.PumpUntilIdle();
  EXPECT_EQ(controller_->FindFrame(1303), nullptr);
  EXPECT_EQ(controller_->FindFrame(1203), list);
  EXPECT_EQ(TestFrame::alive.load(), 2);
  MainWndMsgParam* alone = Request("p2");
  alone->closeOthers = true;
  ASSERT_TRUE(controller_->ShowFrame(1208, alone, 0));
  ui_.PumpUntilIdle();
  EXPECT_EQ(controller_->Kept(), 1u);
  EXPECT_EQ(TestFrame::alive.load(), 1);
  EXPECT_TRUE(::IsWindowVisible(controller_->FindFrame(1208)->GetHWND()));
  EXPECT_FALSE(::IsWindowVisible(main_));
}

TEST_F(WndControllerFrames, NoOpenerLogsThatNoPageWasFound) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(controller_->ShowFrame(1202, Request("text"), 0));  // the follow page has no row yet
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("CWndController::ShowFrame没找到对应窗口！"), std::string::npos) << err;
}

// The symbol navigation's pick (1184) travels as a heap record in the request's follow-up; on
// every path that never posts it the record is freed (LSan watches): 1187's opener makes no
// window, the post to the main window fails, no controller takes the request.
TEST_F(WndControllerFrames, AFollowUpRecordThatIsNeverPostedIsFreed) {
  auto picked = [](const char* id) {
    MainWndMsgParam* r = Request(id);
    r->followUpMsg = WM_SYMBOL_NAVI_PICK;
    r->followUpWParam = reinterpret_cast<std::uintptr_t>(new SymbolItemPick{1, 11});
    return r;
  };
  pageFrames_.Set(WM_OPEN_SYMBOL_ITEM,
                        [](const MainWndMsgParam&, const MainWndMsgExtra*, LPARAM) -> CWindowWnd* { return nullptr; });
  EXPECT_FALSE(controller_->ShowFrame(WM_OPEN_SYMBOL_ITEM, picked("no window"), 0));

  EXPECT_FALSE(
      PostPageRequest(nullptr, WM_OPEN_SYMBOL_ITEM, std::unique_ptr<MainWndMsgParam>(picked("no main window"))));

  // A follow-up value that is no record is left alone.
  MainWndMsgParam plain;
  plain.followUpMsg = 1194;
  plain.followUpWParam = 7;
  FreeUndeliveredFollowUp(plain);

  mainFrame_->Pages().SetController(nullptr);
  controller_ = nullptr;
  ::PostMessage(main_, WM_OPEN_SYMBOL_ITEM, reinterpret_cast<WPARAM>(picked("no controller")), 0);
  ui_.PumpUntilIdle();
}

TEST_F(WndControllerFrames, PostPageRequestHandsOverOrFreesTheRecords) {
  OpenerFor(1207);
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = "r";
  auto extra = std::make_unique<MainWndMsgExtra>();
  extra->text = "back";
  EXPECT_TRUE(PostPageRequest(mainWindow_.Get(), 1207, std::move(request), std::move(extra)));
  ui_.PumpUntilIdle();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(lastExtra_, "back");
  // No main window: the post fails and both records are freed here (ASan watches).
  EXPECT_FALSE(
      PostPageRequest(nullptr, 1207, std::make_unique<MainWndMsgParam>(), std::make_unique<MainWndMsgExtra>()));
  EXPECT_FALSE(PostPageRequest(nullptr, 1208, std::make_unique<MainWndMsgParam>()));
}

TEST_F(WndControllerFrames, PostedRequestsReachTheControllerAndAreFreed) {
  OpenerFor(1261);
  OpenerFor(1264);
  ::PostMessage(main_, 1261, reinterpret_cast<WPARAM>(Request("posted")), 0);
  auto* extra = new MainWndMsgExtra;
  extra->text = "voice";
  ::PostMessage(main_, 1264, reinterpret_cast<WPARAM>(Request("v")), reinterpret_cast<LPARAM>(extra));
  ui_.PumpUntilIdle();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(lastExtra_, "voice");
  EXPECT_EQ(controller_->FindFrame(1261), opened_[0]);
  EXPECT_FALSE(::IsWindowVisible(main_));

  // Without a controller the records are only freed (ASan watches both).
  mainFrame_->Pages().SetController(nullptr);
  controller_ = nullptr;
  auto* extra2 = new MainWndMsgExtra;
  ::PostMessage(main_, 1265, reinterpret_cast<WPARAM>(Request("e")), reinterpret_cast<LPARAM>(extra2));
  ui_.PumpUntilIdle();
  EXPECT_EQ(opened_.size(), 2u);
  EXPECT_EQ(TestFrame::alive.load(), 0);  // the controller's end closed its frames
}

// The page-frame table is the one list of what the main window forwards: each message it marks
// forwarded, posted to the main window, reaches its own opener with its request, and with its
// second record where the row says it carries one. 1263 (the special-training item) is one.
TEST_F(WndControllerFrames, EveryForwardedMessageReachesItsOpenerThroughTheMainWindow) {
  const std::vector<UINT> expected = {1173, 1187, 1188, 1196, 1202, 1203, 1207, 1208, 1211, 1223, 1224, 1225,
                                      1226, 1227, 1252, 1253, 1257, 1261, 1262, 1263, 1264, 1265, 1271, 1295,
                                      1296, 1297, 1298, 1299, 1300, 1301, 1303, 1306, 1308, 1309, 1311, 1312};
  const std::set<UINT> withExtra = {1207, 1264, 1265};
  std::vector<UINT> forwarded;
  for (const PageFrameRow& row : PageFrameOpeners::Rows()) {
    if (row.forwarded) forwarded.push_back(row.message);
    EXPECT_EQ(row.carriesExtra, withExtra.count(row.message) == 1) << row.message;
  }
  EXPECT_EQ(forwarded, expected);

  struct Reached {
    UINT message;
    std::string id, extra;
    TestFrame* frame;
  };
  std::vector<Reached> reached;
  for (UINT m : forwarded) {
    pageFrames_.Set(m, [&reached, m](const MainWndMsgParam& r, const MainWndMsgExtra* e, LPARAM) {
      TestFrame* frame = TestFrame::Open();
      reached.push_back({m, std::string(r.id), e != nullptr ? std::string(e->text) : "none", frame});
      return frame;
    });
  }
  for (UINT m : forwarded) {
    LPARAM lParam = 0;
    if (withExtra.count(m) == 1) {
      auto* extra = new MainWndMsgExtra;
      extra->text = "extra " + std::to_string(m);
      lParam = reinterpret_cast<LPARAM>(extra);
    }
    ASSERT_TRUE(::PostMessage(main_, m, reinterpret_cast<WPARAM>(Request(std::to_string(m).c_str())), lParam)) << m;
  }
  ui_.PumpUntilIdle();
  ASSERT_EQ(reached.size(), forwarded.size());
  for (size_t i = 0; i < reached.size(); ++i) {
    const UINT m = forwarded[i];
    EXPECT_EQ(reached[i].message, m);
    EXPECT_EQ(reached[i].id, std::to_string(m)) << "the opener of " << m << " got another message's request";
    EXPECT_EQ(reached[i].extra, withExtra.count(m) == 1 ? "extra " + std::to_string(m) : "none") << m;
    EXPECT_EQ(controller_->FindFrame(static_cast<int>(m)), reached[i].frame) << m;
  }
  EXPECT_FALSE(::IsWindowVisible(main_));
}

}  // namespace
