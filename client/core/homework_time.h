#pragma once
// The homework use-time keeper: one homework timed at a time, counted on from the use time
// already stored for it. The run's keeper is the application context's (AppContext::homeworkTime,
// client/app): the start-up hands it to the homework module's start and stop, to the item windows
// and the homework pages (through their makers), to the main window and to the score recorder,
// which asks it for the time spent so far on a homework; tests make their own and may replace
// that answer with a source of their own. The keeper measures on the platform clock (Now), so
// tests time a homework on their manual clock.
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

class CHomeworkTime {
 public:
  CHomeworkTime() = default;
  CHomeworkTime(const CHomeworkTime&) = delete;
  CHomeworkTime& operator=(const CHomeworkTime&) = delete;
  // The keeper's clock: whole seconds of the platform clock (win::CurrentClock). Its begin and
  // end moments are on this clock; only their differences mean anything.
  static std::int64_t Now();

  // Seconds spent so far on the homework being timed, its stored use time included; 0 (logged)
  // for an id that is empty, "0" or not the one being timed. A cost source, when set, answers
  // instead.
  int GetCostNow(const CString& homeworkId);

  // Starts (or restarts) timing the homework: from its stored use time (the last-use time for a
  // per-sentence homework that used more), from 0 with kill, from the last-use time with fromLast
  // when that is not 0. The stored times come from the installed reader.
  void SetBegin(const CString& homeworkId, bool kill, bool fromLast);
  // What the start reads of a homework: its stored use times, whether it is timed per sentence,
  // and its resource. The homework table is the database's; the homework module installs its
  // reader (InstallHomeworkTimeReader, client/db/homework_time_reader.h). Without one a
  // homework starts from 0 with no resource.
  struct StoredUse {
    std::int64_t useTime = 0;
    std::int64_t lastUseTime = 0;
    bool perSentence = false;
    CString resourceId;
  };
  using StoredUseReader = std::function<StoredUse(const CString& homeworkId)>;
  void SetStoredUseReader(StoredUseReader reader);
  // The state SetBegin leaves: the moment the timing counts from (the start less the stored use
  // time), the homework and its resource.
  void BeginTiming(const CString& homeworkId, const CString& resourceId, std::int64_t begin);
  // The homework being timed ("" when none) and its resource id.
  CString TimedHomework();
  CString TimedResource();

  // Replaces the answer of GetCostNow (null restores the keeper's own).
  void SetCostSource(std::function<int(const CString&)> source);

  // Stops the use timing of the homework (reset: start again from zero; updateLastUse: the
  // last-use time follows; final: the homework's timing ends). The homework module's tracker
  // does the timing: it installs itself with SetEndSink (client/server/homework_use_time.h).
  void SetEnd(const CString& homeworkId, bool reset, bool updateLastUse, bool final);
  using EndSink = std::function<void(const CString&, bool reset, bool updateLastUse, bool final)>;
  void SetEndSink(EndSink sink);

  // The stop's bookkeeping: the reset flag and the end moment are written first (also for a stop
  // of another homework); for the timed homework its id and resource are handed out with the
  // seconds measured and the keeper goes idle. Invalid ids (empty, "0", nothing timed) change
  // nothing.
  enum class EndResult { Invalid, Mismatch, Ended };
  EndResult EndTiming(const CString& homeworkId, bool reset, std::int64_t now, CString& resourceId, int& seconds);
  // The reset flag and end moment of the last stop.
  bool LastReset();
  std::int64_t LastEnd();

  // When the timing of the current homework started (seconds since the epoch, the wall clock the
  // item windows' elapsed-time texts compare with); 0 when no homework is being timed.
  std::int64_t GetStartTime() const { return start_.load(); }
  void SetStartTime(std::int64_t seconds) { start_.store(seconds); }

 private:
  vek::Mutex lock_;
  std::function<int(const CString&)> source_;
  StoredUseReader storedUse_ GUARDED_BY(lock_);
  EndSink endSink_ GUARDED_BY(lock_);
  std::atomic<std::int64_t> start_{0};
  std::int64_t begin_ GUARDED_BY(lock_) = 0;
  bool reset_ GUARDED_BY(lock_) = false;
  std::int64_t end_ GUARDED_BY(lock_) = 0;
  CString homeworkId_ GUARDED_BY(lock_);
  CString resourceId_ GUARDED_BY(lock_);
};
