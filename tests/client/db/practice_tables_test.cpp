// Courseware pages, set columns and the word practice tables against a copy of the shipped
// database.
#include <gtest/gtest.h>

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/ppt_page_table.h"
#include "client/db/resource_rows.h"
#include "client/db/set_column_table.h"
#include "client/db/vek_global_db.h"
#include "client/db/word_prac_hist_table.h"
#include "client/db/word_struct_table.h"

namespace {

class PracticeTablesTest : public DbFixture {
 protected:
  // The caption repeats the id, and Order is left unset because the table numbers the pages itself
  // as they are inserted.
  static PptPageRow Page(const char* ppt, const char* id, const char* pid, const char* ppr = "") {
    PptPageRow row;
    row.PptID = ppt;
    row.Id = id;
    row.PId = pid;
    row.Ppr = ppr;
    row.Caption = id;
    return row;
  }
  // The names are fixed filler; the tests tell rows apart by the two level ids, the resource and
  // the order.
  static SetColumnRow Column(const char* l1, const char* l2, const char* res, int order) {
    SetColumnRow row;
    row.L1_id = l1;
    row.L1_name = "一级";
    row.L2_id = l2;
    row.L2_name = "二级";
    row.Order = order;
    row.ResID = res;
    return row;
  }
};

TEST_F(PracticeTablesTest, ClearAllRestartsPageOrderAndPagesKeepInsertionOrder) {
  // Two old pages use up order numbers first, so that the minimum of 1 checked further down proves
  // the restart after clearAll.
  CPptPageTable::insertPage(Page("P1", "old1", ""));
  CPptPageTable::insertPage(Page("P1", "old2", "old1"));
  EXPECT_EQ(CPptPageTable::clearAll(), 1);
  EXPECT_FALSE(CPptPageTable::hasPages("P1"));
  CPptPageTable::insertPage(Page("P1", "s1", ""));
  CPptPageTable::insertPage(Page("P1", "p2", "s1"));
  CPptPageTable::insertPage(Page("P1", "p1", "s1"));
  CPptPageTable::insertPage(Page("P2", "x", ""));
  EXPECT_EQ(Int("select min([Order]) from PptPage"), 1);

  std::vector<PptPageRow> pages;
  // The page of P2 is not counted. p2 comes before p1, so the pages follow their order of
  // insertion and not their ids.
  ASSERT_EQ(CPptPageTable::getPages("P1", pages), 3);
  EXPECT_EQ(pages[0].Id, "s1");
  EXPECT_EQ(pages[1].Id, "p2");
  EXPECT_EQ(pages[2].Id, "p1");
  EXPECT_EQ(pages[2].PId, "s1");
  EXPECT_TRUE(CPptPageTable::hasPages("P2"));

  // The mapping pass selects the page by Id.
  PptPageRow update = Page("", "p1", "", "[]");
  update.Html = "p1.html";
  // The update row has an empty courseware id and parent id, and still finds its page, so page ids
  // must be unique across coursewares for this call.
  EXPECT_EQ(CPptPageTable::updatePage(update), 1);
  pages.clear();
  CPptPageTable::getPages("P1", pages);
  EXPECT_EQ(pages[2].Html, "p1.html");
  EXPECT_EQ(pages[2].Ppr, "[]");
}

TEST_F(PracticeTablesTest, PprEntriesTakeThreePartNamesAndCountPagesWithAList) {
  CPptPageTable::insertPage(Page("C1", "a", "s", R"([{"name":"90001_E17_2.ppr"},{"name":"loose.ppr"},{"x":1}])"));
  CPptPageTable::insertPage(Page("C1", "b", "s", ""));
  std::vector<SixFieldRow> entries;
  // The result counts pages that have a list, not entries: page b has none and is left out.
  // "90001_E17_2.ppr" splits at the underscores into two texts and the number 2; the name without
  // three parts and the object without a name are skipped.
  EXPECT_EQ(CPptPageTable::getPprEntries("C1", entries), 1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Text2, "90001");
  EXPECT_EQ(entries[0].Text3, "E17");
  EXPECT_EQ(entries[0].Int, 2);

  // A list that does not parse adds nothing but its page still counts; other pages are read.
  CPptPageTable::insertPage(Page("C2", "c", "s", "[{\"name\":"));
  CPptPageTable::insertPage(Page("C2", "d", "s", R"([{"name":"1_2_3.ppr"}])"));
  entries.clear();
  // Both pages have a list, so the result is 2, though only "1_2_3.ppr" gives an entry. A caller
  // must not take the result for the size of the vector.
  EXPECT_EQ(CPptPageTable::getPprEntries("C2", entries), 2);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Int, 3);
}

