// The dubbing and the classroom as a student walks them, against the demo school by real X input
// (tests/client/journey/testutil/journey.h).
//
// Dubbing: the skill-advance tab shows the school's dubbing works with their covers; a work opens
// in the practice window, which fetches its voice-free video; the student records its three
// sentences from the demo microphone, each scored on the school's online file scoring (the
// shipped engine, as the word journeys score), composes the dubbing and saves it: the composed
// video goes to the school's object store.
//
// Classroom: the home page offers the classroom (听说课堂) and the study centre lists its lessons;
// a lesson downloads, unpacks and opens in the lesson window, whose page is drawn; its speaking
// page's sentence is recorded on the page (the demo microphone reads it), scored and its result
// shown; its pages turn to the last one; the student closes it and is back on the main window, where the
// classroom tab's tile of the other lesson opens that one.
#include <gtest/gtest.h>

#include "tests/client/journey/testutil/word_journey.h"

namespace journey {
namespace {

constexpr const char* kDub = "DubPracticeFrame";
constexpr const char* kDubResult = "DubResultFrame";
constexpr const char* kLesson = "NorvaneClassroomMainFrame";

// ---- dubbing -------------------------------------------------------------------------------------

// The word journeys' scoring: the school's online file scoring on the shipped engine, and stream
// scoring on, so the client scores a dubbing sentence there (the stream client refuses a sentence
// without a paper; the finished recording is scored online).
class DubJourney : public WordStudentJourney {
 protected:
  DubJourney() { name_ = "dub"; }
  // The demo microphone: the student reading the first work's sentences (the school's list, copied
  // over the word journeys' own list).
  std::string Microphone() const override { return Path("dub-mic.list"); }
  void SetUp() override {
    WordStudentJourney::SetUp();
    if (HasFatalFailure()) return;
    testutil::WriteText(Microphone(), testutil::ReadText(std::string(VEK_DEMO_DIR) + "/mic/dub-3101.list"));
  }

