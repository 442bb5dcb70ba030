// The student's journey from nothing, as a newcomer makes it: a fresh copy of the staged
// installation (its new database, no stored settings, no developer switches), the staged Vek on
// the GTK display of a private X server with a window manager, driven only by real X input,
// against the demo school as scripts/run.sh serves it (its installation settings, its scoring on
// the suite's own engine, its configuration package). The client runs with outside names
// unresolvable and outside addresses refused (tools/netguard); every step fails on an attempt to
// leave the machine, on a message box printed instead of shown, and on a message box on the
// screen that the step did not ask for.
//
// The short form (the default run): sign-in, the read-aloud paper's mock test in 模考模式 to its
// scores (each answer heard as a reading of its own item's text, scored above zero with its
// words' scores), sign-out and sign-in again, and the exit. VEK_JOURNEY=full adds a practice paper
// to its scores, the simulated oral test (a passage whose words show in their scores' colours,
// questions answered and a topic talk in the student's own words, scored on the free-answer chain)
// to its scores, the main action
// of every module the home page recommends and a dubbing sentence scored by the school.
#include <gtest/gtest.h>

#include "tests/client/journey/testutil/fresh_install_journey.h"

namespace journey {
namespace {

TEST_F(FreshInstallJourney, SignInMockTestSignOutAndInAgainAndExit) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  EXPECT_EQ(Sql("select Value from Config where Section = 'Engine' and Entry = 'Online'"), "1")
      << "a fresh installation chooses the online route";
  MockTest("5001", 2, 5);
  ASSERT_FALSE(Failed());
  if (FullJourney()) {
    Practice("5003", 3, 3);
    ASSERT_FALSE(Failed());
    // The simulated oral test: its answers to the questions its pages show, each heard as its
    // own item's reading.
    Step("mock-5002-from-the-practice", [&] { ASSERT_NO_FATAL_FAILURE(CloseTheItemWindow()); });
    ASSERT_FALSE(Failed());
    // Its answers: a sentence repeated, a passage read, four questions answered and a topic
    // talked about; the answers to the questions and the talk are the student's own words, scored
    // on the free-answer chain (their scores only, no word scores).
    MockTest("5002", 5, 7, 5);
    ASSERT_FALSE(Failed());
    // Its 信息获取 and 情景问答 sections' pages: the question the answer replied to, and the
    // section's score; each of the section's two answers has its score.
    Desktop::Look plain;
    for (const std::string section : {"信息获取", "情景问答"}) {
      const std::string name = section == "信息获取" ? "information" : "question";
      Step("mock-5002-" + name + "-page", [&] {
        const std::string rows = "from HistoryScore where SecID = (select SecID from Section where Sec_mc = '" + section +
                                 "' and Paperid = (select PaperID from Paper where Publish_no = '5002'))";
        EXPECT_EQ(SqlInt("select count(*) " + rows + " and Score > 0"), 2) << SqlRows("select ItemID, Score " + rows);
        std::printf("[journey %s] %s answers scored: %s", Name().c_str(), section.c_str(),
                    SqlRows("select group_concat(Score, ', ') " + rows).c_str());
        ASSERT_TRUE(ClickText(section, kExam)) << Query().Texts();
        Desktop::Pause(1500);  // the section's page loads and its score is shown
        Shot(name + "-result");
        // (The test window colours only a passage's words: this page shows none.)
        plain = desktop_->LookAt(Query().FrameOf(kExam)->rc);
      });
      ASSERT_FALSE(Failed());
    }
    // Its 话题简述 section's page: the topic and its key points, and the talk's score (scored on
    // the free-answer chain, as the reply's total).
    Step("mock-5002-topic-page", [&] {
      ASSERT_TRUE(ClickText("话题简述", kExam)) << Query().Texts();
      // The paper's last answer is the talk.
      const double talk = std::atof(Sql("select Score from HistoryScore where PaperID = (select PaperID from Paper "
                                        "where Publish_no = '5002') order by ItemID desc limit 1")
                                        .c_str());
      std::printf("[journey %s] topic talk scored %.2f\n", Name().c_str(), talk);
      EXPECT_GT(talk, 0) << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
      Desktop::Pause(1500);  // the section's page loads and its score is shown
      Shot("topic-result");
    });
    ASSERT_FALSE(Failed());
    // Its 朗读短文 section's page: the passage's words in the colours of their scores.
    Step("mock-5002-passage-colours", [&] {
      ASSERT_TRUE(ClickText("朗读短文", kExam)) << Query().Texts();
      long coloured = 0, before = 0;
      const bool shown = WaitFor(
          [&](const Report& rep) {
            const Frame* exam = rep.FrameOf(kExam);
            if (exam == nullptr) return false;
            const Desktop::Look look = desktop_->LookAt(exam->rc);
            coloured = 0;
            before = 0;
            // The page's good, middling and poor colours.
            for (const uint32_t c : {0x00CF6Bu, 0xFFA70Eu, 0xFA4F4Fu}) {
              coloured += look.Near(c, 12);
              before += plain.Near(c, 12);
            }
            return coloured > before + 150 && LogTail(400).find("call showEssay") != std::string::npos;
          },
          15000);
      EXPECT_TRUE(shown) << "the passage's words show no score colours (" << coloured << " coloured pixels, " << before
                         << " on the question's page)\n" << LogTail(30);
      std::printf("[journey %s] passage page: %ld coloured pixels (question page %ld)\n", Name().c_str(), coloured,
                  before);
      Shot("passage-colours");
    });
    ASSERT_FALSE(Failed());
    Modules();
    ASSERT_FALSE(Failed());
    Dubbing();
    ASSERT_FALSE(Failed());
  }
  Step("sign-out", [&] { SignOut(); });
  ASSERT_FALSE(Failed());
  Step("sign-in-again", [&] { SignInAgain("13800000001", "demo1234", 2); });
  ASSERT_FALSE(Failed());
  Exit();
}

}  // namespace
}  // namespace journey
