// The listening journey through the staged program against the demo school, by real X input
// (tests/client/journey/testutil/journey.h): the study centre's textbook unit and its listening module,
// the unit's paper list, the paper's package downloaded by the download window, the listening
// window: each read item's page drawn, recorded from the demo microphone (the espeak-ng reading of
// the item its recording's name gives) and submitted once read, scored above nothing by the staged
// engine host, shown in its result view, logged and uploaded.
#include <gtest/gtest.h>

#include <map>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kList = "ListenListFrame";
constexpr const char* kListen = "NorvVekListen";

class ListenJourney : public StudentJourney {
 protected:
  ListenJourney() { name_ = "listen"; }
  // The demo microphone as scripts/run.sh gives it: each recording hears the reading its file name
  // (the item's real id) picks.
  std::string Microphone() const override { return std::string(VEK_DEMO_DIR) + "/mic/demo.list"; }
  std::vector<std::string> ClientEnvironment() const override { return {HubCache()}; }
  std::string Paper() const { return "(select PaperID from Paper where Publish_no = '5201')"; }
  int Scored() const { return SqlInt("select count(*) from HistoryScore where PaperID = " + Paper()); }
  static bool Shown(const Report& r, const char* name) { return ShownIn(r, name, kListen); }
};

TEST_F(ListenJourney, AUnitsListeningPaperIsAnsweredScoredAndShown) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  Step("textbook-unit", [&] {
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    Report r;
    // The unit's modules: its words, then its listening.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnWorkItem", kMain, 1) != nullptr; }, 30000, &r))
        << "the study centre shows no listening module:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("听力")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("paper-list", [&] {
    ASSERT_TRUE(ClickNth("BtnWorkItem", kMain, 1));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Action", kList) != nullptr; }, 30000, &r))
        << "no paper list:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("Unit 1 听说练习")) << r.Texts();
    ASSERT_FALSE(school_->Service().Calls("g/set/list-v2").empty());
    EXPECT_EQ(school_->Service().Calls("g/set/list-v2").back().Param("first_column_id"), "[\"5\"]");
  });
  ASSERT_FALSE(Failed());
  Step("listening-window", [&] {
    ASSERT_TRUE(Click("Action", kList));
    Report r;
    // The download window fetches the paper's packages; the listening window opens on it.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kListen); }, 60000, &r)) << "no listening window:\n"
                                                                                      << r.Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
  });
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  // Each read item: its page, the recording started and submitted by the student, scored by the
  // engine host.
  const char* const items[] = {"TreeChild_1", "TreeChild_2"};
  for (int n = 0; n < 2; ++n) {
    Step("answer-" + std::to_string(n + 1), [&] {
      ASSERT_TRUE(Click(items[n], kListen)) << Query().Texts();
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) {
        const Control* start = rep.Find("btnStartRecord", kListen);
        return start != nullptr && !start->Empty() && !start->Disabled();
      }, 30000, &r)) << "the item offers no recording:\n" << r.Texts();
      // The item's page shows its text (the content's listen view), not a blank pane.
      Desktop::Look look;
      ASSERT_TRUE(ShowsAPage("CefContent", kListen, 30000, 0, &look))
          << "item " << n + 1 << "'s page is blank (ink " << look.ink << ")\n" << LogTail(20);
      EXPECT_EQ(LogTail(100000).find("Fail to find data from content"), std::string::npos);
      ASSERT_TRUE(Click("btnStartRecord", kListen));
      // The student reads (the blinking recording picture while the window hears a voice), then
      // submits the recording: its stop button shows once the voice has ended.
      ASSERT_TRUE(WaitFor([](const Report& rep) { return Shown(rep, "RecordStopGif"); }, 20000, &r))
          << "the window hears no voice:\n" << r.Texts();
      ASSERT_TRUE(WaitForTheReadingsEnd(kListen, &r)) << "the recording cannot be submitted:\n" << r.Texts();
      ASSERT_TRUE(Click("RecordStopBtn", kListen));
      // The press took: the recording ended (neither its stop button nor its picture shows).
      ASSERT_TRUE(WaitFor([](const Report& rep) { return !Shown(rep, "RecordStopBtn") && !Shown(rep, "RecordStopGif"); },
                          10000, &r))
          << "the stop button did not submit the recording:\n" << r.Texts();
      ASSERT_TRUE(WaitFor([&](const Report&) { return Scored() > n; }, 90000, &r))
          << "item " << n + 1 << " was not scored:\n" << r.Texts()
          << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
      // The item's result view: its recording to replay and the item to answer again.
      ASSERT_TRUE(WaitFor([](const Report& rep) {
        const Control* replay = rep.Find("ReplayBtn", kListen);
        const Control* again = rep.Find("ReturnToFrameBtn", kListen);
        return replay != nullptr && !replay->Empty() && again != nullptr && !again->Empty();
      }, 20000, &r)) << "no result view:\n" << r.Texts();
    });
    ASSERT_FALSE(Failed());
  }
  Step("stored-and-uploaded", [&] {
    // Each answer's engine result in the log of marks, and its recording and result reached the
    // service: the score sync of the listening paper and the files in the store.
    EXPECT_EQ(SqlInt("select count(*) from MarkLog where MarkType = 'read_sentence' and Memo like '%set_id:5201%'"), 2)
        << SqlRows("select * from MarkLog");
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report&) {
      return school_->Service().CallCount("m/audio/sync-v2") >= 2 && school_->Store().Keys().size() >= 4 &&
             SqlInt("select count(*) from RecDataForUpload where IsUploadRec = 1 and IsUploadXml = 1") == 2;
    }, 90000, &r)) << "uploads: " << school_->Service().CallCount("m/audio/sync-v2") << " score syncs\n"
                   << SqlRows("select * from RecDataForUpload") << Joined(school_->Store().Keys());
    for (const fake::ServiceCall& call : school_->Service().Calls("m/audio/sync-v2")) {
      EXPECT_EQ(call.Param("set_id"), "5201");
    }
    std::printf("[journey %s] stored scores (item, score, engine score, full marks):\n%s", Name().c_str(),
                SqlRows("select ItemID, Score, EngineScore, MaxScore from HistoryScore where PaperID = " + Paper()).c_str());
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + Paper() + " and Score > 0"), 2);
    // Each a right reading, scored as one: clearly above the pass line (60 %), on the speech
    // network's evidence (reached 4.33 and 4.03 of 5; without the network 2.76 and 3.26).
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + Paper() + " and Score >= 0.75 * MaxScore"),
              2);
  });
  ASSERT_FALSE(Failed());
  Step("list-after", [&] {
    // Leaving the window: the unit's paper list again, the paper no longer unpractised.
    ASSERT_TRUE(Click("Common_CloseBtn", kListen)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kListen) && rep.Find("Action", kList) != nullptr; },
                        30000, &r))
        << "no paper list after the window:\n" << r.Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* score = rep.Find("Score", kList);
      return score != nullptr && !score->text.empty() && score->text != "未练习";
    }, 30000, &r)) << "the answered paper still reads unpractised:\n" << r.Texts();
    ASSERT_TRUE(Click("CloseBtn", kList)) << r.Texts();
    // The study centre's listening module of the unit: begun, no longer "未开始".
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Frame* main = rep.FrameOf(kMain);
      if (main == nullptr || rep.Nth("BtnWorkItem", kMain, 1) == nullptr) return false;
      // Each module row: its name, its state while not begun, its button (the classroom's lesson
      // tiles below read "未开始" of their own).
      std::map<std::string, bool> notBegun;
      std::string module;
      for (const Control& c : main->controls) {
        if (c.name == "LblName") module = c.text;
        if (c.name == "BtnWorkItem") module.clear();
        if (!module.empty() && c.text == "未开始" && !c.Empty()) notBegun[module] = true;
      }
      return notBegun["单词"] && !notBegun["听力"];
    }, 30000, &r)) << "the listening module still reads not begun:\n" << r.Texts();
  });
}

}  // namespace
}  // namespace journey
