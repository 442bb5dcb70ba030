#pragma once
// The dubbing module's loaded dub entries as the score requests reach them. The dubbing module
// installs its handler; until then a result has nowhere to go and is dropped.
#include <functional>

#include "platform/mfc/cstring.h"

class DubData {
 public:
  // Every loaded dub entry whose id is the integer value of dubId gets the completion rate and
  // the average point rounded half away from zero as its score; score is not used.
  static void SetDubResult(const CString& dubId, int completeRate, double avgPoint, double score);

  using ResultHandler = std::function<void(int dubId, int completeRate, int roundedScore)>;
  static void SetResultHandler(ResultHandler handler);
};
