// Choice tables, score history, completion and points.
#include <cmath>

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"

namespace {

// Adds builders of paper, item, choice and history rows to the database fixture. AddPaper and
// AddItem write to the database at once, while Choice and Score only return a row, so that a test
// can change fields before it saves. The inherited homeworkTables_ starts false. The tests hand
// its current value to each call that takes the flag, so setting it to true in mid-test redirects
// only the calls after it.
class ScoresTest : public DbFixture {
 protected:
  static void AddPaper(int id, const char* publishNo, double scoreMax = 100) {
    PaperRow p;
    p.PaperID = id;
    p.Publish_no = publishNo;
    p.Score_max = scoreMax;
    // A fatal assertion inside a helper returns from the helper only. The test goes on without the
    // row, so a failure reported here is usually the cause of the later ones in the same test.
    ASSERT_EQ(CPaperTable::insertPaper(p), 1);
  }
  static void AddItem(int id, int paperId, int secId, const char* category, const char* itemMc = "subitem") {
    ItemRow i;
    i.ItemID = id;
    i.PaperID = paperId;
    i.SecID = secId;
    i.Item_mc = itemMc;
    i.Category = category;
    // Both texts are built from the id, so items of one test never clash: id 9 gives PublishID
    // "I9_1" and Publish_no "I9".
    i.PublishID.Format("I%d_1", id);
    i.Publish_no.Format("I%d", id);
    i.Score_max = 10;
    ASSERT_EQ(CItemTable::insertItem(i), 1);
  }
  static ChooseScoreRow Choice(int paperId, int secId, int itemId, const char* entity, const char* order) {
    ChooseScoreRow r;
    r.PaperID = paperId;
    r.SecID = secId;
    r.ItemID = itemId;
    r.EntityID = entity;
    r.Order = order;
    // A maximum of 1 per choice row makes sums easy to read: two rows of one item add up to 2.
    // Answer, Choose, Score and IsUpdated keep the row type's defaults, and tests that need them
    // set them on the returned row.
    r.MaxScore = 1;
    r.RecordTime = "2026-01-02 03:04:05";
    return r;
  }
  static HistoryScoreRow Score(int paperId, int secId, int itemId, double score, double maxScore = 10) {
    HistoryScoreRow r;
    r.PaperID = paperId;
    r.SecID = secId;
    r.ItemID = itemId;
    r.Score = score;
    r.MaxScore = maxScore;
    return r;
  }
};

// ---- choice tables -------------------------------------------------------------------------

TEST_F(ScoresTest, InsertRowLandsInBothTablesAndFillsAnEmptyTime) {
  ChooseScoreRow row = Choice(1, 2, 3, "E", "1");
  // An empty time is replaced by one of 19 characters, the length of "2026-01-02 03:04:05". The
  // second insert passes a time of its own, which must come through unchanged.
  row.RecordTime = "";
  homeworkTables_ = true;  // the switch plays no part in the insert
  EXPECT_EQ(CScoreForChoose::insertRow(row), 1);
  EXPECT_EQ(Int("select count(*) from ScoreForChoose"), 1);
  EXPECT_EQ(Int("select count(*) from ScoreForChoose_HW"), 1);
  EXPECT_EQ(Text("select RecordTime from ScoreForChoose_HW").size(), 19u);
  EXPECT_EQ(CScoreForChoose::insertRow(Choice(1, 2, 3, "E", "2")), 1);
  EXPECT_EQ(Text("select RecordTime from ScoreForChoose where [Order]='2'"), "2026-01-02 03:04:05");
}

// One insert leaves the same row in both tables, so the test first gives the two copies different
// Choose texts. From then on the text alone tells which table a call has read or written.
TEST_F(ScoresTest, HomeworkFlagChoosesTheCurrentChoiceTable) {
  AddPaper(1, "P1");
  CScoreForChoose::insertRow(Choice(1, 2, 3, "E", "1"));
  homeworkTables_ = true;
  Exec("update ScoreForChoose set Choose='practice'");
  Exec("update ScoreForChoose_HW set Choose='homework'");

  ChooseScoreRow read;
  ASSERT_EQ(CScoreForChoose::getRow("P1", "E", "1", &read, homeworkTables_.load()), 1);
  EXPECT_EQ(read.Choose, "homework");

  read.Choose = "B";
  read.Score = 1;
  EXPECT_EQ(CScoreForChoose::updateChoose(read, homeworkTables_.load()), 1);
  EXPECT_EQ(Text("select Choose from ScoreForChoose_HW"), "B");
  // updateChoose must also raise IsUpdated, the mark by which syncChooseToHistory finds the rows
  // to copy. The practice row read next shows that the other table was left alone.
  EXPECT_EQ(Int("select IsUpdated from ScoreForChoose_HW"), 1);
  EXPECT_EQ(Text("select Choose from ScoreForChoose"), "practice");

  CString json;
  EXPECT_EQ(CScoreForChoose::getItemRows(2, 3, json, false, homeworkTables_.load()), 1);
  EXPECT_EQ(json, "[{\"id\":\"E_1\",\"answer\":\"B\",\"status\":\"1\"}]");

  EXPECT_EQ(CScoreForChoose::resetUpdated(homeworkTables_.load()), 1);
  EXPECT_EQ(Int("select IsUpdated from ScoreForChoose_HW"), 0);

  // getChoose follows the homework id, not the flag.
  EXPECT_EQ(CScoreForChoose::getChoose("P1", "0", "E", "1"), "practice");
  EXPECT_EQ(CScoreForChoose::getChoose("P1", "H9", "E", "1"), "B");
}

// A missing row is answered in two ways. getRow returns 0 and leaves the caller's record as it
// was, so old values survive in it, while getLastRecordTime returns 0 and empties its output.
TEST_F(ScoresTest, GetRowOfAnAbsentEntityLeavesTheRecord) {
  AddPaper(1, "P1");
  ChooseScoreRow row;
  row.Choose = "kept";
  row.ItemID = 77;
  EXPECT_EQ(CScoreForChoose::getRow("P1", "nobody", "1", &row, homeworkTables_.load()), 0);
  EXPECT_EQ(row.Choose, "kept");
  EXPECT_EQ(row.ItemID, 77);
  CString last = "x";
  EXPECT_EQ(CScoreForChoose::getLastRecordTime(3, last, homeworkTables_.load()), 0);
  EXPECT_EQ(last, "");
}

// The JSON text has to survive inside a script string in single quotes. An apostrophe therefore
// becomes \' and each double quote becomes a space, which is why "so" ends up with two spaces
// before it and one after it.
TEST_F(ScoresTest, SectionRowsAreSafeInsideASingleQuotedScriptString) {
  ChooseScoreRow a = Choice(1, 2, 3, "E", "1");
  a.Choose = "it's \"so\"";
  a.Score = 0.0000005;
  ChooseScoreRow b = Choice(1, 2, 3, "E", "2");
  b.Choose = "x";
  b.Score = 0.5;  // stored with two decimals: 0.50
  CScoreForChoose::insertRow(a);
  CScoreForChoose::insertRow(b);
  // Stored with two decimals the tiny score is 0; put it back exactly to test the threshold.
  Exec("update ScoreForChoose set Score=0.0000005 where [Order]='1'");
  CString json;
  // Status is "1" only for a score clearly above zero: 0.5 gives "1", while 0.0000005 gives "0"
  // although it is positive. A plain comparison with 0 would fail here.
  EXPECT_EQ(CScoreForChoose::getSectionRows(2, json, homeworkTables_.load()), 2);
  EXPECT_EQ(json,
            "[{\"id\":\"E_1\",\"answer\":\"it\\'s  so \",\"status\":\"0\"},"
            "{\"id\":\"E_2\",\"answer\":\"x\",\"status\":\"1\"}]");
  // With no rows the output is replaced by an empty array rather than left with the earlier text,
  // so the caller still gets valid JSON.
  EXPECT_EQ(CScoreForChoose::getSectionRows(99, json, homeworkTables_.load()), 0);
  EXPECT_EQ(json, "[]");
}

TEST_F(ScoresTest, ItemAnswersAndEncodedRows) {
  ChooseScoreRow a = Choice(1, 2, 3, "E", "1");
  a.Answer = "C";
  a.Choose = "a b";
  ChooseScoreRow b = Choice(1, 2, 3, "E", "2");
  b.Answer = "b";
  CScoreForChoose::insertRow(a);
  CScoreForChoose::insertRow(b);
  CString json;
  // Answers leave as letter positions, taken from the first letter whatever its case: "C" gives 3,
  // "b" gives 2 and the choice "a b" gives 1. A row without a choice gets an empty user_answer,
  // not 0.
  EXPECT_EQ(CScoreForChoose::getItemAnswers(3, json, homeworkTables_.load()), 2);
  EXPECT_EQ(json, "[{\"id\":\"E_1\",\"answer\":\"3\",\"user_answer\":\"1\"},"
                  "{\"id\":\"E_2\",\"answer\":\"2\",\"user_answer\":\"\"}]");
  // The fourth argument switches the encoding of the answer text. With true the space in "a b"
  // becomes %20, with false it stays a space.
  CScoreForChoose::getItemRows(2, 3, json, true, homeworkTables_.load());
  EXPECT_NE(json.Find("\"answer\":\"a%20b\""), -1) << json.GetString();
  CScoreForChoose::getItemRows(2, 3, json, false, homeworkTables_.load());
  EXPECT_NE(json.Find("\"answer\":\"a b\""), -1) << json.GetString();
}

// ---- score history --------------------------------------------------------------------------

TEST_F(ScoresTest, SaveItemRowTwiceKeepsOneRowWithTheSecondValues) {
  // Paper, section and item stay the same in both saves, so the second save must replace the first
  // row instead of adding one. The score 7.125 is exact in binary and thus a true tie at two
  // decimals; it has to be stored as 7.13, where rounding half to even would give 7.12.
  HistoryScoreRow row = Score(1, 2, 3, 4);
  row.WordSyll = u"ˈhe.ləʊ";
  EXPECT_EQ(CHistoryScoreTable::saveItemRow(row, homeworkTables_.load()), 1);
  row.Score = 7.125;
  row.Answer = "it's";
  EXPECT_EQ(CHistoryScoreTable::saveItemRow(row, homeworkTables_.load()), 1);
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 1);
  HistoryScoreRow back;
  CHistoryScoreTable::getItemRow(1, 2, 3, back, homeworkTables_.load());
  EXPECT_DOUBLE_EQ(back.Score, 7.13);
  EXPECT_EQ(back.Answer, "it's");
  EXPECT_EQ(back.WordSyll, u"ˈhe.ləʊ");
  HistoryScoreRow untouched;
  untouched.Answer = "kept";
  // The answer is 1 even though item 99 has no row, so the return value does not tell whether a
  // row was found. Only the untouched record shows it.
  EXPECT_EQ(CHistoryScoreTable::getItemRow(1, 2, 99, untouched, homeworkTables_.load()), 1);
  EXPECT_EQ(untouched.Answer, "kept");
}

