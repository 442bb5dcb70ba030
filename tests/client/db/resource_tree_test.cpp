// Tree queries over ResourceDetail and the conversion of writing and word structure nodes.
#include <gtest/gtest.h>

#include <memory>

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/db_util.h"
#include "client/db/resource_tables.h"
#include "client/db/set_column_table.h"

namespace {

// Rows go in by plain SQL, so the tree queries are checked on exactly the given columns, without
// the values that a save through the table class works out itself.
class ResourceTreeTest : public DbFixture {
 protected:
  // The fields up to order must be given; the defaults describe a visible, unlocked paper without
  // a parent or results.
  struct Node {
    const char* res;
    const char* pub;
    const char* type;
    const char* column;
    const char* unit;
    int order;
    const char* parent = "";
    int hide = 0;
    int lock = 0;
    double avg = 0;
    double rate = 0;
    double point = 0;
  };
  // %Q puts the text in quotes and doubles an apostrophe inside it, which the column C'1 needs.
  // The publish number also serves as PaperName, so name lookups below expect publish numbers;
  // Show is 1 and TotalPoint 10 for each row.
  void Add(const Node& n) {
    ASSERT_EQ(Exec(dbutil::Sql("insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,UnitName,[Order],"
                               "ParentID,Hide,Lock,Show,AvgPoint,CompleteRate,Point,TotalPoint) values "
                               "(%Q,%Q,%Q,%Q,%Q,%Q,%d,%Q,%d,%d,1,%f,%f,%f,10)",
                               n.res, n.pub, n.type, n.column, n.pub, n.unit, n.order, n.parent, n.hide, n.lock,
                               n.avg, n.rate, n.point)),
              1);
  }
  // The queries fill the vector with heap rows that the caller owns, so they are deleted here
  // before the pointers are dropped.
  template <typename T>
  static void Free(std::vector<T*>& rows) {
    for (T* row : rows) delete row;
    rows.clear();
  }
};

TEST_F(ResourceTreeTest, TypesCountTheEssayModuleWhenEssaysExist) {
  Add({"R1", "p1", "4", "c", "u", 1});
  Add({"R1", "p2", "9", "c", "u", 2});
  Add({"R2", "p3", "6", "c", "u", 1});
  std::vector<CString> types;
  // An empty essay list adds no "8".
  EXPECT_EQ(CResourceDetailTable::getTypes("R1", types), 2);
  ASSERT_EQ(Exec("insert into essay (EssayID) values ('e1')"), 1);
  // Emptied so that the size below counts the entries of the second call alone.
  types.clear();
  EXPECT_EQ(CResourceDetailTable::getTypes("R1", types), 3);
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[2], "8");
}

TEST_F(ResourceTreeTest, ColumnsOfTheTextModuleAreThoseOfShownChildPapers) {
  Add({"R1", "p1", "4", "第二单元", "u", 5, "P"});
  Add({"R1", "p2", "9", "第一单元", "u", 1, "P"});
  Add({"R1", "p3", "4", "无父", "u", 0});  // no parent
  Add({"R1", "p4", "9", "", "u", 3, "P"});  // empty column: counted, not listed
  std::vector<CString> columns;
  // "159" selects types 4 and 9 together, but just papers with a parent, so p3 is left out. The
  // result counts three distinct columns including the empty one, while the list holds two, sorted
  // by Order: 1 before 5.
  EXPECT_EQ(CResourceDetailTable::getColumns("R1", "159", columns), 3);
  EXPECT_EQ(columns, (std::vector<CString>{"第一单元", "第二单元"}));
  columns.clear();
  // For a plain type the parent does not matter: p3 with Order 0 comes ahead of p1 with Order 5,
  // and the type 9 rows drop out.
  EXPECT_EQ(CResourceDetailTable::getColumns("R1", "4", columns), 2);
  EXPECT_EQ(columns[0], "无父");
}

