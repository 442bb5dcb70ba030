// The word result window on the shipped layouts, the manual clock and the fake word service: the
// summary, the answer card and the wrong words under the pass lines, the return-only rule, the
// notebook switches against the word routes, and where its buttons lead.
#include "client/practice/Word/word_result_frame.h"

#include <gtest/gtest.h>

#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/tree_navi_ui.h"

using namespace DuiLib;

namespace word_result_frame_test {

using fake::ServiceReply;

// Question ids of the word set: word id x 10 + the type's position (19, 20, 6, 17, 18, 16).
int Qid(int wordId, int type) {
  // The order of this array is part of the id. Type 17 stands at index 3, so word 101 gives 1010 +
  // 3 + 1 = 1014, the id that the card expectations below spell out.
  const int types[] = {19, 20, 6, 17, 18, 16};
  for (int i = 0; i < 6; ++i) {
    if (types[i] == type) return wordId * 10 + i + 1;
  }
  // A type outside the list gives 0, which belongs to no question of the set.
  return 0;
}

// A test calls Prepare to choose the questions, then Score for the answers that should be wrong,
// then Open, which shows a new window on the result. Windows can be opened repeatedly within one
// test.
class WordResultFrameTest : public wordtest::WordFixture {
 protected:
  void SetUp() override {
    WordFixture::SetUp();
    // The answer card's tree, as the client's start-up registers it (the phonetic pages stay
    // unregistered: no browser engine runs here).
    SetOwnControlFactory("TreeNavi", [](DuiLib::CPaintManagerUI* pm) -> DuiLib::CControlUI* {
      return new DuiLib::CTreeNaviUI(pm);
    });
    CString msg;
    // Loads words with all their questions; Prepare picks from them by word and type. The order
    // 101, 102, 103 matters, because a later test finds a word by its material id minus 5101.
    ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {101, 102, 103}, msg, stores_.structure), 0);
    // Exam, Expire and offline are all 0, so the homework itself does not limit the window to the
    // return button.
    CBaseOpr::execSql("insert into homeworklist(HomeworkID, Name, Exam, Expire, offline) values ('HW-1', '单词作业', 0, 0, 0)");
  }
  void TearDown() override {
    // A test may already have closed its window or never opened one, hence the check. Pumping
    // afterwards drains what the closing posted while the fixture's services still exist.
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    WordFixture::TearDown();
  }
  // The homework's questions (by word and type), every one answered right; the first pass.
  void Prepare(const std::vector<std::pair<int, int>>& questions) {
    std::vector<WordQuestion> chosen;
    const std::vector<WordExData> words = stores_.structure.CopyWords();
    // The pairs drive the outer loop, so the questions keep the caller's order rather than the
    // store's. A pair that matches no question adds nothing and raises no error.
    for (const auto& [wordId, type] : questions) {
      for (const WordExData& w : words) {
        for (const WordQuestion& q : w.questions) {
          if (w.id == wordId && q.question_type == type) chosen.push_back(q);
        }
      }
    }
    WordStructStore& store = stores_.structure;
    store.SetQuestions(chosen);
    // The type counts and score lists are derived from the chosen questions, so SetQuestions has
    // to come first. Clearing before InitScoreLists gives each Prepare a fresh pass, which tests
    // that loop over cases rely on.
    store.CountQuestionTypes();
    store.ClearScoreLists();
    store.InitScoreLists();
    // The list is a copy but its elements are shared pointers, so changes made through pass_ reach
    // the store, and with it the window.
    pass_ = store.CopyScoreLists()[0];
    pass_->score_rate = 1;
    pass_->update_time = "2026-12-01 10:00";
    for (auto& [id, score] : pass_->answers) {
      score->score_rate = 1;
      score->answered = true;
    }
  }
  // Takes a rate from 0 to 1 for one question of the prepared set. The pass's own score_rate stays
  // as it was, so the summary does not follow a changed answer.
  void Score(int questionId, double rate) { pass_->answers[questionId]->score_rate = rate; }
  // Closes the window of an earlier call first, so control pointers fetched before it must not be
  // used afterwards. A failed ASSERT in here leaves only this helper, not the calling test.
  void Open(const MainWndMsgParam& request = MainWndMsgParam(), const CString& taskId = "HW-1") {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    JobServices::Scores scores;
    scores.config = &config_;  // the pass score follows the test's run's test switch
    scores.requests = requests_;  // the notebook requests' services
    frame_ = new CWordResultFrame(taskId, request, stores_, openers_, scores);
    hwnd_ = frame_->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
    // Pumped twice around the wait: first the window's own start-up messages run, then the
    // notebook query finishes on its job, and the second pump delivers the answer to the window.
    ui_.PumpUntilIdle();
    ASSERT_TRUE(WordJobs::WaitIdle());  // the notebook query
    ui_.PumpUntilIdle();
  }
  // Gives null for a name the layout does not have, and most callers here dereference the result
  // at once.
  CControlUI* F(const char* name) { return frame_->PaintManager().FindControl(name); }
  bool Shown(const char* name) { return wordtest::Shown(frame_->PaintManager(), name); }
  std::string Text(const char* name) { return wordtest::Text(frame_->PaintManager(), name); }
  // Accepts null and returns null for a control that is not an option, so a wrong control shows up
  // as a null pointer rather than a bad cast.
  COptionUI* Option(CControlUI* c) { return c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr; }
  // Sends the notification alone and leaves the control's state untouched. For a switch that has
  // to flip as well, use Toggle.
  void Note(CControlUI* sender, const char* type) { Notify(frame_, sender, type); }
  // A click on an option as the kit delivers it: the click first, then the option changes, in
  // one dispatch (nothing the click posted runs in between, however fast its job comes back).
  void Toggle(CControlUI* option) {
    // Waits for the job and pumps before returning, so the switch is then in its final state,
    // including one that a failed request has turned back.
    ASSERT_TRUE(Option(option)->Activate());
    ASSERT_TRUE(WordJobs::WaitIdle());
    ui_.PumpUntilIdle();
  }
  // The list's items, in order.
  std::vector<CControlUI*> Items() {
    std::vector<CControlUI*> out;
    auto* list = static_cast<CContainerUI*>(F("LyWordList")->GetInterface("Container"));
    // Starts at 1 because the first element of the list is not a word item.
    for (int i = 1; i < list->GetCount(); ++i) out.push_back(list->GetItemAt(i));
    return out;
  }
  // Every row repeats the same control names, so the search has to stay inside the given item.
  CControlUI* Part(CControlUI* item, const char* name) { return frame_->PaintManager().FindSubControlByName(item, name); }
  // The answer card: "<group>" for a group row, "<number>:<good|bad>:<question id>" for a cell.
  std::vector<std::string> Card() {
    std::vector<std::string> out;
    auto* tree = static_cast<CTreeNaviUI*>(F("TreeNavi")->GetInterface("TreeNavi"));
    for (int i = 0; i < tree->GetCount(); ++i) {
      CControlUI* element = tree->GetItemAt(i);
      auto* tile = static_cast<CContainerUI*>(Part(element, "tlNavi2MutilOption")->GetInterface("Container"));
      // An element without cells is a group row and contributes its label; one with cells
      // contributes a line for each cell, whose number is the text it shows.
      if (tile->GetCount() == 0) {
        if (CControlUI* label = Part(element, "lbText")) out.push_back(label->GetText().c_str());
        continue;
      }
      for (int j = 0; j < tile->GetCount(); ++j) {
        auto* cell = static_cast<COptionUI*>(tile->GetItemAt(j)->GetInterface("Option"));
        const std::string image = cell->GetNormalImage().c_str();
        // Anything whose image lacks "good" is reported as bad, a cell without an image included.
        out.push_back(std::string(cell->GetText().c_str()) + ":" + (image.find("good") != std::string::npos ? "good" : "bad") +
                      ":" + cell->GetUserData().c_str());
      }
    }
    return out;
  }
  std::string Group(int type, int count) {
    for (const WordQuestionTypeCount& t : stores_.structure.CopyQuestionTypes()) {
      // The type's name is read from the store, while the count comes from the caller. This needs
      // a prepared set; an unknown type gives "?" and so fails the comparison.
      if (t.question_type == type) return std::string(t.type_name.GetString()) + "(" + std::to_string(count) + ")";
    }
    return "?";
  }
  std::vector<int> WrongMaterialIds() {
    std::vector<int> ids;
    // Keeps the window's order, which the tests compare as well.
    for (const WordExData& w : frame_->WrongWords()) ids.push_back(w.material_id);
    return ids;
  }

  std::shared_ptr<QuesScoreList> pass_;
  // Handed to the window by address, so it belongs to the fixture and not to Open.
  ProgramConfigRecord config_;  // the test's run's configuration (its test switch)
  CWordResultFrame* frame_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(WordResultFrameTest, TheSummaryShowsScoreStarsAndTimes) {
  // A half star stands for each full ten points: 58 gives 2.5, 94 gives 4.5 and 9 gives none. The
  // top is reached early, since 95 already shows five.
  const struct {
    double rate;
    int useTime;
    // The points are not cut here: 0.58 has to read 58, although 0.58 * 100 lies just below 58 in
    // a double.
    const char* score;
    const char* stars;
    // The bad picture is used below 60 points: 59 has it, 60 does not.
    bool bad;
    // Seconds are shown as minutes and seconds, so 75 becomes 01:15, while 0 means no time is
    // known and shows dashes.
    const char* useText;
  } cases[] = {
      {0.8, 0, "80 / 100 分", "file='Symbol/star_4.png'", false, "总共耗时: --"},
      {0.58, 75, "58 / 100 分", "file='Symbol/star_2.5.png'", true, "总共耗时: 01:15"},
      {0.59, 0, "59 / 100 分", "file='Symbol/star_2.5.png'", true, "总共耗时: --"},
      {0.60, 0, "60 / 100 分", "file='Symbol/star_3.png'", false, "总共耗时: --"},
      {0.95, 0, "95 / 100 分", "file='Symbol/star_5.png'", false, "总共耗时: --"},
      {0.94, 0, "94 / 100 分", "file='Symbol/star_4.5.png'", false, "总共耗时: --"},
      {0.09, 0, "9 / 100 分", "file='Symbol/star_0.png'", true, "总共耗时: --"},
  };
  Prepare({{101, 19}});
  for (const auto& c : cases) {
    // Changes the shared pass and then opens a new window, so each row is read afresh without
    // preparing the questions again.
    pass_->score_rate = c.rate;
    pass_->use_time = c.useTime;
    Open();
    EXPECT_EQ(Text("LbScore"), c.score) << c.rate;
    EXPECT_EQ(std::string(F("LbStar")->GetBkImage().c_str()), c.stars) << c.rate;
    EXPECT_EQ(std::string(F("LyFinish")->GetBkImage().c_str()) == "Write/NaviPage_Finish_Bad.png", c.bad) << c.rate;
    EXPECT_EQ(Text("LbUseTime"), c.useText) << c.rate;
    EXPECT_EQ(Text("LbFinishTime"), "完成时间: 2026-12-01 10:00");
    // The title is the Name of the homework row inserted in SetUp.
    EXPECT_EQ(Text("LbTitle"), "单词作业");
  }
}

