#pragma once
// The homework use-time tracker as the rest of the client sees it. The upload queue asks it for
// the time spent so far on a homework. Until the homework module's tracker is installed the
// answer comes from a replaceable source (0 by default).
#include <functional>
#include <mutex>

#include "platform/mfc/cstring.h"

class CHomeworkTime {
 public:
  // The one tracker, built on first use (thread-safe).
  static CHomeworkTime* Instance();

  // Seconds spent so far on the homework; 0 for a homework that is not being timed.
  int GetCostNow(const CString& homeworkId);

  // Replaces the source of GetCostNow (null restores the default of 0).
  void SetCostSource(std::function<int(const CString&)> source);

 private:
  CHomeworkTime() = default;
  std::mutex lock_;
  std::function<int(const CString&)> source_;
};