TEST_F(ResourceTreeTest, UnitsTakeLockAndSmallestPublishNumber) {
  Add({"R1", "300", "4", "C'1", "U1", 1, "", 0, 0, 80, 100});
  Add({"R1", "200", "4", "C'1", "U1", 2, "", 0, 1, 60, 0});
  Add({"R1", "400", "4", "C'1", "U2", 3});
  std::vector<ResourceDetailRow*> units;
  // U1 is built from two rows: its average is (80 + 60) / 2 = 70 and its completion (100 + 0) / 2
  // = 50. The publish number is 200 although row 300 comes first by Order, and the unit is locked
  // although row 300 is not.
  EXPECT_EQ(CResourceDetailTable::getUnits("R1", "4", "C'1", units), 2);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0]->UnitName, "U1");
  EXPECT_EQ(units[0]->PaperPubNo, "200");
  EXPECT_EQ(units[0]->Lock, 1);
  EXPECT_DOUBLE_EQ(units[0]->AvgPoint, 70);
  EXPECT_DOUBLE_EQ(units[0]->CompleteRate, 50);
  EXPECT_EQ(units[0]->Column, "C'1");
  EXPECT_EQ(units[1]->Lock, 0);
  Free(units);
}

TEST_F(ResourceTreeTest, TextUnitsSortFollowOnlyUnitsWithTheFirstPracticeUnit) {
  Add({"R1", "1", "9", "C", "FollowOnly", 1, "P"});
  Add({"R1", "2", "4", "C", "First", 2, "P"});
  Add({"R1", "3", "4", "C", "Second", 3, "P"});
  Add({"R1", "4", "9", "C", "Second", 4, "P"});
  std::vector<ResourceDetailRow*> units;
  // The result counts the two units that have type 4 rows, while the list also holds FollowOnly,
  // so the result must not be used as the size of the list.
  EXPECT_EQ(CResourceDetailTable::getTextUnits("R1", "C", units), 2);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0]->UnitName, "FollowOnly");
  EXPECT_EQ(units[1]->UnitName, "First");
  EXPECT_EQ(units[2]->UnitName, "Second");
  // Order is the unit's zero-based place among the practice units, First being 0 and Second 1, not
  // the stored 3 or 4.
  EXPECT_EQ(units[2]->Order, 1);
  Free(units);
}

TEST_F(ResourceTreeTest, UnitTotalsOfFollowReadingWithParentSumPracticeAndFollowOfEveryResource) {
  // The rows that must stay out of the sum carry 100 points, so a wrongly included one is plain to
  // see.
  Add({"R1", "1", "4", "C", "U", 1, "P", 0, 0, 0, 0, 3});
  Add({"R2", "2", "9", "C", "U", 2, "P", 0, 0, 0, 0, 4});
  Add({"R1", "3", "9", "C", "U", 3, "", 0, 0, 0, 0, 100});  // no parent
  Add({"R1", "4", "6", "C", "U", 4, "P", 0, 0, 0, 0, 100});  // other type
  ResourceDetailRow row;
  row.Type = "9";
  row.Column = "C";
  row.UnitName = "U";
  row.ParentID = "P";
  // The record is both query and result: its type, column, unit and parent select the rows, and
  // the totals are written back into it. Rows 1 and 2 match, giving 3 + 4 = 7 points out of 10 +
  // 10 = 20, although they belong to different resources.
  EXPECT_EQ(CResourceDetailTable::fillUnitTotals(&row), 1);
  EXPECT_DOUBLE_EQ(row.Point, 7);
  EXPECT_DOUBLE_EQ(row.TotalPoint, 20);

  ResourceDetailRow empty;
  // The apostrophe would end an unescaped SQL text early. No row matches, and the sum over nothing
  // must read as 0.
  empty.Type = "x'";
  empty.Column = "none";
  CResourceDetailTable::fillUnitTotals(&empty);
  EXPECT_DOUBLE_EQ(empty.Point, 0);
}

