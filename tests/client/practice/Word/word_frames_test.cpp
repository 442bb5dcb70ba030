// The word tab's windows on the shipped layouts: the word list window (views, counts, colours,
// translations, audio, favourites, details, starting or resuming a practice), the practice
// choice, the practice settings, the word settings and the word tip; and the names the word
// windows (these, the practice, detail and result windows) look up in their layouts.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "client/frame/frame_skeleton.h"
#include "client/db/user_tables.h"
#include "client/db/word_prac_hist_table.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"
#include "client/practice/Word/word_list_frame.h"
#include "client/practice/Word/word_small_frames.h"

using namespace DuiLib;

namespace word_frames_test {

using fake::ServiceReply;

// The material id is 5000 + id, so a test can tell which of the two a window passed on: Entry(3,
// 0) has id 3 and material 5003. The ids are repeated in ex, and the text and translation carry
// the id as well, so a row's label shows which word it came from.
WordPracData Entry(int id, int grasp, int collect = 0, int inClass = 1) {
  WordPracData w;
  w.id = id;
  w.material_id = 5000 + id;
  w.grasp = grasp;
  w.collect = collect;
  w.in_class = inClass;
  w.ex.id = id;
  w.ex.material_id = w.material_id;
  w.ex.content.Format("word%d", id);
  w.ex.translate.Format("n. 词%d", id);
  w.ex.audio_url.Format("/nowhere/%d.mp3", id);
  return w;
}

// A frame made as the window factory makes it, and the tests' look at its controls.
template <class Frame>
struct Opened {
  Frame* frame = nullptr;
  HWND hwnd = nullptr;
  CPaintManagerUI& pm() { return frame->PaintManager(); }
  CControlUI* F(const char* name) { return pm().FindControl(name); }
  bool Shown(const char* name) { return wordtest::Shown(pm(), name); }
  std::string Text(const char* name) { return wordtest::Text(pm(), name); }
  // A name that is missing, or that belongs to a control which is no option, reads as not
  // selected. An EXPECT_FALSE on it therefore does not prove that the option exists.
  bool Selected(const char* name) {
    CControlUI* c = F(name);
    auto* o = c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
    return o != nullptr && o->IsSelected();
  }
};

// The style is a parameter because the tip has to be created hidden and shown later. Tests that
// close a window check hwnd with IsWindow afterwards and leave frame alone.
template <class Frame>
Opened<Frame> Open(Frame* frame, DWORD style = WS_POPUP | WS_VISIBLE, HWND owner = nullptr) {
  Opened<Frame> o;
  o.frame = frame;
  o.hwnd = frame->Create(owner, "单词", style, 0, 0, 0, 0, 0);
  return o;
}

class WordListFrameTest : public wordtest::WordFixture {
 protected:
  // The frame was given the fixture's stores and openers, so its window goes before the fixture is
  // taken down. The IsWindow test covers the cases where the window has already closed itself.
  void TearDown() override {
    if (::IsWindow(list_.hwnd)) ::DestroyWindow(list_.hwnd);
    WordFixture::TearDown();
  }
  // Puts the words straight into the list store, so no service request is needed to fill it. The
  // store must be filled before the frame is made, and the pump lets the window finish its posted
  // work before a test looks at it.
  void OpenList(std::vector<WordListCatalog> catalogs, int unitId = 7) {
    stores_.list.Replace(std::move(catalogs), unitId, {});
    list_ = Open(new CWordListFrame("", unitId, stores_, openers_, study_, requests_));
    ui_.PumpUntilIdle();
  }
  // The rows of a view in order: the row controls of every topic.
  std::vector<CControlUI*> Rows(const char* view) {
    // A view holds topics with spacers between them. Items without a LyTopicWords part are passed
    // over, so two catalogs, which make four items, give only their word rows, in catalog order. A
    // missing view gives an empty list, which the size checks in the tests catch.
    std::vector<CControlUI*> rows;
    auto* box = static_cast<CContainerUI*>(list_.F(view));
    for (int i = 0; box != nullptr && i < box->GetCount(); ++i) {
      CControlUI* words = list_.pm().FindSubControlByName(box->GetItemAt(i), "LyTopicWords");
      auto* list = words != nullptr ? static_cast<CContainerUI*>(words->GetInterface("Container")) : nullptr;
      for (int j = 0; list != nullptr && j < list->GetCount(); ++j) rows.push_back(list->GetItemAt(j));
    }
    return rows;
  }
  // Part names repeat in each row, so the search starts at the row; a search of the whole window
  // could not tell the rows apart.
  CControlUI* Part(CControlUI* row, const char* name) { return list_.pm().FindSubControlByName(row, name); }
  // Hands the frame a click notification directly, without a mouse event. The control does not
  // change its own state by this, so tests of an option set that themselves. A failed ASSERT
  // leaves only this helper, and the test goes on after it.
  void ClickPart(CControlUI* row, const char* name) {
    CControlUI* c = Part(row, name);
    ASSERT_NE(c, nullptr) << name;
    TNotifyUI click;
    click.sType = "click";
    click.pSender = c;
    list_.frame->Notify(click);
  }
  void Click(const char* name) {
    TNotifyUI click;
    click.sType = "click";
    click.pSender = list_.F(name);
    ASSERT_NE(click.pSender, nullptr) << name;
    list_.frame->Notify(click);
  }
  // Selecting the option is what switches the view, so no click is sent. The pump lets the change
  // take effect before the next check.
  void Choose(const char* option) {
    auto* o = static_cast<COptionUI*>(list_.F(option)->GetInterface("Option"));
    o->Selected(true);
    ui_.PumpUntilIdle();
  }
  int Progress() { return static_cast<CProgressUI*>(list_.F("ProgGrasp")->GetInterface("Progress"))->GetValue(); }

