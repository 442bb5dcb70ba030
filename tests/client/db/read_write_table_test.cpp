// The read-write practice tables: structure, loaded tree, answers and writing exams.
#include <gtest/gtest.h>

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/read_write_table.h"

namespace {

// WriteStructure is called by the tests that want the data rather than run for every test. Its
// ASSERT_ checks need a void function and end only the helper when they fail, so the calling test
// carries on. The quote in "H'1" makes every query on the homework id prove that it escapes its
// text.
class ReadWriteTableTest : public DbFixture {
 protected:
  // One homework "H'1" with combination C1, question Q1 and infos 1 and 2_1 (a sub-info of 2),
  // each with its result row.
  void WriteStructure() {
    RwCombRow comb;
    comb.ID = "C1";
    comb.HomeworkID = "H'1";
    comb.Name = "阅读";
    comb.TotalPoint = 10;
    ASSERT_EQ(CReadWriteTable::insertComb(comb), 1);
    RwQuesRow ques;
    ques.ID = "Q1";
    ques.CombID = "C1";
    // 259 is 256 + 3, so keeping the low 8 bits gives 3, the type LookupsAndTheirNoneValues
    // expects.
    ques.Type = 259;  // read back in its low 8 bits
    ASSERT_EQ(CReadWriteTable::insertQues(ques), 1);
    // A pre-order of -1 means no parent. Both infos have Order 1, so only the pre-order tells them
    // apart: their result keys are "1" and "2_1".
    for (auto [pre, order] : {std::pair{-1, 1}, std::pair{2, 1}}) {
      RwInfoRow info;
      info.HomeworkID = "H'1";
      info.CombID = "C1";
      info.QuesID = "Q1";
      info.Answer = "A";
      info.PreOrder = pre;
      info.Order = order;
      info.Point = 5;
      info.MaxPoint = 5;
      ASSERT_EQ(CReadWriteTable::insertInfo(info), 1);
      // The result row is built from the info, so its keys match, but the info's Answer "A" does
      // not become an input: AnswersHandInAndReset finds both rows still empty.
      ASSERT_EQ(CReadWriteTable::insertResult(CReadWriteTable::makeResultRow(info), false), 1);
    }
  }
};

TEST_F(ReadWriteTableTest, OrderKeysRoundTrip) {
  // Only -1 drops the prefix. 0 is an ordinary pre-order, so {0, 0} gives "0_0" and not "0".
  struct Case {
    int pre;
    int order;
    const char* key;
  } cases[] = {{-1, 3, "3"}, {2, 3, "2_3"}, {0, 0, "0_0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(CReadWriteTable::makeOrderKey(c.pre, c.order), c.key);
    // 99 appears in none of the cases, so a parse that leaves an output unwritten is noticed.
    int pre = 99, order = 99;
    EXPECT_EQ(CReadWriteTable::parseOrderKey(c.key, pre, order), 1);
    EXPECT_EQ(pre, c.pre) << c.key;
    EXPECT_EQ(order, c.order) << c.key;
  }
}

TEST_F(ReadWriteTableTest, TreeLoadsWithExAnswersTakingPrecedence) {
  WriteStructure();
  ASSERT_EQ(CReadWriteTable::setHandled(false, "H'1", "C1", "Q1", -1, 1, true), 1);
  CReadWriteTable::saveInput(false, "H'1", "C1", "Q1", -1, 1, "mine", 0);
  CReadWriteTable::setHandled(false, "H'1", "C1", "Q1", -1, 1, true);
  Exec("insert into RW_Result_Ex (HomeworkID,CombID,QuesID,Input,CTime,[Order],IsHandled) "
       "values ('H''1','C1','Q1','ex input','2030-01-01 00:00:00','2_1',0)");
  // The ordinary row of 2_1 is marked handled while its Ex row holds IsHandled 0. The tree must
  // show false below, which proves that the Ex row supplies the flag as well as the input and
  // time.
  CReadWriteTable::setHandled(false, "H'1", "C1", "Q1", 2, 1, true);

  RwCombList tree;
  EXPECT_EQ(CReadWriteTable::getCombs(false, "H'1", "", tree), 0);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0]->Name, "阅读");
  ASSERT_EQ(tree[0]->Questions.size(), 1u);
  ASSERT_EQ(tree[0]->Questions[0]->Infos.size(), 2u);

