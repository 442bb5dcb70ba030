// The essay tables on a copy of the shipped database: essays with their sub-topics, the stored
// draft on re-adding, the homework and exam rows with their kind checks, the list loaders, the
// counting and deleting operations, and quoting of every text.
#include <gtest/gtest.h>

#include <memory>

#include "client/db/essay_table.h"
#include "tests/client/db/testutil/db_fixture.h"

namespace {

// The helpers fill in the identifying fields and leave the rest at their defaults, so a test shows
// just the values it cares about. Homework and exam rows are shared pointers because AddExRow
// writes stored values back into the caller's row, and an EssayRow holds such a row by shared
// pointer.
class EssayTableTest : public DbFixture {
 protected:
  static EssayRow Essay(const char* id, const char* name = "n") {
    EssayRow r;
    r.EssayID = id;
    r.Name = name;
    return r;
  }
  static std::shared_ptr<EssayHwRow> Hw(const char* homework, const char* essay) {
    auto r = std::make_shared<EssayHwRow>();
    r->HomeworkID = homework;
    r->EssayID = essay;
    return r;
  }
  static std::shared_ptr<EssayWriteRow> Write(const char* exam, const char* essay) {
    auto r = std::make_shared<EssayWriteRow>();
    r->ExamID = exam;
    r->EssayID = essay;
    return r;
  }
};

TEST_F(EssayTableTest, AddEssayInsertsAllColumnsThenRewritesKeepingTheStoredDraft) {
  // Quotes in the id and the texts would end an SQL string early if a statement were built without
  // doubling them.
  EssayRow r = Essay("e'1", "it's mine");
  r.ScoreType = "st";
  r.Column = "col";
  r.BackendName = "back";
  r.Cover = "cover";
  r.Instruction = "ins";
  r.Desc = "d'esc";
  r.Draft = "first draft";
  r.MaxScore = 15;
  r.Point = 12.5;
  r.AvgPoint = 11;
  r.SeqID = "s1";
  r.CreateTime = "2024";
  r.Order = 4;
  r.Hide = 1;
  r.IsNew = 1;
  r.HasChild = 0;
  r.ActiveChildID = "a1";
  r.ChildIDList = "";
  ASSERT_EQ(EssayTbl::AddEssay(r), 1);
  EssayRow got;
  ASSERT_EQ(EssayTbl::GetEssay("e'1", got), 1);
  EXPECT_EQ(got.Name, "it's mine");
  EXPECT_EQ(got.Desc, "d'esc");
  EXPECT_EQ(got.Draft, "first draft");
  EXPECT_EQ(got.Column, "col");
  EXPECT_DOUBLE_EQ(got.Point, 12.5);
  EXPECT_EQ(got.Order, 4);
  EXPECT_EQ(got.Hide, 1);
  EXPECT_EQ(got.IsNew, 0) << "IsNew is not read back";
  // Read straight from the table to show that the insert did write the flag, even though GetEssay
  // leaves it out.
  EXPECT_EQ(Int("select IsNew from essay where EssayID='e''1'"), 1);
  EXPECT_EQ(got.ActiveChildID, "a1");

  // Re-adding: the stored draft stays; conditional columns only when given; the others rewritten.
  EssayRow again = Essay("e'1", "renamed");
  // The fields not set here are empty or zero. For some columns that means "not given", for others
  // it is a value to be written, and the checks after the second AddEssay separate the two groups.
  again.Draft = "other draft";
  again.Instruction = "new ins";
  again.MaxScore = 20;
  again.Order = 0;
  again.ActiveChildID = "ignored";
  ASSERT_EQ(EssayTbl::AddEssay(again), 1);
  EXPECT_EQ(Int("select count(*) from essay"), 1);
  EssayRow after;
  ASSERT_EQ(EssayTbl::GetEssay("e'1", after), 1);
  EXPECT_EQ(after.Draft, "first draft");
  EXPECT_EQ(after.Name, "renamed");
  EXPECT_EQ(after.Instruction, "new ins");
  // Desc and Point are rewritten without a condition, so a re-add that leaves them out wipes them.
  EXPECT_EQ(after.Desc, "");
  EXPECT_DOUBLE_EQ(after.MaxScore, 20);
  EXPECT_DOUBLE_EQ(after.Point, 0);
  // ScoreType, Column, Cover and BackendName survive because the new row had them empty, and Order
  // stays 4 because 0 counts as not given.
  EXPECT_EQ(after.ScoreType, "st");
  EXPECT_EQ(after.Column, "col");
  EXPECT_EQ(after.Cover, "cover");
  EXPECT_EQ(after.BackendName, "back");
  EXPECT_EQ(after.Order, 4);
  EXPECT_EQ(after.Hide, 1);
  // The new row did name a sub-topic, but a re-add does not write this column; SetActiveChild is
  // the call that changes it.
  EXPECT_EQ(after.ActiveChildID, "a1");

  again.Column = "col2";
  again.Order = 7;
  // The row still carries "other draft" here: AddEssay kept the stored draft in the table without
  // copying it into the caller's row, unlike AddExRow further down.
  EssayTbl::UpdateEssay(again);
  ASSERT_EQ(EssayTbl::GetEssay("e'1", after), 1);
  EXPECT_EQ(after.Column, "col2");
  EXPECT_EQ(after.Order, 7);
  EXPECT_EQ(after.Draft, "other draft") << "UpdateEssay itself writes the draft";
}

TEST_F(EssayTableTest, SubTopicsLoadFromTheChildListSkippingMissingAndEmptyIds) {
  EssayRow r = Essay("e1");
  r.HasChild = 1;
  // k2 gets no row in EssayChild and the trailing comma yields an empty id. Both are passed over,
  // which leaves one child out of three pieces.
  r.ChildIDList = "k1,k2,";
  EssayTbl::AddEssay(r);
  EssayRow child = Essay("k1");
  child.Desc = "topic one";
  ASSERT_EQ(EssayTbl::SaveEssayChild(child), 1);
  child.Desc = "topic one again";
  // Saving the same id again replaces the row, so the count stays at 1.
  EssayTbl::SaveEssayChild(child);
  EXPECT_EQ(Int("select count(*) from EssayChild"), 1);
  EssayRow got;
  ASSERT_EQ(EssayTbl::GetEssay("e1", got), 1);
  ASSERT_EQ(got.children.size(), 1u);
  EXPECT_EQ(got.children.begin()->first, "k1");
  EXPECT_EQ(got.children.begin()->second.Desc, "topic one again");

  EXPECT_EQ(EssayTbl::GetEssay("missing", got), 0);
  EXPECT_EQ(got.EssayID, "e1") << "a miss leaves the row as it was";

  // A copy shares the attached row and copies the children.
  got.exRow = Hw("h", "e1");
  // Changes made through exRow in one copy therefore show in the other, while the child maps are
  // independent.
  EssayRow copy = got;
  EXPECT_EQ(copy.exRow.get(), got.exRow.get());
  copy.children.clear();
  EXPECT_EQ(got.children.size(), 1u);
}

TEST_F(EssayTableTest, EssayUpdatesAndListsByColumn) {
  EssayRow a = Essay("a", "A");
  a.Column = "写作";
  a.Order = 2;
  EssayRow b = Essay("b", "B");
  b.Column = "other";
  b.Order = 1;
  EssayTbl::AddEssay(a);
  EssayTbl::AddEssay(b);
  EXPECT_EQ(EssayTbl::UpdateDraft("a", "dr'aft"), 1);
  // The average comes first and the essay's own point second, as the two checks on the loaded row
  // show.
  EXPECT_EQ(EssayTbl::UpdatePoint("a", 7.5f, 8.5f), 1);
  EXPECT_EQ(EssayTbl::UpdateSeqID("a", "s'q"), 1);
  // Passing a child list also turns HasChild on in the table, and the name stays "A".
  EXPECT_EQ(EssayTbl::UpdateEssayInfo("ins", "", "desc", 30.f, "a", "c1,c2"), 1);
  // An empty column name means no filter. Essay b comes first with Order 1, although it was added
  // after a.
  std::vector<EssayRow> all = EssayTbl::GetEssayList("");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].EssayID, "b");
  std::vector<EssayRow> col = EssayTbl::GetEssayList("写作");
  ASSERT_EQ(col.size(), 1u);
  EXPECT_EQ(col[0].Draft, "dr'aft");
  EXPECT_DOUBLE_EQ(col[0].AvgPoint, 7.5);
  EXPECT_DOUBLE_EQ(col[0].Point, 8.5);
  EXPECT_EQ(col[0].SeqID, "s'q");
  EXPECT_EQ(col[0].Name, "A");
  EXPECT_DOUBLE_EQ(col[0].MaxScore, 30);
  EXPECT_EQ(col[0].HasChild, 0) << "the list leaves HasChild at its default";
  EXPECT_EQ(Int("select HasChild from essay where EssayID='a'"), 1);
  // The whole text is compared as a column name, so it matches no row.
  EXPECT_EQ(EssayTbl::GetEssayList("' or 1=1 --").size(), 0u);
}