  Opened<CWordListFrame> list_;
};

TEST_F(WordListFrameTest, TheViewsCountsAndRowsOfAUnit) {
  // Words 1, 3 and 4 are not mastered and 2 and 5 are, which gives the counts 3 and 2 and a
  // progress of 2 * 100 / 5 = 40. Word 3 has in_class 0, which adds the star to its label.
  OpenList({WordListCatalog{1, "Lesson 1", {Entry(1, 0), Entry(2, 1), Entry(3, 0, 0, 0)}},
            WordListCatalog{2, "", {Entry(4, 0), Entry(5, 1)}}});
  EXPECT_EQ(list_.Text("LblNotGrasp"), "未掌握单词3个");
  EXPECT_EQ(list_.Text("LblGrasp"), "已掌握单词2个");
  EXPECT_EQ(Progress(), 40);
  EXPECT_TRUE(list_.Selected("OpNotGrasp"));
  EXPECT_TRUE(list_.Shown("LyTopicList_NotGrasp"));
  EXPECT_FALSE(list_.Shown("LyTopicList_All"));
  EXPECT_FALSE(list_.Shown("LyAllGrasp"));

  const std::vector<CControlUI*> open = Rows("LyTopicList_NotGrasp");
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(std::string(Part(open[1], "LblItemWordTxt")->GetText()), "word3 *") << "a word outside the class";
  // The row keeps the material id as text in its user data, here 5000 + 1.
  EXPECT_EQ(open[0]->GetUserData(), "5001");
  // The rows of the hidden view can be read as well: both views are filled when the window opens,
  // not when they are first shown.
  const std::vector<CControlUI*> all = Rows("LyTopicList_All");
  ASSERT_EQ(all.size(), 5u);
  // The colours alternate by the word's place in its catalog and start again in the next one.
  const DWORD colours[] = {0xFFF8FBFF, 0xFFFFFFFF, 0xFFF8FBFF, 0xFFF8FBFF, 0xFFFFFFFF};
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->GetBkColor(), colours[i]) << i;
  // open[1] is word 3: second in this view but third in its catalog, index 2, so it has the colour
  // of an even place. Counting by view would have made it white.
  EXPECT_EQ(open[1]->GetBkColor(), 0xFFF8FBFF) << "the place in the catalog, not in the view";

  Choose("OpAll");
  EXPECT_TRUE(list_.Shown("LyTopicList_All"));
  EXPECT_FALSE(list_.Shown("LyTopicList_NotGrasp"));
  // all[1] is word 2, the only mastered word of the first catalog.
  EXPECT_TRUE(Part(all[1], "LblFloatGrasp")->IsVisible()) << "the mastered badge in the all view";
  EXPECT_FALSE(Part(all[0], "LblFloatGrasp")->IsVisible());
  // The catalog without a name shows no title but its words.
  auto* topics = static_cast<CContainerUI*>(list_.F("LyTopicList_All"));
  // Items 0 and 2 are the two topics; 1 and 3 are their spacers.
  EXPECT_TRUE(list_.pm().FindSubControlByName(topics->GetItemAt(0), "LblTopicName")->IsVisible());
  EXPECT_FALSE(list_.pm().FindSubControlByName(topics->GetItemAt(2), "LblTopicName")->IsVisible());
  EXPECT_EQ(topics->GetCount(), 4) << "each topic with its spacer";
  Choose("OpNotGrasp");
  EXPECT_TRUE(list_.Shown("LyTopicList_NotGrasp"));
  EXPECT_FALSE(list_.Shown("LyTopicList_All"));
}

// Two units that leave the not-mastered view empty. In both, the panel LyAllGrasp takes the place
// of the list, also when the unit has no words at all.
TEST_F(WordListFrameTest, EdgeUnitsEveryWordMasteredAndNoWords) {
  const struct {
    const char* name;
    std::vector<WordListCatalog> catalogs;
    const char* notGrasp;
    const char* grasp;
    int progress;
    bool allGraspPanel;
  } cases[] = {
      {"all mastered", {WordListCatalog{1, "A", {Entry(1, 1), Entry(2, 1)}}}, "未掌握单词0个", "已掌握单词2个", 100, true},
      {"no words", {}, "未掌握单词0个", "已掌握单词0个", 0, true},
  };
  for (const auto& c : cases) {
    OpenList(c.catalogs);
    EXPECT_EQ(list_.Text("LblNotGrasp"), c.notGrasp) << c.name;
    EXPECT_EQ(list_.Text("LblGrasp"), c.grasp) << c.name;
    EXPECT_EQ(Progress(), c.progress) << c.name;
    EXPECT_EQ(list_.Shown("LyAllGrasp"), c.allGraspPanel) << c.name;
    EXPECT_FALSE(list_.Shown("LyTopicList_NotGrasp")) << c.name;
    Choose("OpAll");
    // The panel belongs to the not-mastered view only, so switching to all words hides it even
    // though nothing is left to master.
    EXPECT_FALSE(list_.Shown("LyAllGrasp")) << c.name << ": one panel at a time";
    EXPECT_TRUE(list_.Shown("LyTopicList_All")) << c.name;
    ::DestroyWindow(list_.hwnd);
  }
}