TEST_F(PracticeTablesTest, ColumnReadsByLevelAndResource) {
  CSetColumnTable::insertRow(Column("1", "3", "R1", 2));
  CSetColumnTable::insertRow(Column("1", "5", "R1", 1));
  CSetColumnTable::insertRow(Column("1", "5", "R2", 1));
  SetColumnRow withText = Column("2", "3", "R2", 4);
  withText.Text = "说明";
  // The third decimal is there on purpose: 12.345 comes back below as 12.35, rounded to two
  // places.
  withText.Complete = 12.345;
  CSetColumnTable::insertRow(withText);

  // The answer does not follow [Order]: column 3 with order 2 stands before column 5 with order 1.
  // The same columns of R2 stay out.
  auto list = CSetColumnTable::getByLevel2List({"3", "5"}, "R1");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].L2_id, "3");
  EXPECT_EQ(list[1].L2_id, "5");
  EXPECT_EQ(list[0].L1_name, "一级");

  // An empty resource id means the active entry of the rows handed; a given one is kept.
  SignedInSessionRecord session;
  ResourceRows resources(&session);
  ResourceRow active;
  active.ID = "item1";
  active.ResID = "R1";
  resources.SetCurrentUserInfo(active);
  // The empty resource id is replaced by R1 of the active entry, so the R2 row with level-1 id 1
  // is not among the two.
  auto level1 = CSetColumnTable::getByLevel1("1", "", resources);
  ASSERT_EQ(level1.size(), 2u);
  EXPECT_EQ(level1[0].L2_id, "5");  // by [Order]
  EXPECT_EQ(CSetColumnTable::getByLevel1("1", "R2", resources).size(), 1u);

  // Level-2 id 3 exists under both resources; R2 picks the row whose level-1 id is 2.
  SetColumnRow r2 = CSetColumnTable::getByLevel2("3", "R2");
  EXPECT_EQ(r2.L1_id, "2");
  EXPECT_EQ(r2.Text, "说明");
  EXPECT_DOUBLE_EQ(r2.Complete, 12.35);
  // A miss gives a default row, recognised by its empty level-1 id.
  EXPECT_TRUE(CSetColumnTable::getByLevel2("77", "").L1_id.IsEmpty());
  // A quote in the resource id stays inside its literal.
  EXPECT_TRUE(CSetColumnTable::getByLevel2("3", "R1' or '1'='1").L1_id.IsEmpty());

  // The result is the number of rows removed. Four were inserted and two belonged to R1, which
  // leaves the two of R2.
  EXPECT_EQ(CSetColumnTable::deleteResource("R1"), 2);
  EXPECT_EQ(Int("select count(*) from setcolumn"), 2);
}

TEST_F(PracticeTablesTest, SetDownloadedMarksOnlyTheListedColumnsOfTheResource) {
  CSetColumnTable::insertRow(Column("1", "3", "R1", 1));
  CSetColumnTable::insertRow(Column("1", "5", "R1", 2));
  CSetColumnTable::insertRow(Column("1", "6", "R1", 3));
  CSetColumnTable::insertRow(Column("1", "3", "R2", 1));
  // The empty parts between and after the commas are skipped. The list names level-2 ids, so the
  // same id 3 under R2 must stay unmarked.
  CSetColumnTable::setDownloaded("3,,5,", "R1");
  EXPECT_EQ(Int("select count(*) from setcolumn where downloaded = 1"), 2);
  EXPECT_EQ(Int("select downloaded from setcolumn where l2_id = '6'"), 0);
  EXPECT_EQ(Int("select downloaded from setcolumn where resid = 'R2'"), 0);
}