TEST_F(WordResultFrameTest, TheCardAndTheWrongWordsFollowThePassLines) {
  // A score has to lie above the line, not on it: 80 passes 79.9999 but fails a line of 80. The
  // wrong words are judged separately from the card, so a cell can be bad, as for the choice at
  // 0.5, without its word being listed.
  const struct {
    const char* what;
    int testLine;  // 0: the default 79.9999
    std::map<int, double> scores;
    std::vector<int> unscored;
    std::vector<std::string> card;
    // Each word appears once, ordered by its number of wrong answers: 5102 with two stands before
    // 5101 with one, although 5101 comes first in the set.
    std::vector<int> wrong;  // material ids, most wrong first
    bool returnOnly;
  } cases[] = {
      {"a spoken 0.8 passes the default line", 0, {{Qid(101, 17), 0.8}}, {},
       {"S", "1:good:1014", "2:good:1024", "C", "1:good:1011", "2:good:1021"}, {}, true},
      {"a spoken 0.8 on a test line of 80: wrong on the card only", 80, {{Qid(101, 17), 0.8}}, {},
       {"S", "1:bad:1014", "2:good:1024", "C", "1:good:1011", "2:good:1021"}, {}, true},
      {"a choice at 0.5: a wrong cell, not a wrong word", 0, {{Qid(102, 19), 0.5}}, {},
       {"S", "1:good:1014", "2:good:1024", "C", "1:good:1011", "2:bad:1021"}, {}, true},
      {"two wrong answers of one word count two", 0, {{Qid(102, 19), 0}, {Qid(102, 17), 0.3}, {Qid(101, 19), 0}}, {},
       {"S", "1:good:1014", "2:bad:1024", "C", "1:bad:1011", "2:bad:1021"}, {5102, 5101}, false},
      {"cells stay consecutive without the unscored", 0, {{Qid(102, 17), 0}}, {Qid(101, 17)},
       {"S", "1:bad:1024", "C", "1:good:1011", "2:good:1021"}, {5102}, false},
  };
  for (const auto& c : cases) {
    // The types alternate here, but the card gathers them: both questions of type 17 first, then
    // both of type 19, with the numbering starting again at 1 in each group.
    Prepare({{101, 17}, {101, 19}, {102, 17}, {102, 19}});
    for (const auto& [id, rate] : c.scores) Score(id, rate);
    // Without its answer record a question is unscored: it gets no cell and the following cells
    // move up, so question 1024 becomes number 1.
    for (int id : c.unscored) pass_->answers.erase(id);
    // The configured line counts only with the test switch on. Writing both in each round keeps
    // one row's line from leaking into the next.
    config_.Update([&c](ProgramConfig& p) { p.testVersion = c.testLine != 0; });
    CConfigTable::SetValueNow("WordPrac", "SpeakPassScore", std::to_string(c.testLine).c_str());
    Open();
    std::vector<std::string> want;
    for (const std::string& line : c.card) {
      // The letters are replaced only now because the type names exist after Prepare. The count
      // stays 2 even in the row where one question is unscored: the label counts the chosen
      // questions, not the cells.
      want.push_back(line == "S" ? Group(17, 2) : line == "C" ? Group(19, 2) : line);
    }
    EXPECT_EQ(Card(), want) << c.what;
    EXPECT_EQ(WrongMaterialIds(), c.wrong) << c.what;
    // Follows the list of wrong words, not the card: with a bad cell but no wrong word, only the
    // return button is offered.
    EXPECT_EQ(Shown("BtnReturn"), c.returnOnly) << c.what;
    EXPECT_EQ(Shown("BtnPrac"), !c.returnOnly) << c.what;
    EXPECT_EQ(Shown("LyWordList"), !c.wrong.empty()) << c.what;
    if (!c.wrong.empty()) {
      EXPECT_EQ(Text("LblWrongTitle"), "高频错词(" + std::to_string(c.wrong.size()) + ")") << c.what;
      ASSERT_EQ(Items().size(), c.wrong.size()) << c.what;
      EXPECT_EQ(Items()[0]->GetUserData(), std::to_string(c.wrong[0]));
      EXPECT_EQ(Items()[0]->GetBkColor(), 0xFFF8FBFFu);
      // Material ids start at 5101 in the loaded word order, so 5102 means index 1.
      EXPECT_EQ(std::string(Part(Items()[0], "LblItemWordTxt")->GetText().c_str()),
                stores_.structure.CopyWords()[static_cast<std::size_t>(c.wrong[0] - 5101)].content.GetString());
    } else {
      EXPECT_TRUE(Option(F("OpFavAll"))->IsSelected()) << "no switch is off: " << c.what;
    }
  }
}