TEST_F(WordListFrameTest, TranslationsFollowTheMaskSettingAndTheirButtons) {
  OpenList({WordListCatalog{1, "A", {Entry(1, 0), Entry(2, 0)}}});
  // The button is kept across the clicks, so the later checks also show that a click changes this
  // control and does not rebuild the row.
  CControlUI* trans = Part(Rows("LyTopicList_NotGrasp")[0], "BtnShowTrans");
  EXPECT_EQ(std::string(trans->GetText()), "点击查看单词释义") << "no setting: hidden";
  ClickPart(Rows("LyTopicList_NotGrasp")[0], "BtnShowTrans");
  EXPECT_EQ(std::string(trans->GetText()), "n. 词1");
  EXPECT_EQ(trans->GetBkColor(), 0xFFF0F6FD);
  ClickPart(Rows("LyTopicList_NotGrasp")[0], "BtnShowTrans");
  EXPECT_EQ(std::string(trans->GetText()), "点击查看单词释义");
  EXPECT_EQ(trans->GetBkColor(), 0xFFE6F0FA);

  // The settings window stores "0": every button of both views shows its translation.
  frames_.duringSetting = [] { CConfigTable::SetValueNow("WordList", "MaskTrans", "0"); };
  Click("BtnSetting");
  EXPECT_EQ(frames_.CallsOf("ShowWordSetting").size(), 1u);
  for (const char* view : {"LyTopicList_NotGrasp", "LyTopicList_All"}) {
    for (CControlUI* row : Rows(view)) {
      // The button keeps its translation in the user data while the text shows the prompt, so
      // equal strings mean the translation is showing.
      EXPECT_EQ(std::string(Part(row, "BtnShowTrans")->GetText()), std::string(Part(row, "BtnShowTrans")->GetUserData()));
    }
  }
  // A list opened now shows them at once.
  ::DestroyWindow(list_.hwnd);
  // The first part changed the setting under an open window; this one reads it while the rows are
  // being built.
  OpenList({WordListCatalog{1, "A", {Entry(1, 0)}}});
  EXPECT_EQ(std::string(Part(Rows("LyTopicList_All")[0], "BtnShowTrans")->GetText()), "n. 词1");
}

TEST_F(WordListFrameTest, AWordPlaysWithItsRowMarkedUntilTheAudioEnds) {
  OpenList({WordListCatalog{1, "A", {Entry(1, 0), Entry(2, 1)}}});
  CControlUI* row = Rows("LyTopicList_NotGrasp")[0];
  // Word 1 has a row in both views, so the check on the hidden view shows that marking is limited
  // to the view on screen.
  ClickPart(row, "BtnItemSpeaker");
  EXPECT_TRUE(Part(row, "GifItemSpeaker")->IsVisible());
  EXPECT_FALSE(Part(row, "BtnItemSpeaker")->IsVisible());
  EXPECT_FALSE(Part(Rows("LyTopicList_All")[0], "GifItemSpeaker")->IsVisible()) << "only the view shown";
  // A word of the other view: every row idle, nothing marked.
  ClickPart(Rows("LyTopicList_All")[1], "BtnItemSpeaker");
  EXPECT_FALSE(Part(row, "GifItemSpeaker")->IsVisible());
}

TEST_F(WordListFrameTest, FavouritesChangeOnTheServiceAndTurnBackWhenItFails) {
  // LoadUnit fills the list store with the twelve words of unit 1, ids from 101. OpenList is not
  // used here because it would replace them.
  LoadUnit(1);
  list_ = Open(new CWordListFrame("", 1, stores_, openers_, study_, requests_));
  ui_.PumpUntilIdle();
  std::vector<CControlUI*> rows = Rows("LyTopicList_NotGrasp");
  ASSERT_EQ(rows.size(), 12u);
  // The option is looked up again at each call, by the row's place in the view: fav(2) is word
  // 103.
  auto fav = [&](int i) { return static_cast<COptionUI*>(Part(rows[i], "OpItemFav")->GetInterface("Option")); };
  // Adding: the click comes before the option changes.
  ClickPart(rows[0], "OpItemFav");
  // ClickPart leaves the option as it was, so the change that follows a real click is made by
  // hand. The second argument keeps the option from sending a notification of its own.
  fav(0)->Selected(true, false);
  // The order matters: the request runs as a job, and its answer reaches the window only through
  // the message queue. Pumping before the job has ended would find nothing to deliver.
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  // The value is the reverse of what the name suggests: "0" adds the word and "1" takes it out.
  EXPECT_EQ(service_->Calls("g/word/add-new").back().Param("add_new"), "0");
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 1 单词已加入生词本 1000 100"});
  // The store is updated along with the option, so windows opened later see the favourite.
  EXPECT_EQ(stores_.list.CopyCatalogs()[0].words[0].collect, 1);

  // Removing a favourite: no toast.
  frames_.ClearCalls();
  ClickPart(rows[0], "OpItemFav");
  fav(0)->Selected(false, false);
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  EXPECT_EQ(service_->Calls("g/word/add-new").back().Param("add_new"), "1");
  EXPECT_TRUE(frames_.CallsOf("ShowWarning").empty());

  // A failing request turns the option back and says so.
  service_->Script("g/word/add-new", {ServiceReply::Error(500, "down")});
  ClickPart(rows[1], "OpItemFav");
  fav(1)->Selected(true, false);
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
  EXPECT_FALSE(fav(1)->IsSelected());
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 网络异常 3000 100"});

  // The detail window changed favourites: the options follow the store.
  stores_.list.SetCollect(103, 1);
  list_.frame->RefreshFavourites();
  EXPECT_TRUE(fav(2)->IsSelected());
  EXPECT_FALSE(fav(0)->IsSelected());

  // An answer that comes after the window closed is dropped with it.
  service_->Script("g/word/add-new", {});
  ClickPart(rows[3], "OpItemFav");
  ::DestroyWindow(list_.hwnd);
  // Nothing is expected after this but that the late answer does not reach the destroyed frame.
  ASSERT_TRUE(WordJobs::WaitIdle());
  ui_.PumpUntilIdle();
}

