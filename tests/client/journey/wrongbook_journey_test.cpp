// The wrongbook, prediction and skill-advance journey through the staged program against the demo
// school, by real X input (tests/client/journey/testutil/journey.h): the title bar's wrongbook tab lists
// the student's two listening mistakes with their count, each card showing its item's page from
// the teacher site; a mistake opens in the listening window on its paper, its page drawn, and its
// bar's 订 正 has it answered again: wrong, it stays below 60 % and to correct; the second card
// opens its own item alone; 订正 then reads the first again, right, which the window hears from
// the demo microphone and scores above the line, and 下一题 moves on to the second mistake, its
// own item alone, read right too, after which the wrongbook shows both revised and none left; the
// same paper opened from its unit's list then holds the whole set in its order, its first item
// answered as its own, and the study centre's 错题本 card counts what the wrongbook holds before and
// after; the prediction tab shows its forecast page in the page area, the title bar's tabs left as they were;
// the skill-advance tab shows its page, a study news article opens in its window, drawn, and
// the page's symbol card opens the symbol map. The
// engine host hears with the speech network, as a student's installation does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kListen = "NorvVekListen";
constexpr const char* kArticle = "CStudyInfoItemFrame";
constexpr const char* kFixed = "WrongbookFixRespFrame";

class WrongbookJourney : public StudentJourney {
 protected:
  WrongbookJourney() { name_ = "wrongbook"; }
  // The demo microphone of scripts/run.sh (a correction hears the reading of its item), but the
  // first mistake's item is first answered wrong, with the second mistake's sentence (a misreading
  // of every second word still scores about 75 % on the network), then read right.
  std::string Microphone() const override { return Path("wrongbook-mic.list"); }
  std::vector<std::string> ClientEnvironment() const override { return {"HF_HUB_CACHE=" + MachineHubCache()}; }

