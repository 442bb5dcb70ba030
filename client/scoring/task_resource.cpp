/*
 * Sorts an engine reply into failure or score and writes the error code or the points into the
 * task.
 */
#include "client/scoring/task_resource.h"

#include <climits>

#include "client/ui/item_cursor.h"

bool IsScoringFailureCode(long long code) {
  return code == 17 || code == 28682 || code == 28684 || code == 28693 || code == 100010114 ||
         code == INT_MIN || code == -2147483648LL || code == 2147483648LL;
}

bool ApplyScoringResult(TaskResource& task, long long code, double engineScore, int rateScale) {
  if (IsScoringFailureCode(code)) {
    // Positive 2^31 does not fit an int, so both signs are stored as INT_MIN.
    task.errorCode = static_cast<int>(code == 2147483648LL ? INT_MIN : code);
    return false;
  }
  task.scored = true;
  task.point = AdjustAndRoundScore(task.fullScore * engineScore / 5, 2, true, task.fullScore, rateScale);
  return true;
}