TEST_F(WordResultFrameTest, TheHomeworkDecidesWhetherOnlyReturnIsOffered) {
  // The first row is the only one that offers practice; each of the others changes a single
  // condition, so each is shown to be enough by itself.
  const struct {
    int exam, expire, offline;
    bool allRight;
    bool returnOnly;
  } cases[] = {{0, 0, 0, false, false}, {1, 0, 0, false, true}, {0, 1, 0, false, true},
               {0, 0, 1, false, true},  {0, 0, 0, true, true}};
  for (const auto& c : cases) {
    // SetUp and the previous round have left a row with this id, which has to go before the new
    // one is inserted.
    CBaseOpr::execSql("delete from homeworklist where HomeworkID = 'HW-1'");
    CString sql;
    sql.Format("insert into homeworklist(HomeworkID, Exam, Expire, offline) values ('HW-1', %d, %d, %d)", c.exam,
               c.expire, c.offline);
    CBaseOpr::execSql(sql);
    Prepare({{101, 19}});
    // A wrong answer gives something to practise; without it the homework's flags could not be
    // told apart from a perfect result.
    if (!c.allRight) Score(Qid(101, 19), 0);
    Open();
    EXPECT_EQ(Shown("BtnReturn"), c.returnOnly) << c.exam << c.expire << c.offline << c.allRight;
    EXPECT_EQ(Shown("BtnPrac"), !c.returnOnly) << c.exam << c.expire << c.offline << c.allRight;
  }
}