TEST_F(ResourceTreeTest, ParentsSiblingsAndListeningLessons) {
  Add({"R1", "A4", "4", "C", "U", 1, "G"});
  Add({"R1", "A9", "9", "C", "U", 2, "G"});
  Exec("update ResourceDetail set FollowType = 2, ModuleName = '跟读' where PaperPubNo = 'A9'");
  Add({"R1", "L1", "108", "C", "U", 10});
  Add({"R1", "L2", "108", "C", "U", 11});
  EXPECT_TRUE(CResourceDetailTable::isChildPaper("A9"));
  EXPECT_FALSE(CResourceDetailTable::isChildPaper("L1"));
  EXPECT_TRUE(CResourceDetailTable::hasVisibleChildren("G", "R1"));
  EXPECT_FALSE(CResourceDetailTable::hasVisibleChildren("G", "R2"));
  EXPECT_EQ(CResourceDetailTable::getFollowSiblingPubNo("A4"), "A9");
  // G has no row of its own at this point, so the follow type and the module name below come from
  // its child A9.
  EXPECT_EQ(CResourceDetailTable::getFollowType("G"), 2);
  EXPECT_EQ(CResourceDetailTable::getChildModuleName("G"), "跟读");
  // From the follow text the lookup goes to the practice paper of the same group; its name equals
  // its publish number A4.
  EXPECT_EQ(CResourceDetailTable::getGroupPaperName("A9"), "A4");
  EXPECT_EQ(CResourceDetailTable::getGroupPaperName("L1"), "");

  std::vector<ResourceDetailRow> siblings;
  // The paper asked for is itself among the siblings, so a group of two gives 2.
  EXPECT_EQ(CResourceDetailTable::getSiblingRows(siblings, "A4"), 2);
  EXPECT_EQ(siblings[0].PaperPubNo, "A9");  // types compare as texts
  siblings.clear();
  EXPECT_EQ(CResourceDetailTable::getSiblingRows(siblings, "L1"), 2);  // both without a parent

  // The next lesson is the type 108 row with the next higher Order, 11 after 10; the last lesson
  // has no successor.
  EXPECT_EQ(CResourceDetailTable::getNextListenClassPaper("L1"), "L2");
  EXPECT_EQ(CResourceDetailTable::getNextListenClassPaper("L2"), "");

  // The group's own row: its children of type 4 and 9 are its sub-papers, it is their parent.
  EXPECT_EQ(CResourceDetailTable::getParentPaperNames("A9"), "");  // no row of the parent yet
  // Added this late because the lookups above have to work without a row for the parent.
  Add({"R1", "G", "1", "C", "U", 0});
  EXPECT_TRUE(CResourceDetailTable::hasSubPapers("G"));
  EXPECT_FALSE(CResourceDetailTable::hasSubPapers("A9"));
  EXPECT_EQ(CResourceDetailTable::getParentPaperNames("A9"), "G");
  EXPECT_EQ(CResourceDetailTable::getParentPaperNames("G"), "");
  // A related paper of the new structure is acquired as such; a follow text never is.
  EXPECT_FALSE(CResourceDetailTable::isFollowSpecial("R1", "A4"));
  // Both papers get the flag, so the differing answers below come from their types.
  Exec("update ResourceDetail set NewStruct = 1 where PaperPubNo in ('A4', 'A9')");
  EXPECT_TRUE(CResourceDetailTable::isFollowSpecial("R1", "A4"));
  EXPECT_FALSE(CResourceDetailTable::isFollowSpecial("R1", "A9"));
  EXPECT_FALSE(CResourceDetailTable::isFollowSpecial("R1", "none"));
}

TEST_F(ResourceTreeTest, HomeRowsAreLimitedAndIncludeSharedPublishNumbers) {
  for (int i = 0; i < 7; ++i) {
    // Node keeps bare pointers, so the string has to outlive the call to Add.
    CString pub;
    pub.Format("P%d", i);
    Add({"R1", pub, "4", "C", "U", i, "", 0, 0, 0, i * 20.0});
  }
  Add({"R1", "H", "4", "C", "U", 9, "", 1});  // hidden
  std::vector<std::shared_ptr<ResourceDetailRow>> rows;
  // Seven visible papers exist, and the limit of 5 cuts the list.
  EXPECT_EQ(CResourceDetailTable::getHomeRows("R1", "4", 5, rows), 5);

  Exec("delete from ResourceDetail where PaperPubNo in ('P2','P3','P4','P5','P6')");
  // Shares the publish number P1 but differs in both resource and type, and is still expected in
  // R1's list.
  Add({"R9", "P1", "9", "C", "U", 0});
  rows.clear();
  // P0, R1's P1 and R9's P1 make three; H is still stored but hidden.
  EXPECT_EQ(CResourceDetailTable::getHomeRows("R1", "4", 5, rows), 3);
  bool other = false;
  for (auto& row : rows) other = other || row->ResID == "R9";
  EXPECT_TRUE(other);
}

