#pragma once
// Test-only: the journey from nothing's fixture (tests/client/journey/fresh_install_journey_test.cpp,
// fresh_install_walk_test.cpp): a fresh copy of the staged installation (its new database, no stored
// settings, no developer switches), the staged Vek on the GTK display of a private X server with a
// window manager, driven only by real X input, against the demo school as scripts/run.sh serves it
// (its installation settings, its scoring on the suite's own engine, its configuration package).
// The client runs with outside names unresolvable and outside addresses refused (tools/netguard);
// every step fails on an attempt to leave the machine, on a message box printed instead of shown,
// on a route the school does not answer, and on a message box on the screen that the step did not
// ask for. Its steps: the paper's item window, the mock test (模考模式) to its scores, a practice,
// the home page's modules, a dubbing sentence, the exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <X11/keysym.h>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {

constexpr const char* kSim = "NorvVekExamineSimModeWnd";
constexpr const char* kHeadsetTest = "CWndExamineVoiceTestUT";
constexpr const char* kDub = "DubPracticeFrame";
constexpr const char* kBox = "#32770";  // a message box in the kit's report

class FreshInstallJourney : public StudentJourney {
 protected:
  FreshInstallJourney() { name_ = "from-nothing"; }

  bool WindowManaged() const override { return true; }
  std::string SchoolEngine() const override { return "engine/Pexa65_EN_Study_LMT"; }
  // The demo microphone as scripts/run.sh gives it: each recording hears a reading of its own
  // item's text, whatever the order the journey takes them in.
  std::string Microphone() const override { return std::string(VEK_DEMO_DIR) + "/mic/demo.list"; }
  std::vector<std::string> ClientEnvironment() const override {
    return {HubCache(), "LD_PRELOAD=" VEK_NETGUARD_PATH, "NETGUARD_LOG=" + Path("outside.log"),
            // The guard is preloaded before the sanitizer's runtime.
            "ASAN_OPTIONS=" + ClientSanitizerOptions() + ":verify_asan_link_order=0"};
  }