TEST_F(WordResultFrameTest, FavouritesChangeTheNotebookAndTurnBackWhenTheyFail) {
  Prepare({{101, 19}, {102, 19}, {103, 19}});
  Score(Qid(101, 19), 0);
  Score(Qid(102, 19), 0);
  Open();
  ASSERT_EQ(Items().size(), 2u);
  // Only the two wrong words are asked about. The third word was answered right and has no row.
  EXPECT_EQ(service_->Calls("g/word/is-in-notebook").back().Param("material_ids"), "[5101,5102]");
  CControlUI* first = Part(Items()[0], "OpItemFav");
  CControlUI* second = Part(Items()[1], "OpItemFav");
  CControlUI* all = F("OpFavAll");
  EXPECT_FALSE(Option(first)->IsSelected());
  EXPECT_FALSE(Option(all)->IsSelected());

  // One word: added, said so; the all switch is not yet on.
  frames_.ClearCalls();
  Toggle(first);
  EXPECT_EQ(service_->Calls("g/word/add-new").back().Param("material_id"), "[5101]");
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 1 单词已加入生词本 1000 100"});
  EXPECT_EQ(frame_->FavStates().at(5101), 1);
  // The all switch is on only when every listed word is in the notebook, and 5102 is still
  // missing.
  EXPECT_FALSE(Option(all)->IsSelected());

  // The all switch turned off while only some are in: nothing is sent.
  Option(all)->Selected(true, false);
  // Counted after the all switch was put on by hand, so the comparison covers only the click that
  // turns it off.
  const std::size_t sent = service_->Calls("g/word/add-new").size();
  Toggle(all);
  EXPECT_EQ(service_->Calls("g/word/add-new").size(), sent);

  // A failing request turns the switch back and says so; the states keep theirs.
  service_->Script("g/word/add-new", {ServiceReply::Error(500, "down")});
  frames_.ClearCalls();
  // The one scripted failure answers this request and also the one for all words further down; it
  // lasts until the script is replaced.
  Toggle(second);
  EXPECT_FALSE(Option(second)->IsSelected());
  // The switch and the state map are separate, so both are checked: a state changed ahead of the
  // reply would be passed on to the detail window.
  EXPECT_EQ(frame_->FavStates().at(5102), 0);
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 网络异常 3000 100"});
  // All words: a failure restores the all switch.
  frames_.ClearCalls();
  Toggle(all);
  EXPECT_FALSE(Option(all)->IsSelected());
  EXPECT_FALSE(Option(second)->IsSelected());
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 网络异常, 请重试 3000 100"});
  // ... and a success puts every word in.
  service_->Script("g/word/add-new", {});
  frames_.ClearCalls();
  // The emptied script lets the fake answer for itself again. Both ids are sent, 5101 too,
  // although it is already in the notebook.
  Toggle(all);
  EXPECT_EQ(service_->Calls("g/word/add-new").back().Param("material_id"), "[5101,5102]");
  EXPECT_TRUE(Option(first)->IsSelected());
  EXPECT_TRUE(Option(second)->IsSelected());
  EXPECT_EQ(frame_->FavStates(), (std::map<int, int>{{5101, 1}, {5102, 1}}));
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 1 所有单词已加入生词本 1000 100"});

  // The detail window hands states back; an empty map asks the service again.
  frame_->SetFavStates({{5101, 0}, {5102, 1}});
  // Handed states change only the window. The service still has 5101, which is why the query below
  // turns its switch on again.
  EXPECT_FALSE(Option(first)->IsSelected());
  EXPECT_FALSE(Option(all)->IsSelected());
  const std::size_t queries = service_->Calls("g/word/is-in-notebook").size();
  frame_->SetFavStates({});
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  // Exactly one more query: an empty map means the states are unknown, not that no word is in the
  // notebook.
  EXPECT_EQ(service_->Calls("g/word/is-in-notebook").size(), queries + 1);
  EXPECT_TRUE(Option(first)->IsSelected()) << "the service's states";
  EXPECT_TRUE(Option(all)->IsSelected());

  // An answer that comes after the window closed is dropped with it.
  Note(first, "click");
  ::DestroyWindow(hwnd_);
  // Nothing is compared after this. The late answer is delivered with the window gone, and the
  // test holds if handling it touches nothing that was destroyed.
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
}

