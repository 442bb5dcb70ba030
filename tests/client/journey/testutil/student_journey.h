#pragma once
// Test-only: what the student's journeys share (tests/client/journey): sign-in to the catalogue, the
// engine choice, the item window's guide, the engine host's start and a paper's play to its
// results, the full or short form of a journey, and the module entries of the home page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/client/journey/testutil/journey.h"

namespace journey {

constexpr const char* kMain = "NorvVekMainWndForPC";
constexpr const char* kLogin = "NorvLoginWnd";
constexpr const char* kExam = "NorvVekExamine";
constexpr const char* kMenu = "NorvVekDropDownMenu";

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

inline size_t Occurrences(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A control's text without the kit's markup ("{f 4}95{/f}": 95).
inline std::string Unmarked(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    const size_t close = text[at] == '{' ? text.find('}', at) : std::string::npos;
    if (close != std::string::npos) {
      at = close;
    } else {
      out += text[at];
    }
  }
  return out;
}

// The whole journeys take minutes on a loaded machine: by default a long one runs its short form,
// VEK_JOURNEY=full runs every one to its end.
inline bool FullJourney() {
  const char* mode = std::getenv("VEK_JOURNEY");
  return mode != nullptr && std::string(mode) == "full";
}

class StudentJourney : public Journey {
 protected:
  std::string Name() const override { return name_; }

  // A control of the frame's class that shows (reported with a size).
  static bool ShownIn(const Report& r, const std::string& name, const std::string& frameClass) {
    const Control* c = r.Find(name, frameClass);
    return c != nullptr && !c->Empty();
  }

  // The student has started a recording in a window of the class and reads: true once the voice
  // has ended. The stop button also shows in a short pause mid-reading, and the recording picture
  // hides it again at the window's next 100 ms tick once the voice is back: the reading is over
  // when the button has stayed for longer than such a pause.
  bool WaitForTheReadingsEnd(const std::string& frameClass, Report* last) {
    Clock::time_point silentSince{};
    return WaitFor([&](const Report& rep) {
      if (!ShownIn(rep, "RecordStopBtn", frameClass) || ShownIn(rep, "RecordStopGif", frameClass)) {
        silentSince = {};
        return false;
      }
      if (silentSince == Clock::time_point{}) silentSince = Clock::now();
      return MsSince(silentSince) >= 600;
    }, 20000, last);
  }

  std::string Microphone() const override { return std::string(VEK_DEMO_DIR) + "/mic/" + paper_ + ".list"; }

  // The variable by which the client's engine host finds the machine's hub cache and hears with
  // the speech network, as a student's installation that fetched the hub's model does (the
  // journey's own home hides the cache): a journey whose answers the local engine host scores
  // passes it in ClientEnvironment().
  static std::string HubCache() { return "HF_HUB_CACHE=" + MachineHubCache(); }

  // Start, the school's announcement, the login window, sign-in, the main window with the catalogue.
  void SignInToTheCatalogue(const std::string& phone, const std::string& password) {
    Step("login-window", [&] {
      StartClient();
      ASSERT_NO_FATAL_FAILURE(SignIn(phone, password));
    });
    ASSERT_FALSE(Failed());
    Step("study-centre", [&] {
      // The main window opens on the study centre: its sections show the grade's mock-test and
      // special-training columns from the school, and the special training's request brought the
      // grade's column tree, which the client stored (the home page's module entries are made
      // from it).
      Report r;
      // The sign-in's wait: the login pressed to the main window.
      if (WaitFor([](const Report& rep) { return rep.Has(kMain); }, 60000, &r)) {
        Figure("login_to_main_window", MsSince(loginPressed_));
      }
      ASSERT_TRUE(WaitFor(
          [&](const Report& rep) {
            return rep.Find("BtnZxxlModule", kMain) != nullptr && rep.Find("work_module_sc_mnks", kMain) != nullptr &&
                   SqlInt("select count(*) from setcolumn where ResID = '" + resourceId_ + "'") > 0;
          },
          60000, &r))
          << "the study centre shows no sections:\n" << r.Texts() << SqlRows("select L1_id, L2_id, ResID from setcolumn");
      EXPECT_TRUE(r.ShowsText("听力专项")) << r.Texts();
      EXPECT_TRUE(r.ShowsText("模拟考试")) << r.Texts();
      EXPECT_FALSE(school_->Service().Calls("m/set/column").empty());
      EXPECT_EQ(school_->Service().Calls("m/set/column").back().Param("resource_id"), resourceId_);
      Shot("study-centre");
    });
    ASSERT_FALSE(Failed());
    Step("catalogue", [&] {
      const auto signedIn = Clock::now();
      // The main window opens on the study centre; the recommended papers are on the home page.
      ASSERT_TRUE(Click("Homepage", kMain, 60000)) << Query().Texts();
      Report r;
      ASSERT_TRUE(WaitFor(
          [](const Report& rep) {
            return rep.Has(kMain) && rep.Find("Examine_WorkItem_5001", kMain) != nullptr &&
                   rep.Find("Examine_WorkItem_5003", kMain) != nullptr;
          },
          60000, &r))
          << "the main window shows no catalogue:\n" << r.Texts();
      Figure("signin_to_main_window", MsSince(signedIn));
      EXPECT_TRUE(r.ShowsText("朗读示范卷 Reading Aloud"));
      EXPECT_TRUE(r.ShowsText("中考听说模拟考试（一）"));
      EXPECT_TRUE(r.ShowsText("日常交际 Daily Talk"));
      EXPECT_FALSE(r.Has(kLogin));
    });
  }