TEST_F(ScoresTest, LoadItemHistoryReadsTheDimensionsOfTheHomeworksTable) {
  HistoryScoreRow row = Score(1, 2, 3, 4);
  row.Integrity = 4.5;
  row.Fluency = 3.25;
  row.Accuracy = 2;
  row.StandardScore = 1.5;
  ASSERT_EQ(CHistoryScoreTable::saveItemRow(row, homeworkTables_.load()), 1);
  // The outputs start at 9, a value that no expectation below uses, so an output the call fails to
  // write cannot pass unnoticed.
  double integrity = 9, fluency = 9, accuracy = 9, standard = 9;
  EXPECT_EQ(CTblOpr::loadItemHistory("0", 3, integrity, fluency, accuracy, standard, homeworkTables_.load()), 1);
  EXPECT_DOUBLE_EQ(integrity, 4.5);
  EXPECT_DOUBLE_EQ(fluency, 3.25);
  EXPECT_DOUBLE_EQ(accuracy, 2);
  EXPECT_DOUBLE_EQ(standard, 1.5);
  // Another item, or the homework's table without the row: nothing, every value 0.
  EXPECT_EQ(CTblOpr::loadItemHistory("0", 99, integrity, fluency, accuracy, standard, homeworkTables_.load()), 0);
  EXPECT_DOUBLE_EQ(integrity + fluency + accuracy + standard, 0);
  EXPECT_EQ(CTblOpr::loadItemHistory("H1", 3, integrity, fluency, accuracy, standard, homeworkTables_.load()), 0);
}