  auto top = CReadWriteTable::findInfo(tree, "C1", "Q1", -1, 1);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->Input, "mine");
  EXPECT_TRUE(top->IsHandled);
  auto sub = CReadWriteTable::findInfo(tree, "C1", "Q1", 2, 1);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->Input, "ex input");
  EXPECT_EQ(sub->CTime, "2030-01-01 00:00:00");
  EXPECT_FALSE(sub->IsHandled);
  // Pre-order 3 has no info. The lookup must come back empty instead of settling for another info
  // with the same Order 1.
  EXPECT_FALSE(CReadWriteTable::findInfo(tree, "C1", "Q1", 3, 1));
  EXPECT_TRUE(CReadWriteTable::findQuestion(tree, "C1", "Q1"));
  EXPECT_FALSE(CReadWriteTable::findQuestion(tree, "C2", "Q1"));

  // The id is a literal: a near id selects nothing.
  RwCombList none;
  CReadWriteTable::getCombs(false, "H", "", none);
  // The right id with the other flag finds nothing either, as the structure was written for false
  // only.
  CReadWriteTable::getCombs(true, "H'1", "", none);
  EXPECT_TRUE(none.empty());
  CReadWriteTable::clearTree(tree);
  EXPECT_TRUE(tree.empty());

  std::vector<RwResultRow> ex;
  EXPECT_EQ(CReadWriteTable::getResultEx(false, "H'1", ex), 1);
  // The Ex row was inserted with IsHandled 0, so it has to be marked before the delete of handled
  // rows can take it. Each step reports 1 for that single row.
  EXPECT_EQ(CReadWriteTable::markExHandled(false, "H'1"), 1);
  EXPECT_EQ(CReadWriteTable::deleteHandledEx(false, "H'1"), 1);
}

TEST_F(ReadWriteTableTest, AnswersHandInAndReset) {
  WriteStructure();
  // Both rows start unhandled and without input, so there are empty ones to report but no answers
  // yet.
  EXPECT_TRUE(CReadWriteTable::hasUnhandledEmpty(false, "H'1", ""));
  EXPECT_FALSE(CReadWriteTable::hasUnhandledAnswers(false, "H'1", ""));
  EXPECT_EQ(CReadWriteTable::saveInput(false, "H'1", "C1", "Q1", 2, 1, "it's", 1.5), 1);
  EXPECT_TRUE(CReadWriteTable::hasUnhandledAnswers(false, "H'1", "C1"));
  EXPECT_FALSE(CReadWriteTable::hasUnhandledAnswers(false, "H'1", "C2"));

  std::vector<RwAnswerRow> open;
  // The count is 2 because the row that is still empty is returned along with the answered one.
  // The loop looks for the sub-info by its pre-order, so the test does not depend on row order.
  EXPECT_EQ(CReadWriteTable::getUnhandled(false, "H'1", "", open), 2);
  bool sawSub = false;
  for (const RwAnswerRow& row : open) {
    if (row.PreOrder == 2) {
      sawSub = true;
      EXPECT_EQ(row.Order, 1);
      EXPECT_EQ(row.Input, "it's");
    }
  }
  EXPECT_TRUE(sawSub);

  EXPECT_EQ(CReadWriteTable::countAnswered("C1", false), 1);
  // One of the two rows has an input, so 1 / 2 gives 50. A combination without rows gives 0
  // instead of a division by zero.
  EXPECT_FLOAT_EQ(CReadWriteTable::getCompletionPercent("C1", false), 50);
  EXPECT_FLOAT_EQ(CReadWriteTable::getCompletionPercent("none", false), 0);

  RwResultRow scored;
  scored.CombID = "C1";
  scored.QuesID = "Q1";
  scored.Order = "1";
  scored.Input = "B";
  scored.Point = 5;
  RwResultRow missing = scored;
  missing.Order = "9";
  // No row has the key "9", so that update fails and is logged, yet the batch still returns 0 and
  // the score for "1" is kept. A caller learns of the missing row only from the log.
  EXPECT_EQ(CReadWriteTable::saveResults({scored, missing}, false), 0);
  EXPECT_NE(Log().find("updateScore fail"), std::string::npos);
  // Nothing here called setHandled, so it is saveResults that marks a scored row as handled.
  EXPECT_TRUE(CReadWriteTable::isHandled(false, "H'1", "C1", "Q1", -1, 1));
  // 5 from the scored row and 1.5 from the saved input. The infos' own Point of 5 is not counted,
  // or the sum would be higher.
  EXPECT_FLOAT_EQ(CReadWriteTable::sumPoints("C1", false), 6.5f);
  EXPECT_EQ(CReadWriteTable::countNotFull("C1"), 1);  // 1.5 of 5

  CString time = "unchanged";
  // An unknown homework leaves the output as the caller set it, so callers must give it a starting
  // value. A found time has 19 characters, as in "2030-01-01 00:00:00".
  CReadWriteTable::getLastTime(false, "nobody", time);
  EXPECT_EQ(time, "unchanged");
  CReadWriteTable::getLastTime(false, "H'1", time);
  EXPECT_EQ(time.GetLength(), 19);

  EXPECT_EQ(CReadWriteTable::resetResults(false, "H'1"), 2);
  EXPECT_EQ(CReadWriteTable::countAnswered("C1", false), 0);
  EXPECT_FALSE(CReadWriteTable::isHandled(false, "H'1", "C1", "Q1", -1, 1));
}

