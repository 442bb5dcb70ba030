// The item text and display helpers that read the local database: fill-in answers, the homework
// checks, the homework sequence id, the resource check and the zoom factor of embedded pages.
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_item_db.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/db_util.h"
#include "client/db/resource_util.h"
#include "client/db/user_tables.h"

namespace {

// Adds to the database fixture a recorder and a set of openers that forward to it, so a test can
// both seed rows and see which windows the helpers asked for.
class ItemTextDbTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
  }
  // A homework row with the fields these helpers read.
  static void AddHomework(const char* id, const char* firstColumn, int type, double complete = 0,
                          int required = 0, int done = 0, const char* paper = "0") {
    // The assertion leaves only this helper when it fails; the calling test runs on without the
    // row. The last argument goes into Set_ID, which the sequence test matches with a paper's
    // Publish_no. %Q writes the text quoted and escaped.
    ASSERT_EQ(Exec(dbutil::Sql("insert into homeworklist(HomeworkID, FirstColumnID, Type, Complete, PractiseCount, "
                               "CompleteCount, Set_ID) values(%Q, %Q, %d, %lf, %d, %d, %Q)",
                               id, firstColumn, type, complete, required, done, paper)),
              1);
  }
  // Must stay declared before openers_, which takes its address when it is initialised.
  RecordingOpeners frames_;
  WindowOpeners openers_{&frames_};
};

}  // namespace

TEST_F(ItemTextDbTest, FillAnswersTakeTheStoredChoicesOfTheRightTable) {
  // This row is the link between the published number P1 that the helper receives and the PaperID
  // 1 under which the answers are stored.
  Exec("insert into paper(PaperID, Publish_no) values(1, 'P1')");
  Exec("insert into scoreforchoose(PaperID, EntityID, [Order], Choose) values(1, 'E1', '1', 'B')");
  // The doubled quote stores the id E'2, so the lookup also has to cope with an apostrophe inside
  // an id.
  Exec("insert into scoreforchoose(PaperID, EntityID, [Order], Choose) values(1, 'E''2', '2', 'D')");
  // Same paper, entity and order as the first answer but with C instead of B, so the letter that
  // comes back tells which table was read.
  Exec("insert into scoreforchoose_hw(PaperID, EntityID, [Order], Choose) values(1, 'E1', '1', 'C')");
  // The member holds a JSON array as text, hence the escaped quotes: it has to be parsed a second
  // time and printed back into a string. An item's stid is matched with EntityID and its xth with
  // [Order]. Both xth and th occur here as number and as text, and E9 has no stored answer.
  const CString config =
      R"({"id":5,"content_fill_answer_enable":"[{\"stid\":\"E1\",\"xth\":1,\"th\":\"3\"},)"
      R"({\"stid\":\"E'2\",\"xth\":\"2\",\"th\":4},{\"stid\":\"E9\",\"xth\":\"1\",\"th\":\"5\"}]","x":"y"})";

  CString practice = config;
  HomeworkItemDb::ApplyFillAnswers("P1", "0", practice);
  // The whole text is compared, so member order counts: the answer sits between xth and th, and
  // the new flag comes last in the outer object. Numbers come back as text, and E9 stays in the
  // list with an empty answer.
  EXPECT_EQ(practice.str(),
            R"({"id":5,"content_fill_answer_enable":"[{\"stid\":\"E1\",\"xth\":\"1\",\"answer\":\"B\",\"th\":\"3\"},)"
            R"({\"stid\":\"E'2\",\"xth\":\"2\",\"answer\":\"D\",\"th\":\"4\"},)"
            R"({\"stid\":\"E9\",\"xth\":\"1\",\"answer\":\"\",\"th\":\"5\"}]","x":"y","show_topic_blank":"1"})");

  CString homework = config;
  // The id H7 has no homework row, so an id other than "0" is by itself enough to switch to the
  // homework table.
  HomeworkItemDb::ApplyFillAnswers("P1", "H7", homework);
  EXPECT_NE(homework.Find(R"(\"stid\":\"E1\",\"xth\":\"1\",\"answer\":\"C\")"), -1) << homework.GetString();

  // A stored "show_topic_blank" is set, not repeated.
  CString shown = R"({"show_topic_blank":"0","content_fill_answer_enable":"[]"})";
  // An empty item list still turns the flag on, and the flag keeps its place as the first member.
  HomeworkItemDb::ApplyFillAnswers("P1", "", shown);
  EXPECT_EQ(shown.str(), R"({"show_topic_blank":"1","content_fill_answer_enable":"[]"})");
}

TEST_F(ItemTextDbTest, FillAnswersLeaveOtherConfigurationsAlone) {
  // In order: member absent, text that is not JSON, text holding an object instead of an array, an
  // array that is not text, an outer array, broken JSON, and nothing. Each must come back
  // unchanged, so the configuration may only be rewritten once both levels have parsed to the
  // expected shape.
  for (const char* text : {R"({"id":5})", R"({"content_fill_answer_enable":"not json"})",
                           R"({"content_fill_answer_enable":"{\"stid\":1}"})", R"({"content_fill_answer_enable":[1]})",
                           "[1,2]", "{broken", ""}) {
    CString config = text;
    HomeworkItemDb::ApplyFillAnswers("P1", "0", config);
    EXPECT_EQ(config, text);
  }
}

