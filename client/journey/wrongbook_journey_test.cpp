// The wrongbook, prediction and skill-advance journey through the staged program against the demo
// school, by real X input (client/journey/testutil/journey.h): the title bar's wrongbook tab lists
// the student's two listening mistakes with their count, each card showing its item's page from
// the teacher site; a mistake opens in the listening window on its paper, its page drawn; 订正
// reads each mistake again, its own item alone, which the window hears from the demo microphone
// and scores; the prediction tab shows its forecast page in the page area, the title bar's tabs
// left as they were; the skill-advance tab shows its page and a study news article opens in its
// window, drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kListen = "NorvVekListen";
constexpr const char* kArticle = "CStudyInfoItemFrame";

class WrongbookJourney : public StudentJourney {
 protected:
  WrongbookJourney() { name_ = "wrongbook"; }
  // The demo microphone as scripts/run.sh gives it: a correction hears the reading of its item.
  std::string Microphone() const override { return std::string(VEK_DEMO_DIR) + "/mic/demo.list"; }
  static bool Shown(const Report& r, const char* name) { return ShownIn(r, name, kListen); }
};

TEST_F(WrongbookJourney, TheWrongbookTabListsTheMistakesAndTheSkillAdvanceTabOpens) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  Step("wrongbook-tab", [&] {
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
  Step("mistake", [&] {
    // The first card's details: the listening window on the mistake's paper, its item drawn.
    ASSERT_TRUE(ClickText("查看详情", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kListen); }, 60000, &r))
        << "the mistake did not open:\n" << r.Texts() << LogTail(20);
    Desktop::Look look;
    EXPECT_TRUE(ShowsAPage("CefContent", kListen, 30000, 0, &look)) << "the item's page is blank (ink " << look.ink << ")";
    EXPECT_EQ(LogTail(100000).find("No data found in paper"), std::string::npos);
    ASSERT_TRUE(Click("Common_CloseBtn", kListen)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kListen) && rep.Has(kMain); }, 20000, &r))
        << r.Texts();
    // The paper's list comes back over the main window: the student closes it too.
    if (WaitFor([](const Report& rep) { return rep.Has("ListenListFrame"); }, 3000, &r)) {
      ASSERT_TRUE(Click("CloseBtn", "ListenListFrame")) << r.Texts();
      ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has("ListenListFrame"); }, 10000, &r)) << r.Texts();
    }
  });
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  Step("correction", [&] {
    // 订正: the listening window on the first mistake; the student reads it again and the
    // window hears the reading (the recording is named after its item, which picks the demo
    // microphone's reading), submits it and shows its score. The result's bar says whether the
    // item is right now (60 % of its marks): 下一题 goes on to the next mistake, whose upload
    // the school took as the mistake revised, and after the last the wrongbook shows them
    // revised; below the line the bar says 订 正 and the mistake stays to correct: the student
    // leaves and opens the next mistake's card. Each mistake opens its own item alone.
    ASSERT_TRUE(ClickText("订正听力/听说错题", kMain)) << Query().Texts();
    const std::string token = school_->Data().students.front().token;
    bool allRight = true;
    for (int mistake = 1; mistake <= 2; ++mistake) {
      SCOPED_TRACE("mistake " + std::to_string(mistake));
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kListen); }, 60000, &r)) << r.Texts() << LogTail(20);
      if (mistake == 1) ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
      ASSERT_TRUE(WaitFor([](const Report& rep) {
        const Control* start = rep.Find("btnStartRecord", kListen);
        return start != nullptr && !start->Empty() && !start->Disabled();
      }, 30000, &r)) << "the mistake offers no recording:\n" << r.Texts();
      // The item tree folds away: the item's page has the window.
      EXPECT_FALSE(Shown(r, "LeftBannerLayout")) << "the item list takes part of the window";
      const int scoredBefore = school_->Service().CallCount("m/audio/sync-v2");
      ASSERT_TRUE(Click("btnStartRecord", kListen)) << Query().Texts();
      ASSERT_TRUE(WaitFor([](const Report& rep) { return Shown(rep, "RecordStopGif"); }, 20000, &r))
          << "the correction hears no voice:\n" << r.Texts();
      // The student submits the recording once done reading.
      ASSERT_TRUE(WaitForTheReadingsEnd(kListen, &r)) << "the recording cannot be submitted:\n" << r.Texts();
      ASSERT_TRUE(Click("RecordStopBtn", kListen)) << Query().Texts();
      // Scored, uploaded with its mistake and reported, and the bar shows.
      ASSERT_TRUE(WaitFor([&](const Report& rep) {
        return Shown(rep, "BtnFix") && school_->Service().CallCount("m/audio/sync-v2") > scoredBefore &&
               school_->Service().CallCount("m/mistake/update") >= scoredBefore + 1;
      }, 90000, &r)) << "the correction was not scored and reported:\n" << r.Texts()
                     << SqlRows("select ItemID, Score, MaxScore from HistoryScore") << LogTail(20);
      const auto sync = school_->Service().Calls("m/audio/sync-v2").back();
      EXPECT_EQ(sync.Param("mistake_id"), std::to_string(9100 + mistake)) << "the answer names its mistake";
      // The answer is of the mistaken item, not of the one the student read last.
      EXPECT_EQ(sync.Param("entity_id"), school_->Wrongbook()->BookOf(token).at(mistake - 1).entityId)
          << "the correction opened another item";
      const double rate = std::atof(Sql("select 100.0 * sum(Score) / sum(MaxScore) from HistoryScore where PaperID = "
                                        "(select PaperID from Paper where Publish_no = '5201')").c_str());
      std::printf("[journey wrongbook] correction %d: the item's rate %.1f %%\n", mistake, rate);
      const bool right = rate > 59.999;
      allRight = allRight && right;
      const Control* fix = r.Find("BtnFix", kListen);
      ASSERT_NE(fix, nullptr);
      EXPECT_EQ(fix->text, right ? "下一题" : "订 正") << "the item's rate " << rate;
      const int status = school_->Wrongbook()->BookOf(token).at(mistake - 1).entry.status;
      EXPECT_EQ(status, right ? 1 : 0) << "the school's revision disagrees with the bar (rate " << rate << ")";
      if (right) {
        ASSERT_TRUE(Click("BtnFix", kListen)) << Query().Texts();
        continue;
      }
      // Below the line: the mistake stays; the student leaves the correction.
      ASSERT_TRUE(Click("Common_CloseBtn", kListen)) << Query().Texts();
      if (WaitFor([](const Report& rep) { return rep.Has("ConfirmFrame"); }, 3000, &r)) {
        ASSERT_TRUE(Click("OKButton", "ConfirmFrame")) << r.Texts();
      }
      ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kListen) && rep.Has(kMain); }, 20000, &r))
          << r.Texts();
      if (mistake == 2) break;
      // The next mistake's card (the second of the list): its details show its own item alone,
      // with the answer the school keeps.
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("wrongbook_wrong_5201", kMain, 1) != nullptr; },
                          30000, &r))
          << "the wrongbook lists no second mistake:\n" << r.Texts();
      ASSERT_TRUE(ClickNth("wrongbook_wrong_5201", kMain, 1)) << Query().Texts();
      ASSERT_TRUE(WaitFor([](const Report& rep) {
        const Control* fix = rep.Find("BtnFix", kListen);
        return fix != nullptr && Shown(rep, "BtnFix") && fix->text == "订 正";
      }, 60000, &r)) << "the second mistake's details do not show:\n" << r.Texts() << LogTail(20);
      EXPECT_EQ(Sql("select group_concat(PublishID) from Item where Item_mc = 'subitem' and PaperID = "
                    "(select PaperID from Paper where Publish_no = '5201')"),
                school_->Wrongbook()->BookOf(token).at(1).entityId + "_1")
          << "the second mistake opened another item";
      ASSERT_TRUE(Click("Common_CloseBtn", kListen)) << Query().Texts();
      if (WaitFor([](const Report& rep) { return rep.Has("ConfirmFrame"); }, 3000, &r)) {
        ASSERT_TRUE(Click("OKButton", "ConfirmFrame")) << r.Texts();
      }
      ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kListen) && rep.Has(kMain); }, 20000, &r))
          << r.Texts();
      // The paper's list may come back over the main window, as after the first details.
      if (WaitFor([](const Report& rep) { return rep.Has("ListenListFrame"); }, 3000, &r)) {
        ASSERT_TRUE(Click("CloseBtn", "ListenListFrame")) << r.Texts();
        ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has("ListenListFrame"); }, 10000, &r)) << r.Texts();
      }
      break;
    }
    if (!allRight) return;
    // None left: the window closes and the wrongbook shows what the student revised.
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      return !rep.Has(kListen) && rep.ShowsText("暂无听力/听说错误") && rep.ShowsText("已订正错题(2)>") &&
             rep.ShowsText("听力/听说 (0)");
    }, 60000, &r)) << "the correction did not end:\n" << r.Texts() << LogTail(30);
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
}

}  // namespace
}  // namespace journey
