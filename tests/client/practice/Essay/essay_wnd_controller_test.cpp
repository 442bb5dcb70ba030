/*
 * Runs the essay list page's controller inside a real main frame, over seven seeded essays of one
 * column and one essay of another. Input reaches it in two ways: notifications handed straight to
 * the controller, and messages 1199 and 1200 sent to the frame's window with a pair of texts.
 * Results are read from the item controls, from the lines the sink window records and from the
 * calls noted in frames_. The rows must be stored before the controller gets its column selection,
 * because that selection fills the list.
 */
#include "client/practice/Essay/essay_wnd_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/db/essay_table.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/ui/common_control_ui.h"

using namespace DuiLib;

namespace essay_wnd_controller_test {

// The main window's stand-in that records the practice window requests of the list.
class EssaySink : public CWindowWnd {
 public:
  static EssaySink* Open() {
    auto* s = new EssaySink;
    s->Create(nullptr, "EssaySink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> posted;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekEssaySink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    // The sender gives up the heap-allocated parameter with the message, so it is freed here once
    // its texts are in the line.
    if (uMsg == 1196) {
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      // A click on E3's score gives "1196 E3 hw= host=ZxxlDetailFrame 1": text2 is the essay id,
      // name follows hw= and lParam comes last.
      posted.push_back("1196 " + std::string(p->text2.GetString()) + " hw=" + p->name.GetString() +
                       " host=" + p->sourceTitle.GetString() + " " + std::to_string(lParam));
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  // The window owns the object: DestroyWindow in TearDown deletes it, so nothing else may delete
  // sink_ or use it afterwards.
  void OnFinalMessage(HWND) override { delete this; }
};

// One stored essay. An empty draft means none is saved, an empty seq that it was never marked;
// points alone do not tell, since both E1 and the marked E6 have 0.
struct EssaySeed {
  const char* id;
  const char* draft;
  const char* seq;
  double point;
  double max;
  int isNew;
};

class EssayListTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    RegisterEssayController(controllerMakers_, feeds_);
    const EssaySeed seeds[] = {
        {"E1", "my draft", "", 0, 100, 0},     // draft, never marked
        {"E2", "", "", 0, 100, 1},             // neither
        {"E3", "", "S3", 94, 100, 0},          // marked
        {"E4", "", "S4", 95, 100, 0},          //
        {"E5", "", "S5", 100, 100, 0},         //
        {"E6", "", "S6", 0, 100, 0},           //
        {"E7", "old text", "S7", 80, 100, 0},  // marked with a draft
    };
    int order = 0;
    for (const EssaySeed& s : seeds) {
      EssayRow row;
      row.EssayID = s.id;
      row.Column = "记叙文";
      row.Name = std::string("title ") + s.id;
      row.Instruction = std::string("about ") + s.id;
      row.Draft = s.draft;
      row.SeqID = s.seq;
      row.Point = s.point;
      row.MaxScore = s.max;
      row.IsNew = s.isNew;
      row.Order = ++order;
      EssayTbl::AddEssay(row);
      EssayTbl::UpdateDraft(s.id, s.draft);
    }
    // Stored but outside the selected column, so a test can tell an unlisted essay from one that
    // does not exist.
    EssayRow other;
    other.EssayID = "X1";
    other.Column = "说明文";
    other.Name = "elsewhere";
    EssayTbl::AddEssay(other);

    frame_ = OpenMain();
    sink_ = EssaySink::Open();
    // The sink is the main window the page reads through its openers (the owner of its notice) and
    // posts its requests to.
    mainWindow_.Set(sink_->GetHWND());
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(new CCommonControlUI("Essay"));
    ui_.PumpUntilIdle();
    // The controller is given the address of network_, not its value, so a test can assign
    // network_ later and change the answer the page gets.
    controller_ = new CEssayWndController(&frame_->PaintManager(), WindowOpeners(&frames_, &mainWindow_), nullptr,
                                         &network_, nullptr);
    frame_->Pages().SetController(controller_);
    // The sender's text names the column to list. The option is not part of the frame and only has
    // to live through this direct call.
    COptionUI column;
    column.SetText("记叙文");
    TNotifyUI select;
    select.sType = "selectchanged";
    select.pSender = &column;
    controller_->Notify("", 0, select);
  }
  // The controller goes first, while the frame and the sink it was given access to still exist.
  void TearDown() override {
    frame_->Pages().SetController(nullptr);
    ::DestroyWindow(sink_->GetHWND());
    MainFrameFixture::TearDown();
  }
  CControlUI* Item(const char* id) { return Find(frame_, id); }
  // Searches below the item only, because the items all use the same part names.
  CControlUI* Part(const char* id, const char* name) {
    CControlUI* item = Item(id);
    return item != nullptr ? frame_->PaintManager().FindSubControlByName(item, name) : nullptr;
  }
  // False for a hidden part and for a missing one alike; Text and Star tell a missing part by
  // "<missing>".
  bool Shown(const char* id, const char* name) {
    CControlUI* c = Part(id, name);
    return c != nullptr && c->IsVisible();
  }
  std::string Text(const char* id, const char* name) {
    CControlUI* c = Part(id, name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  std::string Star(const char* id) {
    CControlUI* c = Part(id, "lbStar");
    return c != nullptr ? std::string(c->GetBkImage()) : "<missing>";
  }
  // -1 means the list control itself is missing, 0 that it is empty.
  int Items() {
    CControlUI* items = Find(frame_, "listItems");
    return items != nullptr ? static_cast<CContainerUI*>(items->GetInterface("Container"))->GetCount() : -1;
  }
  // The assertion leaves only this helper when the part is missing; the calling test goes on.
  void Click(const char* id, const char* name) {
    TNotifyUI click;
    click.sType = "click";
    click.pSender = Part(id, name);
    ASSERT_NE(click.pSender, nullptr) << id << " " << name;
    controller_->Notify("", 0, click);
  }
  // The receiver frees the pair. SendMessage returns after the message is handled, so the controls
  // can be checked without pumping.
  void SendRecord(UINT message, const char* id, const char* text) {
    auto* texts = new MainWndTwoTexts{id, text};
    ::SendMessage(frame_->GetHWND(), message, reinterpret_cast<WPARAM>(texts), 0);
  }

  CMainFrameWnd* frame_ = nullptr;
  // The run's main window's handle the page reads through its openers (the sink).
  MainWindowRecord mainWindow_;
  EssaySink* sink_ = nullptr;
  CEssayWndController* controller_ = nullptr;
};

TEST_F(EssayListTest, ItemsShowDraftUndoneAndMarkedStates) {
  ASSERT_EQ(Items(), 7);  // the column's essays only
  const struct {
    const char* id;
    bool draft, undone, marked;
    const char* button;
    const char* score;
  } cases[] = {
      {"E1", true, false, false, "继续答题", ""},
      {"E2", false, true, false, "开始答题", ""},
      {"E3", false, false, true, "开始答题", "94分 / 100分"},
      {"E7", true, false, true, "继续答题", "80分 / 100分"},
  };
  // E7 has both a draft and a mark: it shows both labels, and its button follows the draft. Undone
  // needs both to be absent.
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.id, "lbDraft"), c.draft) << c.id;
    EXPECT_EQ(Shown(c.id, "lbUndone"), c.undone) << c.id;
    EXPECT_EQ(Shown(c.id, "lbStar"), c.marked) << c.id;
    EXPECT_EQ(Shown(c.id, "lbScore"), c.marked) << c.id;
    EXPECT_EQ(Text(c.id, "btnPratice"), c.button) << c.id;
    if (c.marked) {
      EXPECT_EQ(Text(c.id, "lbScore"), c.score) << c.id;
    }
  }
  EXPECT_EQ(Text("E1", "lbTitle"), "title E1");
  EXPECT_EQ(Text("E1", "lbContent"), "about E1");
  EXPECT_TRUE(Shown("E2", "New"));
  EXPECT_FALSE(Shown("E1", "New"));
}

TEST_F(EssayListTest, StarLevelFollowsThePercentOfTheMaximum) {
  const struct {
    const char* id;
    const char* star;
  } cases[] = {{"E3", "star_9.png"}, {"E4", "star_10.png"}, {"E5", "star_10.png"}, {"E6", "star_0.png"}};
  // The levels are not plain rounding: 94 gives 9 and the 85 used further down gives 8, yet 95
  // already gives 10.
  for (const auto& c : cases) EXPECT_NE(Star(c.id).find(std::string("TreeNavi/") + c.star), std::string::npos) << c.id;
}

TEST_F(EssayListTest, ClicksOpenThePracticeWindowOrItsResultPage) {
  controller_->SetHostName("ZxxlDetailFrame");
  for (const char* part : {"lbStar", "lbScore", "btnPratice", "lbTitle", "lbContent", "lbCover", "lbDraft"}) {
    Click("E3", part);
  }
  // Requests are posted, so the sink sees them only once the queue has run.
  ui_.PumpUntilIdle();
  const std::string result = "1196 E3 hw= host=ZxxlDetailFrame 1";
  const std::string practise = "1196 E3 hw= host=ZxxlDetailFrame 0";
  // Seven clicks give six lines. Star and score ask with 1; of the other five parts four ask with
  // 0 and one posts nothing.
  EXPECT_EQ(sink_->posted, (std::vector<std::string>{result, result, practise, practise, practise, practise}));

  // Without network nothing is opened; the student is told why.
  sink_->posted.clear();
  network_ = NetworkTest([] { return false; });  // the run's network test the page was handed
  Click("E1", "btnPratice");
  // Without this a wrongly posted request would still be queued and the empty check would pass.
  ui_.PumpUntilIdle();
  EXPECT_TRUE(sink_->posted.empty());
  ASSERT_FALSE(frames_.calls.empty());
  EXPECT_EQ(frames_.calls.back(), "ShowInfo 当前无网络，不能进入作文练习 确定 modal");
}

// A marked essay's score is drawn in the colour of its share of the full marks (62 of 100 and 0
// of 100 were green like 94).
TEST_F(EssayListTest, AScoreIsDrawnInTheColourOfItsShare) {
  // 80 is still green, 62 orange and 59 red; the exact limits between these scores are not pinned
  // here.
  const struct {
    float score;
    DWORD colour;
  } cases[] = {{94, 0xFF00CF6B}, {80, 0xFF00CF6B}, {62, 0xFFFFA70E}, {59, 0xFFFA4F4F}, {0, 0xFFFA4F4F}};
  for (const auto& c : cases) {
    // The share comes first, then the points: 62 is stored as 0.62 and 62.
    EssayTbl::UpdatePoint("E1", c.score / 100, c.score);
    // The message makes the list read the stored row again, so the row has to be updated before
    // it.
    SendRecord(1199, "E1", "");
    auto* label = dynamic_cast<CLabelUI*>(Part("E1", "lbScore"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetTextColor(), c.colour) << c.score;
  }
}

TEST_F(EssayListTest, MainWindowHandsScoreAndDraftChangesToTheList) {
  // A refreshed score: stars and score from the stored row, no draft, not undone.
  EssayTbl::UpdatePoint("E1", 0.85f, 85.0f);
  // E1 was seeded with a draft, which would otherwise keep the draft label and the continue
  // button.
  EssayTbl::UpdateDraft("E1", "");
  SendRecord(1199, "E1", "");
  EXPECT_TRUE(Shown("E1", "lbStar"));
  EXPECT_EQ(Text("E1", "lbScore"), "85分 / 100分");
  EXPECT_NE(Star("E1").find("star_8.png"), std::string::npos);
  EXPECT_FALSE(Shown("E1", "lbDraft"));
  EXPECT_FALSE(Shown("E1", "lbUndone"));
  EXPECT_EQ(Text("E1", "btnPratice"), "开始答题");

  // A draft saved empty for a marked essay shows it undone again; a new draft continues.
  SendRecord(1200, "E7", "");
  // E7 still has its sequence id S7, so after message 1200 an empty draft text is enough for
  // undone.
  EXPECT_TRUE(Shown("E7", "lbUndone"));
  EXPECT_FALSE(Shown("E7", "lbDraft"));
  SendRecord(1200, "E3", "text");
  EXPECT_TRUE(Shown("E3", "lbDraft"));
  EXPECT_FALSE(Shown("E3", "lbUndone"));
  EXPECT_EQ(Text("E3", "btnPratice"), "继续答题");

  // Essays not in the list change nothing (and the pairs are freed).
  SendRecord(1199, "X1", "");
  SendRecord(1200, "X1", "text");
  SendRecord(1200, "nope", "");
  EXPECT_EQ(Items(), 7);
  EXPECT_EQ(Item("X1"), nullptr);

  // Another page's controller: the pair is freed, nothing else.
  frame_->Pages().SetController(nullptr);
  // TearDown clears the page's controller again, so clearing it twice has to work.
  controller_ = nullptr;
  SendRecord(1199, "E2", "");
}

}  // namespace essay_wnd_controller_test