TEST_F(WordListFrameTest, DetailsAskForTheDetailWindowWithTheShownList) {
  OpenList({WordListCatalog{1, "A", {Entry(1, 0), Entry(2, 1), Entry(3, 0)}}}, 9);
  // Row 1 of the not-mastered view is word 3, since word 2 is mastered and left out.
  ClickPart(Rows("LyTopicList_NotGrasp")[1], "BtnItemTrans");
  Choose("OpAll");
  ClickPart(Rows("LyTopicList_All")[1], "BtnItemTrans");
  ui_.PumpUntilIdle();
  const std::vector<MainWndMsgParam> detail = Posted(WM_OPEN_WORD_DETAIL);
  ASSERT_EQ(detail.size(), 2u);
  EXPECT_EQ(detail[0].wordContext.sourceList, "WordList");
  // The opening word is named by its material id, 5003, while idList holds plain ids, 1 and 3. The
  // two must not be compared with each other.
  EXPECT_EQ(detail[0].wordContext.firstMaterialId, 5003);
  EXPECT_EQ(detail[0].wordContext.idList, (std::vector<int>{1, 3})) << "the words not mastered";
  EXPECT_EQ(detail[0].wordContext.unitId, 9);
  EXPECT_EQ(detail[0].wordContext.openerWindow, list_.hwnd);
  EXPECT_EQ(detail[1].wordContext.firstMaterialId, 5002);
  EXPECT_EQ(detail[1].wordContext.idList, (std::vector<int>{1, 2, 3})) << "every word";

  // Close: back to the tab, the window goes; Alt+F4 closes only the window.
  Click("BtnClose");
  ui_.PumpUntilIdle();
  // Posted keeps what it has collected, so the same count of 1 further down means that no second
  // message was sent.
  EXPECT_EQ(Posted(WM_RETURN_TO_MAIN).size(), 1u);
  EXPECT_FALSE(::IsWindow(list_.hwnd));
  OpenList({});
  ::SendMessage(list_.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(ui_.QuitSeen());
  EXPECT_FALSE(::IsWindow(list_.hwnd));
  EXPECT_EQ(Posted(WM_RETURN_TO_MAIN).size(), 1u) << "the system close does not ask for the tab";
}

// BtnPrac takes one of three ways, depending on the saved rows of the unit: no unfinished practice
// opens the settings, an unfinished one asks first, and the answer then cancels, deletes the rows
// or resumes.
TEST_F(WordListFrameTest, PracticeResumesTheSavedPracticeOrOpensTheSettings) {
  LoadUnit(2);
  WordPracHistRow done, open;
  done.QuesID = 1;
  done.WordID = 201;
  done.Finish = 1;
  open.QuesID = 2;
  open.WordID = 202;
  list_ = Open(new CWordListFrame("", 2, stores_, openers_, study_, requests_));
  ui_.PumpUntilIdle();

  // A finished saved practice: straight to the settings with the counts.
  CWordPracHistTable::saveQuestions({done}, 2, 3, 0);
  Click("BtnPrac");
  // The two numbers are the words not mastered and the total; LoadUnit left all twelve not
  // mastered.
  EXPECT_EQ(frames_.Calls(), std::vector<std::string>{"ShowWordPracSetting 12 12"});

  // Unfinished: the choice. Cancel does nothing; start again deletes the rows.
  CWordPracHistTable::saveQuestions({open}, 2, 1, 1);
  // The recorded calls are cleared before each click, so the exact lists below also prove that
  // nothing else was opened.
  frames_.ClearCalls();
  frames_.selAnswer = CWordSelFrame::kCancel;
  Click("BtnPrac");
  EXPECT_EQ(frames_.Calls(), std::vector<std::string>{"ShowWordSel"});
  frames_.ClearCalls();
  frames_.selAnswer = CWordSelFrame::kStartAgain;
  Click("BtnPrac");
  EXPECT_EQ(frames_.Calls(), (std::vector<std::string>{"ShowWordSel", "ShowWordPracSetting 12 12"}));
  EXPECT_FALSE(CWordPracHistTable::hasUnfinished(2));
  EXPECT_EQ(CWordPracHistTable::countWords(2), 0);

  // Continue: the unit's words loaded behind the loading window, then 1297 with the saved mode.
  CWordPracHistTable::saveQuestions({open}, 2, 1, 1);
  // The error has to be scripted before the click, because the load runs to its end inside the
  // click.
  service_->Script("g/word/struct", {ServiceReply::Error(500, "down")});
  frames_.ClearCalls();
  frames_.selAnswer = CWordSelFrame::kContinue;
  Click("BtnPrac");
  EXPECT_EQ(frames_.Calls(), (std::vector<std::string>{"ShowWordSel", "ShowLoading 0",
                                                        "ShowWarning 0 网络异常, 请重试 3000 100"}));
  EXPECT_TRUE(::IsWindow(list_.hwnd)) << "a failed load keeps the list";
  EXPECT_TRUE(Posted(WM_OPEN_WORD_PRAC).empty());

  service_->Script("g/word/struct", {});
  // The answer is still kContinue, and the failed load left the saved rows in place, so the same
  // click can succeed now.
  Click("BtnPrac");
  ui_.PumpUntilIdle();
  const std::vector<MainWndMsgParam> prac = Posted(WM_OPEN_WORD_PRAC);
  ASSERT_EQ(prac.size(), 1u);
  EXPECT_TRUE(prac[0].wordContext.resume);
  EXPECT_EQ(prac[0].wordContext.studyAll, 1);
  // The saved practice names only word 202, yet the load takes in the whole unit.
  EXPECT_EQ(stores_.structure.CopyWords().size(), 12u) << "every word of the unit";
  // The first nine characters are enough to show that the ids go in unit order, starting with the
  // first word.
  EXPECT_EQ(service_->Calls("g/word/struct").back().Param("word_ids").substr(0, 9), "[201,202,");
  EXPECT_FALSE(::IsWindow(list_.hwnd)) << "the list hands over";
}

// ---- the small windows -------------------------------------------------------------------------

class WordSmallFramesTest : public wordtest::WordFixture {};

// The three buttons end the modal loop with their own codes, 1, 3 and 2. Only Sel_2 throws saved
// work away, so only it asks for confirmation, which is why one ShowConfirm is expected after all
// three cases.
TEST_F(WordSmallFramesTest, TheChoiceAnswersItsCodeAndStartAgainAsksFirst) {
  const struct {
    const char* button;
    int confirm;
    int code;
  } cases[] = {{"Sel_1", 1, 1}, {"Sel_3", 1, 3}, {"Sel_2", 1, 2}};
  for (const auto& c : cases) {
    auto sel = Open(new CWordSelFrame(openers_));
    frames_.confirmAnswer = c.confirm;
    // ShowModal blocks, so the click is queued first and runs once the loop has started. The
    // lambda takes its own copy of the button's name.
    const std::string button = c.button;
    // Clicked from inside the modal loop, which must see the close it posts.
    CMessageWindow::Post(nullptr, [&, button] {
      TNotifyUI click;
      click.sType = "click";
      click.pSender = sel.F(button.c_str());
      sel.frame->Notify(click);
    });
    EXPECT_EQ(static_cast<int>(sel.frame->ShowModal()), c.code) << c.button;
  }
  EXPECT_EQ(frames_.CallsOf("ShowConfirm"),
            std::vector<std::string>{"ShowConfirm {p 5}{g 1}重新练习将删除上一次练习保存\n确定继续?{/g}{/p}"});
  // Refused: the choice stays.
  auto sel = Open(new CWordSelFrame(openers_));
  // With the confirmation refused, Sel_2 must leave the window open. The click goes through the
  // window here, and no modal loop is running.
  frames_.confirmAnswer = 0;
  ASSERT_TRUE(ui_.Click(sel.pm(), "Sel_2"));
  EXPECT_TRUE(::IsWindow(sel.hwnd));
  // Alt+F4 ends the client's loop, as on every simple frame.
  ::SendMessage(sel.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(ui_.QuitSeen());
  ::DestroyWindow(sel.hwnd);
}

class WordPracSettingTest : public wordtest::WordFixture {
 protected:
  void TearDown() override {
    if (::IsWindow(setting_.hwnd)) ::DestroyWindow(setting_.hwnd);
    WordFixture::TearDown();
  }
  // Closes the window of the case before, so a test can loop over cases while setting_ refers to
  // the latest one. The settings are read when the frame is made, so stored values have to be set
  // before this call.
  void OpenSetting(int notMastered, int total) {
    if (::IsWindow(setting_.hwnd)) ::DestroyWindow(setting_.hwnd);
    setting_ = Open(new CWordPracSettingFrame(notMastered, total, stores_, openers_, requests_));
    ui_.PumpUntilIdle();
  }
  CComboUI* Count() { return static_cast<CComboUI*>(setting_.F("CbWordCount")->GetInterface("Combo")); }
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    for (int i = 0; i < Count()->GetCount(); ++i) items.push_back(Count()->GetItemAt(i)->GetText());
    return items;
  }
  // A combo box without a chosen row returns an empty text of its own, so the text set on the box
  // itself is read through the base class in that case.
  std::string Shown() {
    return Count()->GetCurSel() >= 0 ? std::string(Count()->GetText()) : std::string(Count()->CControlUI::GetText());
  }
  // Chooses by the visible text. A text that is not in the list changes nothing, so a test needs a
  // check of the result afterwards.
  void Pick(const char* item) {
    for (int i = 0; i < Count()->GetCount(); ++i)
      if (Count()->GetItemAt(i)->GetText() == item) Count()->SelectItem(i);
    ui_.PumpUntilIdle();
  }
  void Choose(const char* option) {
    static_cast<COptionUI*>(setting_.F(option)->GetInterface("Option"))->Selected(true);
    ui_.PumpUntilIdle();
  }
  Opened<CWordPracSettingFrame> setting_;
};

TEST_F(WordPracSettingTest, ThePoolsOptionsAndTheirCountLists) {
  // A pool is offered only if it adds something: with no word left to master only all words, with
  // none mastered only the not-mastered words, as both would be the same. The count list has the
  // steps of five up to the size of the selected pool and stops at 30. A pool of 20 still offers
  // 20, one of 12 ends at 10, and one of 3 leaves only 全部.
  const struct {
    int notMastered, total;
    bool notGraspShown, allShown, notGraspSelected;
    std::vector<std::string> items;
  } cases[] = {
      {0, 20, false, true, false, {"5个", "10个", "15个", "20个", "全部"}},
      {12, 12, true, false, true, {"5个", "10个", "全部"}},
      {3, 40, true, true, true, {"全部"}},
      {40, 60, true, true, true, {"5个", "10个", "15个", "20个", "25个", "30个", "全部"}},
  };
  for (const auto& c : cases) {
    OpenSetting(c.notMastered, c.total);
    const std::string label = std::to_string(c.notMastered) + "/" + std::to_string(c.total);
    EXPECT_EQ(setting_.Shown("OpNotGrasp"), c.notGraspShown) << label;
    EXPECT_EQ(setting_.Shown("OpAll"), c.allShown) << label;
    EXPECT_EQ(setting_.Selected("OpNotGrasp"), c.notGraspSelected) << label;
    EXPECT_EQ(setting_.Selected("OpAll"), !c.notGraspSelected) << label;
    EXPECT_EQ(Items(), c.items) << label;
  }
  // The window of the last case, 40 of 60, is still open.
  EXPECT_EQ(setting_.Text("OpNotGrasp"), "未掌握单词 (40个)");
  EXPECT_EQ(setting_.Text("OpAll"), "全部单词 (60个)");
}

TEST_F(WordPracSettingTest, TheStoredCountTheEstimateAndTheTip) {
  // Without a stored count the choice is 15 if the pool holds that many, so a pool of 14 gives 全部
  // and one of 15 gives 15个. A stored 0 means all words, and a stored 20 turns into all when the
  // pool has only 12.
  const struct {
    const char* stored;
    int pool;
    const char* shown;
  } cases[] = {{"", 14, "全部"}, {"", 15, "15个"}, {"", 40, "15个"}, {"0", 40, "全部"}, {"20", 12, "全部"},
               {"10", 12, "10个"}};
  for (const auto& c : cases) {
    CConfigTable::SetValueNow("WordList", "WordCount", c.stored);
    OpenSetting(c.pool, c.pool);
    EXPECT_EQ(Shown(), c.shown) << "stored '" << c.stored << "', pool " << c.pool;
  }
  CConfigTable::SetValueNow("WordList", "WordCount", "");
  OpenSetting(12, 12);
  // 12 * 70 = 840 seconds, which is 14 minutes.
  EXPECT_EQ(setting_.Text("PlanUseTime"), "预计时长14分钟") << "12 words of full study, 70 s each";
  Choose("OpStudyQuick");
  EXPECT_EQ(setting_.Text("PlanUseTime"), "预计时长6分钟") << "12 words, 30 s each";
  EXPECT_EQ(setting_.Text("LblPracTip"), "练习单词将从未掌握单词顺序抽取全部单词");
  Pick("5个");
  // 5 * 30 = 150 seconds is 2.5 minutes; rounding a half to the even neighbour gives 2, not 3.
  EXPECT_EQ(setting_.Text("PlanUseTime"), "预计时长2分钟") << "2.5 minutes, as printf rounds them";
  EXPECT_EQ(setting_.Text("LblPracTip"), "练习单词将从未掌握单词顺序抽取5个单词");
  OpenSetting(1, 1);
  Choose("OpStudyQuick");
  // One word of quick study takes 30 seconds, half a minute, which would round to 0.
  EXPECT_EQ(setting_.Text("PlanUseTime"), "预计时长1分钟") << "at least one minute";
  // 全部 is represented by 0, the value that is also stored in the settings.
  EXPECT_EQ(CWordPracSettingFrame::CountOfText("全部"), 0);
  EXPECT_EQ(CWordPracSettingFrame::CountOfText("25个"), 25);
}

// The student chooses the count as a person does: a click on the box opens its list, a click on a
// row (or Up and Enter in the list) chooses it, and the time and the tip follow.
TEST_F(WordPracSettingTest, TheCountIsChosenInTheListTheBoxOpens) {
  CConfigTable::SetValueNow("WordList", "WordCount", "");
  OpenSetting(12, 12);
  ASSERT_EQ(Shown(), "全部");
  ASSERT_TRUE(ui_.Click(setting_.pm(), "CbWordCount"));
  // The open list has a paint manager of its own, which exists only while the list is open; a null
  // pointer is the sign that it has closed.
  CPaintManagerUI* list = Count()->GetDropDownManager();
  ASSERT_NE(list, nullptr) << "a click on the box opens its list";
  CControlUI* rows = list->GetRoot();
  ASSERT_EQ(rows->GetInterface("List") != nullptr, true);
  auto* box = static_cast<CListUI*>(rows->GetInterface("List"));
  // A pool of 12 gives 5个, 10个 and 全部.
  ASSERT_EQ(box->GetCount(), 3);
  EXPECT_EQ(box->GetItemAt(1)->GetText(), "10个");
  POINT at{};
  const RECT row = box->GetItemAt(1)->GetPos();
  // The centre of the row is in the coordinates of the list, so the click has to go to the list's
  // manager and not to that of the settings window.
  at = POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ui_.ClickAt(*list, at);
  ui_.PumpUntilIdle();
  EXPECT_EQ(Count()->GetDropDownManager(), nullptr) << "choosing closes the list";
  EXPECT_EQ(Shown(), "10个");
  // 10 * 70 = 700 seconds, about 11.7 minutes, rounded to 12.
  EXPECT_EQ(setting_.Text("PlanUseTime"), "预计时长12分钟") << "10 words of full study, 70 s each";
  EXPECT_EQ(setting_.Text("LblPracTip"), "练习单词将从未掌握单词顺序抽取10个单词");

  // The keyboard: the list opens on the chosen row; Up and Enter take the one above it.
  ASSERT_TRUE(ui_.Click(setting_.pm(), "CbWordCount"));
  ASSERT_NE(Count()->GetDropDownManager(), nullptr);
  // The chosen row is 10个 at index 1, so one step up reaches 5个 at index 0. Enter then takes it
  // and closes the list.
  ui_.Key(setting_.pm(), VK_UP);
  ui_.Key(setting_.pm(), VK_RETURN);
  ui_.PumpUntilIdle();
  EXPECT_EQ(Count()->GetDropDownManager(), nullptr);
  EXPECT_EQ(Shown(), "5个");
  EXPECT_EQ(setting_.Text("LblPracTip"), "练习单词将从未掌握单词顺序抽取5个单词");
}

TEST_F(WordPracSettingTest, ASmallerPoolTurnsACountItCannotHoldIntoAll) {
  CConfigTable::SetValueNow("WordList", "WordCount", "");
  // Twenty words not mastered out of forty: 30 fits the larger pool only, while 10 fits both.
  OpenSetting(20, 40);
  Choose("OpAll");
  Pick("30个");
  EXPECT_EQ(Shown(), "30个");
  Choose("OpNotGrasp");
  EXPECT_EQ(Items(), (std::vector<std::string>{"5个", "10个", "15个", "20个", "全部"}));
  // Changing the pool rebuilds the list. The 30 is not cut down to 20 but becomes all words.
  EXPECT_EQ(Shown(), "全部");
  EXPECT_EQ(setting_.Text("LblPracTip"), "练习单词将从未掌握单词顺序抽取全部单词");
  Pick("10个");
  Choose("OpAll");
  EXPECT_EQ(Shown(), "10个") << "a count the pool holds stays";
  // The tip changes with the pool as well: not-mastered words are taken in order, all words at
  // random.
  EXPECT_EQ(setting_.Text("LblPracTip"), "练习单词将从全部单词随机抽取10个单词");
}

TEST_F(WordPracSettingTest, StartLoadsThePoolsWordsThenAsksForThePractice) {
  LoadUnit(1);
  // Mastering two of the twelve words makes the store agree with the 10 and 12 passed to the
  // window. The load picks its words from the store, not from those numbers.
  stores_.list.MarkGrasped({101, 102});
  CConfigTable::SetValueNow("WordList", "WordCount", "0");
  OpenSetting(10, 12);
  Choose("OpStudyQuick");
  service_->Script("g/word/struct", {ServiceReply::Error(500, "down")});
  ASSERT_TRUE(ui_.Click(setting_.pm(), "BtnOK"));
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 网络异常, 请重试 3000 100"});
  EXPECT_TRUE(::IsWindow(setting_.hwnd)) << "a failed load leaves the settings open";
  EXPECT_TRUE(Posted(WM_OPEN_WORD_PRAC).empty());

  service_->Script("g/word/struct", {});
  ASSERT_TRUE(ui_.Click(setting_.pm(), "BtnOK"));
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(setting_.hwnd));
  const std::vector<MainWndMsgParam> prac = Posted(WM_OPEN_WORD_PRAC);
  ASSERT_EQ(prac.size(), 1u);
  EXPECT_EQ(prac[0].wordContext.wordCount, 12) << "全部 of the not-mastered pool sends the total";
  EXPECT_EQ(prac[0].wordContext.allWords, 0);
  EXPECT_EQ(prac[0].wordContext.studyAll, 0);
  EXPECT_EQ(service_->Calls("g/word/struct").back().Param("word_ids").substr(0, 5), "[103,") << "not mastered only";
  // Only the ten words of the chosen pool are loaded, although the message above carries the total
  // of 12.
  EXPECT_EQ(stores_.structure.CopyWords().size(), 10u);

  // Every word, full study, ten of them.
  OpenSetting(10, 12);
  Choose("OpAll");
  Pick("10个");
  ASSERT_TRUE(ui_.Click(setting_.pm(), "BtnOK"));
  ui_.PumpUntilIdle();
  // The message of the first start is still in the collected list, so the newest one is taken from
  // its end.
  const MainWndMsgParam second = Posted(WM_OPEN_WORD_PRAC).back();
  EXPECT_EQ(second.wordContext.wordCount, 10);
  EXPECT_EQ(second.wordContext.allWords, 1);
  EXPECT_EQ(second.wordContext.studyAll, 1);
  // The whole pool is loaded although ten words were chosen; the number to practise travels
  // separately, in wordCount.
  EXPECT_EQ(stores_.structure.CopyWords().size(), 12u);
}

