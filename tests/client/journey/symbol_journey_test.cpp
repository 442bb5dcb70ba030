// The phonetic-symbol journey through the staged program against the demo school, by real X input
// (tests/client/journey/testutil/journey.h): the home page's symbol entry, the symbol tab's map page, a
// paper of the map clicked: its package downloaded and unpacked by the download window, its scores
// synchronised behind the loading window, the learning page; its challenge opens the symbol item
// window, which plays every item's steps: the two symbols' and the sentence's readings (espeak-ng
// on the demo microphone) scored by the staged engine host, the choice answered by a click on its
// page; every item scored (each item's end "本题结束", the last "练习结束"), the answer card of the
// completed challenge at the student's 下一题, and back on the map, which
// stars the paper once the service's set list reports it complete. Without an engine host the
// items go by the stream routes: the online file service, or Livegrade on a stream server the
// installation's config.ini names.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

// Before the journey's X11 headers, whose "Status" macro the protocol library's headers do not survive.
#include "tools/streamserver/fake_stream_server.h"

#include "tests/client/journey/testutil/student_journey.h"
#include "tools/fakeservice/online_score.h"

namespace journey {
namespace {

constexpr const char* kMap = "SymbolMapFrame";
constexpr const char* kLearn = "SymbollearnWnd";
constexpr const char* kItem = "NorvVekSymbolItemWnd";
constexpr const char* kNavi = "NorvVekSymbolNavi";
constexpr const char* kPaper = "10001";

class SymbolJourney : public StudentJourney {
 protected:
  SymbolJourney() {
    name_ = "symbol";
    paper_ = std::string("symbol-") + kPaper;
  }
  std::vector<std::string> ClientEnvironment() const override { return {HubCache()}; }
  std::string Paper() const { return std::string("(select PaperID from Paper where Publish_no = '") + kPaper + "')"; }
  int Scored() const { return SqlInt("select count(*) from HistoryScore where PaperID = " + Paper()); }
  // Waits until the item window's status line holds `text`; the last report in `r`.
  bool StatusShows(const std::string& text, Report* r) {
    return WaitFor(
        [&text](const Report& rep) {
          const Control* status = rep.Find("StatusTxt", kItem);
          return status != nullptr && status->text.find(text) != std::string::npos;
        },
        30000, r);
  }
  // The item window's next item, once the current item's result is shown; the next item plays by
  // itself.
  void NextItem() {
    Report r;
    ASSERT_TRUE(WaitFor(
        [](const Report& rep) {
          const Control* next = rep.Find("NextItemBtn", kItem);
          return rep.Find("CompleteLbl", kItem) != nullptr && next != nullptr && !next->Empty() && !next->Disabled();
        },
        30000, &r))
        << "the item's result shows no next item:\n" << r.Texts();
    ASSERT_TRUE(Click("NextItemBtn", kItem));
  }
  // Every spoken item waits for the record button before it records: clicked once it is offered.
  void StartRecording() {
    Report r;
    ASSERT_TRUE(WaitFor(
        [](const Report& rep) {
          const Control* start = rep.Find("btnStartRecord", kItem);
          return start != nullptr && !start->Empty() && !start->Disabled();
        },
        30000, &r))
        << "the item offers no recording:\n" << r.Texts();
    ASSERT_TRUE(Click("btnStartRecord", kItem));
  }
  // The service's settings switch stream scoring on (Livegrade the stream engine) with a scoring
  // wait of five seconds; the online file scoring answers 4 of 5 when polled.
  void UseTheStreamSwitch() {
    school_->Store().AnswerUploadIds();
    school_->OnlineScoring().ScriptPolls(
        {R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4.0, "")});
    auto config = school_->Data().routes.find("system/config");
    ASSERT_NE(config, school_->Data().routes.end());
    cJSON* body = cJSON_Parse(config->second.c_str());
    ASSERT_NE(body, nullptr);
    cJSON_AddStringToObject(body, "pc_use_vek_score_stream", "1");
    cJSON_AddStringToObject(body, "pc_timeout_read_word", "5");  // the service sends its settings as texts
    char* printed = cJSON_PrintUnformatted(body);
    const std::string text = printed;
    cJSON_free(printed);
    cJSON_Delete(body);
    school_->Service().AddRoute("system/config", [text](const fake::ServiceCall&) { return fake::ServiceReply::Ok(text); });
  }
  // Without an engine host, stream scoring switched on by the service (a fresh installation
  // scores on the online routes from its first answer): signs in, opens the challenge and records
  // the first item. With no stream server of the school's the stream library fails at once and
  // the online file route scores it (the school's configuration package names its poll host).
  void FirstItemByTheOnlineFile() {
    ASSERT_NO_FATAL_FAILURE(UseTheStreamSwitch());
    SignInToTheCatalogue("13800000001", "demo1234");
    ASSERT_FALSE(Failed());
    ASSERT_NO_FATAL_FAILURE(OpenTheChallenge(false));
    ASSERT_FALSE(Failed());
    Step("online-file", [&] {
      Report r;
      ASSERT_TRUE(Click("btnStartRecord", kItem, 30000)) << Query().Texts();
      ASSERT_TRUE(WaitFor([&](const Report&) { return Scored() > 0; }, 60000, &r))
          << "the first item was not scored:\n" << r.Texts() << LogTail(40) << TrafficTail(20);
      EXPECT_EQ(school_->OnlineScoring().Marks().size(), 1u);
      EXPECT_NE(LogTail(100000).find("Send task to engine(online file)"), std::string::npos);
      EXPECT_EQ(SqlInt("select count(*) from HistoryScore where Score = 4 and PaperID = " + Paper()), 1)
          << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
      Shot("online-file-scored");
    });
  }
  // Waits for the count of stored item scores.
  void WaitForScores(int count) {
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report&) { return Scored() >= count; }, 60000, &r))
        << "item " << count << " was not scored:\n" << r.Texts() << SqlRows("select ItemID, Score, MaxScore from HistoryScore")
        << LogTail(40);
  }
  // The symbol tab's map, its first paper downloaded to the learning page, whose challenge opens
  // the item window (the engine host ready first when the local engine scores).
  void OpenTheChallenge(bool localEngine) {
    Step("symbol-map", [&] {
      Report r;
      ASSERT_TRUE(WaitFor([&](const Report& rep) { return rep.Find("Homepage-NaviButton-Symbol", kMain) != nullptr; },
                          30000, &r))
          << "the home page has no symbol entry:\n" << r.Texts();
      ASSERT_TRUE(Click("Homepage-NaviButton-Symbol", kMain));
      if (WaitFor([&](const Report& rep) { return rep.Has("NorvVekDisclaimerFrame") || rep.Has(kMap); }, 20000, &r) &&
          r.Has("NorvVekDisclaimerFrame")) {
        ASSERT_TRUE(Click("confirm", "NorvVekDisclaimerFrame"));
      }
      // The symbol papers of the grade from the service's set list, then the map page.
      ASSERT_TRUE(WaitFor(
          [&](const Report& rep) {
            const Control* page = rep.Find("cefMap", kMap);
            return page != nullptr && !page->Empty() && !rep.Has("NorvVekLoadingFrameWnd");
          },
          30000, &r))
          << "no symbol map:\n" << r.Texts();
      EXPECT_EQ(SqlInt(std::string("select count(*) from ResourceDetail where Type = '6' and PaperPubNo = '") + kPaper + "'"), 1);
      // The map lies in the page area: the title bar and its tabs stay uncovered.
      const Frame* map = r.FrameOf(kMap);
      const Control* tab = r.Find("OpStudyCenter", kMain);
      ASSERT_TRUE(map != nullptr && tab != nullptr) << r.Texts();
      EXPECT_GE(map->rc.top, tab->rc.bottom) << "the map covers the title bar";
      Desktop::Pause(1500);  // the page draws its tiles
      Shot("symbol-map");
    });
    ASSERT_FALSE(Failed());
    Step("learning-page", [&] {
      // The map's first tile (the page's margin, its title, then the tiles of 150 × 110).
      Report r = Query();
      const Control* page = r.Find("cefMap", kMap);
      ASSERT_NE(page, nullptr);
      desktop_->Click(POINT{page->rc.left + 24 + 75, page->rc.top + 24 + 60 + 55});
      // The download window fetches and unpacks the package, the scores are synchronised, the
      // learning page opens.
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kLearn); }, 60000, &r))
          << "no learning page:\n" << r.Texts() << LogTail(40);
      EXPECT_EQ(SqlInt("select count(*) from Item where PaperID = " + Paper()), 4);
      EXPECT_FALSE(school_->Service().Calls("m/audio/sync-v2").empty() && school_->Service().Calls("m/set/get-score-detail").empty())
          << "the scores were synchronised";
      Shot("learning-page");
    });
    ASSERT_FALSE(Failed());
    if (localEngine) WaitForTheEngine();
    ASSERT_FALSE(Failed());
    Step("item-window", [&] {
      ASSERT_TRUE(Click("btnChallenge", kLearn)) << Query().Texts();
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kItem); }, 30000, &r)) << "no item window:\n" << r.Texts();
      ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
      Shot("item-window");
    });
    ASSERT_FALSE(Failed());
  }
};