TEST_F(WordResultFrameTest, TheButtonsLeadToTheDetailThePracticeAndBack) {
  Prepare({{101, 19}, {102, 19}, {102, 17}});
  Score(Qid(102, 19), 0);
  Score(Qid(102, 17), 0.2);
  MainWndMsgParam request;
  // Marks the window as opened after a practice, which brings up the notices checked next. The
  // flag must also be passed on when a cell opens the practice again.
  request.wordContext.returnFlag = true;
  request.wordContext.module = "WordPrac";
  Open(request);
  // After a practice the homework's notices are asked for: the fail notice, else the feedback.
  EXPECT_EQ(frames_.CallsOf("ShowHomeworkFail"), std::vector<std::string>{"ShowHomeworkFail HW-1"});
  EXPECT_EQ(frames_.CallsOf("ShowHomeworkFeedback"), std::vector<std::string>{"ShowHomeworkFeedback HW-1"});

  Note(Part(Items()[0], "BtnItemTrans"), "click");
  std::vector<MainWndMsgParam> detail = Posted(WM_OPEN_WORD_DETAIL);
  ASSERT_EQ(detail.size(), 1u);
  EXPECT_EQ(detail[0].wordContext.sourceList, "WordResult");
  EXPECT_EQ(detail[0].wordContext.firstMaterialId, 5102);
  // Both wrong answers belong to word 102, so the list has one id, and favourites carries the
  // state the window holds for it.
  EXPECT_EQ(detail[0].wordContext.idList, std::vector<int>{5102});
  EXPECT_EQ(detail[0].wordContext.favourites, (std::map<int, int>{{5102, 0}}));
  EXPECT_EQ(detail[0].wordContext.openerWindow, hwnd_);

  // A card cell: its question in review, with the return flag.
  auto* tree = static_cast<CTreeNaviUI*>(F("TreeNavi")->GetInterface("TreeNavi"));
  CControlUI* cell = nullptr;
  for (int i = 0; i < tree->GetCount() && cell == nullptr; ++i) {
    auto* tile = static_cast<CContainerUI*>(Part(tree->GetItemAt(i), "tlNavi2MutilOption")->GetInterface("Container"));
    // Group rows have an empty tile and are passed over, so this is the first cell of the card.
    if (tile->GetCount() > 0) cell = tile->GetItemAt(0);
  }
  Note(cell, "click");
  std::vector<MainWndMsgParam> prac = Posted(WM_OPEN_WORD_PRAC);
  ASSERT_EQ(prac.size(), 1u);
  EXPECT_EQ(prac[0].name, "HW-1");
  EXPECT_TRUE(prac[0].wordContext.review);
  EXPECT_TRUE(prac[0].wordContext.returnFlag);
  // Compared with the cell's own data, so the check does not depend on which question comes first.
  EXPECT_EQ(prac[0].wordContext.startQuestionId, std::atoi(cell->GetUserData().c_str()));

  // Practise again: the wrong answers are to be given again, in the store's records.
  Note(F("BtnPrac"), "click");
  prac = Posted(WM_OPEN_WORD_PRAC);
  // Posted gathers from the start of the test and is not emptied by reading, so the new request is
  // the second entry.
  ASSERT_EQ(prac.size(), 2u);
  EXPECT_TRUE(prac[1].wordContext.reviewSubset);
  EXPECT_FALSE(prac[1].wordContext.review);
  // Reads the store's own record instead of the window's: the practice opens on this store and has
  // to find the wrong answers unanswered there, with the right one kept.
  auto shared = stores_.structure.SelectScoreList(true);
  EXPECT_FALSE(shared->answers[Qid(102, 19)]->answered);
  EXPECT_FALSE(shared->answers[Qid(102, 17)]->answered);
  EXPECT_TRUE(shared->answers[Qid(101, 19)]->answered);

  // Return: the homework's page, else the study plan, else the main window.
  frames_.pageResults["OpenHomeworkById"] = 1;
  Note(F("BtnClose"), "click");
  // The homework's page took over, so no message may be sent to the main window. With the result
  // set to 0 below, the next click has to send exactly one.
  EXPECT_TRUE(Posted(WM_RETURN_TO_MAIN).empty());
  frames_.pageResults["OpenHomeworkById"] = 0;
  Note(F("BtnClose"), "click");
  EXPECT_EQ(Posted(WM_RETURN_TO_MAIN).size(), 1u);
  EXPECT_TRUE(::IsWindow(hwnd_)) << "the main window decides what closes";
  // The speaker plays with its row animated until the audio ends.
  Note(Part(Items()[0], "BtnItemSpeaker"), "click");
  EXPECT_TRUE(Part(Items()[0], "GifItemSpeaker")->IsVisible());
  ::SendMessage(hwnd_, WM_MEDIA_END, reinterpret_cast<WPARAM>(frame_->Handler().GetPlayer()), 0);
}