// 10 sub-items, 2 of them "choose" with 3 choice rows; 5 history rows of other items and 2 choice
// rows whose item has a history row: (5 + 2) / (8 + 3) = 63.6...
TEST_F(ScoresTest, CompletionOfThePartsPaperIsWrittenRounded) {
  AddPaper(1, "P1");
  for (int id = 1; id <= 8; ++id) AddItem(id, 1, 1, "read");
  AddItem(9, 1, 1, "choose");
  AddItem(10, 1, 1, "choose");
  CScoreForChoose::insertRow(Choice(1, 1, 9, "E9", "1"));
  CScoreForChoose::insertRow(Choice(1, 1, 9, "E9", "2"));
  CScoreForChoose::insertRow(Choice(1, 1, 10, "E10", "1"));
  for (int id = 1; id <= 5; ++id) CHistoryScoreTable::saveItemRow(Score(1, 1, id, 5), homeworkTables_.load());
  // Item 9 is a "choose" item, so its history row is not counted itself but lets its two choice
  // rows count. Item 10 has no history row, and its choice row therefore adds to the total of 11
  // but not to the 7 done.
  CHistoryScoreTable::saveItemRow(Score(1, 1, 9, 1), homeworkTables_.load());
  EXPECT_NEAR(CTblOpr::getCompleteRate("P1", "", homeworkTables_.load()), 700.0 / 11, 1e-9);

  Exec("insert into resourcedetail(PaperPubNo, Type) values('P1', '2')");
  EXPECT_EQ(CTblOpr::updateCompleteRate(1, "", homeworkTables_.load()), 1);
  // The rate 63.6 is rounded to a whole number before it is stored, and the real column shows it
  // as 64.0.
  EXPECT_EQ(Text("select CompleteRate from resourcedetail"), "64.0");
  // The saved scores add up to 5 * 5 + 1 = 26. The ten items' maxima add up to 100, so a
  // percentage would read the same. Going through stod accepts both "26" and "26.0".
  EXPECT_DOUBLE_EQ(std::stod(Text("select Point from resourcedetail")), 26);
}