  // Waits until the practice window is idle again (not recording, not scoring).
  bool Idle(int boundMs, Report* last) {
    return WaitFor(
        [](const Report& rep) {
          return rep.Has(kDub) && rep.Find("record_gif", kDub) == nullptr && rep.Find("loadingscore_gif", kDub) == nullptr &&
                 rep.Find("record_btn", kDub) != nullptr;
        },
        boundMs, last);
  }
};

TEST_F(DubJourney, ADubbingWorkIsRecordedScoredComposedAndSaved) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("skill-advance-dubs", [&] {
    ASSERT_TRUE(Click("OpSkillAdvance", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnDubGo", kMain, 1) != nullptr; }, 30000, &r))
        << "the skill-advance page shows no dubbing works:\n" << r.Texts() << TrafficTail(20);
    EXPECT_TRUE(r.ShowsText("Good Morning")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("At the Zoo")) << r.Texts();
    ASSERT_TRUE(ScrollTo("BtnDubGo", "SA_LyMainFrame", kMain)) << Query().Texts();
    // Each tile shows its cover picture (the school's, loaded by the image cache).
    Desktop::Look look;
    EXPECT_TRUE(ShowsAPage("LyCover", kMain, 20000, 0, &look)) << "the cover is blank (ink " << look.ink << ")";
  });
  ASSERT_FALSE(Failed());
  Step("practice-window", [&] {
    ASSERT_TRUE(ClickNth("BtnDubGo", kMain, 0)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("action", kDub) != nullptr; }, 60000, &r))
        << "the dubbing work did not open:\n" << r.Texts() << LogTail(30);
    EXPECT_TRUE(r.ShowsText("Good Morning")) << r.Texts();
    // The introduction page and the video's first picture.
    Desktop::Look look;
    EXPECT_TRUE(ShowsAPage("cef", kDub, 30000, 0, &look)) << "the introduction is blank (ink " << look.ink << ")";
  });
  ASSERT_FALSE(Failed());
  Step("practice-page", [&] {
    // The voice-free video downloads first ("下载完成才能配音哦" until then).
    Report r;
    for (int tries = 0; tries < 20; ++tries) {
      ASSERT_TRUE(Click("action", kDub)) << Query().Texts();
      if (WaitFor([](const Report& rep) { return rep.Find("record_btn", kDub) != nullptr; }, 2000, &r)) break;
    }
    ASSERT_NE(r.Find("record_btn", kDub), nullptr) << r.Texts() << LogTail(20);
    // The first sentence is chosen a moment later: its panel shows it.
    EXPECT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("1/3"); }, 5000, &r)) << r.Texts();
    EXPECT_TRUE(r.ShowsText("Good morning, Tom.")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  for (int sentence = 1; sentence <= 3; ++sentence) {
    Step("sentence-" + std::to_string(sentence), [&] {
      Report r;
      ASSERT_TRUE(Idle(20000, &r)) << r.Texts();
      ASSERT_TRUE(Click("record_btn", kDub)) << r.Texts();
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("record_gif", kDub) != nullptr; }, 10000, &r))
          << "no recording:\n" << r.Texts();
      // The sentence records for its time, then the school's scoring answers and the window plays
      // the student's take back.
      ASSERT_TRUE(WaitFor(
          [&](const Report& rep) {
            const Control* next = rep.Find("next_btn", kDub);
            return rep.Find("record_gif", kDub) == nullptr && rep.Find("loadingscore_gif", kDub) == nullptr &&
                   next != nullptr && !next->Disabled();
          },
          90000, &r))
          << "sentence " << sentence << " was not scored:\n" << r.Texts() << LogTail(30) << TrafficTail(20);
      EXPECT_FALSE(r.ShowsText("评分开小差")) << r.Texts();
      const std::string wanted = sentence < 3 ? "下一句" : "预览配音";
      EXPECT_EQ(r.Find("next_btn", kDub)->text, wanted) << r.Texts();
      if (sentence < 3) {
        ASSERT_TRUE(Click("next_btn", kDub)) << r.Texts();
      }
    });
    ASSERT_FALSE(Failed());
  }
  Step("composed", [&] {
    const auto scored = school_->OnlineScoring().ScoredJobs();
    ASSERT_EQ(scored.size(), 3u);
    for (const auto& job : scored) {
      EXPECT_TRUE(job.finished);
      EXPECT_EQ(job.score.scoreCode, 0) << job.job.text;
      EXPECT_GT(job.score.score, 0.5) << job.job.text << " scored " << job.score.score;
      std::printf("[journey %s] %s: %.2f\n", Name().c_str(), job.job.text.c_str(), job.score.score);
    }
    Report r;
    ASSERT_TRUE(Idle(20000, &r)) << r.Texts();
    ASSERT_TRUE(Click("next_btn", kDub)) << r.Texts();
    // ffmpeg mixes the three takes into the voice-free video; the completion page shows it.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("complete_count", kDub) != nullptr; }, 90000, &r))
        << "the dubbing was not composed:\n" << r.Texts() << LogTail(30);
    EXPECT_TRUE(r.ShowsText("配音句数: 3句")) << r.Texts();
    EXPECT_FALSE(r.ShowsText("预览失败")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("saved", [&] {
    ASSERT_TRUE(Click("save_btn", kDub)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kDubResult); }, 60000, &r))
        << "no result window:\n" << r.Texts() << LogTail(30);
    EXPECT_GE(school_->Service().CallCount("m/score/sync"), 1);
    // The result window uploads the composed video to the school's store.
    const auto start = Clock::now();
    bool uploaded = false;
    while (!uploaded && MsSince(start) < 60000) {
      for (const std::string& key : school_->Store().Keys()) uploaded |= key.size() > 4 && key.substr(key.size() - 4) == ".mp4";
      if (!uploaded) Desktop::Pause(300);
    }
    EXPECT_TRUE(uploaded) << Joined(school_->Store().Keys()) << LogTail(20);
  });
  ASSERT_FALSE(Failed());
  Step("listed-done", [&] {
    // Back on the skill-advance page the saved work's tile says 已完成 (the school kept the save).
    ASSERT_TRUE(Click("CloseBtn", kDubResult)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kDubResult) && rep.Has(kMain); }, 30000, &r)) << r.Texts();
    ASSERT_TRUE(Click("OpSkillAdvance", kMain)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("LblTag", kMain, 0) != nullptr; }, 30000, &r))
        << "the saved work is not shown done:\n" << r.Texts() << TrafficTail(10);
    EXPECT_TRUE(r.ShowsText("已完成")) << r.Texts();
    Shot("listed-done");
  });
}

// ---- classroom -----------------------------------------------------------------------------------

class ClassroomJourney : public StudentJourney {
 protected:
  ClassroomJourney() { name_ = "classroom"; }
  // The demo microphone of scripts/run.sh: a speaking task's recording hears its sentence.
  std::string Microphone() const override { return std::string(VEK_DEMO_DIR) + "/mic/demo.list"; }
  std::vector<std::string> ClientEnvironment() const override { return {"HF_HUB_CACHE=" + MachineHubCache()}; }
  void SetUp() override {
    StudentJourney::SetUp();
    if (HasFatalFailure()) return;
    // The school's online file scoring scores a speaking task's recording on the shipped engine,
    // against the task's own paper (the school's item papers).
    scorer_ = std::make_unique<fake_engine::EngineScorer>();
    ASSERT_TRUE(scorer_->Ready()) << scorer_->Logs().substr(0, 4000);
    school_->Store().AnswerUploadIds();
    school_->OnlineScoring().UseScorer(school_->Store(), school_->Words(), scorer_->AsScorer());
  }
  std::unique_ptr<fake_engine::EngineScorer> scorer_;
};