TEST_F(PracticeTablesTest, WritingAndOpenableTypes) {
  // The first argument is the level-1 id, which decides below: 3 marks a writing column, while 2
  // and 7 do not.
  CSetColumnTable::insertRow(Column("3", "41", "R1", 1));
  CSetColumnTable::insertRow(Column("2", "4", "R1", 2));
  CSetColumnTable::insertRow(Column("7", "7", "R1", 3));
  EXPECT_TRUE(CSetColumnTable::isWriteType("41"));
  EXPECT_FALSE(CSetColumnTable::isWriteType("4"));
  // No row exists for 50, and without one the code does not count as a writing type.
  EXPECT_FALSE(CSetColumnTable::isWriteType("50"));

  struct Case {
    const char* code;
    bool expected;
  } cases[] = {
      {"10", false},   // listed, no row
      {"159", false},  // listed, no row
      {"109", false},  // dubbing, no row
      {"20", true},    // neither, no row
      {"4", true},     // listed but its row's level-1 id is 2
      {"41", true},    // level-1 id 3
      {"7", false},    // a row with another level-1 id
  };
  // A stored row is decided by its level-1 id, where 2 and 3 pass and 7 does not. Without a row
  // the listed codes and dubbing are refused, and an unlisted code such as 20 passes.
  for (const Case& c : cases) EXPECT_EQ(CSetColumnTable::checkColumnType(c.code, "R1"), c.expected) << c.code;
}

TEST_F(PracticeTablesTest, IsWriteTypeOfWritingModulesMakesNoQuery) {
  // With the database unreachable any query would fail and log.
  CBaseOpr::SetAppDirectoryForTest(dir_ + "/missing");
  VekGlobal::ResetDatabaseForTest();
  // The log may already hold such lines, so the test compares with this count instead of with
  // zero.
  const int before = Count(Log(), "ERR in DB") + Count(Log(), "Retry in DB");
  EXPECT_TRUE(CSetColumnTable::isWriteType("12"));
  EXPECT_TRUE(CSetColumnTable::isWriteType("10"));
  EXPECT_EQ(Count(Log(), "ERR in DB") + Count(Log(), "Retry in DB"), before);
  // Any other code asks the table, which here fails.
  EXPECT_FALSE(CSetColumnTable::isWriteType("50"));
  // The counter check for the test itself: a code that does need a query leaves a trace in the
  // log, so the unchanged count above means something.
  EXPECT_GT(Count(Log(), "ERR in DB") + Count(Log(), "Retry in DB"), before);
}