TEST_F(EssayTableTest, ExRowsKeepCreateTimeAlwaysAndDraftOnlyWhenTheNewOneIsEmpty) {
  auto first = Hw("h'1", "e'1");
  first->Draft = "draft one";
  first->MaxScore = 20;
  first->Name = "作文";
  first->ModuleName = "mod";
  ASSERT_EQ(EssayTbl::AddExRow(first), 1);
  const std::string created = Text("select CreateTime from Essay_HW");
  EXPECT_EQ(created.size(), 19u) << created;  // "%Y-%m-%d %H:%M:%S"
  // A time far in the past makes the next check meaningful: two adds within the same second would
  // otherwise carry equal times whether or not the first was kept.
  Exec("update Essay_HW set CreateTime='2020-01-01 00:00:00'");

  auto again = Hw("h'1", "e'1");
  // The draft stays empty here, which is the case where the stored one is taken over, both in the
  // table and in this object.
  again->Point = 9;
  again->CreateTime = "ignored";
  ASSERT_EQ(EssayTbl::AddExRow(again), 1);
  EXPECT_EQ(again->Draft, "draft one") << "the caller sees the stored draft";
  EXPECT_EQ(again->CreateTime, "2020-01-01 00:00:00");
  EXPECT_EQ(Int("select count(*) from Essay_HW"), 1);
  // Point is rewritten to 9, while the maximum, the name and the module name stay because the new
  // row gives none of them.
  EXPECT_EQ(Text("select Draft||'|'||Point||'|'||MaxScore||'|'||name||'|'||ModuleName from Essay_HW"),
            "draft one|9.0|20.0|作文|mod");

  auto third = Hw("h'1", "e'1");
  // A draft that is not empty replaces the stored one, and the creation time still stays.
  third->Draft = "draft two";
  EssayTbl::AddExRow(third);
  EXPECT_EQ(Text("select Draft||'|'||CreateTime from Essay_HW"), "draft two|2020-01-01 00:00:00");

  // The same essay in an exam is its own row.
  auto exam = Write("x1", "e'1");
  exam->ModuleID = "m9";
  ASSERT_EQ(EssayTbl::AddExRow(exam), 1);
  // The kind of row passed in has to fit the table named in the call, so an exam row is created
  // for Essay_Write.
  auto loaded = std::make_shared<EssayWriteRow>();
  ASSERT_EQ(EssayTbl::LoadExRow("Essay_Write", "x1", "e'1", loaded), 1);
  EXPECT_EQ(loaded->ModuleID, "m9");
  EXPECT_EQ(loaded->ExamID, "x1");

  EXPECT_EQ(EssayTbl::AddExRow(nullptr), -1);
  EXPECT_EQ(EssayTbl::LoadExRow("Essay_HW", "h", "e", nullptr), -1);
  EXPECT_EQ(EssayTbl::UpdateExRow(nullptr), -1);
}