TEST_F(SymbolJourney, APaperOfTheMapIsLearntAndItsChallengeCompleted) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  ASSERT_NO_FATAL_FAILURE(OpenTheChallenge(true));
  ASSERT_FALSE(Failed());
  Step("first-item", [&] {
    // The challenge plays at once. /æ/ "cat": its page, the model audio, three seconds of waiting,
    // then the record button; the recording of three seconds hears the student's reading and the
    // engine host scores it.
    Report r;
    ASSERT_TRUE(WaitFor(
        [](const Report& rep) {
          const Control* start = rep.Find("btnStartRecord", kItem);
          return start != nullptr && !start->Empty() && !start->Disabled();
        },
        30000, &r))
        << "the item offers no recording:\n" << r.Texts();
    ASSERT_TRUE(Click("btnStartRecord", kItem));
    ASSERT_TRUE(WaitFor([&](const Report&) { return Scored() > 0; }, 60000, &r))
        << "the first item was not scored:\n" << r.Texts() << SqlRows("select ItemID, Score, MaxScore from HistoryScore")
        << LogTail(40);
    Shot("first-item-scored");
    std::printf("[journey %s] stored scores (item, score, full marks):\n%s", Name().c_str(),
                SqlRows("select ItemID, Score, MaxScore from HistoryScore where PaperID = " + Paper()).c_str());
    // The engine host's result stored: a read_word mark of the item that is no engine error (1 a
    // score above 0, 0 a score of 0: the total follows the silence around the reading, docs/models.md).
    EXPECT_EQ(SqlInt("select count(*) from MarkLog where MarkType = 'read_word' and ResultStatus >= 0 and Memo like "
                     "'%set_id:" + std::string(kPaper) + "%paperitem_id:S_1%'"),
              1)
        << SqlRows("select * from MarkLog");
  });
  ASSERT_FALSE(Failed());
  Step("second-item", [&] {
    // /iː/ "see": the page scripts, the record button, the synchronised video (muted) whose end
    // ends the recording. The first item's end is the item's, not the practice's.
    {
      Report r;
      ASSERT_TRUE(StatusShows("本题结束", &r)) << r.Texts();
    }
    ASSERT_NO_FATAL_FAILURE(NextItem());
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    // While it records, the video (the item's symbol and word) has the page's place.
    Report r;
    ASSERT_TRUE(StatusShows("录音中", &r))
        << "the second item does not record with its video:\n" << r.Texts();
    Desktop::Pause(1000);
    Shot("second-item-recording");
    WaitForScores(2);
    Shot("second-item-scored");
  });
  ASSERT_FALSE(Failed());
  Step("sentence", [&] {
    // The sentence: its model audio, the record button, then four seconds of recording.
    ASSERT_NO_FATAL_FAILURE(NextItem());
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    WaitForScores(3);
    Shot("sentence-scored");
  });
  ASSERT_FALSE(Failed());
  Step("choice", [&] {
    // The choice: the student clicks option A ("cat") on the item's page while the item waits for
    // the answer; the page hands it to the client, which grades and stores it.
    ASSERT_NO_FATAL_FAILURE(NextItem());
    Report r;
    ASSERT_TRUE(StatusShows("请作答", &r))
        << "the choice does not wait for an answer:\n" << r.Texts();
    Desktop::Pause(800);  // the page draws its options
    Shot("choice");
    const Control* page = r.Find("CefContent", kItem);
    ASSERT_NE(page, nullptr);
    // Option A: the left half of the page's lower part.
    desktop_->Click(POINT{page->rc.left + (page->rc.right - page->rc.left) * 26 / 100,
                          page->rc.top + (page->rc.bottom - page->rc.top) * 58 / 100});
    WaitForScores(4);
    // The section's answer page: the question, the chosen option marked, the score.
    Desktop::Pause(1000);
    Shot("choice-result");
    EXPECT_EQ(SqlInt("select count(*) from ScoreForChoose where Choose = 'A' and Score = 5"), 1)
        << SqlRows("select EntityID, [Order], Choose, Score from ScoreForChoose");
    const std::string stored = SqlRows("select ItemID, Score, MaxScore from HistoryScore where PaperID = " + Paper());
    std::printf("[journey %s] stored scores (item, score, full marks):\n%s", Name().c_str(), stored.c_str());
    // The three readings are right and the option is right: each item clearly above the pass
    // line, the readings on the speech network's evidence (reached 5 of 5 each; without the
    // network "cat" 0, "see" 5 and the sentence 3.33).
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + Paper() + " and Score >= 0.75 * MaxScore"), 4)
        << stored;
  });
  ASSERT_FALSE(Failed());
  Step("answer-card", [&] {
    // Every item has a score: the challenge is complete, "练习结束", and the choice's answer page
    // stays for the student to read; their 下一题 brings the answer card of the paper, which shows
    // every item answered, its levels and its finish button.
    Report r;
    ASSERT_TRUE(StatusShows("练习结束", &r)) << r.Texts();
    Desktop::Pause(3000);
    r = Query();
    EXPECT_TRUE(r.Has(kItem) && !r.Has(kNavi)) << "the card came by itself:\n" << r.Texts();
    ASSERT_TRUE(Click("NextItemBtn", kItem)) << r.Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kNavi) && !rep.Has(kItem); }, 30000, &r))
        << "no answer card:\n" << r.Texts() << LogTail(30);
    ASSERT_TRUE(WaitFor(
        [](const Report& rep) {
          const Control* finish = rep.Find("btnFinish", kNavi);
          return finish != nullptr && !finish->Empty();
        },
        10000, &r))
        << "the card of the completed challenge has no finish button:\n" << r.Texts();
    EXPECT_FALSE(r.ShowsText("未完成")) << r.Texts();
    Desktop::Pause(500);
    Shot("answer-card");
    // The next paper is the publish number plus one: the demo school has none.
    ASSERT_TRUE(Click("btnFinish", kNavi));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("已经是最后一个题"); }, 10000, &r)) << r.Texts();
    Shot("last-paper");
    const Frame* info = nullptr;
    for (const Frame& f : r.frames) {
      for (const Control& c : f.controls) {
        if (c.text.find("已经是最后一个题") != std::string::npos) info = &f;
      }
    }
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(ClickText("确定", info->cls));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.ShowsText("已经是最后一个题") && rep.Has(kNavi); }, 10000, &r))
        << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("back-to-the-map", [&] {
    // The card's close goes back to the practice, which asks nothing now that every item has a
    // score and goes back to the learning page; its close leaves the map.
    ASSERT_TRUE(Click("btnClose", kNavi)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kLearn) && !rep.Has(kNavi) && !rep.Has(kItem); }, 30000, &r))
        << "the card did not go back to the learning page:\n" << r.Texts();
    EXPECT_FALSE(r.Has("ConfirmFrame")) << "a completed challenge is left without a question";
    ASSERT_TRUE(Click("btnClose", kLearn)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kLearn) && rep.Has(kMap); }, 30000, &r))
        << "not back on the map:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("map-star", [&] {
    // The scores reach the service (the three recordings and the choice); the symbol tab opened
    // again fetches the set list, which reports the paper complete, and the map stars it.
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report&) { return school_->Service().Calls("m/audio/sync-v2").size() >= 4; }, 60000, &r))
        << "the scores were not synchronised: " << school_->Service().Calls("m/audio/sync-v2").size() << "\n"
        << TrafficTail(20);
    ASSERT_TRUE(Click("Homepage", kMain)) << Query().Texts();
    ASSERT_TRUE(Click("Homepage-NaviButton-Symbol", kMain, 30000)) << Query().Texts();
    ASSERT_TRUE(WaitFor([&](const Report&) { return LogTail(400).find("Symbol map stars: [{\"id\":\"" + std::string(kPaper)) != std::string::npos; },
                        30000, &r))
        << "the map starred no paper:\n" << r.Texts() << LogTail(40);
    EXPECT_EQ(SqlInt(std::string("select count(*) from ResourceDetail where Type = '6' and PaperPubNo = '") + kPaper +
                     "' and CompleteRate >= 99.9999"),
              1);
    Desktop::Pause(1000);
    Shot("map-star");
  });
}

