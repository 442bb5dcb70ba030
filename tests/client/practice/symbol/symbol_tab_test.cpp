// The phonetic-symbol tab's windows on small papers in the built database, the manual clock
// driving their timers: the map's and the learning page's stars, the answer card's counts,
// buttons and ways back, and the tab controller's opening of a paper.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/main_wnd_records.h"
#include "client/core/product_texts.h"
#include "client/core/score_bands.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "tests/client/exam/testutil/step_window_fixture.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/practice/symbol/symbol_learn_wnd.h"
#include "client/practice/symbol/symbol_map_frame.h"
#include "client/practice/symbol/symbol_navi_frame.h"
#include "client/practice/symbol/symbol_windows.h"
#include "client/practice/symbol/symbol_wnd_controller.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "client/ui/own_controls.h"

namespace {

// A window of the type whose page loads and scripts are recorded; the page is ready at once.
template <class W>
class PageWnd : public W {
 public:
  using W::W;
  std::vector<std::string> loads;
  std::vector<std::string> scripts;
  std::vector<std::string> Scripts(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& s : scripts) {
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    }
    return out;
  }

 protected:
  void LoadPage(const CString& url) override { loads.push_back(url.GetString()); }
  void RunPageScript(const CString& script) override { scripts.push_back(script.GetString()); }
  bool IsPageReady() const override { return true; }
};

using TestMap = PageWnd<CSymbolMapFrame>;
using TestLearn = PageWnd<CSymbolLearnWnd>;

// The factory of these tests: the download window's answers in turn and the wrong-book tips.
class TabFactory : public itemtest::Factory {
 public:
  std::deque<int> downloads;
  int tips = 0;
  int ShowDownload(HWND, const std::string& paper) override {
    Record({"ShowDownload", paper});
    if (downloads.empty()) return 1;
    const int r = downloads.front();
    downloads.pop_front();
    return r;
  }
  DuiLib::CWindowWnd* ShowWrongbookTip(HWND, const RECT&) override {
    ++tips;
    return nullptr;
  }
};

using Base = itemtest::StepWindowFixture<itemtest::PageRecordingWnd<CSymbolItemFrameWnd>>;

class SymbolTabTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    // The windows read the run's main window (the fixture's stand-in) through their openers.
    mainWindow_.Set(main_);
    openers_ = WindowOpeners(openers_.Factory(), &mainWindow_);
    // The client's controls, but the pages are recorded: a plain control stands for the browser.
    RegisterOwnControls();
    SetOwnControlFactory("Cef", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new DuiLib::CControlUI; });
    config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
    ResourceRow account;
    account.ID = "A1";
    account.ResID = "R1";
    account.mistake_support = 1;
    resourceRows_.SetCurrentUserInfo(account);
  }
  void TearDown() override {
    SetOwnControlFactory("Cef", nullptr);
    Base::TearDown();
  }
  // A symbol paper row of the account (type 6).
  static void AddResource(const char* pubNo, double complete, double average, const char* name = "Paper") {
    CString sql;
    sql.Format("insert into ResourceDetail(ResID, PaperPubNo, Type, PaperName, AvgPoint, CompleteRate, IsPaperNew) "
               "values ('R1', '%s', '6', '%s', %f, %f, 0)",
               pubNo, name, average, complete);
    CBaseOpr::execSql(sql);
  }
  template <class W>
  W* Make(W* w, const CString& title) {
    if (w->Create(nullptr, title.GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 1000, 700) == nullptr) return nullptr;
    Pump();
    return w;
  }
  void Tick(int ms) {
    WithClockMoving([&] { harness_->Advance(ms, 100); });
    Pump();
  }
  static void Destroy(FrameSkeleton* w) {
    if (w != nullptr && ::IsWindow(w->GetHWND())) ::DestroyWindow(w->GetHWND());
  }
  static void ClickOn(FrameSkeleton* w, const char* name) {
    DuiLib::CControlUI* c = w->PaintManager().FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    DuiLib::TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = c;
    w->Notify(msg);
  }
  static bool ShownIn(FrameSkeleton* w, const char* name) {
    DuiLib::CControlUI* c = w->PaintManager().FindControl(name);
    return c != nullptr && c->IsVisible();
  }
  CSymbolNaviFrame* Card(bool fromLearning, std::vector<CString> candidates = {}, bool justCompleted = false,
                         const char* pubNo = "Y1", const char* homework = "") {
    return Make(new CSymbolNaviFrame(homework, pubNo, fromLearning, std::move(candidates), justCompleted, tabOpeners_,
                                     resourceRows_, services_.tables),
                CSymbolNaviFrame::WindowTitle());
  }
  int Calls(const std::string& name, const std::string& text = std::string()) const {
    int n = 0;
    for (const auto& c : tabFactory_.Snapshot()) n += c.name == name && (text.empty() || c.text == text) ? 1 : 0;
    return n;
  }
  TabFactory tabFactory_;
  // The run's main window's handle (the fixture's stand-in).
  MainWindowRecord mainWindow_;
  // The openers the tab's controller and answer card are handed, over the tab's recorder and the
  // main window's record.
  WindowOpeners tabOpeners_{&tabFactory_, &mainWindow_};
};