TEST_F(WordSmallFramesTest, TheWordSettingsStoreOnlyWhenSaved) {
  // An empty mask setting counts as on, and an empty count shows 15个. A stored 0 shows 全部.
  const struct {
    const char* mask;
    const char* count;
    bool on;
    const char* shown;
  } cases[] = {{"", "", true, "15个"}, {"1", "0", true, "全部"}, {"0", "25", false, "25个"}};
  for (const auto& c : cases) {
    CConfigTable::SetValueNow("WordList", "MaskTrans", c.mask);
    CConfigTable::SetValueNow("WordList", "WordCount", c.count);
    auto s = Open(new CWordSettingFrame);
    ui_.PumpUntilIdle();
    EXPECT_EQ(s.Selected("OpOn"), c.on) << c.mask;
    EXPECT_EQ(s.Selected("OpOff"), !c.on) << c.mask;
    auto* combo = static_cast<CComboUI*>(s.F("CbWordCount")->GetInterface("Combo"));
    EXPECT_EQ(std::string(combo->GetText()), c.shown) << c.count;
    ASSERT_TRUE(ui_.Click(s.pm(), "BtnClose"));
    ui_.PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(s.hwnd));
  }
  // The last case stored 25, and three windows have been closed with BtnClose since the first.
  CString value;
  CConfigTable::GetValue("WordList", "WordCount", value);
  EXPECT_EQ(value, "25") << "closing stores nothing";

  auto s = Open(new CWordSettingFrame);
  ui_.PumpUntilIdle();
  // The stored mask is "0" from the last case, so selecting OpOn is a real change, and the "1"
  // found below can only come from saving.
  static_cast<COptionUI*>(s.F("OpOn")->GetInterface("Option"))->Selected(true);
  auto* combo = static_cast<CComboUI*>(s.F("CbWordCount")->GetInterface("Combo"));
  combo->SelectItem(combo->GetCount() - 1);  // "全部"
  ASSERT_TRUE(ui_.Click(s.pm(), "BtnOK"));
  ui_.PumpUntilIdle();
  CConfigTable::GetValue("WordList", "WordCount", value);
  EXPECT_EQ(value, "0");
  CConfigTable::GetValue("WordList", "MaskTrans", value);
  EXPECT_EQ(value, "1");
  EXPECT_TRUE(CWordListFrame::TranslationsMasked());
}