TEST_F(ItemTextDbTest, OpenableHomeworkTypes) {
  // Columns 88 and 92 are openable even with Type 0, whereas column 7 depends on Type: 1 opens, 0
  // does not.
  AddHomework("mock", "88", 0);
  AddHomework("unit", "92", 0);
  AddHomework("free1", "7", 1);
  AddHomework("free0", "7", 0);
  AddHomework("needsColumn", "10", 1);
  AddHomework("dubbing", "110", 1);
  // This row is what separates "withColumn" from "needsColumn" and "dubbing": all three have Type
  // 1, but only column 104 has a resource entry, found by its L2_id.
  Exec("insert into setcolumn(L1_id, L2_id, ResID) values('2', '104', 'R1')");
  AddHomework("withColumn", "104", 1);
  const struct {
    const char* homework;
    bool openable;
  } cases[] = {{"mock", true},         {"unit", true},        {"free1", true}, {"free0", false},
               {"needsColumn", false}, {"dubbing", false},   {"withColumn", true}, {"none", false}};
  for (const auto& c : cases) EXPECT_EQ(HomeworkItemDb::IsResourceTypeOpenable(c.homework), c.openable) << c.homework;

  EXPECT_TRUE(CResourceUtil::CheckResource("104")) << "a column of any resource";
  EXPECT_FALSE(CResourceUtil::CheckResource("127"));
}

TEST_F(ItemTextDbTest, HomeworkSequenceIds) {
  Exec("insert into paper(PaperID, Publish_no) values(1, 'P1')");
  // The lookup runs from the homework's Set_ID P1 to the paper with that Publish_no, then by its
  // PaperID 1 to this SeqID. H2 names P2, which has no paper row, so it ends with an empty text.
  Exec("insert into historyscore_hw(PaperID, ItemID, SeqID) values(1, 1, 'seq-9')");
  AddHomework("H1", "4", 1, 0, 0, 0, "P1");
  AddHomework("H2", "4", 1, 0, 0, 0, "P2");
  EXPECT_EQ(HomeworkItemDb::GetHomeworkSeqId("H1", false, "13800000000"), "seq-9");
  EXPECT_EQ(HomeworkItemDb::GetHomeworkSeqId("H2", false, "13800000000"), "") << "no stored sequence for the paper";
  EXPECT_EQ(HomeworkItemDb::GetHomeworkSeqId("nobody", false, "13800000000"), "");

  // With true a new id is made even though seq-9 is stored for H1: 16 lowercase hexadecimal
  // digits, different from the one made for H2.
  CString serial = HomeworkItemDb::GetHomeworkSeqId("H1", true, "13800000000");
  ASSERT_EQ(serial.GetLength(), 16);
  EXPECT_EQ(serial.str().find_first_not_of("0123456789abcdef"), std::string::npos) << serial.GetString();
  EXPECT_NE(HomeworkItemDb::GetHomeworkSeqId("H2", true, "13800000000"), serial);
}

