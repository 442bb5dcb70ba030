/*
 * Drives the static methods of the resource detail, resource list and file digest tables against
 * the database and working directory of the fixture. A typical case builds a row in memory, saves
 * it through the table class, then checks the stored columns with raw SQL or reads the row back
 * into a second record. What a save or a read gives also depends on other state: the digest in
 * FileMD5, the zip in the load directory and the matching homeworklist entry. The expected counts
 * hold because the tables start out empty in each test.
 */
#include "client/db/resource_tables.h"

#include <memory>

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/tbl_opr.h"

namespace {

class ResourceTablesTest : public DbFixture {
 protected:
  // The link's file name, 0123abcd, is the digest that the new-paper cases put into FileMD5. Point
  // has a third decimal on purpose: 1.234 comes back as 1.23.
  static ResourceDetailRow Node(const char* resId, const char* publishNo, const char* name) {
    ResourceDetailRow r;
    r.ResID = resId;
    r.PaperPubNo = publishNo;
    r.Type = "4";
    r.Column = "第一单元";
    r.PaperName = name;
    r.Link = "https://cdn.example/p/0123abcd.zip";
    r.Point = 1.234;
    r.Order = 3;
    r.Hide = 0;
    r.Lock = 1;
    r.Show = 1;
    r.DifficultyRate = 0.5;
    r.UnitID = 11;
    r.BookID = 12;
    return r;
  }
  // The file holds just the text "zip"; that is enough because the new-paper flag depends on the
  // file being there, not on its content. The ASSERT leaves this helper alone, so after a failed
  // write the calling test still runs on.
  void MakeZip(const char* publishNo) {
    win::CreateDirectories(dir_ + "/load");
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/load/" + publishNo + ".zip", "zip"));
  }
};

TEST_F(ResourceTablesTest, SaveKeepsOneRowPerResourceAndPaper) {
  ResourceDetailRow a = Node("R1", "P1", "课文一");
  ResourceDetailRow b = Node("R2", "P1", "other");
  ASSERT_EQ(CResourceDetailTable::saveRow(&a), 1);
  ASSERT_EQ(CResourceDetailTable::saveRow(&b), 1);
  // Both rows carry P1, so a row is identified by resource and paper together; a key on PaperPubNo
  // alone would leave one row.
  EXPECT_EQ(Int("select count(*) from ResourceDetail where PaperPubNo='P1'"), 2);
  // A later save changes only its own resource's row.
  a.PaperName = "改名";
  a.Point = 9;
  ASSERT_EQ(CResourceDetailTable::saveRow(&a), 1);
  EXPECT_EQ(Int("select count(*) from ResourceDetail"), 2);
  EXPECT_EQ(Text("select PaperName from ResourceDetail where ResID='R2'"), "other");

  ResourceDetailRow out;
  // The empty third argument stands for no homework, and the last one picks R1's row out of the
  // two that share P1.
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("P1", &out, "", true, "R1"), 1);
  EXPECT_EQ(out.PaperName, "改名");
  EXPECT_DOUBLE_EQ(out.Point, 9);
  EXPECT_EQ(out.Column, "第一单元");
  EXPECT_EQ(out.Order, 3);
  EXPECT_EQ(out.Lock, 1);
  EXPECT_EQ(out.Show, 1);
  EXPECT_EQ(out.BookID, 12);
  EXPECT_DOUBLE_EQ(out.DifficultyRate, 0.5);
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("P1", &out, "", true, "R2"), 1);
  EXPECT_EQ(out.PaperName, "other");

  // Not found: the record stays as it was.
  out.PaperName = "kept";
  EXPECT_EQ(CResourceDetailTable::getRowByPubNo("P1", &out, "", true, "R3"), 0);
  EXPECT_EQ(out.PaperName, "kept");
}

TEST_F(ResourceTablesTest, PaperIsNewUnlessItsDigestMatchesAndTheZipIsThere) {
  Exec("insert into FileMD5 values('P1', '0123abcd', '')");
  const struct {
    const char* link;
    bool zip;
    int isNew;
  } cases[] = {
      {"https://cdn.example/p/0123abcd.zip", true, 0},
      {"https://cdn.example/p/0123abcd.zip", false, 1},
      {"https://cdn.example/p/ffff0000.zip", true, 1},
  };
  for (const auto& c : cases) {
    // Removes the zip of the case before. Without this the second case would still find P1.zip and
    // its paper would not count as new.
    std::system(("rm -rf " + dir_ + "/load").c_str());
    if (c.zip) MakeZip("P1");
    ResourceDetailRow r = Node("R1", "P1", "n");
    r.Link = c.link;
    // A value that must not reach the table: the save works the flag out from the digest and the
    // zip, so the column ends up as 0 or 1.
    r.IsPaperNew = 7;
    CResourceDetailTable::saveRow(&r);
    EXPECT_EQ(Int("select IsPaperNew from ResourceDetail where PaperPubNo='P1'"), c.isNew) << c.link << c.zip;
    EXPECT_EQ(CResourceDetailTable::isPaperNew("R1", "P1"), c.isNew == 1);
  }
  // The last case left the flag at 1, so the false below is this call's doing. Its result is 0 and
  // not the number of rows changed.
  EXPECT_EQ(CResourceDetailTable::clearPaperNew("P1"), 0);
  EXPECT_FALSE(CResourceDetailTable::isPaperNew("R1", "P1"));
}