TEST_F(EssayTableTest, RowsOfTheWrongKindOrTableNeverReachAStatement) {
  // Both tables hold the same pair of ids, so a result of 0 below comes from the check of name and
  // kind and not from an empty table.
  EssayTbl::AddExRow(Hw("h1", "e1"));
  EssayTbl::AddExRow(Write("h1", "e1"));
  struct Case {
    const char* table;
    bool homeworkRow;
    int rows;
  } cases[] = {
      {"Essay_HW", false, 0}, {"Essay_Write", true, 0}, {"Essay_HW", true, 1},  {"essay_hw", true, 1},
      {"Essay_Write", false, 1}, {"essay", true, 0},   {"Essay_HW where 1=1 --", true, 0},
  };
  for (const Case& c : cases) {
    std::shared_ptr<EssayExRow> row;
    if (c.homeworkRow) {
      row = std::make_shared<EssayHwRow>();
    } else {
      row = std::make_shared<EssayWriteRow>();
    }
    EXPECT_EQ(EssayTbl::LoadExRow(c.table, "h1", "e1", row), c.rows) << c.table << " " << c.homeworkRow;
    // A refused load leaves the row object untouched.
    EXPECT_EQ(row->EssayID, c.rows > 0 ? "e1" : "") << c.table;
  }
  EXPECT_EQ(EssayTbl::UpdateExDraft("Essay_HW; delete from essay_write", "h1", "e1", "x", ""), 0);
  EXPECT_EQ(EssayTbl::UpdateExSeqID("essay", "h1", "e1", "x"), 0);
  EXPECT_EQ(EssayTbl::CountLowScores("h1", "nope"), 0);
  EssayTbl::DeleteExRowsNotIn("h1", "nope", {"z"});
  // Neither the updates nor the delete with a wrong table name had an effect.
  EXPECT_EQ(Int("select count(*) from Essay_HW") + Int("select count(*) from Essay_Write"), 2);
  EXPECT_EQ(EssayTbl::AddExRow(std::make_shared<EssayExRow>()), -1) << "a row of neither kind";
}