// The openers' values reach the windows: the learning page (homework id, publish number) and
// the answer card (homework id, publish number, the flag, the candidates, the completion flag).
TEST_F(SymbolTabTest, MakersTakeTheOpenersValues) {
  FrameMakers makers;
  CSymbolLearnWnd::RegisterMaker(makers, tabOpeners_, run_, config_);
  CSymbolNaviFrame::RegisterMaker(makers, tabOpeners_, resourceRows_, services_.tables);
  MadeFrame learn = makers.Make("CSymbolLearnWnd", FrameArgs::Of(CString("H1"), CString("Y1")));
  auto* learnWnd = dynamic_cast<CSymbolLearnWnd*>(learn.window);
  ASSERT_NE(learnWnd, nullptr);
  EXPECT_STREQ(learnWnd->GetWindowClassName(), "SymbollearnWnd");
  MadeFrame card = makers.Make("CSymbolNaviFrame", FrameArgs::Of(CString("H1"), CString("Y1"),
                                                                 static_cast<unsigned char>(1),
                                                                 std::vector<CString>{"I11"}, true));
  auto* cardWnd = dynamic_cast<CSymbolNaviFrame*>(card.window);
  ASSERT_NE(cardWnd, nullptr);
  EXPECT_STREQ(cardWnd->GetWindowClassName(), "NorvVekSymbolNavi");
  delete learn.window;
  delete card.window;
  EXPECT_EQ(std::string(CSymbolNaviFrame::WindowTitle().GetString()),
            std::string(ProductTexts::Name().GetString()) + "-音标练习-答题卡");
}

TEST_F(SymbolTabTest, StarLevels) {
  const struct {
    float score;
    int stars;
  } cases[] = {{100.0f, 5}, {89.99f, 4}, {-1.0f, 0}, {100.5f, 0}, {0.0f, 1}, {30.0f, 2}};
  for (const auto& c : cases) EXPECT_EQ(ScoreBands::GetStarLevel(c.score), c.stars) << c.score;
}