// The online engine chosen (the client's default): no engine host runs, so the first item's
// recording is sent nowhere; the scoring wait (five seconds by the service's settings) switches
// stream scoring on, Livegrade (the service's stream switch) has no stream running, and the
// recording goes by the online file route: uploaded to the demo school's object store, "audio/mark"
// of its online scoring (4 of 5 when polled), and that result is the item's.
// A journey of its own (CTest journey_SymbolOnlineJourney).
class SymbolOnlineJourney : public SymbolJourney {
 protected:
  SymbolOnlineJourney() { name_ = "symbol-online"; }
};

TEST_F(SymbolOnlineJourney, WithoutAnEngineHostOrStreamServerTheOnlineFileServiceScoresAnItem) {
  FirstItemByTheOnlineFile();
}

// Stream scoring switched on by the service and the school's configuration package naming a
// stream server on loopback (tools/streamserver in this process): the stream library signed in at
// start-up connects to it once it scores. Each item's recording streams to the server while the
// student speaks, and the server's final answer (3 of 5) is the item's score and result; nothing
// goes to the online file route.
// A journey of its own (CTest journey_SymbolStreamJourney).
class SymbolStreamJourney : public SymbolJourney {
 protected:
  SymbolStreamJourney() { name_ = "symbol-stream"; }
  streamserver::FakeStreamServer stream_;
};

