// The result of a scoring reply applied to its task: failure codes, the 0..5 scale, the eighths
// of the accounts that ask for them, the cap and the two decimals.
#include "client/scoring/task_resource.h"

#include <gtest/gtest.h>

#include <climits>


namespace {

TEST(ScoringResultTest, FailureCodesRecordTheCodeAndLeaveTheScore) {
  const long long codes[] = {17, 28682, 28684, 28693, 100010114, INT_MIN, 2147483648LL};
  for (long long code : codes) {
    TaskResource task;
    task.fullScore = 5;
    EXPECT_FALSE(ApplyScoringResult(task, code, 4.0, 1)) << code;
    EXPECT_FALSE(task.scored) << code;
    EXPECT_EQ(task.point, 0.0) << code;
    EXPECT_EQ(task.errorCode, code == 2147483648LL ? INT_MIN : code) << code;
  }
  // The result codes (the reject codes too) score.
  for (long long code : {0LL, 28673LL, 28707LL, 16LL}) EXPECT_TRUE(IsScoringFailureCode(code) == false) << code;
}

TEST(ScoringResultTest, ScoreOnTheFullMarksWithAndWithoutEighths) {
  const struct {
    int rateScale;
    double full;
    double engine;
    double point;
  } cases[] = {
      {0, 10, 3.3, 6.6},     // 10 × 3.3 ÷ 5
      {0, 3, 2.2, 1.32},     // 1.3200000000000003 to two decimals
      {0, 1, 1.2345, 0.25},  // 0.2469 to two decimals
      {1, 1, 1.2345, 0.25},  // up to the eighth above 0.2469
      {1, 10, 3.2, 6.5},     // 6.4 up to 6.5
      {1, 2, 0.000001, 0},   // below 0.00001 is 0
      {0, 4, 5.5, 4},        // capped at the full marks
      {1, 4, 5.5, 4},
      {0, 0, 3, 0},          // no full marks: nothing to scale
  };
  for (const auto& c : cases) {
    TaskResource task;
    task.fullScore = c.full;
    EXPECT_TRUE(ApplyScoringResult(task, 0, c.engine, c.rateScale));
    EXPECT_TRUE(task.scored);
    EXPECT_EQ(task.errorCode, 0);
    EXPECT_DOUBLE_EQ(task.point, c.point) << c.rateScale << " " << c.full << " " << c.engine;
  }
}

}  // namespace