// The map stars a paper from 99.9999 on; its learning page only at exactly 100. The map's one-paper
// update leaves an incomplete paper alone.
TEST_F(SymbolTabTest, MapAndLearningPageStars) {
  AddResource("S1", 99.99995, 95);
  AddResource("S2", 50, 80);
  AddResource("S3", 100, 60);
  auto* map = Make(new TestMap(resourceRows_, config_.Get().dataFolder), "map");
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->loads.size(), 1u);
  EXPECT_NE(map->loads[0].find("common\\phonogramMap.html"), std::string::npos) << map->loads[0];
  Tick(300);
  ASSERT_EQ(map->Scripts("phonogramSetStar(").size(), 1u);
  EXPECT_EQ(map->Scripts("phonogramSetStar(")[0],
            R"(phonogramSetStar("[{\"id\":\"S1\",\"num\":\"5\"},{\"id\":\"S3\",\"num\":\"3\"}]"))");
  map->scripts.clear();
  map->SetPaperStar("S2");
  EXPECT_TRUE(map->scripts.empty());
  map->SetPaperStar("S3");
  EXPECT_EQ(map->scripts.at(0), R"(phonogramSetStar("[{\"id\":\"S3\",\"num\":\"3\"}]"))");
  Destroy(map);

  for (const char* pubNo : {"S1", "S3"}) {
    auto* learn =
        Make(new TestLearn("", pubNo, tabOpeners_, run_, config_.Get().dataFolder), CSymbolLearnWnd::WindowTitle());
    ASSERT_NE(learn, nullptr);
    EXPECT_EQ(learn->loads.at(0), "about:blank") << "no introduction page";
    Tick(600);
    EXPECT_EQ(learn->Scripts("setChallengeStar(").size(), std::string(pubNo) == "S3" ? 1u : 0u) << pubNo;
    if (std::string(pubNo) == "S3") {
      EXPECT_EQ(learn->Scripts("setChallengeStar(")[0], "setChallengeStar('3')");
    }
    Destroy(learn);
  }
  Pump();
}

// The learning page: its first introduction page, and its commands: the challenge in its place,
// the answer card with the from-learning flag, a replay of a recording that is not there shows the
// expired message and plays nothing; the close button goes back to the main window.
TEST_F(SymbolTabTest, LearningPageIntroAndCommands) {
  std::filesystem::create_directories(dir_ + "/data/S1/intro/sub.html");
  std::ofstream(dir_ + "/data/S1/intro/b.html") << "<html></html>";
  std::ofstream(dir_ + "/data/S1/intro/a.html") << "<html></html>";
  std::ofstream(dir_ + "/data/S1/intro/notes.txt") << "x";
  auto* learn =
      Make(new TestLearn("H1", "S1", tabOpeners_, run_, config_.Get().dataFolder), CSymbolLearnWnd::WindowTitle());
  ASSERT_NE(learn, nullptr);
  ASSERT_EQ(learn->loads.size(), 1u);
  EXPECT_NE(learn->loads[0].find("S1\\intro\\a.html"), std::string::npos) << learn->loads[0];
  EXPECT_EQ(run_.itemWindowKind.Kind(), "Symbol");

  ::SendMessage(learn->GetHWND(), WM_SYMBOL_STUDY_COMMAND, 1, 0);
  ::SendMessage(learn->GetHWND(), WM_SYMBOL_STUDY_COMMAND, 5, 0);
  ::SendMessage(learn->GetHWND(), WM_SYMBOL_STUDY_COMMAND, 9, 0);
  Pump();
  ASSERT_EQ(MainGot(WM_OPEN_SYMBOL_ITEM).size(), 1u);
  const MainWndMsgParam item = MainGot(WM_OPEN_SYMBOL_ITEM)[0].request;
  EXPECT_EQ(std::string(item.id.GetString()), "S1");
  EXPECT_EQ(std::string(item.name.GetString()), "H1");
  EXPECT_TRUE(item.recreate && item.closeCurrent);
  EXPECT_EQ(MainGot(WM_OPEN_SYMBOL_ITEM)[0].lParam, 0);
  ASSERT_EQ(MainGot(WM_OPEN_SYMBOL_NAVI).size(), 1u);
  EXPECT_EQ(MainGot(WM_OPEN_SYMBOL_NAVI)[0].lParam, 1);

  ::SendMessage(learn->GetHWND(), WM_SYMBOL_STUDY_COMMAND, 4, 0);
  EXPECT_EQ(Calls("ShowWarning", "录音已经过期"), 1);
  EXPECT_FALSE(learn->Player()->IsPlaying());
  ClickOn(learn, "btnClose");
  Pump();
  EXPECT_EQ(MainGot(WM_RETURN_TO_MAIN).size(), 1u);
  Destroy(learn);
  Pump();
}

// The card's data and buttons: items counted once each whatever their step rows, the items
// left or the stars, the buttons by the from-learning flag.
TEST_F(SymbolTabTest, AnswerCardCountsAndButtons) {
  AddPaper("Y1");
  AddSection(1);
  std::vector<itemtest::StepRow> seven(7, {"wait", 0});
  AddItem(1, 1, "read_word", seven);
  AddItem(1, 2, "read_word", {{"wait", 0}});
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score, MaxScore) values (1, 1, 11, 4.5, 5)");
  // The first item's word; the second has none.
  CBaseOpr::execSql("insert into word(PaperID, SecID, ItemID, Content) values (1, 1, 11, 'cat')");
  const struct {
    const char* name;
    bool secondScored;
    bool fromLearning;
    int count, answered;
    bool finishShown, returnShown;
    int tab;
  } cases[] = {
      {"seven step rows count once; one of two left", false, false, 2, 1, false, true, 0},
      {"all answered: the stars and the finish button", true, false, 2, 2, true, true, 1},
      {"from the learning page: neither button", true, true, 2, 2, false, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.secondScored) {
      CBaseOpr::execSql("insert or ignore into historyscore(PaperID, SecID, ItemID, Score, MaxScore) values (1, 1, 12, 5, 5)");
    }
    CSymbolNaviFrame* card = Card(c.fromLearning);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->CardData().itemCount, c.count);
    EXPECT_EQ(card->CardData().answered, c.answered);
    EXPECT_EQ(ShownIn(card, "btnFinish"), c.finishShown);
    EXPECT_EQ(ShownIn(card, "btnReturn"), c.returnShown);
    auto* tab = dynamic_cast<DuiLib::CTabLayoutUI*>(card->PaintManager().FindControl("tbComRate"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetCurSel(), c.tab);
    if (c.tab == 0) {
      EXPECT_EQ(std::string(card->PaintManager().FindControl("lbLeftCount")->GetText()), "1");
    }
    if (c.tab == 1) {
      EXPECT_NE(card->PaintManager().FindControl("lbScoreRate")->GetBkImage().find("star_5.png"), std::string::npos);
    }
    const auto& items = card->CardData().sections.at(1).items;
    EXPECT_EQ(items.at(11).level, 9) << "4.5 of 5: 90 %";
    EXPECT_EQ(items.at(12).level, c.secondScored ? 10 : -1);
    // Each row of the card is named by its item's word; an item without one by its place.
    std::vector<std::string> rows;
    for (const char* name : {"1_11", "1_12"}) {
      DuiLib::CControlUI* row = card->PaintManager().FindControl(name);
      rows.push_back(row != nullptr ? std::string(row->GetText()) : "<no row>");
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"cat", "第2题"}));
    // Each row's name is drawn within its row's band.
    for (const char* name : {"1_11", "1_12"}) {
      auto* row = dynamic_cast<DuiLib::CLabelUI*>(card->PaintManager().FindControl(name));
      ASSERT_NE(row, nullptr) << name;
      const SIZE text = card->PaintManager().MeasureText(row->GetText().c_str(), row->GetFont());
      EXPECT_LE(row->GetTextPadding().top + text.cy, row->GetFixedHeight()) << name;
    }
    Destroy(card);
    Pump();
  }
  // A paper without items: all answered, no stars.
  const CSymbolNaviFrame::Card empty = CSymbolNaviFrame::ReadCard("none", homeworkTables_.load());
  EXPECT_TRUE(empty.allAnswered);
  EXPECT_EQ(ScoreBands::GetStarLevel(empty.scoreRate), 0);
}