TEST_F(WordSmallFramesTest, TheTipSitsBesideItsOwnerAndClosesWhenItLosesTheForeground) {
  wintest::Handler plain;
  // The tip places itself by its owner's rectangle, so the owner is given a fixed place: with the
  // owner at 100, 50 the tip is expected 20 to the right and 86 down, at 120, 136.
  HWND owner = wintest::MakeWindow(&plain, "owner", nullptr, WS_POPUP | WS_VISIBLE);
  ::SetWindowPos(owner, nullptr, 100, 50, 800, 600, SWP_NOZORDER);
  WordExData word;
  word.content = "apple";
  word.translate = "n. 苹果";
  word.eg = R"([{"en":"An apple a day.","cn":"一天一个苹果。"}])";
  // Created without WS_VISIBLE and then shown with focus, so that the tip is in the foreground
  // before its time starts to run.
  auto tip = Open(new CWordTipFrame(owner, word, ""), WS_POPUP, owner);
  tip.frame->ShowWindow(true, true);
  ui_.PumpUntilIdle();
  RECT rc{};
  ::GetWindowRect(tip.hwnd, &rc);
  EXPECT_EQ(rc.left, 120);
  EXPECT_EQ(rc.top, 136);
  EXPECT_EQ(tip.Text("Word_detail"), "apple");
  EXPECT_EQ(tip.Text("Trans_detail"), "n. 苹果");
  EXPECT_TRUE(tip.Shown("LblEg"));
  EXPECT_NE(tip.Text("Content_detail").find("An apple a day."), std::string::npos);
  // A full second passes first, to show that time alone does not close the tip; after the owner
  // takes the foreground, half a second is enough.
  ui_.Advance(1000);
  EXPECT_TRUE(::IsWindow(tip.hwnd)) << "still in front";
  ::SetForegroundWindow(owner);
  ui_.Advance(500);
  EXPECT_FALSE(::IsWindow(tip.hwnd)) << "closed within half a second";

  // Without examples no example label; the close button.
  word.eg.Empty();
  auto second = Open(new CWordTipFrame(owner, word, ""), WS_POPUP | WS_VISIBLE, owner);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(second.Shown("LblEg"));
  ASSERT_TRUE(ui_.Click(second.pm(), "BtnClose"));
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(second.hwnd));
  ::DestroyWindow(owner);
}