TEST_F(ResourceTablesTest, HomeworkPointsAndNameOverrideTheNode) {
  ResourceDetailRow a = Node("R1", "P1", "paper name");
  CResourceDetailTable::saveRow(&a);
  // Set_ID holds the paper's publish number, which ties the homework to the node saved above.
  Exec("insert into homeworklist(HomeworkID, Set_ID, Complete, Point, AvgPoint, TotalPoint, Name) "
       "values('H1', 'P1', 50, 40, 80, 50, '周末作业')");
  Exec("insert into homeworklist(HomeworkID, Set_ID, Complete, Point, Name) values('H2', 'P1', 10, 4, '')");

  ResourceDetailRow out;
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("P1", &out, "H1", true, ""), 1);
  EXPECT_DOUBLE_EQ(out.CompleteRate, 50);
  EXPECT_DOUBLE_EQ(out.Point, 40);
  EXPECT_DOUBLE_EQ(out.AvgPoint, 80);
  EXPECT_DOUBLE_EQ(out.TotalPoint, 50);
  EXPECT_EQ(out.PaperName, "周末作业");
  // The fourth argument decides whether the homework's name replaces the paper's. The record still
  // holds the homework name from the read before, so this also shows that the field is written
  // again.
  CResourceDetailTable::getRowByPubNo("P1", &out, "H1", false, "");
  EXPECT_EQ(out.PaperName, "paper name");
  // A homework without a name keeps the paper's name.
  CResourceDetailTable::getRowByPubNo("P1", &out, "H2", true, "");
  EXPECT_DOUBLE_EQ(out.Point, 4);
  EXPECT_EQ(out.PaperName, "paper name");
  // "0" is no homework.
  CResourceDetailTable::getRowByPubNo("P1", &out, "0", true, "");
  EXPECT_DOUBLE_EQ(out.Point, 1.23);
  // An unknown homework leaves the node's points.
  CResourceDetailTable::getRowByPubNo("P1", &out, "H9", true, "");
  EXPECT_DOUBLE_EQ(out.Point, 1.23);
}

TEST_F(ResourceTablesTest, SmallReaders) {
  ResourceDetailRow follow = Node("R1", "F1", "跟读");
  follow.Type = "9";
  follow.NewStruct = 1;
  ResourceDetailRow practice = Node("R1", "P1", "练习");
  practice.NewStruct = 1;
  CResourceDetailTable::saveRow(&follow);
  CResourceDetailTable::saveRow(&practice);
  EXPECT_EQ(CResourceDetailTable::getPaperType("F1"), "9");
  EXPECT_EQ(CResourceDetailTable::getPaperType("none"), "");
  EXPECT_EQ(CResourceDetailTable::getPaperName("F1"), "跟读");
  EXPECT_EQ(CResourceDetailTable::getLinkByPubNo("other", "F1"), "https://cdn.example/p/0123abcd.zip");
  // F1 has NewStruct 1 just as P1 does; its type 9, follow reading, is what makes the answer
  // false.
  EXPECT_FALSE(CResourceDetailTable::isNewStructPaper("R1", "F1"));
  EXPECT_TRUE(CResourceDetailTable::isNewStructPaper("R1", "P1"));
  EXPECT_FALSE(CResourceDetailTable::isNewStructPaper("R1", "none"));
  ResourceDetailRow out;
  // The first two arguments match no stored row and the lookup still succeeds, so the publish
  // number alone selects the row.
  EXPECT_EQ(CResourceDetailTable::getRow("ignored", "ignored", "P1", &out), 1);
  EXPECT_EQ(out.PaperName, "练习");
  CppSQLite3Query q = CBaseOpr::execQuery("select * from ResourceDetail where PaperPubNo='F1'");
  // The row is allocated on the heap and belongs to the caller, hence the unique_ptr.
  std::unique_ptr<ResourceDetailRow> heap(CResourceDetailTable::newRowFromQuery(q));
  EXPECT_EQ(heap->Type, "9");
  // Closes the open select before the rows it reads from are deleted.
  q.finalize();
  EXPECT_EQ(CResourceDetailTable::deleteAll(), 2);
}