TEST_F(EssayTableTest, FieldUpdatesTouchOnlyTheirTableAndId) {
  // Four rows, two in each table with matching ids, so that a write to the wrong table or the
  // wrong owner would show.
  for (const char* id : {"h1", "h2"}) {
    EssayTbl::AddExRow(Hw(id, "e1"));
    EssayTbl::AddExRow(Write(id, "e1"));
  }
  EXPECT_EQ(EssayTbl::UpdateExDraft("Essay_HW", "h1", "e1", "d'1", "k'1"), 1);
  // An empty sub-topic id leaves the stored one alone: the draft moves on to d2 while k'1 stays.
  EXPECT_EQ(EssayTbl::UpdateExDraft("Essay_HW", "h1", "e1", "d2", ""), 1);
  // The three numbers are the maximum, the average and the point, in that order.
  EXPECT_EQ(EssayTbl::UpdateExScore("Essay_Write", "h2", "e1", 20.f, 14.5f, 15.5f), 1);
  EXPECT_EQ(EssayTbl::UpdateExSeqID("Essay_Write", "h2", "e1", "s'9"), 1);
  EXPECT_EQ(EssayTbl::UpdateExPoint("Essay_HW", "h2", "e1", 3.25f), 1);
  EXPECT_EQ(Text("select Draft||'|'||ActiveChildID from Essay_HW where HomeworkID='h1'"), "d2|k'1");
  EXPECT_EQ(Text("select MaxScore||'|'||AvgPoint||'|'||Point||'|'||SeqID from Essay_Write where ExamID='h2'"),
            "20.0|14.5|15.5|s'9");
  EXPECT_EQ(Text("select Point from Essay_HW where HomeworkID='h2'"), "3.25");
  // The neighbouring row is unchanged. ifnull is needed because joining NULL with text gives NULL
  // in SQL.
  EXPECT_EQ(Text("select ifnull(SeqID,'')||Point from Essay_Write where ExamID='h1'"), "0.0");
  EXPECT_EQ(EssayTbl::UpdateExPoint("Essay_HW", "none", "e1", 1.f), 0);
}

TEST_F(EssayTableTest, UpdateExRowWritesMaxScoreAndNameOnlyWhenGiven) {
  auto r = Write("x", "e");
  r->MaxScore = 30;
  r->Name = "kept";
  EssayTbl::AddExRow(r);
  // No maximum and no name are set, so 30 and "kept" remain. The creation time is written as
  // given, whereas AddExRow puts the stored one back.
  auto change = Write("x", "e");
  change->Draft = "d";
  change->Point = 5;
  change->SeqID = "q";
  change->CreateTime = "t";
  ASSERT_EQ(EssayTbl::UpdateExRow(change), 1);
  EXPECT_EQ(Text("select MaxScore||'|'||name||'|'||Draft||'|'||Point||'|'||SeqID||'|'||CreateTime from Essay_Write"),
            "30.0|kept|d|5.0|q|t");
}

TEST_F(EssayTableTest, SetActiveChildChoosesItsTable) {
  EssayTbl::AddEssay(Essay("e1"));
  EssayTbl::AddExRow(Hw("h1", "e1"));
  EssayTbl::AddExRow(Write("x1", "e1"));
  struct Case {
    const char* homework;
    const char* exam;
    // A homework id wins over an exam id, and the essay's own row is used when neither is given.
    // Both "0" and the empty text count as not given.
    const char* table;
  } cases[] = {{"h1", "x1", "Essay_HW"}, {"0", "x1", "Essay_Write"}, {"", "x1", "Essay_Write"},
               {"0", "0", "essay"},       {"", "", "essay"}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case writes a different id, so a value left by an earlier case cannot make a later one
    // pass.
    const std::string child = "k" + std::to_string(++n);
    EXPECT_EQ(EssayTbl::SetActiveChild(c.homework, c.exam, "e1", child.c_str()), 1) << c.table;
    EXPECT_EQ(Text(std::string("select ActiveChildID from ") + c.table + " where EssayID='e1'"), child) << c.table;
  }
}

