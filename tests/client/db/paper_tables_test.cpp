/*
 * Checks the table classes for papers, sections, section types and items, and the CTblOpr
 * operations that delete, clear or total rows across tables. The two builders make rows with fixed
 * filler values, so a test names only the keys and texts it cares about. Rows go in through the
 * table classes or through raw SQL and are then read back by a reader or counted with SQL.
 * Sections and items point to their paper by PaperID, while callers usually name a paper by its
 * publish number, so many lookups first depend on a stored paper row.
 */
#include "client/db/paper_tables.h"

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/tbl_opr.h"

namespace {

using PaperTablesTest = DbFixture;

// An id of 0 leaves the choice of the key to insertPaper; any other id is stored as given.
PaperRow Paper(int id, const char* publishNo) {
  PaperRow p;
  p.PaperID = id;
  p.Publish_no = publishNo;
  p.Paper_mc = "paper";
  p.Lev1_mc = "level one";
  p.Score_max = 100;
  return p;
}

// The PublishID is the publish number with "_1" added, so "A" is also found as "A_1". The itemMc
// text decides whether the row counts as a sub-item.
ItemRow Item(int id, int paperId, int secId, const char* itemMc, const char* publishNo) {
  ItemRow i;
  i.ItemID = id;
  i.PaperID = paperId;
  i.SecID = secId;
  i.Item_mc = itemMc;
  i.Publish_no = publishNo;
  i.PublishID = CString(publishNo) + "_1";
  i.Publish_xh = "1";
  i.Category = "read";
  i.Score_max = 2.5;
  i.Item_order = 3;
  return i;
}

// The first key in an empty table is 1. After a row with key 7 the next one is 8: numbering goes
// on from the largest key and does not fill the gap from 2 to 6.
TEST_F(PaperTablesTest, KeyZeroTakesLargestPlusOne) {
  ASSERT_EQ(CPaperTable::insertPaper(Paper(0, "P1")), 1);
  EXPECT_EQ(CPaperTable::getPaperIDByPubNo("P1"), 1);
  ASSERT_EQ(CPaperTable::insertPaper(Paper(7, "P7")), 1);
  EXPECT_EQ(CPaperTable::getPaperIDByPubNo("P7"), 7);
  ASSERT_EQ(CPaperTable::insertPaper(Paper(0, "P8")), 1);
  EXPECT_EQ(CPaperTable::getPaperIDByPubNo("P8"), 8);
  // An existing key fails and the table keeps its row.
  EXPECT_EQ(CPaperTable::insertPaper(Paper(7, "again")), CBaseOpr::kFailed);
  // The publish number still leads to key 7, so the refused insert did not overwrite the row.
  EXPECT_EQ(CPaperTable::getPaperIDByPubNo("P7"), 7);

  SectionRow s;
  s.PaperID = 1;
  s.Sec_mc = "第一节";
  // Both rows carry the key 0, so the next key has to be worked out anew for each row; otherwise
  // the second would collide with the first. The result 1 means success and is not the number of
  // rows.
  EXPECT_EQ(CSectionTable::insertSections({s, s}), 1);
  SecTypeRow t;
  t.PaperID = 1;
  t.SecTypeName = "Undefined";
  EXPECT_EQ(CSecTypeTable::insertSecType(t), 1);
  EXPECT_EQ(CItemTable::insertItems({Item(0, 1, 1, "subitem", "A"), Item(0, 1, 1, "subitem", "B")}), 1);
  EXPECT_EQ(Text("select group_concat(SecID) from Section"), "1,2");
  EXPECT_EQ(CSecTypeTable::getSecTypeID(1, "Undefined"), 1);
  EXPECT_EQ(Text("select group_concat(ItemID) from Item"), "1,2");
  // An empty list gives 0, which a caller must tell apart from the 1 for rows stored.
  EXPECT_EQ(CItemTable::insertItems({}), 0);
}

TEST_F(PaperTablesTest, ReadersFillOnlyWhenFound) {
  PaperRow p = Paper(3, "P3");
  CPaperTable::insertPaper(p);
  CPaperTable::setInterfaceSim(3, "跟读 'sim'");
  PaperRow out;
  // A marker value: it must survive the lookup that finds nothing, so callers may prepare defaults
  // in the row before they ask.
  out.Paper_mc = "unchanged";
  EXPECT_EQ(CPaperTable::getPaperRowByPubNo("none", out), 0);
  EXPECT_EQ(out.Paper_mc, "unchanged");
  ASSERT_EQ(CPaperTable::getPaperRowByPubNo("P3", out), 1);
  EXPECT_EQ(out.PaperID, 3);
  // The quotes inside the text come back as stored, so setInterfaceSim has to escape its value.
  EXPECT_EQ(out.Interface_sim, "跟读 'sim'");
  EXPECT_DOUBLE_EQ(out.Score_max, 100);
  ASSERT_EQ(CPaperTable::getPaperRowByID(3, out), 1);
  EXPECT_EQ(out.Lev1_mc, "level one");
  EXPECT_EQ(CPaperTable::getLev1NameByID(3), "level one");

  SectionRow s;
  s.SecID = 4;
  s.PaperID = 3;
  s.Sec_mc = "朗读";
  s.Category = "read";
  s.Score_max = 12.5;
  s.Sec_order = 2;
  s.SecTypeID = 9;
  CSectionTable::insertSection(s);
  SectionRow sOut;
  ASSERT_EQ(CSectionTable::getSectionRowByID(4, sOut), 1);
  EXPECT_EQ(sOut.PaperID, 3);
  EXPECT_EQ(sOut.Sec_mc, "朗读");
  EXPECT_EQ(sOut.Sec_order, 2);
  EXPECT_DOUBLE_EQ(sOut.Score_max, 12.5);
  // The row was written with type 9, but this reader does not fill the field, which keeps its
  // default. Code that needs the type has to get it elsewhere.
  EXPECT_EQ(sOut.SecTypeID, 0);  // not read

  CItemTable::insertItem(Item(5, 3, 4, "subitem", "A"));
  ItemRow iOut;
  ASSERT_EQ(CItemTable::getItemRowByID(5, iOut), 1);
  EXPECT_EQ(iOut.PublishID, "A_1");
  EXPECT_EQ(iOut.Item_order, 3);
  // The count takes the paper's publish number and reaches the item through PaperID 3; the item's
  // own publish number "A" plays no part.
  EXPECT_EQ(CItemTable::getItemCountByPubNo("P3"), 1);
  EXPECT_EQ(CItemTable::getItemCountByPubNo("none"), 0);
  EXPECT_EQ(CItemTable::getItemRowByPublishID(3, "A_1", iOut), 1);
  // The quote must stay inside the compared value. The count after it shows that the table still
  // exists with its one row.
  EXPECT_EQ(CItemTable::getItemRowByPubNo(3, "A'; drop table Item; --", iOut), 0);
  EXPECT_EQ(Int("select count(*) from Item"), 1);
}

// The name is compared with its case: "Subitem" is not accepted, only "subitem". The general item
// lookup ignores the name and finds "A".
TEST_F(PaperTablesTest, SubitemLookupFindsOnlySubitems) {
  CItemTable::insertItem(Item(1, 1, 1, "item", "A"));
  CItemTable::insertItem(Item(2, 1, 1, "Subitem", "B"));
  CItemTable::insertItem(Item(3, 1, 1, "subitem", "C"));
  ItemRow out;
  EXPECT_EQ(CItemTable::getSubitemRowByPubNo(1, "A", out), 0);
  EXPECT_EQ(CItemTable::getSubitemRowByPubNo(1, "B", out), 0);
  EXPECT_EQ(CItemTable::getItemRowByPubNo(1, "A", out), 1);
  ASSERT_EQ(CItemTable::getSubitemRowByPubNo(1, "C", out), 1);
  EXPECT_EQ(out.ItemID, 3);
}

// Two papers with rows in every dependent table; removing one leaves the other whole.
TEST_F(PaperTablesTest, DeletePaperRemovesItsRowsFromTheTwelveTables) {
  // SQLite ignores case in table and column names, so the mixed spellings here and the lower-case
  // paperid in the counts below reach the same tables.
  const char* tables[] = {"item",           "itemctrl",         "paper",        "paperctrl",
                          "Section",        "SecType",          "Word",         "ScoreForChoose",
                          "ScoreForChoose_HW", "HistoryScore", "HistoryScore_HW", "LastAccess"};
  for (int paper : {1, 2}) {
    std::string id = std::to_string(paper);
    for (const char* t : tables) {
      std::string table = t;
      std::string sql = "insert into " + table + "(PaperID) values(" + id + ")";
      // The paper needs its publish number because deletePaper finds it by that. The tables with
      // an own key column get the paper's number as key, so the rows of the two papers do not
      // collide.
      if (table == "paper") sql = "insert into paper(PaperID, Publish_no) values(" + id + ", 'P" + id + "')";
      if (table == "item") sql = "insert into item(ItemID, PaperID) values(" + id + ", " + id + ")";
      if (table == "Section") sql = "insert into Section(SecID, Paperid) values(" + id + ", " + id + ")";
      if (table == "SecType") sql = "insert into SecType(SecTypeID, PaperID) values(" + id + ", " + id + ")";
      ASSERT_EQ(Exec(sql), 1) << sql;
    }
  }
  // Rows of other tables that name the paper stay.
  Exec("insert into RecDataForUpload(PaperID) values('P1')");
  Exec("insert into FileMD5 values('P1', 'abc', '')");

  // The result is 0 here and also for an unknown publish number below, so only the row counts show
  // that something was removed.
  EXPECT_EQ(CTblOpr::deletePaper("P1"), 0);
  for (const char* t : tables) {
    EXPECT_EQ(Int(std::string("select count(*) from ") + t + " where paperid=1"), 0) << t;
    // The row of paper 2 must still be there in each table; this catches a delete that lacks its
    // condition on the paper.
    EXPECT_EQ(Int(std::string("select count(*) from ") + t + " where paperid=2"), 1) << t;
  }
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  EXPECT_EQ(Int("select count(*) from FileMD5"), 1);

  // An unknown publish number commits an empty transaction: later statements still work.
  EXPECT_EQ(CTblOpr::deletePaper("none"), 0);
  EXPECT_EQ(Exec("insert into Config(Section) values('x')"), 1);
  EXPECT_EQ(Int("select count(*) from paper"), 1);
}

TEST_F(PaperTablesTest, ClearOperationsEmptyTheirTables) {
  for (const char* t : {"HistoryScore", "HistoryScore_HW", "LastAccess", "lastselectmode", "lastSelectCol",
                        "WordPracHist", "RecDataForUpload", "MarkLog", "RW_Info", "RW_Ques", "RW_Comb", "RW_Result",
                        "RW_Result_Sub", "RW_Result_Ex", "Paper"}) {
    // "default values" adds one row without naming a column, so the same statement fits all these
    // tables.
    Exec(std::string("insert into ") + t + " default values");
  }
  CTblOpr::clearUserScores();
  CTblOpr::clearUploadQueue();
  CTblOpr::clearMarkLog();
  EXPECT_EQ(CTblOpr::clearReadWriteTables(), 1);
  // The check runs after all four clear calls, so it shows that together they empty these tables,
  // not which call empties which.
  for (const char* t : {"HistoryScore", "HistoryScore_HW", "LastAccess", "lastselectmode", "lastSelectCol",
                        "WordPracHist", "RecDataForUpload", "MarkLog", "RW_Info", "RW_Ques", "RW_Comb", "RW_Result",
                        "RW_Result_Sub"}) {
    EXPECT_EQ(Int(std::string("select count(*) from ") + t), 0) << t;
  }
  // The paper structure and the extra answers stay.
  EXPECT_EQ(Int("select count(*) from Paper"), 1);
  // RW_Result_Ex is not among the tables that clearReadWriteTables empties, although its name
  // resembles theirs.
  EXPECT_EQ(Int("select count(*) from RW_Result_Ex"), 1);
}

// The totals join sections, their types and their sub-items: one entry per type, with its number
// of sub-items and the sum of the section scores.
TEST_F(PaperTablesTest, SectionTypeTotals) {
  CPaperTable::insertPaper(Paper(1, "P1"));
  CPaperTable::insertPaper(Paper(2, "P2"));
  // Type 2 "朗读": one section of full score 10 with two sub-items and an item that is not one.
  // Type 1 "听力": one section of 3.5 with one sub-item.
  Exec("insert into SecType values(2, '朗读', 1, 7)");
  Exec("insert into SecType values(1, '听力', 1, 0)");
  Exec("insert into Section(SecID, Paperid, Score_max, SecTypeID) values(10, 1, 10, 2)");
  Exec("insert into Section(SecID, Paperid, Score_max, SecTypeID) values(11, 1, 3.5, 1)");
  CItemTable::insertItem(Item(1, 1, 10, "subitem", "A"));
  CItemTable::insertItem(Item(2, 1, 10, "subitem", "B"));
  CItemTable::insertItem(Item(3, 1, 10, "item", "C"));
  CItemTable::insertItem(Item(4, 1, 11, "subitem", "D"));
  std::vector<SecTypeTotal> totals;
  // Type 2 was inserted first, yet type 1 comes first in the result, so the entries are sorted by
  // type id.
  ASSERT_EQ(CTblOpr::getSectionTypeTotals("P1", totals), 2);
  EXPECT_EQ(totals[0].SecTypeID, 1);
  EXPECT_EQ(totals[0].SecTypeName, "听力");
  EXPECT_EQ(totals[0].ItemCount, 1);
  // The 3.5 of the section becomes 3 and not 4: the fraction is cut off, not rounded.
  EXPECT_DOUBLE_EQ(totals[0].ScoreMaxSum, 3);  // truncated
  EXPECT_EQ(totals[1].SecTypeID, 2);
  // Item 3 lies in the same section but is named "item", so it adds neither to the count nor to
  // the sum.
  EXPECT_EQ(totals[1].ItemCount, 2);
  EXPECT_DOUBLE_EQ(totals[1].ScoreMaxSum, 20);  // the section's score once per sub-item
  EXPECT_EQ(totals[1].LastAccessItemID, 7);

  // A paper whose sections have no type rows.
  Exec("insert into Section(SecID, Paperid, Score_max, SecTypeID) values(20, 2, 5, 0)");
  CItemTable::insertItem(Item(5, 2, 20, "subitem", "E"));
  std::vector<SecTypeTotal> none;
  // The section has a sub-item, but its type id 0 matches no SecType row, so the paper yields no
  // entry at all.
  EXPECT_EQ(CTblOpr::getSectionTypeTotals("P2", none), 0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