TEST_F(ResourceTablesTest, FollowPackageAddresses) {
  ResourceDetailRow follow = Node("R1", "F1", "跟读");
  follow.BaseURL = "https://cdn.example/";
  follow.Struct = R"({"contents":[{"ppr":"a/b.ppr.zip","url":12345}]})";
  CResourceDetailTable::saveRow(&follow);
  CString ppr, paper, pprZip, paperZip;
  ASSERT_EQ(CResourceDetailTable::GetFollowPPRAndPaperUrl("F1", ppr, paper, pprZip, paperZip), 0);
  EXPECT_EQ(ppr, "https://cdn.example/a/b.ppr.zip");
  EXPECT_EQ(paper, "https://cdn.example/12345");
  EXPECT_EQ(win::NormalizePath(pprZip.str()), dir_ + "/load/F1_ppr.zip");
  EXPECT_EQ(win::NormalizePath(paperZip.str()), dir_ + "/load/F1_paper.zip");

  // Struct without a first element, not JSON, or no row: -1 with the log line; the addresses
  // stay and the zip paths are still written.
  Exec(R"(update ResourceDetail set Struct='{"contents":[]}')");
  ppr = "kept";
  EXPECT_EQ(CResourceDetailTable::GetFollowPPRAndPaperUrl("F1", ppr, paper, pprZip, paperZip), -1);
  EXPECT_EQ(ppr, "kept");
  Exec("update ResourceDetail set Struct='{not json'");
  EXPECT_EQ(CResourceDetailTable::GetFollowPPRAndPaperUrl("F1", ppr, paper, pprZip, paperZip), -1);
  EXPECT_EQ(CResourceDetailTable::GetFollowPPRAndPaperUrl("none", ppr, paper, pprZip, paperZip), -1);
  // No row was found for "none", and the file name has nothing before the underscore: the paths
  // are built from the row's publish number, not from the argument.
  EXPECT_EQ(win::NormalizePath(pprZip.str()), dir_ + "/load/_ppr.zip");
  EXPECT_EQ(Count(Log(), "Fail in GetFollowPPRAndPaperUrl"), 3);
}

ResourceRow Entry(const char* id, const char* parent, int status) {
  ResourceRow r;
  r.ID = id;
  r.ResID = CString("res-") + id;
  r.ParentID = parent;
  r.Status = status;
  r.Name = "初中英语";
  r.StudentName = "王五";
  r.Desc = "desc";
  r.EngineType = "et";
  // Differs from the 1 of a default row, so a stored entry can be told from an empty one.
  r.CanAddClass = 0;
  return r;
}

TEST_F(ResourceTablesTest, ResourceListEntries) {
  ASSERT_EQ(CResourceListTable::insertRow(Entry("1", "p1", 2)), 1);
  ASSERT_EQ(CResourceListTable::insertRow(Entry("2", "p1", 0)), 1);
  ASSERT_EQ(CResourceListTable::insertRow(Entry("3", "p2", 1)), 1);
  std::vector<ResourceRow> all;
  EXPECT_EQ(CResourceListTable::getAll(all, false), 3);
  EXPECT_EQ(all[0].Name, "初中英语");
  EXPECT_EQ(all[0].Desc, "desc");
  EXPECT_EQ(all[0].EngineType, "et");
  std::vector<ResourceRow> perParent;
  // With true, one entry per parent is returned: p1 has two entries and p2 one, which gives 2
  // instead of 3.
  EXPECT_EQ(CResourceListTable::getAll(perParent, true), 2);

  ResourceRow out;
  ASSERT_TRUE(CResourceListTable::getDefaultRow(&out));
  EXPECT_EQ(out.ID, "2");  // the first entry is Status 2
  // The key may be a parent's id, as here, or the entry's own id, as in the lookup of "2" further
  // down.
  ASSERT_TRUE(CResourceListTable::getRow("p2", &out));
  EXPECT_EQ(out.ID, "3");
  EXPECT_FALSE(CResourceListTable::getRow("none", &out));

  ResourceRow changed = Entry("2", "p1", 0);
  changed.StudentName = "赵六";
  changed.StudentNo = "007";
  EXPECT_EQ(CResourceListTable::updateStudentInfo(&changed), 1);
  CResourceListTable::getRow("2", &out);
  EXPECT_EQ(out.StudentName, "赵六");
  EXPECT_EQ(out.StudentNo, "007");

  EXPECT_FALSE(CResourceListTable::canAddClass("p1"));
  EXPECT_EQ(CResourceListTable::getFirstChild("p2").ID, "3");
  // An unknown parent yields a default row instead of an error, so callers have to look at the ID
  // to see that nothing was found.
  ResourceRow none = CResourceListTable::getFirstChild("p9");
  EXPECT_EQ(none.ID, "");
  EXPECT_EQ(none.Status, 0);
  EXPECT_EQ(none.CanAddClass, 1);

  // Only entries of status 2: no default.
  Exec("delete from ResourceList where Status <> 2");
  EXPECT_FALSE(CResourceListTable::getDefaultRow(&out));
  // Entry 1, of status 2, is the one row left after the delete above.
  EXPECT_EQ(CResourceListTable::deleteAll(), 1);
}

TEST_F(ResourceTablesTest, FileDigestOfAPaper) {
  EXPECT_EQ(CTblOpr::getFileMD5("P1"), "");
  Exec("insert into FileMD5 values('P1', 'abc', '')");
  EXPECT_EQ(CTblOpr::getFileMD5("P1"), "abc");
}

}  // namespace