  // The menu's engine choice: the local engine (the staged engine host) scores the answers.
  void ChooseTheLocalEngine() {
    Step("local-engine", [&] {
      ASSERT_TRUE(Click("Main_DropmenuBtn", kMain));
      ASSERT_TRUE(Click("EngineBtn")) << Query().Texts();
      ASSERT_TRUE(Click("local_engine")) << Query().Texts();
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("local_engine") && rep.Find("local_engine")->Selected(); },
                          10000, &r))
          << r.Texts();
      ASSERT_TRUE(Click("OK", "EngineConfigFrame")) << Query().Texts();
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("local_engine") == nullptr; }, 10000));
      // The menu went away with the chosen entry: it stays over no page's buttons.
      ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kMenu); }, 5000, &r)) << r.Texts();
    });
  }

  // The item window's first opening shows a guide to its translation button over it: the student
  // reads it and closes it.
  void DismissTheGuide() {
    Report r;
    if (!WaitFor([](const Report& rep) { return rep.Has("TransGuideFrame"); }, 5000, &r)) return;
    Shot("guide");
    // Over an item window's start screen it leaves the paper's name under the page whole.
    const Frame* guide = r.FrameOf("TransGuideFrame");
    const Control* name = r.Find("PaperName", "NorvVekExamine");
    if (guide != nullptr && name != nullptr && !name->Empty()) {
      EXPECT_LE(guide->rc.bottom, name->rc.top) << "the guide covers the paper's name; last screenshot " << lastShot_;
    }
    ASSERT_TRUE(Click("confirm", "TransGuideFrame"));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has("TransGuideFrame"); }, 10000, &r)) << r.Texts();
  }

  // Waits until the engine host reports its engine ready (it loads its resources for a while).
  void WaitForTheEngine() {
    Step("engine-ready", [&] {
      const auto start = Clock::now();
      while (LogTail(100000).find("RidiruVI started") == std::string::npos) {
        ASSERT_LT(MsSince(start), 120000) << "the engine host did not report its engine ready";
        Desktop::Pause(250);
      }
    });
  }

  // Starts the paper of the open item window: its first item plays and the first answer records
  // from the demo microphone.
  void StartThePaper() {
    Step("first-item", [&] {
      ASSERT_TRUE(Click("PlayBtn", kExam)) << Query().Texts();
      const auto pressed = Clock::now();
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("StopBtn", kExam) != nullptr; }, 20000, &r))
          << r.Texts();
      Figure("play_to_first_item", MsSince(pressed));
    });
    Step("recording", [&] {
      Report r;
      // The first answer's recording: its stop button shows while the microphone records, or, while
      // it hears a voice (the demo microphone speaks at once), the blinking recording picture.
      ASSERT_TRUE(WaitFor(
          [](const Report& rep) {
            return rep.Find("RecordStopBtn", kExam) != nullptr || rep.Find("RecordStopGif", kExam) != nullptr;
          },
          30000, &r))
          << r.Texts();
    });
  }

  // Plays the started paper to the results: every answer recorded from the demo microphone,
  // scored by the staged engine host and shown.
  void PlayToTheResults(int sections, int answers) {
    Step("results", [&] {
      // Each answer takes its page, its recording and, for a listening item, the material.
      Report r;
      long long answerEnd = -1;
      const auto start = Clock::now();
      const bool shown = WaitFor(
          [&](const Report& rep) {
            // The last answer ended when the item window no longer records or plays.
            if (answerEnd < 0 && rep.ShowsText("正在评分")) answerEnd = MsSince(start);
            const Frame* exam = rep.FrameOf(kExam);
            if (exam == nullptr || rep.Has("CLoadingScoreWnd")) return false;
            int scored = 0;
            for (const Control& c : exam->controls) {
              if (c.name == "Score" && !c.text.empty()) ++scored;
            }
            const Control* total = exam->Find("PrevScore");
            return scored == sections && total != nullptr && total->text.find("得分") != std::string::npos;
          },
          answers * 20000 + 40000, &r);
      ASSERT_TRUE(shown) << "no results:\n" << r.Texts();
      if (answerEnd >= 0) Figure("answer_end_to_score_shown", MsSince(start) - answerEnd);
      const Control* total = r.Find("PrevScore", kExam);
      // The first section's page follows the scores into the review (for the screenshot).
      Desktop::Pause(1500);
      std::printf("[journey %s] %s\n", Name().c_str(), total->text.c_str());
    });
  }

  // The home page's recommended entry of a module (its tile "Homepage-NaviButton-<module>") opens
  // the module's page: the service's set list of the module behind the loading window, then the
  // module's columns as tabs over its list, the first column chosen.
  void OpenModule(const std::string& module, const std::string& list) {
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report& rep) { return rep.Find("Homepage-NaviButton-" + module, kMain) != nullptr; },
                        30000, &r))
        << "the home page recommends no " << module << ":\n" << r.Texts();
    Shot("home-modules");
    ASSERT_TRUE(Click("Homepage-NaviButton-" + module, kMain));
    // The first entry of a module shows the practice's disclaimer, which the student reads.
    if (WaitFor([&](const Report& rep) { return rep.Has("NorvVekDisclaimerFrame") || rep.Find(list, kMain) != nullptr; },
                20000, &r) &&
        r.Has("NorvVekDisclaimerFrame")) {
      Shot("disclaimer");
      ASSERT_TRUE(Click("confirm", "NorvVekDisclaimerFrame"));
    }
    ASSERT_TRUE(WaitFor(
        [&](const Report& rep) {
          const Control* c = rep.Find(list, kMain);
          return c != nullptr && !c->Empty() && !rep.Has("NorvVekLoadingFrameWnd");
        },
        30000, &r))
        << "the " << module << " page did not open:\n" << r.Texts();
  }

  // From the main window: the profile's sign-out, after which the client starts again (a new
  // process, "relogin"): the school's announcement, then the login window. The item window of a
  // paper, when one is open, is closed first.
  void SignOut() {
    Report r;
    if (WaitFor([](const Report& rep) { return rep.Has(kExam); }, 1000, &r)) {
      ASSERT_TRUE(Click("Common_CloseBtn", kExam));
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kMain) && !rep.Has(kExam); }, 20000, &r)) << r.Texts();
    }
    const int before = school_->Service().CallCount("user/logout");
    ASSERT_TRUE(Click("MeHeadBtn", kMain));
    // The profile's sign-out is at the bottom of its scrolling body.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Me_MyInfoLogout", kMain) != nullptr; }, 10000, &r))
        << r.Texts();
    ASSERT_TRUE(ScrollTo("Me_MyInfoLogout", "Me_MainFrame_2", kMain)) << Query().Texts();
    Shot("profile");
    ASSERT_TRUE(Click("Me_MyInfoLogout", kMain)) << Query().Texts();
    // The service is told, and the client starts again: the school's announcement, then the login
    // window.
    ASSERT_NO_FATAL_FAILURE(PassTheAnnouncement(60000));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kLogin) && !rep.Has(kMain); }, 30000, &r)) << r.Texts();
    EXPECT_EQ(school_->Service().CallCount("user/logout"), before + 1);
    EXPECT_EQ(Sql("select Value from Config where Section = 'System' and Entry = 'ActiveUser'"), "");
  }

  std::string resourceId_ = "2001";  // the class's resource of the demo school
  std::string name_, paper_ = "5001";
};

}  // namespace journey