TEST_F(ClassroomJourney, ALessonDownloadsOpensAndItsPagesTurn) {
  SignInToTheCatalogue("13800000002", "demo5678");
  ASSERT_FALSE(Failed());
  Step("home-entry", [&] {
    // The home page recommends the classroom beside the other modules; its tab lists the lessons.
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Homepage-NaviButton-ListenClass", kMain) != nullptr; },
                        30000, &r))
        << "the home page offers no classroom:\n" << r.Texts();
    ASSERT_NO_FATAL_FAILURE(OpenModule("ListenClass", "ListenClass_List"));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("Unit 2  My Family"); }, 20000, &r))
        << "the classroom tab lists no lesson:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("Unit 1  Hello!")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("study-centre-row", [&] {
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("ListenClass_WorkItem_8101", kMain) != nullptr; }, 30000,
                        &r))
        << "the study centre lists no lesson:\n" << r.Texts();
    ASSERT_TRUE(ScrollTo("ListenClass_WorkItem_8101", "SC_LyMainFrame", kMain)) << Query().Texts();
  });
  ASSERT_FALSE(Failed());
  Step("lesson", [&] {
    ASSERT_TRUE(Click("ListenClass_WorkItem_8101", kMain)) << Query().Texts();
    // The lesson's package downloads and unpacks, then the lesson window opens on its first page.
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kLesson); }, 60000, &r))
        << "the lesson did not open:\n" << r.Texts() << LogTail(30);
    // The window is listed as soon as it is made; its texts are filled in just after.
    EXPECT_TRUE(WaitFor([](const Report& rep) {
      return rep.ShowsText("Unit 1  Hello!") && rep.ShowsText("Warm-up 热身");
    }, 20000, &r)) << r.Texts();
    Desktop::Look look;
    EXPECT_TRUE(ShowsAPage("CefPage", kLesson, 30000, 0, &look)) << "the lesson's page is blank (ink " << look.ink << ")";
  });
  ASSERT_FALSE(Failed());
  Step("speak", [&] {
    // The lesson's speaking page: the sentence with its model reading; the student starts the
    // recording on the page, the demo microphone reads the sentence, the student ends it, and the
    // lesson window has it scored and shows the result.
    ASSERT_TRUE(ClickText("Speak 跟我说", kLesson)) << Query().Texts();
    Desktop::Look look;
    ASSERT_TRUE(ShowsAPage("CefPage", kLesson, 20000, 0, &look)) << "the speaking page is blank (ink " << look.ink << ")";
    Desktop::Pause(1000);
    Report r = Query();
    const Control* page = r.Find("CefPage", kLesson);
    ASSERT_NE(page, nullptr) << r.Texts();
    // The page's buttons below its sentence, where the page lays them out.
    desktop_->Click(POINT{page->rc.left + 250, page->rc.top + 299});  // 开始录音
    Desktop::Pause(4000);
    desktop_->Click(POINT{page->rc.left + 376, page->rc.top + 299});  // 结束录音
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("NorvVekWebResultWnd"); }, 60000, &r))
        << "the speaking task shows no result:\n" << r.Texts() << LogTail(30);
    EXPECT_TRUE(ShowsAPage("CefPage", "NorvVekWebResultWnd", 20000, 0, &look)) << "the result is blank (ink " << look.ink << ")";
    Shot("classroom-speak-result");
    // The result page's own close button, at its lower right.
    const Frame* result = r.FrameOf("NorvVekWebResultWnd");
    ASSERT_NE(result, nullptr);
    desktop_->Click(POINT{result->rc.right - 68, result->rc.bottom - 38});
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has("NorvVekWebResultWnd") && rep.Has(kLesson); }, 20000, &r))
        << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("pages", [&] {
    // The pages turn to the last one, where the next page button gives out.
    Report r;
    for (int turn = 0; turn < 10; ++turn) {
      r = Query();
      const Control* next = r.Find("BtnNextPage", kLesson);
      ASSERT_NE(next, nullptr) << r.Texts();
      if (next->Disabled()) break;
      desktop_->Click(next->Centre());
      Desktop::Pause(400);
    }
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* next = rep.Find("BtnNextPage", kLesson);
      return next != nullptr && next->Disabled();
    }, 10000, &r)) << r.Texts();
    Desktop::Look look;
    EXPECT_TRUE(ShowsAPage("CefPage", kLesson, 20000, 0, &look)) << "the last page is blank (ink " << look.ink << ")";
  });
  ASSERT_FALSE(Failed());
  Step("back", [&] {
    ASSERT_TRUE(Click("CloseBtn", kLesson)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kLesson) && rep.Has(kMain); }, 20000, &r)) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("tab-lesson", [&] {
    // The classroom tab's tile of the other lesson opens it too.
    ASSERT_TRUE(Click("Homepage", kMain, 30000)) << Query().Texts();
    ASSERT_NO_FATAL_FAILURE(OpenModule("ListenClass", "ListenClass_List"));
    ASSERT_TRUE(Click("ListenClass_WorkItem_8102", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kLesson); }, 60000, &r))
        << "the lesson did not open:\n" << r.Texts() << LogTail(30);
    Desktop::Look look;
    EXPECT_TRUE(ShowsAPage("CefPage", kLesson, 30000, 0, &look)) << "the lesson's page is blank (ink " << look.ink << ")";
    EXPECT_TRUE(Query().ShowsText("Unit 2  My Family"));
  });
}

}  // namespace
}  // namespace journey