// A paper without items makes the rate 0 / 0. SQLite stores a NaN as NULL, so the test checks the
// column's type as well as its value.
TEST_F(ScoresTest, EmptyPaperWritesZeroNotNan) {
  AddPaper(1, "P1");
  Exec("insert into resourcedetail(PaperPubNo, Type) values('P1', '2')");
  EXPECT_EQ(CTblOpr::getCompleteRate("P1", "", homeworkTables_.load()), 0);
  EXPECT_EQ(CTblOpr::updateCompleteRate(1, "", homeworkTables_.load()), 1);
  EXPECT_EQ(Text("select typeof(CompleteRate) || ':' || CompleteRate from resourcedetail"), "real:0.0");
}

// The first three cases each have one reason to leave the rate alone: a homework id, the module
// "Follow" or the skip flag. Only the last has none, since "0" means no homework, and there one
// history row for one item gives 100. The rate is put back to 5 before each case, so that an
// unwanted update shows.
TEST_F(ScoresTest, SaveItemScoreUpdatesCompletionOnlyOutsideHomeworkAndFollow) {
  AddPaper(1, "P1");
  AddItem(1, 1, 1, "read");
  Exec("insert into resourcedetail(PaperPubNo, Type, CompleteRate) values('P1', '2', 5)");
  struct Case {
    const char* homework;
    const char* module;
    bool skip;
    const char* rate;
  } cases[] = {{"H1", "", false, "5.0"}, {"", "Follow", false, "5.0"}, {"", "", true, "5.0"}, {"0", "", false, "100.0"}};
  for (const Case& c : cases) {
    Exec("update resourcedetail set CompleteRate=5");
    HistoryScoreRow row = Score(1, 1, 1, 3);
    row.HomeworkID = c.homework;
    EXPECT_EQ(CTblOpr::saveItemScore(row, c.module, c.skip, homeworkTables_.load()), 0);
    EXPECT_EQ(Text("select CompleteRate from resourcedetail"), c.rate) << c.homework << "/" << c.module;
  }
}

