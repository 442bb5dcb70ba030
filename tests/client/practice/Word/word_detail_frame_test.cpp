// The word detail window on the shipped layouts, the manual clock and the fake word service: the
// three sources of its list, paging, the replay, the once-only tip, the busy toasts, a scoring
// reply with its report, favourites and what closing hands back to the source.
#include "client/practice/Word/word_detail_frame.h"

#include <gtest/gtest.h>

#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/wnd_controller.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"
#include "client/practice/Word/word_list_frame.h"
#include "client/scoring/score_error_text.h"
#include "platform/win/copydata.h"

using namespace DuiLib;

namespace word_detail_frame_test {

using fake::ServiceReply;

WordPracData Entry(int id, int inClass = 1, int grasp = 0, double point = 0, const char* link = "") {
  WordPracData w;
  w.id = id;
  w.material_id = 5000 + id;
  w.in_class = inClass;
  w.grasp = grasp;
  w.point = point;
  w.link = link;
  w.ex.id = id;
  w.ex.material_id = w.material_id;
  w.ex.content.Format("word%d", id);
  w.ex.translate.Format("n. 词%d", id);
  return w;
}

// The notebook page stands in for the notebook controller's: the page it shows.
class NotebookController : public CWndController {
 public:
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};

class WordDetailFrameTest : public wordtest::WordFixture {
 protected:
  // The test's registry of page controller makers.
  ControllerMakers controllerMakers_;
  void SetUp() override {
    WordFixture::SetUp();
    CConfigTable::SetValueNow("WordUI", "NextQuesTipShowed", "1");
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    WordFixture::TearDown();
  }
  void Open(const MainWndMsgParam& request) {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    JobServices::Scores scores;
    scores.route = &scoreRoute_;  // the run's switches: through the engine host unless a test says so
    scores.requests = requests_;  // the word requests' services
    frame_ = new CWordDetailFrame(request, scores, stores_, openers_, &controllerMakers_);
    hwnd_ = frame_->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
    ui_.PumpUntilIdle();
  }
  // A unit's words as the list window opens them.
  static MainWndMsgParam FromList(const std::vector<int>& ids, int firstMaterialId, const CString& source = "WordList") {
    MainWndMsgParam r;
    r.wordContext.sourceList = source;
    r.wordContext.idList = ids;
    r.wordContext.firstMaterialId = firstMaterialId;
    return r;
  }
  void OpenCatalog(std::vector<WordPracData> words, int firstMaterialId) {
    std::vector<int> ids;
    for (const WordPracData& w : words) ids.push_back(w.id);
    stores_.list.Replace({WordListCatalog{1, "A", std::move(words)}}, 1, {});
    Open(FromList(ids, firstMaterialId));
  }
  CControlUI* F(const char* name) { return frame_->PaintManager().FindControl(name); }
  ScoreRouteRecord scoreRoute_;
  bool Shown(const char* name) { return wordtest::Shown(frame_->PaintManager(), name); }
  std::string Text(const char* name) { return wordtest::Text(frame_->PaintManager(), name); }
  void Note(CControlUI* sender, const char* type) { Notify(frame_, sender, type); }
  void Click(const char* name) { Note(F(name), "click"); }
  void Key(WPARAM key) {
    ::SendMessage(hwnd_, WM_KEYUP, key, 0);
    ui_.PumpUntilIdle();
  }
  // The list's items ("WordItem" of each row) in order.
  std::vector<CControlUI*> Items() {
    std::vector<CControlUI*> out;
    for (int i = 0; i < frame_->Handler().Count(); ++i) out.push_back(frame_->Handler().ItemAt(i));
    return out;
  }
  CControlUI* RowPart(int position, const char* name) {
    CControlUI* item = frame_->Handler().ItemAt(position);
    return item != nullptr ? frame_->PaintManager().FindSubControlByName(item->GetParent(), name) : nullptr;
  }
  // A scoring reply for the handler's current task, as the route sends it.
  LRESULT Reply(int msgcode, const char* resultfs) {
    const CString id = frame_->Handler().GetCurrentTask()->id;
    const std::string json = std::string(R"({"id":")") + id.GetString() + R"(","task":"resultmark","content":{"msgcode":)" +
                             std::to_string(msgcode) + R"(,"resultxml":"<r/>","resultfs":")" + resultfs +
                             R"(","wav_url":"http://cdn/w.ogg","xml_url":"http://cdn/w.xml","wav_file_id":9,"xml_file_id":"10"}})";
    const LRESULT result = win::SendCopyDataText(hwnd_, json);
    ui_.PumpUntilIdle();
    return result;
  }
  // A recording in flight for the shown word, as the record button and the animation leave it.
  void Recorded() {
    auto task = frame_->Handler().GetCurrentTask();
    task->id = "T-1";
    task->recordFile = "word_5101_1_0.wav";
    task->wavPath = "/rec/word_5101_1_0.wav";
  }

  CWordDetailFrame* frame_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(WordDetailFrameTest, EachSourceFillsTheListAndItsTitle) {
  // A unit's words.
  OpenCatalog({Entry(1), Entry(2, 0, 1), Entry(3)}, 5002);
  EXPECT_EQ(Text("LblLeftTitle"), "全部单词");
  ASSERT_EQ(Items().size(), 3u);
  EXPECT_EQ(Items()[0]->GetBkColor(), 0xFFF8FBFFu);
  EXPECT_EQ(Items()[1]->GetBkColor(), 0xFFFFFFFFu);
  EXPECT_EQ(Items()[1]->GetUserData(), "5002");
  EXPECT_TRUE(static_cast<COptionUI*>(Items()[1]->GetInterface("Option"))->IsSelected());
  EXPECT_TRUE(RowPart(1, "LblWordStar")->IsVisible()) << "a word outside the class's lessons";
  EXPECT_FALSE(RowPart(0, "LblWordStar")->IsVisible());
  EXPECT_TRUE(RowPart(1, "LblFloatGrasp")->IsVisible());
  EXPECT_EQ(std::string(RowPart(2, "LblWordTxt")->GetText()), "word3");
  EXPECT_EQ(Text("ItemIdx"), "当前进度: 2/3");
  EXPECT_EQ(Text("Word"), "word2");
  EXPECT_EQ(Text("Trans"), "n. 词2");
  EXPECT_FALSE(Shown("LblEg")) << "no example";
  EXPECT_EQ(F("BtnRecord")->GetUserData(), "5002");

  // The words of a practice's result: those of WordStructStore, the favourites from the map.
  CString msg;
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {101, 102, 103}, msg, stores_.structure), 0);
  MainWndMsgParam result = FromList({5103, 5101}, 5101, "WordResult");
  result.wordContext.favourites = {{5101, 1}};
  Open(result);
  EXPECT_EQ(Text("LblLeftTitle"), "高频错词");
  ASSERT_EQ(frame_->Handler().Count(), 2);
  EXPECT_EQ(Text("ItemIdx"), "当前进度: 2/2");
  EXPECT_EQ(Text("BtnAddFav"), "已加入生词本");
  EXPECT_FALSE(RowPart(0, "LblWordStar")->IsVisible()) << "stars only for a unit's list";

  // A notebook page.
  auto page = std::make_shared<WordNotebookData_Group>();
  for (int id : {101, 102}) {
    auto item = std::make_shared<WordNotebookData>();
    item->ex = std::make_shared<WordExData>(stores_.structure.CopyWords()[static_cast<std::size_t>(id - 101)]);
    page->items.push_back(item);
  }
  MainWndMsgParam notebook = FromList({}, 5102, "NewNotebook");
  notebook.wordContext.listData = page;
  Open(notebook);
  EXPECT_EQ(Text("LblLeftTitle"), "生词本");
  EXPECT_EQ(frame_->Handler().Count(), 2);
  EXPECT_EQ(Text("Word"), "banana");

  // The source's name is compared exactly: "wordlist" loads nothing and shows no word.
  OpenCatalog({Entry(1)}, 5001);
  Open(FromList({1}, 5001, "wordlist"));
  EXPECT_EQ(frame_->Handler().Count(), 0);
  EXPECT_EQ(Text("LblLeftTitle"), "");
  EXPECT_EQ(Text("Word"), "");
  Click("CloseBtn");
  EXPECT_TRUE(main_->posted.empty()) << "no source to go back to";
}

