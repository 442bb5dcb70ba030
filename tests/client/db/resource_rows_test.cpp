// The account's resource rows of one run: copies handed out, the default row, the active item
// taken from the session the rows are handed, the grade sibling and first child of the active
// item's family, two runs' rows kept apart, and the empty set of unfilled services.
#include "client/db/resource_rows.h"

#include "client/db/resource_tables.h"
#include "tests/client/db/testutil/db_fixture.h"

namespace {

ResourceRow Row(const char* id, const char* parent, int grade) {
  ResourceRow row;
  row.ID = id;
  row.ResID = CString("R-") + id;
  row.ParentID = parent;
  row.grade_id = grade;
  return row;
}

class ResourceRowsTest : public DbFixture {
 protected:
  SignedInSessionRecord session_;
  ResourceRows rows_{&session_};
};

TEST_F(ResourceRowsTest, LookupsHandOutCopiesAndSkipRowsWithoutAnId) {
  rows_.ReplaceResourceRows({{"e1", Row("e1", "p", 7)}, {"0", Row("0", "p", 7)}, {"", Row("", "p", 7)}});
  EXPECT_EQ(rows_.CountResourceRows(), 1) << "ids \"\" and \"0\" are no entries";
  EXPECT_EQ(rows_.GetResourceRows().size(), 2u) << "only the row without an id is left out";
  std::optional<ResourceRow> found = rows_.FindUserInfo("e1");
  ASSERT_TRUE(found);
  found->Name = "changed";
  EXPECT_EQ(rows_.FindUserInfo("e1")->Name, "") << "a lookup's row is a copy";
  EXPECT_EQ(rows_.GetResourceIdOf("e1"), "R-e1");
  EXPECT_EQ(rows_.GetParentIdOf("e1"), "p");
  EXPECT_EQ(rows_.GetResourceIdOf("none"), "");
  EXPECT_EQ(rows_.GetParentIdOf("none"), "");
  rows_.PutResourceRow("e2", Row("e2", "q", 8));
  EXPECT_EQ(rows_.CountResourceRows(), 2);
  rows_.ClearResourceRows();
  EXPECT_EQ(rows_.CountResourceRows(), 0);
}

TEST_F(ResourceRowsTest, CurrentRecordFollowsTheSessionItIsHanded) {
  ResourceRow none = rows_.GetCurrentUserInfo();
  EXPECT_EQ(none.ID, "");
  EXPECT_EQ(none.CanAddClass, 1);
  EXPECT_EQ(none.mistake_support, 1);
  EXPECT_FALSE(rows_.HasClass());

  rows_.SetCurrentUserInfo(Row("e1", "p", 7));
  EXPECT_EQ(session_.ResourceItemId(), "e1") << "the active id is the session's";
  rows_.PutResourceRow("e2", Row("e2", "p", 8));
  session_.SetResourceItemId("e2");  // a login or activation changes the session's active item
  EXPECT_EQ(rows_.GetCurrentUserInfo().ID, "e2");
  session_.SetResourceItemId("gone");
  EXPECT_EQ(rows_.GetCurrentUserInfo().ID, "") << "an active id without a row: the default row";

  session_.SetResourceItemId("e1");
  rows_.ClearCurrentUserInfo();
  EXPECT_EQ(session_.ResourceItemId(), "");
  EXPECT_EQ(rows_.CountResourceRows(), 0);
}

TEST_F(ResourceRowsTest, ClassNameIsKeptTrimmed) {
  ResourceRow row = Row("e1", "p", 7);
  row.ClassName = "  三班 ";
  rows_.SetCurrentUserInfo(row);
  EXPECT_TRUE(rows_.HasClass());
  EXPECT_EQ(rows_.GetCurrentUserInfo().ClassName, "三班");
  row.ClassName = "   ";
  rows_.SetCurrentUserInfo(row);
  EXPECT_FALSE(rows_.HasClass());
}

TEST_F(ResourceRowsTest, GradeSiblingAndFirstChildOfTheActiveFamily) {
  // The stored list decides the family's first entry.
  for (const char* id : {"e1", "e2", "e3"}) {
    ResourceRow stored = Row(id, "p", 0);
    CResourceListTable::insertRow(stored);
  }
  ResourceRow active = Row("e2", "p", 8);
  active.grade_id_record = 7;
  active.class_grade_id = 9;
  rows_.ReplaceResourceRows({{"e1", Row("e1", "p", 7)}, {"e3", Row("e3", "p", 7)}, {"x", Row("x", "q", 7)}});
  rows_.SetCurrentUserInfo(active);
  // No class number: the grade record decides; the last sibling of that grade in id order.
  EXPECT_EQ(rows_.GetGradeResource()->ID, "e3");
  EXPECT_EQ(rows_.GetFirstChildResource()->ID, "e1");
  // With a class number the class grade decides; no sibling of grade 9: the family's first entry.
  active.ClassID = "3";
  rows_.SetCurrentUserInfo(active);
  EXPECT_EQ(rows_.GetGradeResource()->ID, "e1");
  // No siblings at all: none; a family without stored entries has no first child.
  rows_.SetCurrentUserInfo(Row("lone", "z", 7));
  rows_.ClearResourceRows();
  session_.SetResourceItemId("lone");
  EXPECT_FALSE(rows_.GetGradeResource().has_value());
  EXPECT_FALSE(rows_.GetFirstChildResource().has_value());
}

TEST_F(ResourceRowsTest, TwoRunsDoNotSeeEachOthersRows) {
  SignedInSessionRecord otherSession;
  ResourceRows other(&otherSession);
  rows_.SetCurrentUserInfo(Row("e1", "p", 7));
  other.SetCurrentUserInfo(Row("e9", "q", 8));
  EXPECT_FALSE(rows_.FindUserInfo("e9"));
  EXPECT_FALSE(other.FindUserInfo("e1"));
  EXPECT_EQ(rows_.GetCurrentUserInfo().ID, "e1");
  EXPECT_EQ(other.GetCurrentUserInfo().ID, "e9");
  other.ClearCurrentUserInfo();
  EXPECT_EQ(rows_.CountResourceRows(), 1);
  EXPECT_EQ(session_.ResourceItemId(), "e1");
}

TEST_F(ResourceRowsTest, UnfilledServicesGiveAnEmptySetThatKeepsNothing) {
  JobServices services;
  for (ResourceRows* none : {&ResourceRows::Of(services.accounts), &ResourceRows::Of(nullptr)}) {
    none->SetCurrentUserInfo(Row("e1", "p", 7));
    none->PutResourceRow("e2", Row("e2", "p", 7));
    EXPECT_EQ(none->CountResourceRows(), 0);
    EXPECT_EQ(none->GetCurrentUserInfo().ID, "");
  }
  services.accounts.rows = &rows_;
  EXPECT_EQ(&ResourceRows::Of(&services), &rows_);
}

}  // namespace