TEST_F(WordResultFrameTest, OnlyWebAddressesOfALinkAreOpened) {
  Prepare({{101, 19}});
  Open();
  std::vector<std::string> opened;
  frames_.webPages = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  // The container owns the control once it is added, so the test does not delete it.
  auto* text = new CTextUI;
  text->SetText("{a show_web}官网{/a} {a other}x{/a}");
  static_cast<CContainerUI*>(F("LyAllContent")->GetInterface("Container"))->Add(text);
  for (const char* data : {"https://www.example.com/word", "/usr/bin/xterm", "file:///etc/passwd"}) {
    text->SetUserData(data);
    TNotifyUI link;
    link.sType = "link";
    link.pSender = text;
    // wParam is the index of the link within the text: 0 is the show_web link, 1 the other one. Of
    // the six notifications sent, only the first link with a web address may open a page.
    link.wParam = 0;
    frame_->Notify(link);
    link.wParam = 1;  // another link's text
    frame_->Notify(link);
  }
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/word"});
}

TEST_F(WordResultFrameTest, WithoutAPassTheWindowSaysSoAndGoesBack) {
  stores_.structure.ClearScoreLists();
  Open();
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 数据异常, 请重试 3000 100"});
  // The window is still created and sends the return request by itself, without a click.
  EXPECT_EQ(Posted(WM_RETURN_TO_MAIN).size(), 1u);
  Note(F("BtnPrac"), "click");  // the skin's buttons do nothing harmful
  EXPECT_TRUE(Posted(WM_OPEN_WORD_PRAC).empty());
  // The caption drags except over its buttons.
  RECT window{};
  ::GetWindowRect(hwnd_, &window);
  const RECT close = F("BtnClose")->GetPos();
  // The hit test takes screen coordinates while GetPos is relative to the window, so the window's
  // corner is added in both checks.
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(window.left + 400, window.top + 20)), HTCAPTION);
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCHITTEST, 0,
                          MAKELPARAM(window.left + (close.left + close.right) / 2, window.top + 20)),
            HTCLIENT);
  ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
  // Closing this window must not end the program's message loop, which the other windows share.
  EXPECT_FALSE(ui_.QuitSeen());
}

}  // namespace word_result_frame_test