TEST_F(WordDetailFrameTest, ArrowKeysAndButtonsPageThroughTheWords) {
  OpenCatalog({Entry(1), Entry(2), Entry(3)}, 5001);
  EXPECT_FALSE(F("PrevWord")->IsEnabled());
  EXPECT_TRUE(F("NextWord")->IsEnabled());
  Key(VK_LEFT);  // the first word: nothing before it
  EXPECT_EQ(frame_->CurrentMaterialId(), 5001);
  Key(VK_RIGHT);
  EXPECT_EQ(frame_->CurrentMaterialId(), 5002);
  EXPECT_EQ(Text("ItemIdx"), "当前进度: 2/3");
  Key(VK_DOWN);
  EXPECT_EQ(Text("Word"), "word3");
  EXPECT_TRUE(static_cast<COptionUI*>(Items()[2]->GetInterface("Option"))->IsSelected());
  EXPECT_FALSE(F("NextWord")->IsEnabled());
  Key(VK_DOWN);  // the last word: nothing after it
  EXPECT_EQ(frame_->CurrentMaterialId(), 5003);
  Key(VK_UP);
  EXPECT_EQ(frame_->CurrentMaterialId(), 5002);
  Click("PrevWord");
  EXPECT_EQ(frame_->CurrentMaterialId(), 5001);
  // A click on an item of the list shows its word.
  static_cast<COptionUI*>(Items()[2]->GetInterface("Option"))->Selected(true);
  ui_.PumpUntilIdle();
  EXPECT_EQ(Text("Word"), "word3");
}

