// The column types that need the column table, and the homework's average test over the practice
// state, on a copy of the shipped database.
#include <gtest/gtest.h>

#include "client/core/study_context.h"
#include "client/db/homework_practice_state.h"
#include "client/db/set_column_table.h"
#include "client/db/study_column_lookup.h"
#include "tests/client/db/testutil/db_fixture.h"

namespace {

class StudyTypesTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    InstallStudyColumnLookup();
  }
  void TearDown() override {
    CStudyContext::SetColumnGroupLookup(nullptr);
    DbFixture::TearDown();
  }
  CStudyContext study_;  // a run's context of the test's own
};

TEST_F(StudyTypesTest, ResourceIdForTypeTriesTextbookThenSpecialTrainingThenMockTest) {
  CStudyContext* context = &study_;
  context->SetTbBookResId("tb");
  context->SetZxGradeResId("zx");
  context->SetMnksGradeResId("mnks");
  for (const char* level2 : {"5", "30", "1"}) {  // "5" and "1" are also textbook and mock-test codes
    SetColumnRow column;
    column.L1_id = "3";
    column.L2_id = level2;
    ASSERT_EQ(CSetColumnTable::insertRow(column), 1);
  }
  SetColumnRow other;
  other.L1_id = "7";
  other.L2_id = "31";
  ASSERT_EQ(CSetColumnTable::insertRow(other), 1);
  const struct {
    const char* code;
    bool special;
    const char* resId;
  } cases[] = {{"5", true, "tb"}, {"30", true, "zx"}, {"1", true, "zx"}, {"88", false, "mnks"},
               {"31", false, ""}, {"999", false, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(CStudyContext::IsZxType(c.code), c.special) << c.code;
    EXPECT_EQ(context->GetResIdForType(c.code), c.resId) << c.code;
    EXPECT_EQ(context->GetModuleResourceId(c.code), c.resId) << c.code;
  }
}

TEST_F(StudyTypesTest, WithoutTheColumnLookupNoCodeIsSpecialTraining) {
  SetColumnRow column;
  column.L1_id = "3";
  column.L2_id = "30";
  ASSERT_EQ(CSetColumnTable::insertRow(column), 1);
  study_.SetZxGradeResId("zx");
  CStudyContext::SetColumnGroupLookup(nullptr);
  EXPECT_FALSE(CStudyContext::IsZxType("30"));
  EXPECT_EQ(study_.GetResIdForType("30"), "");
}

}  // namespace