TEST_F(PracticeTablesTest, WordPracticeSaveAndResume) {
  // The practice window's save: the unit's old rows go, then every stage in one transaction.
  CWordPracHistTable::saveQuestions({WordPracHistRow{}}, 8, 1, 0);
  EXPECT_FALSE(CWordPracHistTable::hasUnfinished(9));
  // The row saved just before is removed here, so the counts below see only the stages saved next.
  CWordPracHistTable::deleteUnit(8);
  std::vector<WordPracHistRow> stage1(3);
  for (int i = 0; i < 3; ++i) {
    stage1[i].QuesID = 100 + i;
    // The word ids become 10, 11, 10: three questions on two words, which is why countWords gives
    // 2 while getQuestions gives 3.
    stage1[i].WordID = 10 + i % 2;
    stage1[i].Finish = 1;
    stage1[i].Option = "a|b'c";
  }
  CBaseOpr::beginTrans();
  CWordPracHistTable::saveQuestions(stage1, 8, 1, 1);
  // A stage without questions is a valid save and adds no row.
  CWordPracHistTable::saveQuestions({}, 8, 2, 1);
  ASSERT_TRUE(CBaseOpr::commitTrans());

  // The test never sets Ord; the save fills it with the position in the vector, starting at 0.
  EXPECT_EQ(Text("select group_concat(Ord) from (select Ord from WordPracHist where UnitID=8 order by QuesID)"),
            "0,1,2");
  EXPECT_FALSE(CWordPracHistTable::hasUnfinished(8));
  std::vector<WordPracHistRow> back;
  EXPECT_EQ(CWordPracHistTable::getQuestions(back, 8, 1), 3);
  EXPECT_EQ(back[2].QuesID, 102);
  EXPECT_EQ(back[2].Option, "a|b'c");
  EXPECT_EQ(CWordPracHistTable::getFullMode(8), 1);
  // A unit without rows answers 0, just like one that was saved without full mode.
  EXPECT_EQ(CWordPracHistTable::getFullMode(9), 0);
  EXPECT_EQ(CWordPracHistTable::countWords(8), 2);
  EXPECT_EQ(CWordPracHistTable::getWordIds(8).size(), 2u);

  Exec("update WordPracHist set finish = 0 where QuesID = 101");
  // One question with finish 0 is enough to make the whole unit unfinished.
  EXPECT_TRUE(CWordPracHistTable::hasUnfinished(8));
  EXPECT_EQ(CWordPracHistTable::deleteUnit(8), 3);

  // A row the database refuses ends the save with 0; the rows after it are not tried.
  Exec("create trigger refuse_word_row before insert on WordPracHist when new.QuesID = 7 "
       "begin select raise(abort, 'refused'); end");
  // Outside a transaction the rows are stored one by one: 6 is in the table when 7 is refused, and
  // 8 is never reached. A caller who wants all or nothing has to open a transaction first, as the
  // save above does.
  std::vector<WordPracHistRow> rows(3);
  rows[0].QuesID = 6;
  rows[1].QuesID = 7;
  rows[2].QuesID = 8;
  EXPECT_EQ(CWordPracHistTable::saveQuestions(rows, 8, 3, 0), 0);
  EXPECT_EQ(Text("select group_concat(QuesID) from WordPracHist where UnitID=8"), "6");
  Exec("drop trigger refuse_word_row");
}

TEST_F(PracticeTablesTest, WordStructRowsColumnsAndMissingIds) {
  WordStructRow a;
  a.ID = 1;
  a.Column = "Unit 1 'A'";
  a.Name = "Words";
  a.Order = 2;
  a.FirstColumnID = "3";
  a.Update = "2026-01-01 00:00:00";
  WordStructRow b = a;
  b.ID = 2;
  b.Column = "Unit 2";
  b.Order = 1;
  // The hidden row shares the column and the order of a, so only the Hide flag can keep it out of
  // the lists.
  WordStructRow hidden = a;
  hidden.ID = 3;
  hidden.Hide = 1;
  EXPECT_EQ(CWordStructTable::saveRows({a, b, hidden}), 1);

  auto columns = CWordStructTable::getColumns();
  // Three rows give two columns, and "Unit 2" leads because its order 1 is below the 2 of the
  // other.
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0], "Unit 2");
  auto rows = CWordStructTable::getRows("Unit 1 'A'");
  // The column has two stored rows, but the hidden one is not returned. The quotes in the name
  // also have to survive the query.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ID, 1);
  EXPECT_EQ(rows[0].FirstColumnID, "3");
  EXPECT_EQ(rows[0].Update, "2026-01-01 00:00:00");
  // An empty column name means no filter; the result is then both visible rows.
  EXPECT_EQ(CWordStructTable::getRows("").size(), 2u);

  EXPECT_EQ(CWordStructTable::setComplete(2, 60), 1);
  EXPECT_EQ(CWordStructTable::getById(2).Complete, 60);
  EXPECT_EQ(CWordStructTable::getName(1), "Words");
  EXPECT_EQ(CWordStructTable::getName(99), "");
  WordStructRow missing = CWordStructTable::getById(99);
  // An unknown id gives a default row with ID 0 instead of an error.
  EXPECT_EQ(missing.ID, 0);
  EXPECT_TRUE(missing.Name.IsEmpty());
  // The delete takes the hidden row too, hence 3 and not the 2 that the readers show.
  EXPECT_EQ(CWordStructTable::deleteAll(), 3);
}

}  // namespace