  void SetUp() override {
    StudentJourney::SetUp();
    if (HasFatalFailure()) return;
    const std::string token = school_->Data().students.front().token;
    const auto book = school_->Wrongbook()->BookOf(token);
    ASSERT_GE(book.size(), 2u);
    const std::string wrong = Reading("demo.list", book.at(1).entityId);
    ASSERT_FALSE(wrong.empty()) << "no reading of " << book.at(1).entityId;
    std::istringstream right(testutil::ReadText(std::string(VEK_DEMO_DIR) + "/mic/demo.list"));
    const std::string reading = Reading("demo.list", book.front().entityId);
    ASSERT_FALSE(reading.empty()) << "no reading of " << book.front().entityId;
    std::string list =
        book.front().entityId + " = " + wrong + "\n" + book.front().entityId + " = " + reading + "\n";
    for (std::string line; std::getline(right, line);) {
      const size_t eq = line.find(" = ");
      if (eq != std::string::npos && line.rfind('#', 0) != 0) line = line.substr(0, eq) + " = " + MicFile(line.substr(eq + 3));
      list += line + "\n";
    }
    testutil::WriteText(Microphone(), list);
  }
  // The correction window offers the mistake's recording: the student reads the item (the
  // recording is named after it, which picks the demo microphone's reading), submits it once done
  // and the result's bar shows, from 60 % of the item's marks 下一题, below 订 正. The answer is
  // uploaded naming its mistake and its item, and the school revises the mistake exactly when the
  // reading passes. The window holds the mistake's own item alone (the school keeps each mistake
  // per unit), whichever mistake came before.
  void Answer(const fake::DemoWrongbook::Mistake& mistake, size_t index, bool right) {
    SCOPED_TRACE("mistake " + mistake.id + (right ? " read right" : " answered wrong"));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* start = rep.Find("btnStartRecord", kListen);
      return start != nullptr && !start->Empty() && !start->Disabled() && !Shown(rep, "BtnFix");
    }, 60000, &r)) << "the mistake offers no recording:\n" << r.Texts() << LogTail(20);
    // The item tree folds away: the item's page has the window.
    EXPECT_FALSE(Shown(r, "LeftBannerLayout")) << "the item list takes part of the window";
    EXPECT_EQ(ItemsOfTheSet(), mistake.entityId + "_1") << "the correction opened another item";
    const int syncedBefore = school_->Service().CallCount("m/audio/sync-v2");
    const int reportedBefore = school_->Service().CallCount("m/mistake/update");
    ASSERT_NO_FATAL_FAILURE(ReadAndSubmit());
    ASSERT_TRUE(WaitFor([](const Report& rep) { return Shown(rep, "BtnFix"); }, 90000, &r))
        << "the correction was not scored:\n" << r.Texts() << SqlRows("select ItemID, Score, MaxScore from HistoryScore")
        << LogTail(20);
    EXPECT_EQ(r.Find("BtnFix", kListen)->text, right ? "下一题" : "订 正");
    // The outcome's notice shows a moment over the window: it leaves the bar's button free, so
    // the student's click goes on at once (it took the click for its three seconds).
    if (WaitFor([](const Report& rep) { return rep.Has(kFixed); }, 2000, &r)) {
      Shot(right ? "correction-passed" : "correction-below");
      const Frame* notice = r.FrameOf(kFixed);
      const Control* button = r.Find("BtnFix", kListen);
      ASSERT_TRUE(notice != nullptr && button != nullptr) << r.Texts();
      const RECT& a = notice->rc;
      const RECT& b = button->rc;
      EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
          << "the outcome's notice (" << a.left << "," << a.top << "-" << a.right << "," << a.bottom << ") covers "
          << button->text << " (" << b.left << "," << b.top << "-" << b.right << "," << b.bottom << "):\n" << r.Texts();
      EXPECT_TRUE(r.ShowsText(right ? "改错成功，已移出错题本" : "本题还未改正，请继续练习")) << r.Texts();
    }
    ASSERT_TRUE(WaitFor([&](const Report&) {
      return school_->Service().CallCount("m/audio/sync-v2") > syncedBefore &&
             school_->Service().CallCount("m/mistake/update") > reportedBefore;
    }, 30000, &r)) << "the correction was not uploaded and reported:\n" << LogTail(20);
    const auto sync = school_->Service().Calls("m/audio/sync-v2").back();
    EXPECT_EQ(sync.Param("mistake_id"), mistake.id) << "the answer names its mistake";
    EXPECT_EQ(sync.Param("entity_id"), mistake.entityId) << "the answer is its mistake's item";
    // The school's judgement: the item's points of its full marks.
    const double rate = 100.0 * std::atof(sync.Param("score").c_str()) / mistake.fullMarks;
    std::printf("[journey wrongbook] mistake %s %s: %.1f %% of its marks\n", mistake.id.c_str(),
                right ? "read right" : "answered wrong", rate);
    // A reading passes from 80 % of its marks, the line its page draws green.
    if (right) {
      EXPECT_GE(rate, 80.0) << "a right reading does not pass";
    } else {
      EXPECT_LT(rate, 80.0) << "a wrong answer passes";
    }
    const std::string token = school_->Data().students.front().token;
    EXPECT_EQ(school_->Wrongbook()->BookOf(token).at(index).entry.status, right ? 1 : 0)
        << "the school's revision disagrees with the bar (rate " << rate << ")";
  }
  // The offered recording started, heard from the demo microphone and submitted once read.
  void ReadAndSubmit() {
    Report r;
    ASSERT_TRUE(Click("btnStartRecord", kListen)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return Shown(rep, "RecordStopGif"); }, 20000, &r))
        << "the recording hears no voice:\n" << r.Texts();
    ASSERT_TRUE(WaitForTheReadingsEnd(kListen, &r)) << "the recording cannot be submitted:\n" << r.Texts();
    ASSERT_TRUE(Click("RecordStopBtn", kListen)) << Query().Texts();
  }
  // The sub-items of the mistakes' set as the client keeps it, by their ids.
  std::string ItemsOfTheSet() const {
    return Sql("select group_concat(PublishID) from Item where Item_mc = 'subitem' and PaperID = "
               "(select PaperID from Paper where Publish_no = '5201')");
  }
  // The listening window closed (confirmed where it asks) and the paper's list that may come back
  // over the main window closed too.
  void Leave() {
    Report r;
    ASSERT_TRUE(Click("Common_CloseBtn", kListen)) << Query().Texts();
    if (WaitFor([](const Report& rep) { return rep.Has("ConfirmFrame"); }, 3000, &r)) {
      ASSERT_TRUE(Click("OKButton", "ConfirmFrame")) << r.Texts();
    }
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kListen) && rep.Has(kMain); }, 20000, &r))
        << r.Texts();
    if (WaitFor([](const Report& rep) { return rep.Has("ListenListFrame"); }, 3000, &r)) {
      ASSERT_TRUE(Click("CloseBtn", "ListenListFrame")) << r.Texts();
      ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has("ListenListFrame"); }, 10000, &r)) << r.Texts();
    }
  }
  // A file of the demo microphone's folder by its full path.
  static std::string MicFile(const std::string& file) {
    return !file.empty() && file[0] == '/' ? file : std::string(VEK_DEMO_DIR) + "/mic/" + file;
  }
  // The file a keyed list of the demo microphone gives the key, "" when it has none.
  static std::string Reading(const char* list, const std::string& key) {
    std::istringstream in(testutil::ReadText(std::string(VEK_DEMO_DIR) + "/mic/" + list));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(key + " = ", 0) == 0) return MicFile(line.substr(key.size() + 3));
    }
    return "";
  }
  static bool Shown(const Report& r, const char* name) { return ShownIn(r, name, kListen); }
  // The count the study centre's 错题本 card shows: the shown count label on the card's button
  // (the entries before it lie to its left); "-" when the page shows no such card.
  static std::string WrongbookCard(const Report& r) {
    const Control* card = r.Nth("Btn_SC_Misc_Wrongbook", kMain, 0);
    const Frame* main = r.FrameOf(kMain);
    if (card == nullptr || main == nullptr) return "-";
    for (const Control& c : main->controls) {
      const POINT p = c.Centre();
      if (c.name == "LblCount" && !c.Empty() && p.x >= card->rc.left && p.x < card->rc.right &&
          p.y >= card->rc.top && p.y < card->rc.bottom) {
        return c.text;
      }
    }
    return "-";
  }
  // The study centre chosen in the title bar, its 错题本 card reading count.
  void CardReads(const std::string& count) {
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    Report r;
    EXPECT_TRUE(WaitFor([&](const Report& rep) { return WrongbookCard(rep) == count; }, 30000, &r))
        << "the 错题本 card reads " << WrongbookCard(r) << ", the wrongbook holds " << count << ":\n" << r.Texts();
  }
};

