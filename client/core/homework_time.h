#pragma once
// The homework use-time tracker as the rest of the client sees it. The upload queue asks it for
// the time spent so far on a homework. Until the homework module's tracker is installed the
// answer comes from a replaceable source (0 by default).
#include <atomic>
#include <cstdint>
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

  // Stops the use timing of the homework (reset: start again from zero; updateLastUse: the
  // last-use time follows; final: the homework's timing ends). The homework module's tracker
  // does the timing: it installs itself with SetEndSink; until then nothing is timed.
  void SetEnd(const CString& homeworkId, bool reset, bool updateLastUse, bool final);
  using EndSink = std::function<void(const CString&, bool reset, bool updateLastUse, bool final)>;
  void SetEndSink(EndSink sink);

  // When the timing of the current homework started (seconds since the epoch); 0 when no
  // homework is being timed.
  std::int64_t GetStartTime() const { return start_.load(); }
  void SetStartTime(std::int64_t seconds) { start_.store(seconds); }

 private:
  CHomeworkTime() = default;
  std::mutex lock_;
  std::function<int(const CString&)> source_;
  EndSink endSink_;
  std::atomic<std::int64_t> start_{0};
};