// Every control the word windows look up by name is in their shipped layout.
TEST(WordLayouts, TheNamedControlsAreThere) {
  // A lookup by name finds out only at run time that a control is gone, so a name that the code of
  // a word window starts to use belongs in this table too.
  const struct {
    const char* file;
    std::vector<std::string> names;
  } layouts[] = {
      {"WordList.xml",
       {"ItemName", "BtnClose", "BtnSetting", "BtnPrac", "OpNotGrasp", "OpAll", "LblNotGrasp", "LblGrasp", "ProgGrasp",
        "LyTopicListParent", "LyTopicList_NotGrasp", "LyTopicList_All", "LyAllGrasp"}},
      {"WordList_topic.xml", {"LblTopicName", "LyTopicWords"}},
      {"WordList_topic_word.xml",
       {"LblItemWordTxt", "BtnItemSpeaker", "GifItemSpeaker", "BtnShowTrans", "LblFloatGrasp", "BtnItemTrans",
        "OpItemFav"}},
      {"WordSelFrame.xml", {"Sel_1", "Sel_2", "Sel_3"}},
      {"WordPracSetting.xml",
       {"OpNotGrasp", "OpAll", "CbWordCount", "OpStudyAll", "OpStudyQuick", "PlanUseTime", "LblPracTip", "BtnOK",
        "BtnClose"}},
      {"WordSetting.xml", {"OpOn", "OpOff", "CbWordCount", "BtnOK", "BtnClose"}},
      {"WordTip.xml", {"LyDetail", "Word_detail", "Phonics_detail", "Trans_detail", "LblEg", "Content_detail", "BtnClose"}},
      {"WordDetail.xml",
       {"LeftBannerCollapseBtn", "LeftBannerExpandBtn", "MaxBtn", "RestoreBtn", "CloseBtn", "LeftBannerLayout",
        "LblLeftTitle", "WordList", "PrevWord", "NextWord", "Phonics", "BgNextWordTip", "TabReplay", "BtnReplay_Small",
        "GifReplay_Small", "ItemIdx", "Word", "Trans", "Content", "LblEg", "BtnRecord", "GifRecord", "GifLoadingScore",
        "BtnAddFav", "LyDetail"}},
      {"WordDetail_SingleWord.xml", {"WordItem", "LblWordTxt", "LblWordStar", "LblFloatGrasp"}},
      {"WordResult.xml",
       {"TreeNavi", "LyAllContent", "OpFavAll", "LyWordList", "LblWrongTitle", "LyFinish", "LbScore", "LbStar",
        "LbFinishTime", "LbUseTime", "LbTitle", "BtnReturn", "BtnPrac", "BtnClose"}},
      {"WordResult_word_item.xml",
       {"LblItemWordTxt", "LblItemTrans", "BtnItemTrans", "BtnItemSpeaker", "GifItemSpeaker", "OpItemFav"}},
  };
  // The word boundary keeps attributes that merely end in "name" from matching. The raw string
  // needs its own delimiter because the pattern itself contains a closing bracket followed by a
  // quote.
  const std::regex named(R"re(\bname="([^"]+)")re");
  for (const auto& layout : layouts) {
    std::ifstream in(std::string(VEK_SOURCE_DIR "/data/Skin/Layout/Word/") + layout.file);
    // A layout that cannot be opened ends the test here, while missing names are reported one by
    // one below.
    ASSERT_TRUE(in.good()) << layout.file;
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::set<std::string> present;
    // Group 1 is the bare name without its quotes. The set drops repeated names, so count gives 1
    // however often a name occurs in the layout.
    for (std::sregex_iterator it(xml.begin(), xml.end(), named), end; it != end; ++it) present.insert((*it)[1]);
    for (const std::string& name : layout.names) EXPECT_EQ(present.count(name), 1u) << layout.file << ": " << name;
  }
}

}  // namespace word_frames_test
