// A student's journeys through the staged program against the demo school, driven only by real
// X input on a private X server (tests/client/journey/testutil/journey.h): the read-aloud paper from
// sign-in to sign-out, the class's homework, and sign-in and paper download while the service
// answers wrongly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

// ---- the read-aloud paper ---------------------------------------------------------------------

class ReadAloudJourney : public StudentJourney {
 protected:
  ReadAloudJourney() { name_ = "read-aloud"; }
  std::vector<std::string> ClientEnvironment() const override { return {HubCache()}; }
};

TEST_F(ReadAloudJourney, FromSignInThroughThePaperToSignOut) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  Step("paper-open", [&] {
    const auto clicked = Clock::now();
    ASSERT_TRUE(Click("Examine_WorkItem_5001", kMain));
    Report r;
    // The paper's packages come from the service's file host; the item window opens on them.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kExam) || rep.ShowsText("我知道了"); }, 60000, &r))
        << r.Texts();
    Figure("paper_click_to_item_window", MsSince(clicked));
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("PlayBtn", kExam) != nullptr; }, 20000, &r)) << r.Texts();
    EXPECT_TRUE(r.ShowsText("朗读示范卷 Reading Aloud"));
    EXPECT_TRUE(r.ShowsText("听后跟读"));
    EXPECT_TRUE(r.ShowsText("朗读句子"));
    EXPECT_EQ(SqlInt("select count(*) from Item where PaperID = (select PaperID from Paper where Publish_no = '5001')"
                     " and Item_mc = 'subitem'"),
              5);
  });
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  StartThePaper();
  ASSERT_FALSE(Failed());
  Step("exit-question", [&] {
    // The close asks whether to leave; the paper stands still under the question: the answer
    // being recorded is neither ended nor scored while it is up, and 取消 goes on with it.
    const std::string paper = "(select PaperID from Paper where Publish_no = '5001')";
    ASSERT_TRUE(Click("Common_CloseBtn", kExam));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("CancelButton", "ConfirmFrame") != nullptr; }, 10000, &r))
        << "no question before leaving:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("确定退出练习")) << "练习模式 is no mock test:\n" << r.Texts();
    Shot("exit-question");
    // Longer than the answer's own time (5 s): under the question it does not run out.
    Desktop::Pause(7000);
    r = Query();
    EXPECT_TRUE(r.Find("RecordStopBtn", kExam) != nullptr || r.Find("RecordStopGif", kExam) != nullptr)
        << "the recording ended under the question:\n" << r.Texts();
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + paper), 0) << "scored under the question";
    ASSERT_TRUE(Click("CancelButton", "ConfirmFrame"));
    // The answer's time runs again: it ends and is scored.
    ASSERT_TRUE(WaitFor([&](const Report&) { return SqlInt("select count(*) from HistoryScore where PaperID = " + paper) > 0; },
                        60000, &r))
        << "the answer was not scored after 取消:\n" << r.Texts();
    // Its recording holds the answer's own time, not the seconds under the question.
    const std::string file = Sql("select RecordFile from HistoryScore where PaperID = " + paper);
    const std::string wav = testutil::ReadText(program_ + "/userdata/record/" + file);
    ASSERT_GT(wav.size(), 44u) << file;
    const double seconds = static_cast<double>(wav.size() - 44) / 32000;
    std::printf("[journey %s] the answer held under the question: %.1f s recorded\n", Name().c_str(), seconds);
    EXPECT_LT(seconds, 7.0) << "the recording took the time under the question";
  });
  ASSERT_FALSE(Failed());
  if (!FullJourney()) {
    std::printf("[journey %s] short form: ends with the first answer recording (VEK_JOURNEY=full plays the "
                "paper through its scores, uploads and the sign-out)\n",
                Name().c_str());
    return;
  }
  PlayToTheResults(2, 5);
  ASSERT_FALSE(Failed());
  Step("sentences-section", [&] {
    // The section of four sentences: its page shows the section's total and each sentence's
    // score (the screenshot).
    ASSERT_TRUE(Click("TreeChild_2", kExam)) << Query().Texts();
    Report r;
    Desktop::Look look;
    ASSERT_TRUE(ShowsAPage("CefContent", kExam, 20000, 0, &look)) << "ink " << look.ink;
    Desktop::Pause(1500);  // the page's scores
  });
  ASSERT_FALSE(Failed());
  Step("stored-and-uploaded", [&] {
    // Every answer's score in the client's database. The first answer's reading went on under the
    // exit question (the demo microphone does not stop for it), which its recording leaves out: the
    // others score above 0.
    const std::string paper = "(select PaperID from Paper where Publish_no = '5001')";
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + paper), 5);
    EXPECT_GE(SqlInt("select count(*) from HistoryScore where PaperID = " + paper + " and Score > 0"), 4);
    // Those four are right readings, scored as such: clearly above the pass line (60 %), on the
    // speech network's evidence (reached 4.62-5 of 5; without the network 1.81-3).
    EXPECT_GE(SqlInt("select count(*) from HistoryScore where PaperID = " + paper + " and Score >= 0.75 * MaxScore"), 4)
        << SqlRows("select ItemID, Score, MaxScore from HistoryScore where PaperID = " + paper);
    // Every recording and result reached the service: its score sync and its files in the store.
    const auto start = Clock::now();
    for (;;) {
      const int synced = school_->Service().CallCount("m/audio/sync-v2");
      const size_t stored = school_->Store().Keys().size();
      const int marked = SqlInt("select count(*) from RecDataForUpload where IsUploadRec = 1 and IsUploadXml = 1");
      if (synced >= 5 && stored >= 10 && marked >= 5) break;
      ASSERT_LT(MsSince(start), 60000) << "uploads: " << synced << " score syncs, " << stored << " stored files, "
                                       << marked << " answers marked uploaded\n"
                                       << SqlRows("select * from RecDataForUpload") << Joined(school_->Store().Keys())
                                       << TrafficTail(20);
      Desktop::Pause(300);
    }
    std::printf("[journey %s] stored scores (item, score, engine score, full marks):\n%s", Name().c_str(),
                SqlRows("select ItemID, Score, EngineScore, MaxScore from HistoryScore where PaperID = " + paper).c_str());
    std::map<std::string, int> entities;
    for (const fake::ServiceCall& call : school_->Service().Calls("m/audio/sync-v2")) {
      EXPECT_EQ(call.Param("set_id"), "5001");
      if (call.Param("entity_id") != "5001101") EXPECT_GT(std::atof(call.Param("score").c_str()), 0.0) << call.paramsJson;
      ++entities[call.Param("entity_id")];
      std::printf("[journey %s] score sync %s\n", Name().c_str(), call.paramsJson.c_str());
    }
    EXPECT_EQ(entities.size(), 5u);
    const std::vector<std::string> keys = school_->Store().Keys();
    EXPECT_GE(keys.size(), 10u) << "a recording and a result per answer";
    for (const std::string& key : keys) {
      EXPECT_EQ(key.rfind("demo/", 0), 0u) << key;
      EXPECT_GT(school_->Store().Object(key)->content.size(), 44u) << key;
    }
  });
  ASSERT_FALSE(Failed());
  Step("sign-out", [&] { SignOut(); });
}