TEST_F(ResourceTreeTest, WritingStructureNodes) {
  struct Case {
    const char* type;
    double complete;
    double pointLast;
    double point;
    double avg;
    double rate;
  } cases[] = {
      {"12", 0, 85, 85, 70, 100},   // previous attempt shown
      {"12", 100, -1, -1, -1, 100}, // completed: no score
      {"12", 40, -1, 30, 20, 40},   // in progress
      {"10", 40, 85, 30, 20, 40},   // writing practice copies
      {"77", 40, 85, 0, 0, 0},      // not a writing column
      {"41", 0, 85, 85, 70, 100},   // its column belongs to writing
  };
  SetColumnRow column;
  // Places type 41 under the first-level column 3, which makes it a writing column. Type 77 has no
  // such row, and its scores stay 0.
  column.L1_id = "3";
  column.L2_id = "41";
  CSetColumnTable::insertRow(column);
  for (const Case& c : cases) {
    RWStructRow node;
    node.Type = c.type;
    node.Complete = c.complete;
    node.PointLast = c.pointLast;
    node.AvgPointLast = 70;
    node.Point = 30;
    node.AvgPoint = 20;
    // The first case has Complete 0 and an earlier score of 85, so the last attempt's 85 and 70
    // are shown with a rate of 100. At Complete 40 the current 30 and 20 are taken. Type 10 takes
    // the current values even with an earlier score present.
    std::unique_ptr<ResourceDetailRow> row(CResourceDetailTable::rowFromWriteStruct(node));
    EXPECT_DOUBLE_EQ(row->Point, c.point) << c.type << " " << c.complete;
    EXPECT_DOUBLE_EQ(row->AvgPoint, c.avg) << c.type << " " << c.complete;
    EXPECT_DOUBLE_EQ(row->CompleteRate, c.rate) << c.type << " " << c.complete;
  }

  RWStructRow stored;
  stored.ExamID = "X";
  stored.Type = "12";
  stored.column = "第一组";
  stored.Name = "作文";
  stored.PointLast = 85;
  CReadWriteTable::saveStructRow(stored);
  std::vector<ResourceDetailRow*> rows;
  // Selects by type and column, then converts as above: the stored row shows its earlier score of
  // 85 as Point.
  EXPECT_EQ(CResourceDetailTable::getWriteStructRows(rows, "12", "第一组"), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->ExamID, "X");
  EXPECT_EQ(rows[0]->PaperName, "作文");
  EXPECT_DOUBLE_EQ(rows[0]->Point, 85);
  Free(rows);
}

TEST_F(ResourceTreeTest, WordStructureNodes) {
  WordStructRow unit;
  unit.ID = 5;
  unit.Column = "Unit 1";
  unit.Name = "Words";
  unit.FirstColumnID = "6";
  unit.Complete = 45;
  unit.New = 1;
  CWordStructTable::saveRows({unit});
  std::vector<ResourceDetailRow*> rows;
  // The argument is matched against Column, not Name. In the converted row FirstColumnID becomes
  // the type, ID the WordStructID, New the IsNew flag and Complete the completion rate.
  EXPECT_EQ(CResourceDetailTable::getWordStructRows(rows, "Unit 1"), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->WordStructID, 5);
  EXPECT_EQ(rows[0]->Type, "6");
  EXPECT_EQ(rows[0]->IsNew, 1);
  EXPECT_DOUBLE_EQ(rows[0]->CompleteRate, 45);
  Free(rows);
}

}  // namespace