TEST_F(ReadWriteTableTest, CompletionOfFourRowsWithOneAnswered) {
  // No combination or info is written, only result rows, so the percentage comes from those alone:
  // 1 of 4 is 25. The rows are stored under true, and the same id under false therefore gives 0.
  for (int i = 1; i <= 4; ++i) {
    RwResultRow row;
    row.CombID = "C4";
    row.QuesID = "Q";
    row.Order = CReadWriteTable::makeOrderKey(-1, i);
    row.Input = i == 1 ? "x" : "";
    CReadWriteTable::insertResult(row, true);
  }
  EXPECT_FLOAT_EQ(CReadWriteTable::getCompletionPercent("C4", true), 25);
  EXPECT_FLOAT_EQ(CReadWriteTable::getCompletionPercent("C4", false), 0);
}

TEST_F(ReadWriteTableTest, LookupsAndTheirNoneValues) {
  WriteStructure();
  EXPECT_EQ(CReadWriteTable::getQuestionType("Q1"), 3);
  EXPECT_EQ(CReadWriteTable::getQuestionType("missing"), 0);
  EXPECT_EQ(CReadWriteTable::getPreOrder("C1", "Q1", 1), -1);  // the top-level info is found first
  // -1 is also the answer for an unknown question, so the result alone does not tell a top-level
  // info from a missing one.
  EXPECT_EQ(CReadWriteTable::getPreOrder("C1", "Q9", 1), -1);
  // Only the sub-info gets type 7, so reading 7 back shows that the pre-order takes part in the
  // lookup.
  Exec("update RW_Info set Type = 7 where PreOrder = 2");
  EXPECT_EQ(CReadWriteTable::getInfoType("C1", "Q1", 2, 1), 7);
  std::vector<CString> ids;
  CReadWriteTable::getAllQuestionIds(ids);
  EXPECT_EQ(ids, std::vector<CString>{"Q1"});
}

TEST_F(ReadWriteTableTest, EssayIdsOfHomeworkAndExam) {
  Exec("insert into Essay_HW (HomeworkID, EssayID) values ('H''1', 'E1')");
  Exec("insert into Essay_Write (ExamID, EssayID) values ('X1', 'E2')");
  std::vector<CString> ids;
  EXPECT_EQ(CReadWriteTable::getEssayIds("Essay_HW", "H'1", ids), 0);
  // Ids are appended: the second call adds E2 behind E1 and does not clear the list. The refused
  // table name below returns -1 and leaves both in place.
  EXPECT_EQ(CReadWriteTable::getEssayIds("Essay_Write", "X1", ids), 0);
  EXPECT_EQ(ids, (std::vector<CString>{"E1", "E2"}));
  EXPECT_EQ(CReadWriteTable::getEssayIds("Essay_HW; drop table RW_Comb", "H'1", ids), -1);
  EXPECT_EQ(ids.size(), 2u);
}

TEST_F(ReadWriteTableTest, WritingExamRows) {
  RWStructRow row;
  row.ExamID = "X1";
  row.Type = "10";
  row.column = "第一组";
  row.Name = "first";
  row.Point = 70;
  row.AvgPoint = 60;
  row.Order = 2;
  EXPECT_EQ(CReadWriteTable::saveStructRow(row), 1);
  RWStructRow second = row;
  second.Name = "second";
  second.SubmitTime = "2026-01-02 03:04:05";
  CReadWriteTable::saveStructRow(second);
  RWStructRow hidden = row;
  hidden.column = "隐藏";
  hidden.Hide = 1;
  CReadWriteTable::saveStructRow(hidden);

  RWStructRow back;
  // The return value counts all rows of the exam, the hidden one included, while a single row is
  // filled in. The column list below differs: it names "第一组" once for its two rows and omits the
  // hidden column.
  EXPECT_EQ(CReadWriteTable::getStruct("X1", back), 3);
  EXPECT_EQ(back.ExamID, "X1");
  EXPECT_EQ(CReadWriteTable::getStructColumns("10"), std::vector<CString>{"第一组"});

  // Starting again without the hidden row leaves two, and the one saved last is the one that
  // getStruct hands back.
  CReadWriteTable::clearStruct();
  CReadWriteTable::saveStructRow(row);
  CReadWriteTable::saveStructRow(second);
  EXPECT_EQ(CReadWriteTable::getStruct("X1", back), 2);
  EXPECT_EQ(back.Name, "second");
  EXPECT_EQ(back.SubmitTime, "2026-01-02 03:04:05");

  // Point and SubmitTime are left unset here, and the stored 70 and time must survive the update.
  // AvgPoint goes from 60 to 80 in both rows of the exam, hence the result 2.
  RWStructRow update;
  update.ExamID = "X1";
  update.AvgPoint = 80;
  update.Complete = 100;
  update.TotalPoint = 15;
  EXPECT_EQ(CReadWriteTable::updateStruct(update), 2);
  CReadWriteTable::getStruct("X1", back);
  EXPECT_DOUBLE_EQ(back.Point, 70);
  EXPECT_DOUBLE_EQ(back.AvgPoint, 80);
  EXPECT_DOUBLE_EQ(back.Complete, 100);
  EXPECT_EQ(back.SubmitTime, "2026-01-02 03:04:05");
  EXPECT_EQ(back.Update.GetLength(), 19);
  EXPECT_EQ(Int("select count(*) from RW_Struct where [Update] is null or [Update] = ''"), 0);
}

}  // namespace