TEST_F(WordDetailFrameTest, TheListScrollsToTheWordShown) {
  LoadUnit(1);
  std::vector<int> ids;
  for (int id = 101; id <= 112; ++id) ids.push_back(id);
  Open(FromList(ids, 5112));
  auto* list = static_cast<CContainerUI*>(F("WordList")->GetInterface("Container"));
  ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
  const int range = list->GetScrollRange().cy;
  ASSERT_GT(range, 0) << "twelve words do not fit";
  EXPECT_EQ(list->GetScrollPos().cy, 0);
  Settle(100);
  EXPECT_EQ(list->GetScrollPos().cy, range) << "at once, as far as the list goes";
  // Paging up to the first word: 20-pixel steps every 100 ms until its item is below 90.
  for (int i = 0; i < 11; ++i) Key(VK_UP);
  EXPECT_EQ(frame_->CurrentMaterialId(), 5101);
  const int first = list->GetScrollPos().cy;
  EXPECT_LT(first, range);
  for (int i = 0; i < 10; ++i) Settle(100);
  const int top = frame_->Handler().ItemAt(0)->GetPos().top;
  EXPECT_GE(top, 90);
  EXPECT_LT(top, 90 + 20) << "no step further than needed";
  EXPECT_EQ((range - list->GetScrollPos().cy) % 20, 0) << "whole steps";
}

TEST_F(WordDetailFrameTest, TheReplayShowsTheBestPointTruncated) {
  const struct {
    double point;
    const char* link;
    bool shown;
    const char* text;
    bool passed;
  } cases[] = {{85.7, "http://cdn/a.ogg", true, "85", true},
               {79.99999, "http://cdn/b.ogg", true, "79", true},
               {79.9999, "http://cdn/c.ogg", true, "79", false},
               {40, "", false, "", false}};
  for (const auto& c : cases) {
    OpenCatalog({Entry(1, 1, 0, c.point, c.link)}, 5001);
    EXPECT_EQ(Shown("TabReplay"), c.shown) << c.point;
    if (!c.shown) continue;
    CControlUI* small = F("BtnReplay_Small");
    EXPECT_TRUE(small->IsVisible());
    EXPECT_EQ(std::string(small->GetText()), c.text) << c.point;
    EXPECT_EQ(small->GetUserData(), c.link);
    EXPECT_EQ(static_cast<CLabelUI*>(small->GetInterface("Label"))->GetTextColor(), c.passed ? 0xFF00CF6Bu : 0xFFFA4F4Fu) << c.point;
    EXPECT_NE(std::string(small->GetBkImage()).find(c.passed ? "Correct" : "Wrong"), std::string::npos) << c.point;
  }
  // Playing shows the animation until the audio ends.
  OpenCatalog({Entry(1, 1, 0, 90, "/nowhere/r.wav")}, 5001);
  Click("BtnReplay_Small");
  EXPECT_TRUE(Shown("GifReplay_Small"));
  EXPECT_FALSE(Shown("BtnReplay_Small"));
  ::SendMessage(hwnd_, WM_MEDIA_END, reinterpret_cast<WPARAM>(frame_->Handler().GetPlayer()), 0);
  EXPECT_TRUE(Shown("BtnReplay_Small"));
}