// The ways back from the card: closing a practice's card asks the practice window (1187 with
// 1194); an item entry jumps to it (1184 with its record); the next paper by number, or the
// "last" box; the card's end refreshes the map (1195).
TEST_F(SymbolTabTest, AnswerCardWaysBack) {
  EXPECT_EQ(std::string(CSymbolNaviFrame::NextPaper("10099").GetString()), "10100");
  EXPECT_EQ(std::string(CSymbolNaviFrame::NextPaper("abc").GetString()), "1");
  AddResource("10100", 0, 0);
  CSymbolNaviFrame* card = Card(false, {}, false, "10099");
  ASSERT_NE(card, nullptr);
  ClickOn(card, "btnClose");
  Pump();
  ASSERT_EQ(MainGot(WM_OPEN_SYMBOL_ITEM).size(), 1u);
  EXPECT_EQ(MainGot(WM_OPEN_SYMBOL_ITEM)[0].request.followUpMsg, WM_FOLLOW_UP_LEAVE_AS_IS);
  EXPECT_FALSE(MainGot(WM_OPEN_SYMBOL_ITEM)[0].request.recreate);
  EXPECT_TRUE(::IsWindow(card->GetHWND())) << "the practice window decides";

  // An entry of the card's grid: its list element is named "<section>_<item>".
  DuiLib::CListContainerElementUI element;
  element.SetName("3_31");
  DuiLib::TNotifyUI msg;
  msg.sType = DUI_MSGTYPE_CLICK;
  msg.pSender = &element;
  card->Notify(msg);
  element.SetName("3_31_x");
  card->Notify(msg);
  Pump();
  ASSERT_EQ(MainGot(WM_OPEN_SYMBOL_ITEM).size(), 2u) << "a name of three parts is ignored";
  const MainWndMsgParam pick = MainGot(WM_OPEN_SYMBOL_ITEM)[1].request;
  EXPECT_EQ(pick.followUpMsg, WM_SYMBOL_NAVI_PICK);
  std::unique_ptr<CSymbolItemFrameWnd::NaviPick> record(
      reinterpret_cast<CSymbolItemFrameWnd::NaviPick*>(pick.followUpWParam));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->secId, 3);
  EXPECT_EQ(record->itemId, 31);

  ClickOn(card, "btnFinish");
  Pump();
  ASSERT_EQ(MainGot(WM_SYMBOL_PAPER).size(), 1u);
  EXPECT_EQ(MainGot(WM_SYMBOL_PAPER)[0].text, "10100");
  EXPECT_EQ(MainGot(WM_RETURN_TO_MAIN).size(), 1u);
  Destroy(card);
  Pump();
  ASSERT_EQ(MainGot(WM_SYMBOL_TEXT).size(), 1u);
  EXPECT_EQ(MainGot(WM_SYMBOL_TEXT)[0].text, "10099");

  CSymbolNaviFrame* last = Card(false, {}, false, "10100");
  ClickOn(last, "btnFinish");
  EXPECT_EQ(Calls("ShowInfo", "已经是最后一个题"), 1);
  EXPECT_EQ(MainGot(WM_SYMBOL_PAPER).size(), 1u);
  Destroy(last);
  Pump();
}

