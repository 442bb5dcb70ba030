// The word practice window on the shipped layouts, the manual clock and the fake word service:
// the spine (the kind of practice, the pass score, the stages, the count and completion pages,
// a question answered wrongly coming back, leaving, the homework's end), the choice questions,
// the recognition page and the spelling questions.
#include "client/practice/Word/word_prac_frame.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>

#include "client/db/user_tables.h"
#include "client/db/word_prac_hist_table.h"
#include "client/db/word_struct_table.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"

using namespace DuiLib;

namespace word_prac_frame_test {

using fake::ServiceReply;

// A choice question's options as the service writes them.
std::string Options(std::initializer_list<const char*> values) {
  std::string json = "[";
  char name = 'A';
  for (const char* v : values) {
    if (json.size() > 1) json += ",";
    json += std::string(R"({"option_name":")") + name++ + R"(","option_value":")" + v + R"("})";
  }
  return json + "]";
}

WordPracHistRow Row(int questionId, int wordId, int type, const std::string& option, const char* answer) {
  WordPracHistRow row;
  row.QuesID = questionId;
  row.WordID = wordId;
  row.QuesType = type;
  row.Option = option.c_str();
  row.Answer = answer;
  return row;
}

class WordPracFrameTest : public wordtest::WordFixture {
 protected:
  void SetUp() override {
    WordFixture::SetUp();
    LoadUnit(1);  // words 101..112
    std::vector<int> ids;
    for (int id = 101; id <= 112; ++id) ids.push_back(id);
    CString msg;
    ASSERT_EQ(WordUtil::RequestWordStruct(requests_, ids, msg, stores_.structure), 0);
    WordStructRow unit;
    unit.ID = 1;
    unit.Name = "Unit 1";
    CWordStructTable::insertRow(unit);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    WordFixture::TearDown();
  }
  void Open(const CString& taskId, const MainWndMsgParam& request) {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    frame_ = new CWordPracFrame(taskId, request, JobServices::Scores(), stores_, openers_, requests_);
    hwnd_ = frame_->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
    ui_.PumpUntilIdle();
  }
  // A fresh quick study (the spelling stage alone) of that many words of unit 1.
  void OpenSpelling(int words) {
    MainWndMsgParam r;
    r.wordContext.wordCount = words;
    r.wordContext.studyAll = 0;
    Open("", r);
  }
  // A resumed full practice of the rows saved for unit 1, from stage 1.
  void OpenResumed(const std::vector<WordPracHistRow>& meaning, const std::vector<WordPracHistRow>& listen,
                   const std::vector<WordPracHistRow>& spell) {
    CWordPracHistTable::deleteUnit(1);
    CWordPracHistTable::saveQuestions(meaning, 1, 1, 1);
    CWordPracHistTable::saveQuestions(listen, 1, 2, 1);
    CWordPracHistTable::saveQuestions(spell, 1, 3, 1);
    MainWndMsgParam r;
    r.wordContext.resume = true;
    r.wordContext.studyAll = 1;
    Open("", r);
  }
  CControlUI* F(const char* name) { return frame_->PaintManager().FindControl(name); }
  bool Shown(const char* name) { return wordtest::Shown(frame_->PaintManager(), name); }
  std::string Text(const char* name) { return wordtest::Text(frame_->PaintManager(), name); }
  int Page(const char* tab) {
    auto* t = static_cast<CTabLayoutUI*>(F(tab)->GetInterface("TabLayout"));
    return t != nullptr ? t->GetCurSel() : -1;
  }
  void Note(CControlUI* sender, const char* type) { Notify(frame_, sender, type); }
  void Click(const char* name) { Note(F(name), "click"); }
  // The choice whose user data (option name) is the one given.
  CControlUI* Choice(const char* option) {
    for (int i = 1; i <= 4; ++i) {
      CControlUI* c = F(("WordChoice_" + std::to_string(i)).c_str());
      if (c != nullptr && c->IsVisible() && c->GetUserData() == option) return c;
    }
    return nullptr;
  }
  int VisibleChoices() {
    int n = 0;
    for (int i = 1; i <= 4; ++i) n += Shown(("WordChoice_" + std::to_string(i)).c_str()) ? 1 : 0;
    return n;
  }
  std::vector<CEditUI*> Edits() {
    std::vector<CEditUI*> out;
    auto* list = static_cast<CContainerUI*>(F("EditList")->GetInterface("Container"));
    for (int i = 0; i < list->GetCount(); ++i) {
      if (CControlUI* e = frame_->PaintManager().FindSubControlByName(list->GetItemAt(i), "EditWord")) {
        out.push_back(static_cast<CEditUI*>(e->GetInterface("Edit")));
      }
    }
    return out;
  }
  void TypeIn(CEditUI* edit, const char* letter) {
    edit->SetFocus();
    ui_.Type(frame_->PaintManager(), letter);
  }
  void Spell(const std::string& word) {
    std::vector<CEditUI*> edits = Edits();
    for (std::size_t i = 0; i < word.size() && i < edits.size(); ++i) TypeIn(edits[i], std::string(1, word[i]).c_str());
  }

  CWordPracFrame* frame_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(WordPracFrameTest, TheTaskIdDecidesTheKindOfPractice) {
  const struct {
    const char* taskId;
    bool homework;
  } cases[] = {{"", false}, {"0", false}, {"HW-7", true}};
  for (const auto& c : cases) {
    CWordPracFrame frame(c.taskId, MainWndMsgParam(), JobServices::Scores(), stores_, openers_, requests_);
    EXPECT_EQ(frame.IsHomeworkMode(), c.homework) << c.taskId;
  }
}

TEST_F(WordPracFrameTest, ThePassScoreAndHowAPointReads) {
  EXPECT_DOUBLE_EQ(WordPassScore(false), 79.9999);
  CConfigTable::SetValueNow("WordPrac", "SpeakPassScore", "85");
  EXPECT_DOUBLE_EQ(WordPassScore(false), 79.9999) << "only a test version reads the setting";
  EXPECT_DOUBLE_EQ(WordPassScore(true), 85);
  // The window takes the test switch of the run's configuration its score services carry.
  ProgramConfigRecord config;
  JobServices::Scores scores;
  scores.config = &config;
  EXPECT_DOUBLE_EQ(CWordPracFrame("", MainWndMsgParam(), scores, stores_, openers_, requests_).PassScore(), 79.9999);
  config.Update([](ProgramConfig& p) { p.testVersion = true; });
  CWordPracFrame frame("", MainWndMsgParam(), scores, stores_, openers_, requests_);
  EXPECT_DOUBLE_EQ(frame.PassScore(), 85);
  const struct {
    double point;
    const char* text;
    bool passes;
  } cases[] = {{79.6, "79", false}, {79.5, "79", false}, {79.9999, "79", false}, {79.99991, "80", true},
               {80, "80", true},   {79.4, "79", false}, {0, "0", false},         {100, "100", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(CWordPracFrame::FormatScore(c.point, 79.9999), c.text) << c.point;
    EXPECT_EQ(c.point > 79.9999, c.passes) << c.point;
  }
}

TEST_F(WordPracFrameTest, RecognitionEndsOnTheCountPageAndClosingThereAsksNothing) {
  MainWndMsgParam r;
  r.wordContext.wordCount = 2;
  r.wordContext.studyAll = 1;
  Open("", r);
  EXPECT_EQ(Text("ItemName"), "Unit 1");
  EXPECT_EQ(frame_->Handler().GetStageIndex(), 0);
  EXPECT_TRUE(Shown("BtnKnow"));
  EXPECT_EQ(Text("Word"), "apple");
  EXPECT_EQ(Page("TabProgress"), 0);
  EXPECT_EQ(Text("WordIdx"), "单词认识 (1/2)");
  EXPECT_FALSE(Shown("PrevWordPopup")) << "no word before the first";
  // Not known: the detail pane and "NextWord".
  Click("BtnDoNotKnow");
  EXPECT_FALSE(Shown("LyBtnKnowOrNot"));
  EXPECT_TRUE(Shown("LyDetail"));
  EXPECT_EQ(Text("Word_detail"), "apple");
  EXPECT_TRUE(Shown("NextWord"));
  // The favourite in the detail pane: a failed request puts the option back, a success says so.
  auto* fav = static_cast<COptionUI*>(F("Word_Fav")->GetInterface("Option"));
  EXPECT_EQ(F("Word_Fav")->GetUserData(), "5101");
  service_->Script("g/word/add-new", {ServiceReply::Error(500, "down")});
  // As the kit clicks an option: the click, then the change, in one dispatch.
  ASSERT_TRUE(fav->Activate());
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  EXPECT_FALSE(fav->IsSelected());
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 网络异常 3000 100"});
  service_->Script("g/word/add-new", {});
  ASSERT_TRUE(fav->Activate());
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  EXPECT_TRUE(fav->IsSelected());
  EXPECT_TRUE(frame_->Handler().IsInNotebook(5101));
  EXPECT_EQ(frames_.CallsOf("ShowWarning 1").size(), 1u) << "单词已加入生词本";
  Click("NextWord");
  EXPECT_EQ(Text("WordIdx"), "单词认识 (2/2)");
  EXPECT_TRUE(Shown("PrevWordPopup"));
  EXPECT_NE(Text("PrevWordPopup").find("查看上一词: apple"), std::string::npos);
  Click("BtnKnow");
  EXPECT_EQ(Page("TabMain"), 1);
  EXPECT_EQ(Text("KnowOrNotCount"), "本次完成学习2个单词");

  Click("CloseBtn");
  EXPECT_TRUE(frames_.CallsOf("ShowConfirm").empty()) << "recognition: nothing to save";
  EXPECT_EQ(Posted(WM_RETURN_TO_MAIN).size(), 1u);
  EXPECT_FALSE(::IsWindow(hwnd_));
}

TEST_F(WordPracFrameTest, ChoicesAnsweredRightGoOnAndWrongOnesComeBackAtTheEndOfTheStage) {
  const std::string meaning1 = Options({"n. 苹果", "n. 香蕉", "n. 猫", "n. 狗"});
  const std::string meaning2 = Options({"n. 香蕉", "n. 苹果"});
  OpenResumed({Row(1011, 101, 19, meaning1, "A"), Row(1021, 102, 19, meaning2, "a")},
              {Row(1013, 101, 6, meaning1, "B")}, {Row(1015, 101, 18, "[]", "apple")});
  EXPECT_EQ(frame_->Handler().GetStageIndex(), 1);
  EXPECT_EQ(Page("TabProgress"), 1);
  EXPECT_EQ(Text("WordIdx_1"), "词义辨析 (1/2)");
  EXPECT_EQ(Text("WordIdx_2"), "单词听说 (0/1)");
  EXPECT_EQ(VisibleChoices(), 4);
  EXPECT_EQ(frame_->CurrentQuestion().id, 1011);

  // The first wrong answer: the tip, the choices back to normal 1000 ms later.
  CControlUI* wrong = Choice("B");
  Note(wrong, "click");
  EXPECT_EQ(frame_->CurrentQuestion().state, 1);
  EXPECT_EQ(Page("TabTip"), 1);
  EXPECT_FALSE(wrong->IsMouseEnabled());
  EXPECT_EQ(wrong->GetBkColor(), 0xFFFFEFEFu);
  Settle(1000);
  EXPECT_TRUE(wrong->IsMouseEnabled());
  EXPECT_EQ(wrong->GetBkColor(), 0xFFF4F8FBu);
  // The second: the right choice marked, the answer 500 ms later, then "NextWord".
  Note(Choice("C"), "click");
  EXPECT_NE(std::string(Choice("A")->GetBkImage()).find("Icon_Choose_Correct"), std::string::npos);
  EXPECT_FALSE(Shown("LyDetail"));
  Settle(500);
  EXPECT_TRUE(Shown("LyDetail"));
  EXPECT_TRUE(Shown("NextWord"));
  Click("NextWord");
  EXPECT_EQ(frame_->CurrentQuestion().id, 1021);
  // A lower-case answer matches its upper-case option name: right, the next question a second later.
  Note(Choice("A"), "click");
  EXPECT_EQ(frame_->Handler().GetAnswer(1021)->choose, "A");
  EXPECT_EQ(frame_->CurrentQuestion().id, 1021);
  Settle(1000);
  EXPECT_EQ(frame_->CurrentQuestion().id, 1011) << "the wrongly answered question comes back";
  EXPECT_EQ(frame_->CurrentQuestion().state, 0);
  Note(Choice("A"), "click");
  Settle(1000);
  EXPECT_EQ(frame_->Handler().GetStageIndex(), 2);
  EXPECT_NE(std::string(static_cast<CProgressUI*>(F("WordIdx_1"))->GetBkImage()).find("Icon_Green_Tick"),
            std::string::npos);
  EXPECT_EQ(frame_->CurrentQuestion().question_type, 6);
  EXPECT_TRUE(Shown("GifListen")) << "a listening question plays at once";
  Note(F("GifListen"), "setfocus");
  EXPECT_TRUE(Shown("BtnListen"));

  // Closing in stage 2 asks; "取消" keeps the window, "确定" saves and leaves.
  frames_.confirmAnswer = 0;
  Click("CloseBtn");
  EXPECT_EQ(frames_.CallsOf("ShowConfirm").size(), 1u);
  EXPECT_TRUE(::IsWindow(hwnd_));
  frames_.confirmAnswer = 1;
  Click("CloseBtn");
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(CWordPracHistTable::countWords(1), 2) << "saved";
  std::vector<WordPracHistRow> stage1;
  CWordPracHistTable::getQuestions(stage1, 1, 1);
  ASSERT_EQ(stage1.size(), 2u);
  EXPECT_EQ(stage1[0].QuesID, 1021);
  EXPECT_EQ(stage1[0].Finish + stage1[1].Finish, 2);
}

// The choices answered by real mouse input (the pointer moved onto the choice, pressed and
// released there), as a student clicks: the first click of each question takes, on the window's
// first question, on the next question that appears under a pointer that has not moved, and on
// a choice again after the first miss.
TEST_F(WordPracFrameTest, TheFirstClickOnAChoiceTakes) {
  const std::string meaning1 = Options({"n. 苹果", "n. 香蕉", "n. 猫", "n. 狗"});
  const std::string meaning2 = Options({"n. 香蕉", "n. 苹果", "n. 猫", "n. 狗"});
  OpenResumed({Row(1011, 101, 19, meaning1, "A"), Row(1021, 102, 19, meaning2, "A"), Row(1031, 103, 19, meaning1, "A")},
              {}, {});
  CPaintManagerUI& pm = frame_->PaintManager();
  auto clickChoice = [&](const char* option) {
    CControlUI* choice = Choice(option);
    if (choice == nullptr) return std::string("no choice ") + option;
    const RECT rc = choice->GetPos();
    ui_.ClickAt(pm, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    return std::string(choice->GetName());
  };
  ASSERT_EQ(frame_->CurrentQuestion().id, 1011);
  const std::string first = clickChoice("A");
  ASSERT_NE(frame_->Handler().GetAnswer(1011), nullptr) << "the window's first click on " << first << " did nothing";
  EXPECT_EQ(frame_->Handler().GetAnswer(1011)->choose, "A");
  Settle(1000);
  ASSERT_EQ(frame_->CurrentQuestion().id, 1021);
  // The pointer still where the last choice was: the new question's choice there is clicked.
  const RECT under = F(first.c_str())->GetPos();
  ui_.ClickAt(pm, POINT{(under.left + under.right) / 2, (under.top + under.bottom) / 2});
  EXPECT_TRUE(frame_->Handler().GetAnswer(1021) != nullptr || frame_->CurrentQuestion().state == 1)
      << "a click on the next question's choice under the pointer did nothing";
  Settle(1000);
  while (frame_->CurrentQuestion().id == 1021) {
    clickChoice("A");
    Settle(1000);
  }
  ASSERT_EQ(frame_->CurrentQuestion().id, 1031);
  clickChoice("B");
  ASSERT_EQ(frame_->CurrentQuestion().state, 1) << "the miss";
  Settle(1000);
  clickChoice("C");
  ASSERT_EQ(frame_->CurrentQuestion().state, 2) << "the click after the miss did nothing";
  Settle(500);
  ASSERT_TRUE(ui_.Click(pm, "NextWord"));
  // The missed questions again, at the end of the stage (1021 first when the click under the
  // pointer, on a shuffled choice, was a miss): the first click takes.
  if (frame_->CurrentQuestion().id == 1021) {
    clickChoice("A");
    Settle(1000);
  }
  ASSERT_EQ(frame_->CurrentQuestion().id, 1031);
  ASSERT_EQ(frame_->CurrentQuestion().state, 0);
  clickChoice("A");
  ASSERT_NE(frame_->Handler().GetAnswer(1031), nullptr) << "the first click on the question asked again did nothing";
  EXPECT_EQ(frame_->Handler().GetAnswer(1031)->choose, "A");
}

TEST_F(WordPracFrameTest, FiveOptionsShowFourTwoShowTwo) {
  OpenResumed({Row(1011, 101, 20, Options({"a", "b", "c", "d", "e"}), "E"), Row(1021, 102, 20, Options({"x", "y"}), "A")},
              {}, {});
  EXPECT_EQ(VisibleChoices(), 4) << "four of the five";
  EXPECT_NE(Choice("E"), nullptr) << "the shuffle keeps the right option among those shown";
  EXPECT_EQ(Page("TabContent"), 1) << "type 20: the meaning";
  std::vector<CControlUI*> wrong;
  for (const char* name : {"A", "B", "C", "D"}) {
    if (CControlUI* c = Choice(name)) wrong.push_back(c);
  }
  ASSERT_EQ(wrong.size(), 3u);
  Note(wrong[0], "click");
  Settle(1000);
  Note(wrong[1], "click");  // the second wrong answer
  Settle(500);
  Click("NextWord");
  EXPECT_EQ(VisibleChoices(), 2);
  EXPECT_FALSE(Shown("WordChoice_3"));
}

// A click anywhere on the letter boxes puts the caret at the first empty box: the student who
// clicks the middle of the word types it from its start and keeps every letter, and the word
// judged is the one typed. A click on a letter already typed or past it goes on after the
// letters typed; a click before the first box took the focus is not undone by it.
TEST_F(WordPracFrameTest, AClickOnTheLetterBoxesKeepsEveryLetterTyped) {
  enum Spot { kBox, kLine };
  const struct Case {
    const char* before;  // typed from the first box before the click
    int box;
    Spot spot;
    const char* typed;  // typed after the click, at once
    const char* boxes;  // what the boxes read then
    bool right;
  } cases[] = {
      {"", 2, kBox, "apple", "apple", true},   {"", 4, kBox, "apple", "apple", true},
      {"", 3, kLine, "apple", "apple", true},  {"", 2, kBox, "appel", "appel", false},
      {"ap", 4, kBox, "ple", "apple", true},   {"ap", 0, kBox, "ple", "apple", true},
      {"ap", 2, kLine, "pLe", "appLe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " box " + std::to_string(c.box) + (c.spot == kLine ? " line" : ""));
    OpenSpelling(1);
    const int id = frame_->CurrentQuestion().id;
    ASSERT_EQ(frame_->CurrentQuestion().answer_text, "apple");
    Settle(1000);
    ui_.Type(frame_->PaintManager(), c.before);
    std::vector<CEditUI*> edits = Edits();
    ASSERT_EQ(edits.size(), 5u);
    const RECT rc = edits[c.box]->GetParent()->GetPos();
    ui_.ClickAt(frame_->PaintManager(), POINT{(rc.left + rc.right) / 2, c.spot == kLine ? rc.top + 59 : rc.top + 20});
    ui_.Type(frame_->PaintManager(), c.typed);
    std::string boxes;
    for (CEditUI* e : edits) boxes += e->GetText();
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_TRUE(Shown("WriteResult")) << "judged";
    EXPECT_EQ(frame_->CurrentQuestion().state, c.right ? 0 : 1);
    if (c.right) EXPECT_EQ(frame_->Handler().GetAnswer(id)->choose, c.boxes);
  }
  // Clicked and typed before the first box took the focus: the letters stay where they went.
  OpenSpelling(1);
  std::vector<CEditUI*> edits = Edits();
  const RECT rc = edits[2]->GetPos();
  ui_.ClickAt(frame_->PaintManager(), POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  ui_.Type(frame_->PaintManager(), "ap");
  Settle(1000);
  ui_.Type(frame_->PaintManager(), "ple");
  EXPECT_EQ(frame_->Handler().GetAnswer(frame_->CurrentQuestion().id)->choose, "apple");
}

TEST_F(WordPracFrameTest, SpellingBuildsABoxPerLetterAndJudgesInLowerCase) {
  WordExData ice;
  ice.id = 150;
  ice.material_id = 5150;
  ice.content = "ice-cream";
  std::vector<WordExData> words = stores_.structure.CopyWords();
  words.push_back(ice);
  stores_.structure.SetWords(words);
  OpenResumed({}, {}, {Row(1501, 150, 16, "[]", " ice-cream "), Row(1016, 101, 16, "[]", "Apple")});
  ASSERT_EQ(frame_->CurrentQuestion().id, 1501);
  EXPECT_EQ(Edits().size(), 8u);
  auto* list = static_cast<CTileLayoutUI*>(F("EditList")->GetInterface("TileLayout"));
  EXPECT_EQ(list->GetCount(), 9);
  EXPECT_EQ(std::string(list->GetItemAt(3)->GetText()), "-");
  EXPECT_EQ(list->GetItemAt(3)->GetUserData(), "invalid");
  EXPECT_EQ(list->GetColumns(), 9);
  EXPECT_EQ(frame_->CurrentQuestion().answer_text, "icecream");
  // The first box takes the focus a second later.
  Settle(1000);
  std::vector<CEditUI*> edits = Edits();
  EXPECT_TRUE(edits[0]->IsFocused());
  // A digit empties its box; a letter moves on.
  ui_.Type(frame_->PaintManager(), "7");
  EXPECT_EQ(std::string(edits[0]->GetText()), "");
  EXPECT_TRUE(edits[0]->IsFocused());
  ui_.Type(frame_->PaintManager(), "i");
  EXPECT_TRUE(edits[1]->IsFocused());
  // The keys: left goes back, backspace in the empty box goes back, in a full box it erases.
  ::SendMessage(hwnd_, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_TRUE(edits[0]->IsFocused());
  ::SendMessage(hwnd_, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_TRUE(edits[0]->IsFocused()) << "nothing before the first box";
  ::SendMessage(hwnd_, WM_KEYDOWN, VK_RIGHT, 0);
  ::SendMessage(hwnd_, WM_KEYDOWN, VK_BACK, 0);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(edits[0]->IsFocused());
  EXPECT_EQ(std::string(edits[0]->GetText()), "i") << "the letter is selected, not erased";
  // Wrong twice: the boxes red, cleared after a second; then locked with the answer shown.
  Spell("icecreaX");
  EXPECT_EQ(frame_->CurrentQuestion().state, 1);
  EXPECT_TRUE(Shown("WriteResult"));
  EXPECT_EQ(edits[0]->GetTextColor(), 0xFFFF6565u);
  Settle(1000);
  EXPECT_EQ(std::string(edits[5]->GetText()), "");
  EXPECT_FALSE(Shown("WriteResult"));
  Spell("icecreaY");
  EXPECT_FALSE(edits[0]->IsMouseEnabled());
  Settle(500);
  EXPECT_TRUE(Shown("NextWord"));
  Click("NextWord");
  // "aPPLE" for "Apple" is right.
  ASSERT_EQ(frame_->CurrentQuestion().id, 1016);
  Settle(1000);
  Spell("aPPLE");
  EXPECT_EQ(frame_->Handler().GetAnswer(1016)->choose, "aPPLE");
  EXPECT_EQ(Edits()[0]->GetTextColor(), 0xFF72E0A2u);
}

// A spelling practice counts on as the student spells: a word spelt right moves the count on; a
// word missed twice goes to the end of the stage, and the word after it takes its place in the
// count. The tip (提示) shows the word's phonetics page.
TEST_F(WordPracFrameTest, ASpellingPracticeCountsOnAndItsTipShowsThePhonetics) {
  OpenSpelling(3);
  ASSERT_EQ(frame_->Handler().GetStageIndex(), 3);
  EXPECT_EQ(Text("WordIdx"), "单词拼写 (1/3)");
  // The tip: its button shows the page of the word's phonetics.
  ASSERT_TRUE(Shown("TabTip")) << "the word has phonetics";
  EXPECT_EQ(Page("TabTip"), 0);
  Click("BtnTip");
  EXPECT_EQ(Page("TabTip"), 1);
  auto spell = [&](bool right) {
    Settle(1000);
    const std::string answer = frame_->CurrentQuestion().answer_text.GetString();
    Spell(right ? answer : std::string(answer.size(), answer[0] == 'z' ? 'y' : 'z'));
  };
  spell(true);
  Settle(1000);
  EXPECT_EQ(Text("WordIdx"), "单词拼写 (2/3)");
  EXPECT_EQ(Page("TabTip"), 0) << "the next word's tip waits for its button";
  const int missed = frame_->CurrentQuestion().id;
  spell(false);
  spell(false);
  Settle(500);
  ASSERT_TRUE(Shown("NextWord"));
  Click("NextWord");
  EXPECT_NE(frame_->CurrentQuestion().id, missed);
  EXPECT_EQ(Text("WordIdx"), "单词拼写 (2/3)") << "the missed word waits at the end";
  spell(true);
  Settle(1000);
  EXPECT_EQ(frame_->CurrentQuestion().id, missed);
  EXPECT_EQ(Text("WordIdx"), "单词拼写 (3/3)");
}

TEST_F(WordPracFrameTest, AQuickStudyEndsOnTheCompletionPageWithTheReport) {
  OpenSpelling(1);
  EXPECT_EQ(frame_->Handler().GetStageIndex(), 3);
  EXPECT_EQ(Page("TabProgress"), 0) << "no stage bars without the full flow";
  EXPECT_EQ(Text("WordIdx"), "单词拼写 (1/1)");
  Settle(1000);
  frames_.ClearCalls();
  Spell("apple");
  Settle(1000);
  EXPECT_EQ(Page("TabMain"), 2);
  EXPECT_EQ(Text("LblPracCompleteTip_1"), "共掌握1个单词");
  EXPECT_EQ(Text("LblPracCompleteTip_2"), "本单元未掌握单词 11/12");
  EXPECT_EQ(F("BtnPracCompAction")->GetUserData(), "continue");
  EXPECT_EQ(frames_.CallsOf("ShowLoading").size(), 1u) << "the report behind the loading window";
  EXPECT_EQ(service_->Calls("g/word/master").back().Param("word_ids"), "[101]");
  ui_.PumpUntilIdle();
  EXPECT_EQ(main_->rowRefreshes, std::vector<std::string>{"1 127"});
  EXPECT_EQ(CWordPracHistTable::countWords(1), 0) << "the finished practice leaves no saved rows";

  // "continue": a new practice of the words still to master.
  Click("BtnPracCompAction");
  EXPECT_EQ(Page("TabMain"), 0);
  EXPECT_EQ(frame_->Handler().GetWords().front().id, 102);
}

TEST_F(WordPracFrameTest, AFailedReportIsOfferedAgainAndDoneOpensTheList) {
  // Every word mastered but one.
  std::vector<int> others;
  for (int id = 102; id <= 112; ++id) others.push_back(id);
  stores_.list.MarkGrasped(others);
  MainWndMsgParam r;
  r.wordContext.wordCount = 1;
  Open("", r);
  Settle(1000);
  service_->Script("g/word/master", {ServiceReply::Error(500, "down"), ServiceReply::Ok(R"({"rate":1})")});
  frames_.ClearCalls();
  Spell("apple");
  Settle(1000);
  EXPECT_EQ(frames_.CallsOf("ShowConfirm"), std::vector<std::string>{"ShowConfirm {g 1}分数上传失败{/g} 重试 取消"});
  EXPECT_EQ(frames_.CallsOf("ShowLoading").size(), 2u) << "tried again";
  EXPECT_EQ(Text("LblPracCompleteTip_2"), "本单元单词全部已完成");
  Click("BtnPracCompAction");
  ui_.PumpUntilIdle();
  const std::vector<MainWndMsgParam> list = Posted(WM_OPEN_WORD_LIST);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].wordContext.unitId, 1);
  EXPECT_TRUE(list[0].closeCurrent);
}

class WordPracHomeworkTest : public WordPracFrameTest {
 protected:
  // A homework of three questions: two choices and a spelling; the first answered before.
  void SetUp() override {
    WordPracFrameTest::SetUp();
    std::vector<WordExData> words = stores_.structure.CopyWords();
    std::vector<WordQuestion> questions;
    for (int i = 0; i < 3; ++i) {
      WordQuestion q = words[static_cast<std::size_t>(i)].questions[i == 2 ? 5 : 0];
      questions.push_back(q);
    }
    WordStructStore& store = stores_.structure;
    store.SetQuestions(questions);
    store.CountQuestionTypes();
    store.InitScoreLists();
    pass_ = store.CopyScoreLists()[0];
    pass_->seq_id = "SEQ";
    pass_->answers[questions[0].id]->answered = true;
    pass_->answers[questions[0].id]->finished = true;
    ids_ = {questions[0].id, questions[1].id, questions[2].id};
  }
  std::shared_ptr<QuesScoreList> pass_;
  std::vector<int> ids_;
};

TEST_F(WordPracHomeworkTest, AHomeworkStartsAtItsFirstUnansweredQuestionAndEndsWithItsResult) {
  Open("HW-1", MainWndMsgParam());
  EXPECT_EQ(frame_->CurrentQuestion().id, ids_[1]);
  EXPECT_EQ(Text("WordIdx"), "2/3");
  EXPECT_TRUE(Shown("LblQuesTypeName"));
  EXPECT_TRUE(Shown("UseTime"));
  EXPECT_FALSE(Shown("TabTip")) << "no tip in a homework";
  EXPECT_FALSE(Shown("PrevWordPopup"));
  // A wrong choice twice: stored with 0 and not requeued.
  Note(Choice("B"), "click");
  Settle(1000);
  Note(Choice("C"), "click");
  EXPECT_EQ(pass_->answers[ids_[1]]->choose, "C");
  EXPECT_TRUE(pass_->answers[ids_[1]]->send);
  Settle(500);
  Click("NextWord");
  EXPECT_EQ(frame_->CurrentQuestion().id, ids_[2]);
  Settle(1000);
  service_->Script("g/homework/score-sync", {ServiceReply::Error(500, "down"), ServiceReply::Ok("{}")});
  frames_.ClearCalls();
  Spell("orange");
  Settle(1000);
  EXPECT_EQ(frames_.CallsOf("ShowConfirm").size(), 1u) << "the failed save is offered again";
  EXPECT_EQ(service_->Calls("g/homework/score-sync").size(), 2u);
  ui_.PumpUntilIdle();
  const std::vector<MainWndMsgParam> result = Posted(WM_OPEN_WORD_RESULT);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].name, "HW-1");
  EXPECT_EQ(result[0].wordContext.module, "WordPrac");
  EXPECT_TRUE(result[0].recreate && result[0].closeCurrent);
}

// A homework's choice records the verdict of its first answer: a first wrong choice gives a
// second try (nothing recorded yet), and the question ends wrong whatever the second choice is:
// a right one keeps the first miss (the option first clicked, 0), a second wrong one records the
// option clicked; the upload carries what was recorded.
TEST_F(WordPracHomeworkTest, AChoiceRecordsTheAnswerThatEndsTheQuestion) {
  const struct {
    const char* what;
    std::vector<const char*> clicks;
    const char* choose;
    double rate;
    const char* detail;
  } cases[] = {
      {"right at once", {"A"}, "A", 1, R"({"choose":"A","score":100})"},
      {"wrong, then right", {"B", "A"}, "B", 0, R"({"choose":"B","score":0})"},
      {"wrong twice", {"B", "C"}, "C", 0, R"({"choose":"C","score":0})"},
  };
  for (const auto& c : cases) {
    for (int id : {ids_[1], ids_[2]}) {
      WordAnswerRecord& record = *pass_->answers[id];
      const WordAnswerRecord fresh = [&] {
        WordAnswerRecord r;
        r.question_id = record.question_id;
        r.word_id = record.word_id;
        return r;
      }();
      record = fresh;
    }
    const size_t before = service_->Calls("g/homework/score-sync").size();
    service_->Script("g/homework/score-sync", {ServiceReply::Ok("{}")});
    Open("HW-1", MainWndMsgParam());
    ASSERT_EQ(frame_->CurrentQuestion().id, ids_[1]) << c.what;
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      if (i > 0) {
        EXPECT_FALSE(pass_->answers[ids_[1]]->answered) << c.what << ": the first miss is a second try";
        EXPECT_TRUE(Choice(c.clicks[i])->IsMouseEnabled()) << c.what;
      }
      Note(Choice(c.clicks[i]), "click");
      Settle(1000);
    }
    const WordAnswerRecord& answer = *pass_->answers[ids_[1]];
    EXPECT_TRUE(answer.answered && answer.send) << c.what;
    EXPECT_EQ(answer.choose, c.choose) << c.what;
    EXPECT_DOUBLE_EQ(answer.score_rate, c.rate) << c.what;
    if (frame_->CurrentQuestion().id == ids_[1]) Click("NextWord");
    ASSERT_EQ(frame_->CurrentQuestion().id, ids_[2]) << c.what;
    Settle(1000);
    Spell("orange");
    Settle(1000);
    ui_.PumpUntilIdle();
    const std::vector<fake::ServiceCall> sync = service_->Calls("g/homework/score-sync");
    ASSERT_EQ(sync.size(), before + 1) << c.what;
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> detail(cJSON_Parse(sync.back().Param("detail").c_str()), &cJSON_Delete);
    std::string sent;
    const cJSON* row = nullptr;
    cJSON_ArrayForEach(row, detail.get()) {
      if (cJSON_GetObjectItem(row, "question_id")->valueint != ids_[1]) continue;
      sent = cJSON_GetStringValue(cJSON_GetObjectItem(row, "score_detail"));
      EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(row, "score_rate")->valuedouble, c.rate) << c.what;
    }
    EXPECT_EQ(sent, c.detail) << c.what;
  }
}

// The round that practises a homework's wrong questions again (the result's 再练一次): a
// question missed before and now answered right keeps its miss; the spelling missed once and then
// typed right in the round keeps that first miss too.
TEST_F(WordPracHomeworkTest, ThePractiseAgainRoundKeepsTheMisses) {
  WordAnswerRecord& choice = *pass_->answers[ids_[1]];
  choice.choose = "B";
  choice.score_rate = 0;
  choice.score = 0;
  choice.finished = true;
  choice.answered = false;  // as the result window leaves a wrong answer to practise again
  MainWndMsgParam request;
  request.wordContext.reviewSubset = true;
  service_->Script("g/homework/score-sync", {ServiceReply::Ok("{}")});
  Open("HW-1", request);
  ASSERT_EQ(frame_->CurrentQuestion().id, ids_[1]);
  Note(Choice("A"), "click");
  Settle(1000);
  EXPECT_TRUE(choice.answered);
  EXPECT_EQ(choice.choose, "B");
  EXPECT_DOUBLE_EQ(choice.score_rate, 0) << "the miss stays the verdict";
  ASSERT_EQ(frame_->CurrentQuestion().id, ids_[2]);
  Settle(1000);
  Spell("orangx");
  Settle(1000);
  Spell("orange");
  Settle(1000);
  const WordAnswerRecord& spelling = *pass_->answers[ids_[2]];
  EXPECT_TRUE(spelling.answered);
  EXPECT_EQ(spelling.choose, "orangx");
  EXPECT_DOUBLE_EQ(spelling.score_rate, 0) << "a spelling right at the second try keeps its first miss";
}

TEST_F(WordPracHomeworkTest, AReviewStartsAtTheRequestedQuestionAndReturnsToTheResult) {
  pass_->answers[ids_[0]]->choose = "B";
  pass_->answers[ids_[0]]->score_rate = 0;
  pass_->answers[ids_[2]]->choose = "oran";  // four letters for the six boxes of "orange"
  MainWndMsgParam review;
  review.wordContext.review = true;
  review.wordContext.returnFlag = true;
  review.wordContext.startQuestionId = ids_[0];
  Open("HW-1", review);
  EXPECT_EQ(frame_->CurrentQuestion().id, ids_[0]);
  EXPECT_TRUE(Shown("NextWord"));
  EXPECT_TRUE(Shown("PrevWord"));
  EXPECT_FALSE(F("PrevWord")->IsEnabled()) << "the first question";
  EXPECT_FALSE(Shown("UseTime"));
  EXPECT_TRUE(Shown("LyDetail"));
  // The stored wrong answer, the right choice marked; every choice locked.
  EXPECT_EQ(Choice("B")->GetBkColor(), 0xFFFFEFEFu);
  EXPECT_NE(std::string(Choice("A")->GetBkImage()).find("Icon_Choose_Correct"), std::string::npos);
  EXPECT_FALSE(Choice("D")->IsMouseEnabled());
  Click("NextWord");
  Click("NextWord");
  EXPECT_FALSE(F("NextWord")->IsEnabled()) << "the last question";
  // A stored spelling of another length leaves the boxes empty and still shows its verdict.
  EXPECT_EQ(std::string(Edits()[0]->GetText()), "");
  EXPECT_TRUE(Shown("WriteResult"));
  EXPECT_EQ(Edits()[0]->GetTextColor(), 0xFFFF6565u);
  Click("CloseBtn");
  EXPECT_TRUE(frames_.CallsOf("ShowConfirm").empty());
  ui_.PumpUntilIdle();
  const std::vector<MainWndMsgParam> back = Posted(WM_OPEN_WORD_RESULT);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].wordContext.review && back[0].wordContext.returnFlag && back[0].closeCurrent);
  EXPECT_FALSE(::IsWindow(hwnd_));
}

TEST_F(WordPracFrameTest, AWindowClosedWhileADelayedActionWaitsIsLeftAlone) {
  OpenResumed({Row(1011, 101, 19, Options({"n. 苹果", "n. 香蕉"}), "A")}, {}, {});
  Note(Choice("A"), "click");
  ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_FALSE(ui_.QuitSeen()) << "Alt+F4 closes the window only";
  Settle(1500);  // the task made for the question finds no window
}

}  // namespace word_prac_frame_test