TEST_F(WordDetailFrameTest, TheNextWordTipShowsOnTheFirstOpeningOnly) {
  CConfigTable::SetValueNow("WordUI", "NextQuesTipShowed", "");
  OpenCatalog({Entry(1), Entry(2)}, 5001);
  EXPECT_TRUE(Shown("BgNextWordTip"));
  CString value;
  CConfigTable::GetValue("WordUI", "NextQuesTipShowed", value);
  EXPECT_EQ(value, "1");
  Settle(2900);
  EXPECT_TRUE(Shown("BgNextWordTip"));
  // The tip's job may start its three seconds late on a loaded machine: the clock goes on until it ends.
  for (int i = 0; i < 200 && Shown("BgNextWordTip"); ++i) Settle(100);
  EXPECT_FALSE(Shown("BgNextWordTip")) << "hidden three seconds later";
  Open(FromList({1, 2}, 5001));
  EXPECT_FALSE(Shown("BgNextWordTip"));
  // A window closed while its tip waits is left alone.
  CConfigTable::SetValueNow("WordUI", "NextQuesTipShowed", "0");
  Open(FromList({1, 2}, 5001));
  ::DestroyWindow(hwnd_);
  Settle(3200);
}

TEST_F(WordDetailFrameTest, WhileRecordingOrScoringClicksAreAnsweredWithAToast) {
  OpenCatalog({Entry(1), Entry(2)}, 5001);
  Click("BtnRecord");
  EXPECT_TRUE(Shown("GifRecord"));
  EXPECT_FALSE(Shown("BtnRecord"));
  frames_.ClearCalls();
  Click("NextWord");
  Key(VK_RIGHT);
  EXPECT_EQ(frame_->CurrentMaterialId(), 5001);
  EXPECT_EQ(frames_.CallsOf("ShowWarning"),
            (std::vector<std::string>{"ShowWarning 1 录音中, 请稍候 3000 100", "ShowWarning 1 录音中, 请稍候 3000 100"}));
  Note(F("GifRecord"), "setfocus");
  EXPECT_TRUE(Shown("GifLoadingScore"));
  frames_.ClearCalls();
  Click("BtnAddFav");
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 1 评分中, 请稍候 3000 100"});
  EXPECT_TRUE(service_->Calls("g/word/add-new").empty());
  // Nobody answers: timer 1004 gives up and the current task no longer matches a late reply.
  frames_.ClearCalls();
  ::SendMessage(hwnd_, WM_TIMER, CWordDetailFrame::kResultTimer, 0);
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 评分开小差请重试 3000 100"});
  EXPECT_TRUE(Shown("BtnRecord"));
  EXPECT_TRUE(frame_->Handler().GetCurrentTask()->id.IsEmpty());
  // Closing is never blocked.
  Click("BtnRecord");
  Click("CloseBtn");
  EXPECT_EQ(Posted(WM_OPEN_WORD_LIST).size(), 1u);
}

TEST_F(WordDetailFrameTest, AScoreIsReportedBehindTheLoadingWindowThenTheScoreWindowShows) {
  LoadUnit(1);
  Open(FromList({101, 102}, 5101));
  Recorded();
  frames_.ClearCalls();
  // The run scores while recording from now on (an engine host that failed): the report says so.
  scoreRoute_.SetStreamScoreOn(true);
  EXPECT_EQ(Reply(0, "4.3"), 1);
  const std::vector<fake::ServiceCall> reports = service_->Calls("g/word/score-report");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Param("mark_service"), "0") << "the switch of the window's score services";
  EXPECT_EQ(reports[0].Param("word_id"), "101");
  EXPECT_EQ(reports[0].Param("point"), "86.00");
  EXPECT_EQ(reports[0].Param("audio_file_url"), "http://cdn/w.ogg");
  EXPECT_EQ(frames_.CallsOf("ShowLoading").size(), 1u);
  ASSERT_EQ(frames_.CallsOf("ShowScoreResult").size(), 1u);
  EXPECT_EQ(frames_.CallsOf("ShowScoreResult")[0].substr(frames_.CallsOf("ShowScoreResult")[0].size() - 2), " 1")
      << "86 passes";
  EXPECT_TRUE(Shown("BtnRecord"));
  EXPECT_EQ(Text("BtnReplay_Small"), "86");
  EXPECT_EQ(F("BtnReplay_Small")->GetUserData(), "/rec/word_5101_1_0.wav");
  EXPECT_DOUBLE_EQ(stores_.list.CopyCatalogs()[0].words[0].point, 86);

  // A failing report says so; the replay keeps what it showed.
  service_->Script("g/word/score-report", {ServiceReply::Error(500, "down")});
  Recorded();
  frames_.ClearCalls();
  EXPECT_EQ(Reply(0, "2"), 1);
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 分数上传失败, 请重试 3000 100"});
  EXPECT_TRUE(frames_.CallsOf("ShowScoreResult").empty());
  EXPECT_EQ(Text("BtnReplay_Small"), "86");
}