TEST_F(EssayTableTest, HomeworkAndExamListsAttachTheirRows) {
  EssayRow a = Essay("e1", "B name");
  a.Desc = "desc1";
  a.HasChild = 1;
  a.ChildIDList = "k1";
  a.Draft = "essay draft";
  EssayTbl::AddEssay(a);
  EssayTbl::AddEssay(Essay("e2"));
  auto h1 = Hw("h1", "e1");
  h1->Name = "B";
  h1->Draft = "hw draft";
  h1->Point = 8;
  h1->SeqID = "s1";
  h1->ModuleName = "模块";
  EssayTbl::AddExRow(h1);
  auto h2 = Hw("h1", "e2");
  h2->Name = "A";
  EssayTbl::AddExRow(h2);
  // Has no match in the essay table and is left out of the list, which is why the size below is 3:
  // the row already there plus e2 and e1.
  EssayTbl::AddExRow(Hw("h1", "not in essay"));
  EssayTbl::AddExRow(Hw("h2", "e1"));

  std::vector<EssayRow> list(1);  // appended to
  EssayTbl::GetHomeworkEssays("h1", list);
  ASSERT_EQ(list.size(), 3u);
  // The name in the homework row decides: "A" for e2 comes before "B" for e1. By the essays' own
  // names, "B name" and "n", the order would be the other way round.
  EXPECT_EQ(list[1].EssayID, "e2") << "ordered by name";
  const EssayRow& e1 = list[2];
  // The homework row's name replaces the essay's "B name", while the description and child list
  // come from the essay.
  EXPECT_EQ(e1.Name, "B");
  EXPECT_EQ(e1.Desc, "desc1");
  EXPECT_EQ(e1.HasChild, 1);
  EXPECT_EQ(e1.ChildIDList, "k1");
  EXPECT_EQ(e1.Draft, "") << "the draft is only in the attached row";
  // The attached row is held as its base type, so the cast also proves that the list created the
  // homework kind.
  const auto* hw = dynamic_cast<const EssayHwRow*>(e1.exRow.get());
  ASSERT_NE(hw, nullptr);
  EXPECT_EQ(hw->Draft, "hw draft");
  EXPECT_EQ(hw->HomeworkID, "h1");
  EXPECT_EQ(hw->ModuleName, "模块");
  EXPECT_DOUBLE_EQ(hw->Point, 8);
  EXPECT_EQ(hw->SeqID, "s1");

  EssayTbl::AddExRow(Write("x'1", "e1"));
  std::vector<EssayRow> exam;
  EssayTbl::GetExamEssays("x'1", exam);
  ASSERT_EQ(exam.size(), 1u);
  const auto* write = dynamic_cast<const EssayWriteRow*>(exam[0].exRow.get());
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->ExamID, "x'1");
}

TEST_F(EssayTableTest, EmptyDraftsAndLowScores) {
  // Neither an empty id nor a homework without rows counts as having an empty draft.
  EXPECT_FALSE(EssayTbl::HasEmptyDraft(""));
  EXPECT_FALSE(EssayTbl::HasEmptyDraft("h1"));
  auto d = Hw("h1", "e1");
  d->Draft = "text";
  EssayTbl::AddExRow(d);
  EXPECT_FALSE(EssayTbl::HasEmptyDraft("h1"));
  // One row with an empty draft is enough, although e1 has its text.
  EssayTbl::AddExRow(Hw("h1", "e2"));
  EXPECT_TRUE(EssayTbl::HasEmptyDraft("h1"));
  // The draft column is NULL here rather than empty text, and the check has to treat both alike.
  Exec("insert into Essay_HW (HomeworkID, EssayID) values ('h2', 'e1')");  // a link never given a draft
  EXPECT_TRUE(EssayTbl::HasEmptyDraft("h2"));

  struct Score {
    const char* essay;
    // The limit is 60 percent of the maximum: 59.9 of 100 is low, 60 of 100 is not, 0 of 20 is low
    // and 9 of 10 is not. Row c has a maximum of 0, so it has no percentage and is not counted.
    double point, max;
  } scores[] = {{"a", 59.9, 100}, {"b", 60, 100}, {"c", 5, 0}, {"d", 0, 20}, {"e", 9, 10}};
  for (const Score& s : scores) {
    auto r = Write("x1", s.essay);
    r->Point = s.point;
    r->MaxScore = s.max;
    EssayTbl::AddExRow(r);
  }
  // Scores 0 of 10, which is low, but it belongs to another exam and must not add to the count for
  // x1.
  auto other = Write("x2", "a");
  other->MaxScore = 10;
  EssayTbl::AddExRow(other);
  EXPECT_EQ(EssayTbl::CountLowScores("x1", "Essay_Write"), 2);  // a and d
  EXPECT_EQ(EssayTbl::CountLowScores("x1", "Essay_HW"), 0);
}