TEST_F(SymbolStreamJourney, LivegradeOnTheConfiguredStreamServerScoresTheItems) {
  ASSERT_TRUE(stream_.Start());
  streamserver::FinalResult final;
  final.score = 3.0f;
  final.xml = "<?xml version=\"1.0\"?><xml_result><read_word version=\"7.1\"><rec_paper><read_word "
              "total_score=\"3\"/></rec_paper></read_word></xml_result>";
  stream_.SetFinalResult(final);
  school_->AddConfigIni("[Stream]\nStreamTestHost1=127.0.0.1\nStreamTestHost2=127.0.0.1\nStreamHost1=127.0.0.1\n"
                        "StreamHost2=127.0.0.1\nStreamPort=" + std::to_string(stream_.port()) + "\n");
  ASSERT_NO_FATAL_FAILURE(UseTheStreamSwitch());
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ASSERT_NO_FATAL_FAILURE(OpenTheChallenge(false));
  ASSERT_FALSE(Failed());
  Step("livegrade", [&] {
    // /æ/ then /iː/ "see": each recording streams while the video plays; its end ends the
    // recording, and the final part brings the server's answer.
    Report r;
    ASSERT_TRUE(Click("btnStartRecord", kItem, 30000)) << Query().Texts();
    WaitForScores(1);
    ASSERT_NO_FATAL_FAILURE(NextItem());
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    WaitForScores(2);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The library connects while it scores: the sign-in went to the configured server.
    EXPECT_FALSE(stream_.FramesOf(1).empty()) << "no sign-in reached the stream server";
    EXPECT_EQ(stream_.StreamStarts().size(), 2u) << "one stream an item; frames (connection:command): "
                                                 << stream_.Summary();
    // The second recording streamed whole (the samples of its wave file, then the one byte of the
    // end mark), its last part marked as the end.
    std::uintmax_t recorded = 0;
    std::string recordings;  // every recording with its size, for the failure message
    for (const auto& e : fs::directory_iterator(fs::path(program_) / "userdata" / "record")) {
      recordings += " " + e.path().filename().string() + " (" + std::to_string(e.file_size()) + " bytes)";
      if (e.path().filename().string().rfind("S_2_", 0) == 0 && e.path().extension() == ".wav") recorded = e.file_size();
    }
    ASSERT_GT(recorded, 44u) << "no recording of the item; recordings:" << recordings
                             << "; frames (connection:command): " << stream_.Summary() << LogTail(40);
    const std::string second = stream_.FramesOf(5).back().raw;
    size_t audio = 0;
    bool ended = false;
    bool afterSecondStart = false;
    for (const streamserver::Frame& f : stream_.Frames()) {
      if (f.command == 5) afterSecondStart = f.raw == second;
      if (f.command != 6 || !afterSecondStart) continue;
      vekfake::AudioStream part;
      ASSERT_TRUE(part.ParseFromString(f.body));
      audio += part.stream_part().size();
      ended = part.end();
    }
    EXPECT_EQ(audio, recorded - 44 + 1) << "audio bytes streamed";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(school_->OnlineScoring().Marks().empty()) << "nothing to the online file route";
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where Score = 3 and PaperID = " + Paper()), 2)
        << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
    EXPECT_EQ(SqlInt("select count(*) from MarkLog where ResultStatus = 1 and Memo like '%paperitem_id:S_2%'"), 1)
        << SqlRows("select MarkType, ResultStatus, Memo from MarkLog");
    // The item's result shows, with the way on to the next item.
    ASSERT_TRUE(WaitFor(
        [](const Report& rep) {
          const Control* next = rep.Find("NextItemBtn", kItem);
          return rep.Find("CompleteLbl", kItem) != nullptr && next != nullptr && !next->Disabled();
        },
        30000, &r))
        << "the item's result is not shown:\n" << r.Texts();
    Desktop::Pause(500);
    Shot("livegrade-scored");
    std::printf("[journey %s] stored scores (item, score, full marks):\n%s", Name().c_str(),
                SqlRows("select ItemID, Score, MaxScore from HistoryScore where PaperID = " + Paper()).c_str());
  });
}

}  // namespace
}  // namespace journey