// ---- the class's homework ----------------------------------------------------------------------

class HomeworkJourney : public StudentJourney {
 protected:
  HomeworkJourney() {
    name_ = "homework";
    paper_ = "5101";
  }
};

TEST_F(HomeworkJourney, TheHomeworkTabShowsTheHomeworkAndOpensIt) {
  SignInToTheCatalogue("13800000002", "demo5678");
  ASSERT_FALSE(Failed());
  Step("study-centre-homework", [&] {
    // The study centre counts the class's homework to do, as the homework tab lists it: the
    // sign-in loaded the list.
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    Report r;
    std::string count;
    ASSERT_TRUE(WaitFor([&](const Report& rep) {
      const Frame* main = rep.FrameOf(kMain);
      if (main == nullptr) return false;
      bool titled = false;
      for (const Control& c : main->controls) {
        if (c.text == "待完成作业") titled = true;
        if (titled && c.name == "LblCount") {
          count = c.text;
          return count == "4";
        }
      }
      return false;
    }, 30000, &r)) << "the study centre counts " << count << " homework to do:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("homework-tab", [&] {
    ASSERT_TRUE(Click("Homework", kMain));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("Unit 3 朗读作业"); }, 30000, &r)) << r.Texts();
    const Control* time = r.Find("Homework_Time", kMain);
    ASSERT_NE(time, nullptr);
    EXPECT_NE(time->text.find("后截止"), std::string::npos) << time->text;
    // Not begun: the card says so (no score, no completion) until the answers are in.
    const Control* rate = r.Find("Homework_Complete_Rate", kMain);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->text, "待完成") << r.Texts();
    // The count of homework to do (the reading, the essay, the follow-reading and the word
    // homework), beside its tab.
    const Control* badge = r.Find("Homework_BadgeShort", kMain);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text, "4");
    EXPECT_EQ(badge->rc.left, r.Find("Homework_ToBeDone", kMain)->rc.right);
    EXPECT_EQ(school_->Service().CallCount("g/homework/list") > 0, true);
  });
  ASSERT_FALSE(Failed());
  Step("homework-download", [&] {
    ASSERT_TRUE(Click("Homework_WorkItem", kMain));
    // The homework's paper comes first, with the download window's progress.
    Report r;
    const auto clicked = Clock::now();
    WaitFor([](const Report& rep) { return rep.Has("DownloadFrame"); }, 10000, &r);
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has("DownloadFrame"); }, 60000, &r)) << r.Texts();
    std::printf("[journey %s] homework paper in %lld ms\n", Name().c_str(), MsSince(clicked));
    EXPECT_EQ(SqlInt("select count(*) from Item where PaperID = (select PaperID from Paper where Publish_no = '5101')"
                     " and Item_mc = 'subitem'"),
              3);
  });
  ASSERT_FALSE(Failed());
  Step("open-homework", [&] {
    // The homework opens on its home page, a window of its own over the hidden main window: its
    // name, deadline and parts, and the button that works on it.
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("HomeworkHomePageFrame"); }, 10000, &r)) << r.Texts();
    const Control* name = r.Find("LbUnitName", "HomeworkHomePageFrame");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, "Unit 3 朗读作业");
    const Control* info = r.Find("LbUnitInfo", "HomeworkHomePageFrame");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->text.find("截止"), std::string::npos) << info->text;
    EXPECT_TRUE(r.ShowsText("共分为1个部分")) << r.Texts();
    EXPECT_FALSE(r.Has(kMain)) << "the main window hides behind the page";
    // Nothing answered yet: its ring says 0 %, not a completed homework's 100 %.
    const Control* ring = r.Find("CirComRate", "HomeworkHomePageFrame");
    ASSERT_NE(ring, nullptr) << r.Texts();
    EXPECT_NE(ring->text.find(">0%<"), std::string::npos) << ring->text;
  });
}