TEST_F(ScoresTest, HomeworkAtFullCompletionGetsStatusOne) {
  AddPaper(1, "P1");
  AddItem(1, 1, 1, "read");
  Exec("insert into homeworklist(HomeworkID, Set_ID, Status) values('H1', 'P1', 0)");
  // The switch must be on before the save, so that the score lands in the homework's table, where
  // the completion is then counted. One scored item out of one gives 100, and that sets Status to
  // 1.
  homeworkTables_ = true;
  CHistoryScoreTable::saveItemRow(Score(1, 1, 1, 8), homeworkTables_.load());
  EXPECT_EQ(CTblOpr::updateCompleteRate(1, "H1", homeworkTables_.load()), 1);
  EXPECT_EQ(Int("select Status from homeworklist"), 1);
  EXPECT_EQ(Int("select Complete from homeworklist"), 100);
  EXPECT_EQ(Int("select TotalPoint from homeworklist"), 100);
}

TEST_F(ScoresTest, PaperPointsOfAHomeworkAndItsParent) {
  Exec("insert into homeworklist(HomeworkID, ParentHWID, Complete) values('P', '', 0)");
  Exec("insert into homeworklist(HomeworkID, ParentHWID, Complete) values('A', 'P', 100)");
  Exec("insert into homeworklist(HomeworkID, ParentHWID, Complete) values('B', 'P', 0)");
  Exec("insert into homeworklist(HomeworkID, ParentHWID, Complete) values('C', 'P', 0)");
  // B is now at 100, so the parent's children stand at 100, 100 and 0. Their average of 66.67 is
  // cut to 66, not rounded to 67. B keeps Status 0 despite its full completion, because the last
  // argument, false, decides its status.
  CTblOpr::updatePaperPoints("", "B", 8, 10, 80, 100, false);
  EXPECT_EQ(Int("select Status from homeworklist where HomeworkID='B'"), 0);
  EXPECT_EQ(Int("select Complete from homeworklist where HomeworkID='P'"), 66);
  EXPECT_EQ(Int("select Status from homeworklist where HomeworkID='P'"), 0);
  // With C at 100 as well the parent's average reaches 100 and its Status becomes 1, although no
  // call here has given B Status 1.
  CTblOpr::updatePaperPoints("", "C", 9, 10, 90, 100, true);
  EXPECT_EQ(Int("select Status from homeworklist where HomeworkID='C'"), 1);
  EXPECT_EQ(Int("select Complete from homeworklist where HomeworkID='P'"), 100);
  EXPECT_EQ(Int("select Status from homeworklist where HomeworkID='P'"), 1);

  // Outside a homework the resource node gets the points.
  Exec("insert into resourcedetail(PaperPubNo, Type) values('X''1', '2')");
  // The homework id "0" counts as none, so the call writes 50, its sixth argument, to the resource
  // node. The quote in the publish number checks that the text is escaped in the statement.
  CTblOpr::updatePaperPoints("X'1", "0", 3, 4, 75, 50, false);
  EXPECT_EQ(Int("select CompleteRate from resourcedetail"), 50);
}