  // What every step is checked for: nothing tried to leave the machine, no message box went to
  // the output instead of the screen, and no message box stands on the screen unasked.
  void AfterStep() override {
    const std::string outside = testutil::ReadText(Path("outside.log"));
    EXPECT_TRUE(outside.empty()) << "requests to outside hosts (outside names do not resolve here):\n" << outside;
    const std::string out = testutil::ReadText(Path("client.out"));
    const size_t printed = out.find("[message box]");
    EXPECT_EQ(printed, std::string::npos) << "a message box printed, never shown: "
                                          << out.substr(printed, out.find('\n', printed) - printed);
    // Every route the client asks for is the school's.
    std::string unknown;
    {
      std::lock_guard<std::mutex> lock(trafficLock_);
      for (size_t i = trafficSeen_; i < traffic_.size(); ++i) {
        if (traffic_[i].size() > 4 && traffic_[i].compare(traffic_[i].size() - 4, 4, " 404") == 0) unknown += traffic_[i] + "\n";
      }
      trafficSeen_ = traffic_.size();
    }
    // The school answers a route it does not serve with code 404 in its reply (the client logs it).
    const std::string log = LogTail(1 << 30);
    const std::string mark = "Return Code = 404";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
      const size_t start = log.rfind("Request fail:", at);
      if (start == std::string::npos) continue;
      const std::string route = log.substr(start + 13, log.find(',', start) - start - 13);
      if (std::find(unknownRoutes_.begin(), unknownRoutes_.end(), route) != unknownRoutes_.end()) continue;
      unknownRoutes_.push_back(route);
      unknown += "route " + route + "\n";
    }
    EXPECT_TRUE(unknown.empty()) << "requests the demo school does not answer:\n" << unknown;
    if (!boxExpected_) {
      const Report r = Query();
      if (const Frame* box = r.FrameOf(kBox)) {
        ADD_FAILURE() << "a message box nobody asked for: \"" << box->title << "\" "
                      << (box->Find("text") != nullptr ? box->Find("text")->text : std::string());
      }
    }
  }

  // The answers of a paper stored with a score, and with a score above zero.
  int Stored(const std::string& paper, bool scored) const {
    return SqlInt("select count(*) from HistoryScore where PaperID = (select PaperID from Paper where Publish_no = '" +
                  paper + "')" + (scored ? " and Score > 0" : ""));
  }

  // A control of a list row: the first shown control named `name` whose middle lies within the
  // vertical span of the row's control `anchor`.
  static const Control* InRow(const Report& r, const std::string& anchor, const std::string& name, const char* cls = kMain) {
    const Control* a = r.Find(anchor, cls);
    const Frame* f = r.FrameOf(cls);
    if (a == nullptr || f == nullptr) return nullptr;
    for (const Control& c : f->controls) {
      const long middle = (c.rc.top + c.rc.bottom) / 2;
      if (c.name == name && !c.Empty() && middle >= a->rc.top - 40 && middle <= a->rc.bottom + 40) return &c;
    }
    return nullptr;
  }

  // Back to the main window from a paper's item window, when one is open.
  void CloseTheItemWindow() {
    Report r;
    if (!WaitFor([](const Report& rep) { return rep.Has(kExam); }, 500, &r)) return;
    ASSERT_TRUE(Click("Common_CloseBtn", kExam));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kMain) && !rep.Has(kExam); }, 20000, &r)) << r.Texts();
  }

  // The home page's paper opens in its item window (the translation guide read and closed).
  void OpenThePaper(const std::string& paper) {
    Report r = Query();
    if (r.Find("Examine_WorkItem_" + paper, kMain) == nullptr) {
      ASSERT_TRUE(Click("Homepage", kMain, 30000)) << Query().Texts();
    }
    ASSERT_TRUE(Click("Examine_WorkItem_" + paper, kMain, 30000)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kExam); }, 60000, &r)) << r.Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("PlayBtn", kExam) != nullptr; }, 20000, &r)) << r.Texts();
  }

  // 模考模式 from the paper's item window: the headset test (skipped, as a student in a hurry
  // does), then the whole paper without pause, every answer from the demo microphone scored on
  // the school's stream scoring while it is spoken, and the scores in the item window. Every
  // answer read or given to a question keeps its words' scores; a topic talk (talks: how many
  // the paper has) has its score only.
  void MockTest(const std::string& paper, int sections, int answers, int talks = 0) {
    Step("mock-" + paper + "-item-window", [&] { ASSERT_NO_FATAL_FAILURE(OpenThePaper(paper)); });
    ASSERT_FALSE(Failed());
    Step("mock-" + paper + "-headset-test", [&] {
      ASSERT_TRUE(Click("StartSimMode", kExam)) << Query().Texts();
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("BtnClose", kHeadsetTest) != nullptr; }, 30000, &r))
          << "no headset test:\n" << r.Texts();
    });
    ASSERT_FALSE(Failed());
    Step("mock-" + paper + "-playing", [&] {
      ASSERT_TRUE(Click("BtnClose", kHeadsetTest));
      // The mock test plays its items: its status tells the student what to do now.
      Report r;
      ASSERT_TRUE(WaitFor(
          [](const Report& rep) {
            const Control* status = rep.Find("StatusTxt", kSim);
            return status != nullptr && !status->text.empty() && !status->Empty();
          },
          30000, &r))
          << "the mock test shows no items:\n" << r.Texts() << LogTail(30);
      EXPECT_TRUE(r.ShowsText("模拟考试")) << r.Texts();
    });
    ASSERT_FALSE(Failed());
    Step("mock-" + paper + "-scores", [&] {
      // The paper plays to its end; the last answer ends when the mock test gives way to the
      // scoring wait, and the scores follow in the item window.
      long long lastAnswer = -1;
      const auto start = Clock::now();
      Report r;
      const bool shown = WaitFor(
          [&](const Report& rep) {
            if (lastAnswer < 0 && (rep.Has("CLoadingScoreWnd") || !rep.Has(kSim))) lastAnswer = MsSince(start);
            const Frame* exam = rep.FrameOf(kExam);
            if (rep.Has(kSim) || exam == nullptr || rep.Has("CLoadingScoreWnd")) return false;
            int scored = 0;
            for (const Control& c : exam->controls) scored += c.name == "Score" && !c.text.empty();
            const Control* total = exam->Find("PrevScore");
            return scored == sections && total != nullptr && total->text.find("得分") != std::string::npos;
          },
          answers * 25000 + 60000, &r);
      ASSERT_TRUE(shown) << "no scores after the mock test:\n" << r.Texts() << LogTail(30);
      if (lastAnswer >= 0) Figure("mock_answer_end_to_score_shown", MsSince(start) - lastAnswer);
      // Of that wait, the school's: its last part's arrival to its result sent, the engine's finish.
      double afterEnd = 0, finish = 0;
      if (school_->LastStreamWait(&afterEnd, &finish)) {
        Figure("mock_stream_result_after_last_part", static_cast<long long>(afterEnd));
        Figure("mock_stream_engine_finish", static_cast<long long>(finish));
      }
      std::printf("[journey %s] mock test of %s: %s, %lld ms after its last answer\n", Name().c_str(), paper.c_str(),
                  r.Find("PrevScore", kExam)->text.c_str(), lastAnswer >= 0 ? MsSince(start) - lastAnswer : -1);
      EXPECT_EQ(Stored(paper, false), answers) << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
      EXPECT_EQ(Stored(paper, true), answers) << "every answer scored above zero:\n"
                                               << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
      EXPECT_GE(school_->StreamsScored(), answers) << "scored by the school's stream scoring";
      // Each answer keeps its words' scores, which the item page colours.
      EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = (select PaperID from Paper where Publish_no = '" +
                       paper + "') and length(WordList) > 0"),
                answers - talks)
          << SqlRows("select ItemID, Score, WordList from HistoryScore");
      Desktop::Pause(1000);  // the first section's page follows the scores (for the screenshot)
    });
  }

  // 练习模式: the paper started from its item window and played to its scores.
  void Practice(const std::string& paper, int sections, int answers) {
    Step("practice-" + paper + "-item-window", [&] {
      ASSERT_NO_FATAL_FAILURE(CloseTheItemWindow());
      ASSERT_NO_FATAL_FAILURE(OpenThePaper(paper));
    });
    ASSERT_FALSE(Failed());
    StartThePaper();
    ASSERT_FALSE(Failed());
    PlayToTheResults(sections, answers);
    ASSERT_FALSE(Failed());
    Step("practice-" + paper + "-stored", [&] {
      // Every answer stored with its score, above zero (the demo microphone gave exact digital
      // silence after each reading, and the engine scored the daily-talk readings 0).
      EXPECT_EQ(Stored(paper, false), answers) << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
      EXPECT_EQ(Stored(paper, true), answers) << "every answer scored above zero:\n"
                                               << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
    });
  }

  // The home page's module entries: each opens its page, which shows its list.
  void Modules() {
    struct Module {
      const char* name;  // the home page's tile "Homepage-NaviButton-<name>"
      const char* list;  // a control of its page that shows once its list is there
    };
    for (const Module& m : {Module{"Follow", "Follow_List"}, Module{"Essay", "HorLstEssay"},
                            Module{"ListenClass", "ListenClass_List"}}) {
      Step(std::string("module-") + m.name, [&] {
        ASSERT_NO_FATAL_FAILURE(CloseTheItemWindow());
        ASSERT_TRUE(Click("Homepage", kMain, 30000)) << Query().Texts();
        ASSERT_NO_FATAL_FAILURE(OpenModule(m.name, m.list));
      });
      ASSERT_FALSE(Failed());
    }
  }

  // A dubbing work of the skill-advance page: its first sentence recorded from the demo
  // microphone and scored by the school's own online file scoring (the stream client refuses a
  // sentence without a paper), then the window closed again.
  void Dubbing() {
    Step("dub-work", [&] {
      ASSERT_NO_FATAL_FAILURE(CloseTheItemWindow());
      ASSERT_TRUE(Click("OpSkillAdvance", kMain)) << Query().Texts();
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnDubGo", kMain, 1) != nullptr; }, 30000, &r))
          << "the skill-advance page shows no dubbing works:\n" << r.Texts();
      ASSERT_TRUE(ScrollTo("BtnDubGo", "SA_LyMainFrame", kMain)) << Query().Texts();
      ASSERT_TRUE(ClickNth("BtnDubGo", kMain, 0)) << Query().Texts();
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("action", kDub) != nullptr; }, 60000, &r))
          << "the dubbing work did not open:\n" << r.Texts() << LogTail(30);
    });
    ASSERT_FALSE(Failed());
    Step("dub-sentence-scored", [&] {
      // The voice-free video downloads first ("下载完成才能配音哦" until then).
      Report r;
      for (int tries = 0; tries < 20; ++tries) {
        ASSERT_TRUE(Click("action", kDub)) << Query().Texts();
        if (WaitFor([](const Report& rep) { return rep.Find("record_btn", kDub) != nullptr; }, 2000, &r)) break;
      }
      ASSERT_NE(r.Find("record_btn", kDub), nullptr) << r.Texts() << LogTail(20);
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("1/3"); }, 5000, &r)) << r.Texts();
      ASSERT_TRUE(Click("record_btn", kDub)) << r.Texts();
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("record_gif", kDub) != nullptr; }, 10000, &r))
          << "no recording:\n" << r.Texts();
      ASSERT_TRUE(WaitFor(
          [](const Report& rep) {
            const Control* next = rep.Find("next_btn", kDub);
            return rep.Find("record_gif", kDub) == nullptr && rep.Find("loadingscore_gif", kDub) == nullptr &&
                   next != nullptr && !next->Disabled();
          },
          90000, &r))
          << "the sentence was not scored:\n" << r.Texts() << LogTail(30);
      EXPECT_FALSE(r.ShowsText("评分开小差")) << r.Texts();
      const auto jobs = school_->OnlineScoring().ScoredJobs();
      ASSERT_FALSE(jobs.empty()) << "scored by the school's online file scoring";
      EXPECT_TRUE(jobs.back().finished);
      EXPECT_EQ(jobs.back().score.scoreCode, 0) << jobs.back().job.text;
      EXPECT_GT(jobs.back().score.score, 0.5) << jobs.back().job.text;
      std::printf("[journey %s] dubbing \"%s\": %.2f\n", Name().c_str(), jobs.back().job.text.c_str(),
                  jobs.back().score.score);
    });
    ASSERT_FALSE(Failed());
    Step("dub-closed", [&] {
      Report r;
      ASSERT_TRUE(Click("CloseBtn", kDub));
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("OKButton", "ConfirmFrame") != nullptr; }, 10000, &r))
          << "no question before leaving the practice:\n" << r.Texts();
      ASSERT_TRUE(Click("OKButton", "ConfirmFrame"));
      ASSERT_TRUE(WaitFor(
          [](const Report& rep) { return rep.Find("record_btn", kDub) == nullptr && rep.Find("action", kDub) != nullptr; },
          10000, &r))
          << r.Texts();
      ASSERT_TRUE(Click("CloseBtn", kDub));
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kMain) && !rep.Has(kDub); }, 20000, &r)) << r.Texts();
    });
  }

  // The login window of the client started again after a sign-out names the account just signed
  // out of (another student puts their own number in its place); the password is typed again
  // unless it was kept. The main window follows; the school
  // has had `logins` sign-ins by then.
  void SignInAgain(const std::string& account, const std::string& pass, int logins) {
    Report r;
    // The window fills in the account it keeps a moment after it shows.
    WaitFor([](const Report& rep) { return rep.Find("phone", kLogin) != nullptr && !rep.Find("phone", kLogin)->text.empty(); },
            5000, &r);
    Desktop::Pause(500);
    r = Query();
    const Control* phone = r.Find("phone", kLogin);
    ASSERT_TRUE(phone != nullptr && r.Find("password", kLogin) != nullptr) << r.Texts();
    if (phone->text != account) {
      // Another student's number: in its place, this one's.
      ASSERT_TRUE(Click("phone", kLogin));
      desktop_->Key(XK_End);
      for (size_t i = 0; i < phone->text.size(); ++i) desktop_->Key(XK_BackSpace);
      desktop_->Type(account);
    }
    EXPECT_EQ(Query().Find("phone", kLogin)->text, account);
    // The window fills in the password it keeps for the account once the phone field is left.
    ASSERT_TRUE(Click("password", kLogin));
    Desktop::Pause(700);
    if (Query().Find("password", kLogin)->text.empty()) desktop_->Type(pass);
    ASSERT_TRUE(Click("login", kLogin));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kMain) && !rep.Has(kLogin); }, 60000, &r)) << r.Texts();
    EXPECT_EQ(school_->Service().CallCount("user/login"), logins);
  }

  // The main window's ×: the question whether to leave, answered yes; every process of the
  // installation ends.
  void Exit() {
    Step("exit", [&] {
      ASSERT_NO_FATAL_FAILURE(CloseTheItemWindow());
      Report r;
      ASSERT_TRUE(Click("CloseBtn", kMain));
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("OKButton", "ConfirmFrame") != nullptr; }, 10000, &r))
          << "no question before leaving:\n" << r.Texts();
      Shot("leave-question");
      ASSERT_TRUE(Click("OKButton", "ConfirmFrame"));
      const auto start = Clock::now();
      while (!client_.Ended() || !Others().empty()) {
        ASSERT_LT(MsSince(start), 30000) << "the installation's programs still run after the exit";
        Desktop::Pause(200);
      }
      // Each client of the journey ended by itself (the first at the sign-out, its restart here)
      // and ran the leak check on its way out.
      EXPECT_TRUE(client_.ExitedCleanly()) << "the first client ended with " << client_.HowItEnded();
      const std::string reports = SanitizerReports(testutil::ReadText(Path("client.out")));
      EXPECT_TRUE(reports.empty()) << "the installation's programs reported on their way out:\n" << reports;
    });
  }

  bool boxExpected_ = false;  // the step asks for a message box
  size_t trafficSeen_ = 0;    // the service's traffic checked so far
  std::vector<std::string> unknownRoutes_;
};

}  // namespace journey