TEST_F(WordDetailFrameTest, ARefusedRecordingReturnsToIdleWithAWarning) {
  OpenCatalog({Entry(1)}, 5001);
  Click("BtnRecord");
  Note(F("GifRecord"), "setfocus");
  ASSERT_TRUE(Shown("GifLoadingScore"));
  // 28682 and 28684 carry no score; an answer the engine could not judge (its host ended or was
  // stopped with it, busy, no model) neither, and says what happened.
  for (int code : {28682, 28684, -5, 8207}) {
    Recorded();
    frames_.ClearCalls();
    EXPECT_EQ(Reply(code, "4"), 1) << code;
    EXPECT_TRUE(Shown("BtnRecord")) << code;
    const std::string warning = code < 28000 ? ScoreErrorText(code).str() : "评分失败, 请重试";
    EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 " + warning + " 3000 100"});
    Click("NextWord");
    EXPECT_TRUE(frames_.CallsOf("ShowWarning 1").empty()) << "clicks are answered again";
  }
  EXPECT_TRUE(service_->Calls("g/word/score-report").empty());
  EXPECT_TRUE(frames_.CallsOf("ShowLoading").empty());
  // A reply for another task changes nothing.
  EXPECT_EQ(win::SendCopyDataText(hwnd_, R"({"id":"OTHER","task":"resultmark","content":{"msgcode":0}})"), 0);
}

TEST_F(WordDetailFrameTest, AFavouriteChangesTheNotebookAndTurnsBackWhenTheRequestFails) {
  LoadUnit(1);
  Open(FromList({101, 102}, 5101));
  EXPECT_EQ(Text("BtnAddFav"), "加入生词本");
  Click("BtnAddFav");
  EXPECT_EQ(Text("BtnAddFav"), "已加入生词本");
  EXPECT_EQ(F("BtnAddFav")->GetFixedWidth(), 117);
  EXPECT_EQ(static_cast<CLabelUI*>(F("BtnAddFav")->GetInterface("Label"))->GetTextColor(), 0xFF5ADC93u);
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  EXPECT_EQ(service_->Calls("g/word/add-new").back().Param("add_new"), "0");
  EXPECT_EQ(stores_.list.CopyCatalogs()[0].words[0].collect, 1);
  EXPECT_EQ(frame_->Handler().GetEntry(5101)->collect, 1);

  // The service refuses the removal: the button and the unit's record turn back. The refusal comes
  // late, so that the button's own change is seen before it (a click's dispatch may run the loop).
  ServiceReply refusal = ServiceReply::Error(500, "down");
  refusal.delayMs = 1500;
  service_->Script("g/word/add-new", {refusal});
  frames_.ClearCalls();
  Click("BtnAddFav");
  EXPECT_EQ(Text("BtnAddFav"), "加入生词本");
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  EXPECT_EQ(Text("BtnAddFav"), "已加入生词本");
  EXPECT_EQ(F("BtnAddFav")->GetFixedWidth(), 117);
  EXPECT_EQ(stores_.list.CopyCatalogs()[0].words[0].collect, 1);
  EXPECT_EQ(frame_->Handler().GetEntry(5101)->collect, 1);
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 网络异常 3000 100"});
}

