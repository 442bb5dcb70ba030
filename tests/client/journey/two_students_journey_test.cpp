// Two students on one computer, one after the other, from a fresh installation (its new database,
// no stored settings, no developer switches), driven only by real X input against the demo school
// as scripts/run.sh serves it: 李小明 sits the daily-talk paper's mock test and signs out; 张小红
// signs in on the same installation and opens the same paper: nothing of his shows (no score on
// its row, none in its item window, none of his answers kept in the local database) and nothing
// he recorded goes to the school under her token; then he signs in again and finds his own score,
// as the school kept it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/client/journey/testutil/fresh_install_journey.h"

namespace journey {
namespace {

constexpr const char* kFirstPhone = "13800000001";
constexpr const char* kSecondPhone = "13800000002";
// The daily-talk paper: three short sentences, the shortest mock test of the catalogue.
constexpr const char* kPaper = "5003";
constexpr const char* kRow = "Examine_WorkItem_5003";
constexpr int kSections = 3;  // a situation a section
constexpr int kAnswers = 3;

class TwoStudentsJourney : public FreshInstallJourney {
 protected:
  TwoStudentsJourney() { name_ = "two-students"; }

  // What the local database holds of the paper: its list row's points, its stored answers.
  std::string RowPoint() const { return Sql(std::string("select Point from ResourceDetail where PaperPubNo = '") + kPaper + "'"); }
  int StoredAnswers() const {
    return SqlInt(std::string("select count(*) from HistoryScore where PaperID = "
                              "(select PaperID from Paper where Publish_no = '") + kPaper + "')");
  }

  // The sign-in at the login window the client opens after a sign-out (the school's `logins`-th),
  // then the home page's catalogue.
  void SignInAs(const std::string& phone, const std::string& pass, int logins) {
    ASSERT_NO_FATAL_FAILURE(SignInAgain(phone, pass, logins));
    Report r;
    ASSERT_TRUE(Click("Homepage", kMain, 60000)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find(kRow, kMain) != nullptr; }, 60000, &r))
        << "the home page shows no catalogue:\n" << r.Texts();
  }

  // Waits until the paper's row on the home page shows its stars.
  bool RowShowsStars(Report* r) {
    return WaitFor([](const Report& rep) { return InRow(rep, kRow, "ItemStar") != nullptr; }, 20000, r);
  }

  // The score uploads of the school's stream scoring sent with the token.
  int SentUnder(const std::string& token) const {
    int sent = 0;
    for (const auto& call : school_->Service().Calls("m/audio/sync-v2")) sent += call.Param("token") == token;
    return sent;
  }
};

TEST_F(TwoStudentsJourney, TheSecondStudentSeesOnlyTheirOwnAndTheFirstFindsTheirsAgain) {
  SignInToTheCatalogue(kFirstPhone, "demo1234");
  ASSERT_FALSE(Failed());
  MockTest(kPaper, kSections, kAnswers);
  ASSERT_FALSE(Failed());
  std::string firstStars, firstPoint;
  Step("first-student-row", [&] {
    ASSERT_NO_FATAL_FAILURE(CloseTheItemWindow());
    ASSERT_TRUE(Click("Homepage", kMain, 30000)) << Query().Texts();
    Report r;
    ASSERT_TRUE(RowShowsStars(&r)) << "the paper's row shows no stars after the mock test:\n" << r.Texts();
    firstStars = InRow(r, kRow, "ItemStar")->image;
    firstPoint = RowPoint();
    EXPECT_GT(std::atof(firstPoint.c_str()), 0) << SqlRows("select PaperPubNo, Point, TotalPoint from ResourceDetail");
    // Every answer reached the school before he leaves.
    EXPECT_TRUE(WaitFor([&](const Report&) { return SentUnder("demo-token-13800000001") >= kAnswers; }, 60000))
        << "answers sent: " << school_->Service().CallCount("m/audio/sync-v2");
    Shot("first-student-row");
  });
  ASSERT_FALSE(Failed());
  Step("first-student-signs-out", [&] { SignOut(); });
  ASSERT_FALSE(Failed());

  Step("second-student-row", [&] {
    ASSERT_NO_FATAL_FAILURE(SignInAs(kSecondPhone, "demo5678", 2));
    Desktop::Pause(1500);  // the row is painted with what the school lists for her
    const Report r = Query();
    EXPECT_EQ(InRow(r, kRow, "ItemStar"), nullptr)
        << "the second student's row shows the first one's stars:\n" << r.Texts();
    EXPECT_EQ(std::atof(RowPoint().c_str()), 0) << SqlRows("select PaperPubNo, Point, TotalPoint from ResourceDetail");
    EXPECT_EQ(StoredAnswers(), 0) << "the first student's answers are still kept:\n"
                                  << SqlRows("select PaperID, ItemID, Score from HistoryScore");
    Shot("second-student-row");
  });
  ASSERT_FALSE(Failed());
  Step("second-student-opens-the-paper", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenThePaper(kPaper));
    Desktop::Pause(1500);  // the paper's scores are synchronised with the school as it opens
    const Report r = Query();
    const Frame* exam = r.FrameOf(kExam);
    ASSERT_NE(exam, nullptr);
    // Neither the paper's score nor a section's.
    for (const Control& c : exam->controls) {
      if (c.name == "PrevScore") EXPECT_EQ(c.text.find("得分"), std::string::npos) << c.text;
      if (c.name == "Score") EXPECT_TRUE(c.text.empty()) << "a section scored: " << c.text;
    }
    EXPECT_EQ(StoredAnswers(), 0) << SqlRows("select PaperID, ItemID, Score from HistoryScore");
    EXPECT_EQ(SentUnder("demo-token-13800000002"), 0) << "the first student's answers went up under her token";
    Shot("second-student-paper");
  });
  ASSERT_FALSE(Failed());
  Step("second-student-signs-out", [&] { SignOut(); });
  ASSERT_FALSE(Failed());

  Step("first-student-again", [&] {
    ASSERT_NO_FATAL_FAILURE(SignInAs(kFirstPhone, "demo1234", 3));
    Report r;
    EXPECT_TRUE(RowShowsStars(&r)) << "his row shows no stars:\n" << r.Texts();
    if (const Control* stars = InRow(r, kRow, "ItemStar")) EXPECT_EQ(stars->image, firstStars);
    EXPECT_EQ(RowPoint(), firstPoint) << "his score, as the school keeps it";
    Shot("first-student-again-row");
    // His answers come back from the school when he opens the paper.
    ASSERT_NO_FATAL_FAILURE(OpenThePaper(kPaper));
    EXPECT_TRUE(WaitFor([&](const Report&) { return StoredAnswers() == kAnswers; }, 20000))
        << SqlRows("select PaperID, ItemID, Score from HistoryScore");
    Shot("first-student-again-paper");
  });
  ASSERT_FALSE(Failed());
  Exit();
}

}  // namespace
}  // namespace journey