TEST_F(WrongbookJourney, TheWrongbookTabListsTheMistakesAndTheSkillAdvanceTabOpens) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  Step("wrongbook-tab", [&] {
    // The study centre's 错题本 card counts the two mistakes the wrongbook tab then lists.
    ASSERT_NO_FATAL_FAILURE(CardReads("2"));
    ASSERT_TRUE(Click("Wrongbook", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("paper_type", kMain, 1) != nullptr; }, 30000, &r))
        << "the wrongbook tab lists no mistake:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("句子朗读")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("2026-12-16")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("听力/听说 (2)")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("订正听力/听说错题")) << r.Texts();
    // Each card shows its item: the teacher site's page of the demo service, not a blank page.
    for (int card = 0; card < 2; ++card) {
      Desktop::Look look;
      EXPECT_TRUE(ShowsAPage("cef", kMain, 30000, card, &look))
          << "card " << card + 1 << " is blank (ink " << look.ink << ")";
    }
  });
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  const auto book = school_->Wrongbook()->BookOf(school_->Data().students.front().token);
  ASSERT_GE(book.size(), 2u);
  Step("mistake", [&] {
    // The first card's details: the listening window on the mistake's paper, its item drawn.
    ASSERT_TRUE(ClickText("查看详情", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kListen); }, 60000, &r))
        << "the mistake did not open:\n" << r.Texts() << LogTail(20);
    Desktop::Look look;
    EXPECT_TRUE(ShowsAPage("CefContent", kListen, 30000, 0, &look)) << "the item's page is blank (ink " << look.ink << ")";
    EXPECT_EQ(LogTail(100000).find("No data found in paper"), std::string::npos);
    // The view's bar offers 订 正: the viewed mistake turns into its correction, its recording
    // offered. The student answers it wrong: it stays to correct, and the student leaves it.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return Shown(rep, "BtnFix"); }, 20000, &r)) << r.Texts();
    EXPECT_EQ(r.Find("BtnFix", kListen)->text, "订 正");
    ASSERT_TRUE(Click("BtnFix", kListen)) << Query().Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    ASSERT_NO_FATAL_FAILURE(Answer(book.front(), 0, false));
    ASSERT_NO_FATAL_FAILURE(Leave());
    // The second card's details: its own item alone, with the answer the school keeps (订 正),
    // not the first item the student read last.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("wrongbook_wrong_5201", kMain, 1) != nullptr; },
                        30000, &r))
        << "the wrongbook lists no second mistake:\n" << r.Texts();
    ASSERT_TRUE(ClickNth("wrongbook_wrong_5201", kMain, 1)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* fix = rep.Find("BtnFix", kListen);
      return fix != nullptr && Shown(rep, "BtnFix") && fix->text == "订 正";
    }, 60000, &r)) << "the second mistake's details do not show:\n" << r.Texts() << LogTail(20);
    EXPECT_EQ(ItemsOfTheSet(), book.at(1).entityId + "_1") << "the second mistake opened another item";
    ASSERT_NO_FATAL_FAILURE(Leave());
  });
  ASSERT_FALSE(Failed());
  Step("correction", [&] {
    // 订正: the listening window on the first mistake, read right now; 下一题 goes on to the
    // second mistake (the school took the first as revised), its own item, read right too.
    ASSERT_TRUE(ClickText("订正听力/听说错题", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kListen); }, 60000, &r)) << r.Texts() << LogTail(20);
    ASSERT_NO_FATAL_FAILURE(Answer(book.at(0), 0, true));
    ASSERT_TRUE(Click("BtnFix", kListen)) << Query().Texts();
    ASSERT_NO_FATAL_FAILURE(Answer(book.at(1), 1, true));
    // 下一题 after the last: none left, the window closes and the wrongbook shows both revised.
    ASSERT_TRUE(Click("BtnFix", kListen)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      return !rep.Has(kListen) && rep.ShowsText("暂无听力/听说错误") && rep.ShowsText("已订正错题(2)>") &&
             rep.ShowsText("听力/听说 (0)");
    }, 60000, &r)) << "the correction did not end:\n" << r.Texts() << LogTail(30);
  });
  ASSERT_FALSE(Failed());
  Step("paper-from-its-list", [&] {
    // The same listening paper opened from its unit's list after the corrections, each of which
    // had its own item alone: the whole set in its order, and an answer to item 1 is item 1's,
    // uploaded under its id and scored against its own text (the microphone reads item 1).
    // Back on the study centre, its 错题本 card has none left to correct either.
    ASSERT_NO_FATAL_FAILURE(CardReads("0"));
    Shot("study-centre-after-corrections");
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnWorkItem", kMain, 1) != nullptr; }, 30000, &r))
        << "the study centre shows no listening module:\n" << r.Texts();
    ASSERT_TRUE(ClickNth("BtnWorkItem", kMain, 1)) << r.Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Action", "ListenListFrame") != nullptr; }, 30000, &r))
        << "no paper list:\n" << r.Texts();
    ASSERT_TRUE(Click("Action", "ListenListFrame")) << r.Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kListen); }, 60000, &r)) << r.Texts() << LogTail(20);
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    EXPECT_EQ(Sql("select group_concat(PublishID) from (select PublishID from Item where Item_mc = 'subitem' and "
                  "PaperID = (select PaperID from Paper where Publish_no = '5201') order by Item_order)"),
              book.at(0).entityId + "_1," + book.at(1).entityId + "_1")
        << "the paper's items are not the set's in its order";
    const int syncedBefore = school_->Service().CallCount("m/audio/sync-v2");
    ASSERT_TRUE(Click("TreeChild_1", kListen)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* start = rep.Find("btnStartRecord", kListen);
      return start != nullptr && !start->Empty() && !start->Disabled();
    }, 30000, &r)) << "item 1 offers no recording:\n" << r.Texts();
    ASSERT_NO_FATAL_FAILURE(ReadAndSubmit());
    ASSERT_TRUE(WaitFor([&](const Report&) { return school_->Service().CallCount("m/audio/sync-v2") > syncedBefore; },
                        90000, &r))
        << "item 1's answer was not uploaded:\n" << r.Texts() << LogTail(20);
    const auto sync = school_->Service().Calls("m/audio/sync-v2").back();
    EXPECT_EQ(sync.Param("entity_id"), book.at(0).entityId) << "item 1's answer went up under another item's id";
    const double rate = 100.0 * std::atof(sync.Param("score").c_str()) / book.at(0).fullMarks;
    std::printf("[journey wrongbook] item 1 from its list: %.1f %% of its marks\n", rate);
    EXPECT_GE(rate, 60.0) << "item 1's right reading was scored against another text";
    ASSERT_NO_FATAL_FAILURE(Leave());
  });
  ASSERT_FALSE(Failed());
  Step("prediction-tab", [&] {
    Report before = Query();
    const Control* tab = before.Find("NewNotebook", kMain);
    ASSERT_NE(tab, nullptr) << before.Texts();
    const Desktop::Look bar = desktop_->LookAt(tab->rc);
    ASSERT_TRUE(Click("Track", kMain)) << before.Texts();
    // The forecast page fills the page area below the title bar; the bar's tabs stay visible.
    Report r;
    Desktop::Look page;
    ASSERT_TRUE(WaitFor([&](const Report& rep) {
      const Frame* web = rep.FrameOf("PredictionWeb");
      if (web == nullptr) return false;
      page = desktop_->LookAt(web->rc);
      return page.Drawn();
    }, 30000, &r)) << "no forecast page (ink " << page.ink << ", " << page.colours << " colours):\n" << r.Texts();
    const Frame* web = r.FrameOf("PredictionWeb");
    const Control* track = r.Find("Track", kMain);
    ASSERT_NE(track, nullptr) << r.Texts();
    EXPECT_GE(web->rc.top, track->rc.bottom) << "the page lies over the title bar";
    const Control* after = r.Find("NewNotebook", kMain);
    ASSERT_NE(after, nullptr) << r.Texts();
    EXPECT_EQ(desktop_->LookAt(after->rc).background, bar.background) << "the page covers the title bar's tabs";
  });
  ASSERT_FALSE(Failed());
  Step("skill-advance-tab", [&] {
    ASSERT_TRUE(Click("OpSkillAdvance", kMain)) << Query().Texts();
    Report r;
    // The symbol mission counts the demo school's one symbol paper, none passed yet.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("学习资讯") && rep.ShowsText("关卡: 0/1"); }, 30000,
                        &r))
        << "no skill-advance page:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("study-news", [&] {
    ASSERT_TRUE(ClickText("期中英语口语考试安排", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kArticle); }, 20000, &r)) << r.Texts();
    Desktop::Look look;
    EXPECT_TRUE(ShowsAPage("CefContent", kArticle, 30000, 0, &look)) << "the article is blank (ink " << look.ink << ")";
    ASSERT_TRUE(Click("close", kArticle)) << Query().Texts();
  });
  ASSERT_FALSE(Failed());
  Step("symbol-card", [&] {
    // The symbol card's 去学习 opens the symbol tab's map, as the home page's 音标 entry does.
    ASSERT_TRUE(ClickText("去学习", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("SymbolMapFrame"); }, 30000, &r))
        << "the symbol card opens nothing:\n" << r.Texts();
    Shot("symbol-card-map");
  });
}

}  // namespace
}  // namespace journey