TEST_F(WordDetailFrameTest, ClosingHandsTheFavouritesBackToTheSource) {
  // From a unit's list window: its options follow the store, then 1299.
  LoadUnit(1);
  auto* list = new CWordListFrame("", 1, stores_, openers_, study_, requests_);
  HWND listWindow = list->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 960, 630);
  ui_.PumpUntilIdle();
  MainWndMsgParam fromList = FromList({101, 102}, 5102);
  fromList.wordContext.openerWindow = listWindow;
  Open(fromList);
  Click("BtnAddFav");
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  Click("CloseBtn");
  int selected = 0;
  std::function<void(CControlUI*)> count = [&](CControlUI* c) {
    auto* box = static_cast<CContainerUI*>(c->GetInterface("Container"));
    if (std::string(c->GetName()) == "OpItemFav" && static_cast<COptionUI*>(c->GetInterface("Option"))->IsSelected()) {
      ++selected;
    }
    for (int i = 0; box != nullptr && i < box->GetCount(); ++i) count(box->GetItemAt(i));
  };
  count(list->PaintManager().GetRoot());
  EXPECT_EQ(selected, 2) << "the word's option in both views";
  std::vector<MainWndMsgParam> back = Posted(WM_OPEN_WORD_LIST);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].closeCurrent);
  EXPECT_FALSE(back[0].recreate);
  ::DestroyWindow(listWindow);

  // From a result: both changes come back in the map with 1298; an opener gone is skipped.
  CString msg;
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {101, 102, 103}, msg, stores_.structure), 0);
  MainWndMsgParam fromResult = FromList({5101, 5102, 5103}, 5101, "WordResult");
  fromResult.name = "HW-9";
  fromResult.wordContext.favourites = {{5101, 0}, {5102, 0}, {5103, 1}};
  fromResult.wordContext.openerWindow = listWindow;
  Open(fromResult);
  Click("BtnAddFav");
  Key(VK_RIGHT);
  Click("BtnAddFav");
  Key(VK_RIGHT);
  Click("BtnAddFav");  // the third word leaves the notebook
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  Click("CloseBtn");
  back = Posted(WM_OPEN_WORD_RESULT);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].wordContext.favourites, (std::map<int, int>{{5101, 1}, {5102, 1}, {5103, 0}}));
  EXPECT_EQ(back[0].name, "HW-9");

  // From the notebook page: its item follows, its controller refreshes, then 1228.
  NotebookController controller;
  auto alive = std::make_shared<bool>(true);
  controllerMakers_.Register<NotebookController>("CNewNotebookWndController",
                                                 [](const ControllerInputs&) { return new NotebookController; });
  auto page = std::make_shared<WordNotebookData_Group>();
  auto item = std::make_shared<WordNotebookData>();
  item->ex = std::make_shared<WordExData>(stores_.structure.CopyWords()[0]);
  page->items.push_back(item);
  MainWndMsgParam fromNotebook = FromList({}, 5101, "NewNotebook");
  fromNotebook.wordContext.listData = page;
  fromNotebook.wordContext.openerController = &controller;
  fromNotebook.wordContext.openerControllerAlive = alive;
  Open(fromNotebook);
  EXPECT_EQ(Text("BtnAddFav"), "已加入生词本");
  Click("BtnAddFav");
  EXPECT_EQ(item->in_notebook, 0);
  Click("CloseBtn");
  EXPECT_EQ(controller.refreshes, 1);
  EXPECT_EQ(Posted(WM_RETURN_TO_MAIN).size(), 1u);
}

TEST_F(WordDetailFrameTest, TheCaptionDragsAndTheSystemCommandsActOnThisWindowOnly) {
  OpenCatalog({Entry(1)}, 5001);
  const RECT close = F("CloseBtn")->GetPos();
  RECT window{};
  ::GetWindowRect(hwnd_, &window);
  auto hit = [&](int x, int y) {
    return ::SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(window.left + x, window.top + y));
  };
  EXPECT_EQ(hit(400, 20), HTCAPTION) << "the title bar's background";
  EXPECT_EQ(hit((close.left + close.right) / 2, 20), HTCLIENT) << "a button in it";
  EXPECT_EQ(hit(400, 300), HTCLIENT);
  Click("MaxBtn");
  EXPECT_FALSE(Shown("MaxBtn"));
  EXPECT_TRUE(Shown("RestoreBtn"));
  Click("RestoreBtn");
  EXPECT_TRUE(Shown("MaxBtn"));
  // The banner folds and unfolds.
  Click("LeftBannerCollapseBtn");
  EXPECT_FALSE(Shown("LeftBannerLayout"));
  EXPECT_TRUE(Shown("LeftBannerExpandBtn"));
  Click("LeftBannerExpandBtn");
  EXPECT_TRUE(Shown("LeftBannerLayout"));
  EXPECT_FALSE(Shown("LeftBannerExpandBtn"));
  ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_FALSE(ui_.QuitSeen());
}

}  // namespace word_detail_frame_test