// ---- bad service answers ------------------------------------------------------------------------

// Sign-in and the paper's download while the service answers one route badly: each attempt ends
// in a clear message in the window, and nothing is stored from it, neither half nor whole.
class FaultJourney : public StudentJourney {
 protected:
  FaultJourney() { name_ = "faults"; }

  // The files of the client's papers and packages (a path and size a line).
  std::string PaperFiles() const {
    std::string out;
    for (const fs::path& root : {dir_ / "data", fs::path(program_) / "load", fs::path(program_) / "Load",
                                 fs::path(program_) / "temp", fs::path(program_) / "Temp"}) {
      std::error_code ec;
      std::vector<std::string> lines;
      for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string rel = fs::relative(it->path(), dir_).string();
        // The web engine's caches are not the client's papers.
        if (rel.find("webkit") != std::string::npos || rel.find("WebKit") != std::string::npos) continue;
        lines.push_back(rel + " " + std::to_string(it->file_size(ec)));
      }
      std::sort(lines.begin(), lines.end());
      for (const std::string& l : lines) out += l + "\n";
    }
    return out;
  }
  std::string Database() const {
    return SqlRows("select Account from User") + SqlRows("select Publish_no from Paper") +
           Sql("select Value from Config where Section = 'System' and Entry = 'ActiveUser'");
  }

  void Fault(const std::string& route, fake::FaultKind kind) {
    fake::Fault f;
    std::string error;
    ASSERT_TRUE(fake::ParseFault(route + "=" + fake::FaultKindName(kind), &f, &error)) << error;
    fake::ApplyFault(server_, f);
  }

  // One sign-in under a fault of user/login: its message in the login window, no account stored.
  void SignInUnder(fake::FaultKind kind, int boundMs) {
    const std::string name = std::string("sign-in-") + fake::FaultKindName(kind);
    Step(name, [&] {
      const std::string before = Database();
      ASSERT_NO_FATAL_FAILURE(Fault("user/login", kind));
      const int asked = server_.CallCount("POST", "/user/login");
      const size_t failed = Occurrences(LogTail(1 << 30), "Request fail:user/login");
      ASSERT_TRUE(Click("login", kLogin));
      const auto start = Clock::now();
      Report r;
      ASSERT_TRUE(WaitFor(
          [&](const Report& rep) {
            const Control* info = rep.Find("info", kLogin);
            return server_.CallCount("POST", "/user/login") > asked && rep.Has(kLogin) && rep.frames.size() == 1 &&
                   info != nullptr && !info->text.empty() && !info->Empty() &&
                   Occurrences(LogTail(1 << 30), "Request fail:user/login") > failed;
          },
          boundMs, &r))
          << "no message after a sign-in under " << fake::FaultKindName(kind) << ":\n" << r.Texts();
      std::printf("[journey %s] %s: \"%s\" after %lld ms\n", Name().c_str(), name.c_str(),
                  r.Find("info", kLogin)->text.c_str(), MsSince(start));
      EXPECT_EQ(r.Find("info", kLogin)->text, "网络异常, 请重试");
      EXPECT_FALSE(r.Has(kMain));
      EXPECT_EQ(Database(), before) << "nothing of the account is stored";
      EXPECT_EQ(Sql("pragma integrity_check"), "ok");
      server_.ClearOverrides();
    });
  }

  // One download of the read-aloud paper under a fault of its package: its message, and the
  // paper folder and database as they were.
  void DownloadUnder(fake::FaultKind kind, int boundMs) {
    const std::string name = std::string("download-") + fake::FaultKindName(kind);
    Step(name, [&] {
      const std::string files = PaperFiles();
      const std::string before = Database();
      ASSERT_NO_FATAL_FAILURE(Fault("/files/*", kind));
      const auto start = Clock::now();
      ASSERT_TRUE(Click("Examine_WorkItem_5001", kMain));
      Report r;
      const Control* message = nullptr;
      ASSERT_TRUE(WaitFor(
          [&](const Report& rep) {
            for (const Frame& f : rep.frames) {
              if (f.cls == kMain || f.cls == "DownloadFrame") continue;
              for (const Control& c : f.controls) {
                if (c.text.find("失败") != std::string::npos || c.text.find("请重试") != std::string::npos) {
                  return true;
                }
              }
            }
            return false;
          },
          boundMs, &r))
          << "no message after a download under " << fake::FaultKindName(kind) << ":\n" << r.Texts();
      for (const Frame& f : r.frames) {
        if (f.cls == kMain || f.cls == "DownloadFrame") continue;
        for (const Control& c : f.controls) {
          if (c.text.find("失败") != std::string::npos || c.text.find("请重试") != std::string::npos) message = &c;
        }
      }
      std::printf("[journey %s] %s: \"%s\" after %lld ms\n", Name().c_str(), name.c_str(), message->text.c_str(),
                  MsSince(start));
      EXPECT_FALSE(r.Has(kExam)) << "no item window without its paper";
      // The message's window paints a moment after the kit reports it.
      Desktop::Pause(1000);
      Shot(name + "-message");
      // The student gives up on the paper for now: the message's cancel button.
      std::string messageFrame;
      for (const Frame& f : r.frames) {
        if (f.cls != kMain && f.cls != "DownloadFrame" && f.Find("CancelButton") != nullptr) messageFrame = f.cls;
      }
      ASSERT_FALSE(messageFrame.empty()) << "the message has no cancel button:\n" << r.Texts();
      ASSERT_TRUE(Click("CancelButton", messageFrame));
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.frames.size() == 1 && rep.Has(kMain); }, 15000, &r))
          << r.Texts();
      EXPECT_EQ(Database(), before) << "no paper row from a failed download";
      EXPECT_EQ(PaperFiles(), files) << "no file from a failed download";
      EXPECT_EQ(Sql("pragma integrity_check"), "ok");
      server_.ClearOverrides();
    });
  }

  // With the service answering well again: the paper downloads whole and opens.
  void DownloadWhole() {
    Step("download-whole", [&] {
      ASSERT_TRUE(Click("Examine_WorkItem_5001", kMain));
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kExam); }, 60000, &r)) << r.Texts();
      EXPECT_EQ(SqlInt("select count(*) from Item where PaperID = (select PaperID from Paper where Publish_no = '5001')"
                       " and Item_mc = 'subitem'"),
                5);
      EXPECT_EQ(Sql("pragma integrity_check"), "ok");
    });
  }

  void SignInWhole() {
    Step("sign-in", [&] {
      ASSERT_TRUE(Click("login", kLogin));
      // The main window opens on the study centre; the recommended papers are on the home page.
      ASSERT_TRUE(Click("Homepage", kMain, 60000)) << Query().Texts();
      Report r;
      ASSERT_TRUE(WaitFor(
          [](const Report& rep) { return rep.Has(kMain) && rep.Find("Examine_WorkItem_5001", kMain) != nullptr; },
          60000, &r))
          << r.Texts();
    });
  }

  void ToTheLoginWindow() {
    Step("login-window", [&] {
      StartClient();
      ASSERT_NO_FATAL_FAILURE(PassTheAnnouncement(60000));
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kLogin); }, 20000, &r)) << r.Texts();
      ASSERT_TRUE(TypeInto("phone", kLogin, "13800000001"));
      ASSERT_TRUE(TypeInto("password", kLogin, "demo1234"));
    });
  }
};