TEST_F(ScoresTest, SyncChooseToHistoryCopiesSumsAndClearsFlags) {
  AddPaper(1, "P1");
  AddItem(9, 1, 1, "choose");
  ChooseScoreRow a = Choice(1, 1, 9, "E", "1");
  a.Score = 1;
  a.IsUpdated = 1;
  a.RecordTime = "2026-01-02 10:00:00";
  ChooseScoreRow b = Choice(1, 1, 9, "E", "2");
  b.IsUpdated = 1;
  b.RecordTime = "2026-01-03 09:00:00";
  CScoreForChoose::insertRow(a);
  CScoreForChoose::insertRow(b);
  CTblOpr::syncChooseToHistory("", homeworkTables_.load());
  HistoryScoreRow row;
  CHistoryScoreTable::getItemRow(1, 1, 9, row, homeworkTables_.load());
  // Both choice rows belong to item 9 and become one history row: scores 1 + 0 = 1, maxima 1 + 1 =
  // 2, and the later of the two record times.
  EXPECT_DOUBLE_EQ(row.Score, 1);
  EXPECT_DOUBLE_EQ(row.MaxScore, 2);
  EXPECT_EQ(row.RecordTime, "2026-01-03 09:00:00");
  EXPECT_EQ(Int("select sum(IsUpdated) from ScoreForChoose"), 0);

  // Without updated rows nothing is stored, flags stay 0 and the transaction is closed.
  Exec("delete from HistoryScore");
  CTblOpr::syncChooseToHistory("", homeworkTables_.load());
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
  // This insert probes for a transaction left open by the sync. If there were one, the insert
  // would join it and the rollback on the next line would take it away again.
  EXPECT_EQ(Exec("insert into FileMD5 values('a','b','c')"), 1);
  CBaseOpr::rollbackTrans();  // nothing open: the insert stays
  EXPECT_EQ(Int("select count(*) from FileMD5"), 1);
}

// A choice score the database refuses to copy (a table that refuses the row: a full disk, a
// corrupt page) is not lost: the copy is undone whole and every updated choice row keeps its flag,
// so the next copy stores them all.
TEST_F(ScoresTest, SyncChooseToHistoryKeepsRefusedScoresForTheNextCopy) {
  AddPaper(1, "P1");
  AddItem(9, 1, 1, "choose");
  AddItem(10, 1, 1, "choose");
  for (const int item : {9, 10}) {
    ChooseScoreRow row = Choice(1, 1, item, item == 9 ? "E9" : "E10", "1");
    row.Score = 1;
    row.IsUpdated = 1;
    CScoreForChoose::insertRow(row);
  }
  // The trigger refuses item 10 only. In SQLite raise(abort) undoes just the failing statement and
  // leaves the transaction open, so no row for item 9 may remain only because the sync rolls back
  // the rest itself.
  Exec("create trigger refuse_choice_copy before insert on HistoryScore when new.ItemID = 10 "
       "begin select raise(abort, 'refused'); end");
  CTblOpr::syncChooseToHistory("", homeworkTables_.load());
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
  EXPECT_EQ(Int("select sum(IsUpdated) from ScoreForChoose"), 2);
  Exec("drop trigger refuse_choice_copy");
  CTblOpr::syncChooseToHistory("", homeworkTables_.load());
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 2);
  EXPECT_EQ(Int("select sum(IsUpdated) from ScoreForChoose"), 0);
}

