// The phonetic-symbol journey through the staged program against the demo school, by real X input
// (client/journey/testutil/journey.h): the home page's symbol entry, the symbol tab's map page, a
// paper of the map clicked: its package downloaded and unpacked by the download window, its scores
// synchronised behind the loading window, the learning page; its challenge opens the symbol item
// window, whose first item plays its steps and records the student's reading (espeak-ng on the
// demo microphone), scored by the staged engine host.
#include <gtest/gtest.h>

#include "client/journey/testutil/student_journey.h"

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
  std::string Paper() const { return std::string("(select PaperID from Paper where Publish_no = '") + kPaper + "')"; }
  int Scored() const { return SqlInt("select count(*) from HistoryScore where PaperID = " + Paper()); }
};

TEST_F(SymbolJourney, APaperOfTheMapIsLearntAndItsFirstItemScored) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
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
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  Step("item-window", [&] {
    ASSERT_TRUE(Click("btnChallenge", kLearn)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kItem); }, 30000, &r)) << "no item window:\n" << r.Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    Shot("item-window");
  });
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
    // score above 0, 0 a score of 0; the engine keeps or drops a word said alone).
    EXPECT_EQ(SqlInt("select count(*) from MarkLog where MarkType = 'read_word' and ResultStatus >= 0 and Memo like "
                     "'%set_id:" + std::string(kPaper) + "%paperitem_id:S_1%'"),
              1)
        << SqlRows("select * from MarkLog");
  });
  ASSERT_FALSE(Failed());
  Step("answer-card", [&] {
    // The item window's answer-card button shows the paper's card: the item answered of four.
    ASSERT_TRUE(Click("btnNavi", kItem)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kNavi) && !rep.Has(kItem); }, 30000, &r))
        << "no answer card:\n" << r.Texts();
    Desktop::Pause(500);
    Shot("answer-card");
  });
  ASSERT_FALSE(Failed());
  Step("back-to-the-map", [&] {
    // The card's close goes back to the practice, which asks whether to leave the unfinished
    // challenge; leaving goes back to the learning page, whose close leaves the map.
    ASSERT_TRUE(Click("btnClose", kNavi)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("ConfirmFrame") || rep.Has(kLearn); }, 20000, &r))
        << r.Texts();
    if (r.Has("ConfirmFrame")) {
      EXPECT_TRUE(r.ShowsText("确定退出吗")) << r.Texts();
      ASSERT_TRUE(Click("OKButton", "ConfirmFrame"));
    }
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kLearn) && !rep.Has(kNavi); }, 30000, &r))
        << "the card did not go back to the learning page:\n" << r.Texts();
    ASSERT_TRUE(Click("btnClose", kLearn)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kLearn) && rep.Has(kMap); }, 30000, &r))
        << "not back on the map:\n" << r.Texts();
    Desktop::Pause(500);
    Shot("map-again");
  });
}

}  // namespace
}  // namespace journey