// The wrong-book button: with a wrong item among the candidates of a just-completed challenge it
// shows and the tip follows half a second later; an account without mistake support never shows it.
TEST_F(SymbolTabTest, WrongbookButtonByMistakeSupport) {
  AddPaper("Y1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"wait", 0}});
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score, MaxScore) values (1, 1, 11, 1, 5)");
  for (int support : {1, 0}) {
    SCOPED_TRACE(support);
    ResourceRow account = resourceRows_.GetCurrentUserInfo();
    account.mistake_support = support;
    resourceRows_.SetCurrentUserInfo(account);
    tabFactory_.tips = 0;
    CSymbolNaviFrame* card = Card(false, {"I11"}, true);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(ShownIn(card, "BtnWrongbook"), support == 1);
    if (support == 1) {
      EXPECT_TRUE(PumpUntil([&] {
        Tick(100);
        return tabFactory_.tips == 1;
      }));
    } else {
      Tick(600);
      EXPECT_EQ(tabFactory_.tips, 0);
    }
    Destroy(card);
    Pump();
  }
}

// The tab controller opening a paper: a "test" paper never opens; a download needs the network
// once, "重试" repeats the download window; a failed sync says so and opens nothing; a present
// paper opens after the sync only.
TEST_F(SymbolTabTest, ControllerOpensAPaper) {
  AddResource("P1", 0, 0, "Paper One");
  // "P2" is present: its package, its items and its unpacked folder.
  AddResource("P2", 0, 0, "Paper Two");
  AddPaper("P2");
  AddSection(1, "read_word", {{"wait", 0}});
  std::filesystem::create_directories(dir_ + "/load");
  std::filesystem::create_directories(dir_ + "/data/P2");
  std::ofstream(dir_ + "/load/P2.zip") << "zip";
  std::ofstream(dir_ + "/data/P2/paper.res") << "res";
  int networkTests = 0;
  bool network = true;
  const NetworkTest test([&] {
    ++networkTests;
    return network;
  });
  JobServices services;
  services.requests.network = &test;  // the run's network test, which the page's services carry
  services.requests.config = &config_;  // the run's configuration: the papers' data folder
  CSymbolWndController controller(nullptr, services, tabOpeners_);
  EXPECT_EQ(controller.PageKind(), 6);
  const struct {
    const char* name;
    const char* pubNo;
    bool network;
    std::deque<int> downloads;
    int confirm;
    int sync;
    bool opens;
    int downloadWindows;
    const char* message;
  } cases[] = {
      {"a test paper", "test1", true, {}, 0, 0, false, 0, "即将开放，敬请期待"},
      {"no network", "P1", false, {0}, 0, 0, false, 0, ""},
      {"unpacking failed, retried", "P1", true, {-2, 0}, 1, 0, true, 2, "{g 1}解压失败, 请重试{/g}"},
      {"download failed, given up", "P1", true, {-1}, 0, 0, false, 1, "{g 1}下载失败, 请重试{/g}"},
      {"cancelled", "P1", true, {1}, 0, 0, false, 1, ""},
      {"sync failed", "P1", true, {0}, 0, -1, false, 1, "网络异常, 请重试"},
      {"a present paper: the sync, then the learning page", "P2", false, {}, 0, 0, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tabFactory_.ClearCalls();
    mainGot_.clear();
    network = c.network;
    networkTests = 0;
    tabFactory_.downloads = c.downloads;
    tabFactory_.confirmResult = c.confirm;
    tabFactory_.loadingResult = c.sync;
    WithClockMoving([&] { EXPECT_EQ(controller.OpenSymbolPaper(c.pubNo), c.opens); });
    Pump();
    EXPECT_EQ(Calls("ShowDownload"), c.downloadWindows);
    if (c.downloadWindows > 0) {
      EXPECT_EQ(networkTests, 1) << "the network is tested once";
    }
    if (*c.message != '\0') {
      EXPECT_EQ(Calls("ShowInfo", c.message) + Calls("ShowConfirm", c.message) + Calls("ShowWarning", c.message), 1);
    }
    ASSERT_EQ(MainGot(WM_OPEN_SYMBOL_LEARN).size(), c.opens ? 1u : 0u);
    if (c.opens) {
      const MainWndMsgParam r = MainGot(WM_OPEN_SYMBOL_LEARN)[0].request;
      EXPECT_EQ(std::string(r.id.GetString()), c.pubNo);
      EXPECT_EQ(std::string(r.subId.GetString()), std::string(c.pubNo) == "P2" ? "Paper Two" : "Paper One");
      EXPECT_TRUE(r.name.IsEmpty());
      EXPECT_EQ(Calls("ShowLoading"), 1) << "the scores synchronised first";
    }
  }
}

}  // namespace