TEST_F(EssayTableTest, DeletesKeepListedIdsAndOtherOwners) {
  for (const char* id : {"a'1", "b", "c"}) EssayTbl::AddEssay(Essay(id));
  // An empty list of ids to keep deletes nothing. Read literally it would match each row and empty
  // the table.
  EXPECT_EQ(EssayTbl::DeleteEssaysNotIn({}), 0);
  EXPECT_EQ(Int("select count(*) from essay"), 3);
  EXPECT_EQ(EssayTbl::DeleteEssaysNotIn({"a'1", "c"}), 1);
  EXPECT_EQ(Int("select count(*) from essay"), 2);

  for (const char* id : {"a'1", "b"}) {
    EssayTbl::AddExRow(Write("x'1", id));
    EssayTbl::AddExRow(Write("x2", id));
  }
  EssayTbl::DeleteExRowsNotIn("x'1", "Essay_Write", {});
  EXPECT_EQ(Int("select count(*) from Essay_Write"), 4);
  // Removes b from exam x'1 and leaves the same essay in x2, since the delete is limited to one
  // owner.
  EssayTbl::DeleteExRowsNotIn("x'1", "Essay_Write", {"a'1"});
  EXPECT_EQ(Int("select count(*) from Essay_Write where ExamID='x''1'"), 1);
  EXPECT_EQ(Int("select count(*) from Essay_Write where ExamID='x2'"), 2);

  EssayTbl::AddExRow(Hw("h", "b"));
  EssayTbl::SaveEssayChild(Essay("k"));
  // Clears the essays and the homework rows together. Sub-topics and exam rows stay, so code that
  // wants those gone has to delete them separately.
  EXPECT_EQ(EssayTbl::ClearEssays(), 0);
  EXPECT_EQ(Int("select count(*) from essay") + Int("select count(*) from Essay_HW"), 0);
  EXPECT_EQ(Int("select count(*) from EssayChild"), 1);
  EXPECT_EQ(Int("select count(*) from Essay_Write"), 3);
}

TEST_F(EssayTableTest, MarkTargetIsTheChosenSubTopicUnderItsEssay) {
  EssayRow plain = Essay("p");
  EssayTbl::AddEssay(plain);
  EssayRow parent = Essay("e1");
  parent.HasChild = 1;
  parent.ChildIDList = "k1,k2";
  parent.ActiveChildID = "k-essay";
  EssayTbl::AddEssay(parent);
  auto hw = Hw("h1", "e1");
  EssayTbl::AddExRow(hw);
  // The same essay now has a different chosen sub-topic in its homework row, its exam row and its
  // own row, so each result shows which table was read.
  EssayTbl::SetActiveChild("h1", "", "e1", "k-hw");
  auto ex = Write("x1", "e1");
  EssayTbl::AddExRow(ex);
  EssayTbl::SetActiveChild("", "x1", "e1", "k-ex");

  struct Case {
    // Type 0 looks in the homework row, 1 in the exam row and 2 in the essay itself.
    int type;
    const char* id;
    const char* composition;
    const char* wantComposition;
    const char* wantParent;
  } cases[] = {
      {0, "h1", "p", "p", "keep"},     {1, "x1", "p", "p", "keep"},  {2, "m", "p", "p", "keep"},
      {0, "h1", "e1", "k-hw", "e1"},   {1, "x1", "e1", "k-ex", "e1"}, {2, "m", "e1", "k-essay", "e1"},
      {0, "none", "e1", "", ""},
  };
  for (const Case& c : cases) {
    CString composition = c.composition;
    // The starting value shows whether the call wrote to the parent at all; for a plain essay it
    // must still be there afterwards.
    CString parentId = "keep";
    EssayTbl::ResolveMarkTarget(c.type, c.id, composition, parentId);
    EXPECT_EQ(composition, c.wantComposition) << c.type << " " << c.composition;
    EXPECT_EQ(parentId, c.wantParent) << c.type << " " << c.composition;
  }
}

}  // namespace