TEST_F(ItemTextDbTest, ReadCountCheckShowsTheBestScoreTipOnlyForFinishedHomework) {
  // The last three values are the completion, the readings required and the readings done. "half"
  // fails on completion and "moreReads" on readings (1 of 3), so only "done" counts as finished.
  AddHomework("half", "4", 1, 50, 1, 1);
  AddHomework("moreReads", "4", 1, 100, 3, 1);
  AddHomework("done", "9", 1, 100, 3, 3);
  // The score 4 is below the best of 5, yet the answer is true: without a homework, or with an
  // unfinished one, the two are not compared and no tip appears.
  EXPECT_TRUE(HomeworkItemDb::CheckHomeworkReadCount(openers_, "0", 4, 5, nullptr, 1));
  EXPECT_TRUE(HomeworkItemDb::CheckHomeworkReadCount(openers_, "", 4, 5, nullptr, 1));
  EXPECT_TRUE(HomeworkItemDb::CheckHomeworkReadCount(openers_, "half", 1, 5, nullptr, 1));
  EXPECT_TRUE(HomeworkItemDb::CheckHomeworkReadCount(openers_, "moreReads", 1, 5, nullptr, 1));
  EXPECT_TRUE(frames_.calls.empty());

  // For finished homework the new score must beat the best one: 4.5 against 4 gives true and b =
  // 1, while 4 against 4 is no improvement and gives false and b = 0. The tip appears both times,
  // with the score times 20: 4.5 becomes 90 and 4 becomes 80.
  EXPECT_TRUE(HomeworkItemDb::CheckHomeworkReadCount(openers_, "done", 4.5, 4, nullptr, 7));
  EXPECT_FALSE(HomeworkItemDb::CheckHomeworkReadCount(openers_, "done", 4, 4, nullptr, 7));
  // Stops the test here on a wrong count, because the lines below index into the list.
  ASSERT_EQ(frames_.calls.size(), 2u);
  EXPECT_EQ(frames_.calls[0].name, "ShowScoreBestTips");
  EXPECT_EQ(frames_.calls[0].a, 7);
  EXPECT_EQ(frames_.calls[0].b, 1);
  EXPECT_DOUBLE_EQ(frames_.calls[0].score, 90);
  EXPECT_EQ(frames_.calls[1].b, 0);
  EXPECT_DOUBLE_EQ(frames_.calls[1].score, 80);
}

TEST_F(ItemTextDbTest, WebPageZoomIsStoredInTheConfiguration) {
  ProgramConfigRecord config;  // the run's, whose memo the pages read
  EXPECT_DOUBLE_EQ(HomeworkItemDb::LoadWebViewZoom(&config), 1.0) << "no stored value";
  config.clientSettings.Update([](ClientSettingValues& v) { v.webview_font_size_factor = 1.256; });
  // Mode 1 takes the factor from the client settings. The memo keeps the full 1.256, while the
  // table receives text with two decimals, 1.26, so a later load gives a slightly different zoom
  // than the running session had.
  EXPECT_DOUBLE_EQ(HomeworkItemDb::StoreWebViewZoom(&config, 1), 1.256);
  EXPECT_DOUBLE_EQ(HomeworkItemDb::WebViewZoom(&config), 1.256);
  CString stored;
  CConfigTable::GetValue("UIConfig", "WebViewFontSize", stored);
  EXPECT_EQ(stored, "1.26");
  EXPECT_DOUBLE_EQ(HomeworkItemDb::LoadWebViewZoom(&config), 1.26) << "read back as stored";

  // Mode 2 goes back to 1.0 although the client setting still holds 1.256, and the stored text is
  // replaced too.
  EXPECT_DOUBLE_EQ(HomeworkItemDb::StoreWebViewZoom(&config, 2), 1.0);
  CConfigTable::GetValue("UIConfig", "WebViewFontSize", stored);
  EXPECT_EQ(stored, "1.00");
  HomeworkItemDb::StoreWebViewZoom(&config, 0);
}