TEST_F(FaultJourney, SignInAndDownloadUnderAServerErrorAMalformedBodyAndACutConnection) {
  ToTheLoginWindow();
  ASSERT_FALSE(Failed());
  for (fake::FaultKind kind : {fake::FaultKind::kServerError, fake::FaultKind::kMalformed, fake::FaultKind::kDrop}) {
    SignInUnder(kind, 30000);
    ASSERT_FALSE(Failed());
  }
  SignInWhole();
  ASSERT_FALSE(Failed());
  for (fake::FaultKind kind : {fake::FaultKind::kServerError, fake::FaultKind::kMalformed, fake::FaultKind::kDrop}) {
    DownloadUnder(kind, 30000);
    ASSERT_FALSE(Failed());
  }
  DownloadWhole();
}

class HangingServiceJourney : public FaultJourney {
 protected:
  HangingServiceJourney() { name_ = "hanging-service"; }
};

// A service that takes no answer past the client's time-outs: the same messages, nothing stored.
TEST_F(HangingServiceJourney, SignInAndDownloadWhileTheServiceHangs) {
  ToTheLoginWindow();
  ASSERT_FALSE(Failed());
  SignInUnder(fake::FaultKind::kHang, 100000);
  ASSERT_FALSE(Failed());
  SignInWhole();
  ASSERT_FALSE(Failed());
  DownloadUnder(fake::FaultKind::kHang, 100000);
  ASSERT_FALSE(Failed());
  DownloadWhole();
}

}  // namespace
}  // namespace journey