// The section form leaves out rows with a blank Answer, and the paper form leaves out rows without
// a Choose. Each therefore returns two of the three rows, but not the same two.
TEST_F(ScoresTest, ChooseScoreTextsOfASectionAndAPaper) {
  AddPaper(1, "P1");
  ChooseScoreRow a = Choice(1, 1, 9, "E", "1");
  a.Answer = " B ";
  a.Choose = "a";
  ChooseScoreRow skipped = Choice(1, 1, 9, "E", "2");
  skipped.Answer = "  ";
  skipped.Choose = "C";
  ChooseScoreRow unanswered = Choice(1, 1, 9, "E", "3");
  unanswered.Answer = "A";
  for (const ChooseScoreRow& r : {a, skipped, unanswered}) CScoreForChoose::insertRow(r);
  std::vector<CString> texts;
  EXPECT_EQ(CTblOpr::getChooseScore(1, texts, homeworkTables_.load()), 2);
  ASSERT_EQ(texts.size(), 2u);
  // Letters become their character code minus 64, without folding case: "a" is 97 - 64 = 33, while
  // " B " is trimmed and gives 2. The literal is split after \x01 because the digit 2 would
  // otherwise be read as part of the hex escape.
  EXPECT_EQ(texts[0], CString("E_1_33\x01" "2"));
  EXPECT_EQ(texts[1], CString("E_3\x01" "1"));

  texts.clear();
  EXPECT_EQ(CTblOpr::getChooseScore(CString("P1"), texts, homeworkTables_.load()), 2);
  EXPECT_EQ(texts[0], "E_1_33");
  EXPECT_EQ(texts[1], "E_2_3");
}

TEST_F(ScoresTest, SingleColumnUpdatesAndResets) {
  AddPaper(1, "P1");
  CHistoryScoreTable::saveItemRow(Score(1, 1, 3, 4), homeworkTables_.load());
  CScoreForChoose::insertRow(Choice(1, 1, 3, "E", "1"));
  Exec("update ScoreForChoose set Choose='A', Score=1");
  // The kind of file is matched with its case: "XML" changes nothing and returns 0, while "xml"
  // and "record" each set their own path and download flag.
  EXPECT_EQ(CTblOpr::setFileDownloaded("/r.wav", 3, "XML", homeworkTables_.load()), 0);
  EXPECT_EQ(Int("select IsXmlDownload from HistoryScore"), 0);
  EXPECT_EQ(CTblOpr::setFileDownloaded("/r.xml", 3, "xml", homeworkTables_.load()), 1);
  EXPECT_EQ(CTblOpr::setFileDownloaded("/r.wav", 3, "record", homeworkTables_.load()), 1);
  EXPECT_EQ(Text("select XMLFile || IsXmlDownload || RecordFile || IsRecordDownload from HistoryScore"),
            "/r.xml1/r.wav1");
  EXPECT_EQ(CTblOpr::saveWordList(3, "w'l", homeworkTables_.load()), 1);
  EXPECT_EQ(Text("select WordList from HistoryScore"), "w'l");
  EXPECT_EQ(CTblOpr::saveItemSubScores(3, 1.234, 2, 3, 4, homeworkTables_.load()), 1);
  EXPECT_EQ(Text("select Integrity from HistoryScore"), "1.23");

  EXPECT_EQ(CTblOpr::resetSectionChoices(1, homeworkTables_.load()), 1);
  // The joined text "1" means an empty Choose followed by IsUpdated 1. The reset marks the row as
  // changed, as an answer does.
  EXPECT_EQ(Text("select Choose || IsUpdated from ScoreForChoose"), "1");

  Exec("update ScoreForChoose set Choose='A', Score=1");
  EXPECT_EQ(CTblOpr::clearPaperScoresByPubNo("P1", "", homeworkTables_.load()), 1);
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
  // Here the joined text is an empty Choose followed by the score 0.0. The history row is deleted,
  // whereas the choice row stays and is only blanked.
  EXPECT_EQ(Text("select Choose || Score from ScoreForChoose"), "0.0");
  EXPECT_EQ(Text("select Choose from ScoreForChoose_HW"), "");
}

}  // namespace
