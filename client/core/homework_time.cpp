/*
 * Times one homework at a time. SetBegin ends another homework still being timed, looks up the
 * stored use and puts the begin time that many seconds in the past, so that now minus begin
 * includes earlier sessions. GetCostNow reads this difference unless a cost source is installed.
 * SetEnd only calls the end sink; EndTiming is what closes the record. Callbacks are copied under
 * lock_ and run after it is released, so they can call the locking methods here.
 */
#include "client/core/homework_time.h"

#include <utility>

#include "client/core/log.h"
#include "client/core/time_util.h"
#include "platform/win/clock.h"

namespace {
bool Valid(const CString& id) { return !id.IsEmpty() && id != "0"; }
}  // namespace

std::int64_t CHomeworkTime::Now() { return static_cast<std::int64_t>(win::CurrentClock().NowMs() / 1000); }

int CHomeworkTime::GetCostNow(const CString& homeworkId) {
  std::function<int(const CString&)> source;
  {
    vek::MutexLock lock(lock_);
    source = source_;
  }
  // An installed source answers for every id, and the checks below are skipped.
  if (source) return source(homeworkId);
  vek::MutexLock lock(lock_);
  if (!Valid(homeworkId) || !Valid(homeworkId_)) {
    VEK_LOG(LOG_ERROR, "CHomeworkTime - GetCostNow - invalid homeworkid [%s] [%s]", homeworkId_.GetString(),
            homeworkId.GetString());
    return 0;
  }
  if (homeworkId != homeworkId_) {
    VEK_LOG(LOG_ERROR, "CHomeworkTime - homeworkid not match [%s] [%s]", homeworkId_.GetString(),
            homeworkId.GetString());
    return 0;
  }
  return static_cast<int>(Now() - begin_);
}

void CHomeworkTime::BeginTiming(const CString& homeworkId, const CString& resourceId, std::int64_t begin) {
  vek::MutexLock lock(lock_);
  homeworkId_ = homeworkId;
  resourceId_ = resourceId;
  begin_ = begin;
}

CString CHomeworkTime::TimedHomework() {
  vek::MutexLock lock(lock_);
  return homeworkId_;
}

CString CHomeworkTime::TimedResource() {
  vek::MutexLock lock(lock_);
  return resourceId_;
}

void CHomeworkTime::SetCostSource(std::function<int(const CString&)> source) {
  vek::MutexLock lock(lock_);
  source_ = std::move(source);
}

void CHomeworkTime::SetStoredUseReader(StoredUseReader reader) {
  vek::MutexLock lock(lock_);
  storedUse_ = std::move(reader);
}

void CHomeworkTime::SetBegin(const CString& homeworkId, bool kill, bool fromLast) {
  VEK_LOG(LOG_INFO, "homeworktime, setbegin, id=%s, kill=%d", homeworkId.GetString(), kill ? 1 : 0);
  // Another homework still timed is stopped first, so its time is stored and reported.
  const CString timed = TimedHomework();
  if (!timed.IsEmpty() && timed != "0" && timed != homeworkId) SetEnd(timed, false, false, true);
  StoredUseReader reader;
  {
    vek::MutexLock lock(lock_);
    reader = storedUse_;
  }
  const StoredUse h = reader ? reader(homeworkId) : StoredUse();  // no row: every time 0
  std::int64_t base = h.useTime;
  if (h.perSentence && h.lastUseTime > h.useTime) base = h.lastUseTime;
  if (kill) base = 0;
  // Comes after the kill step, so it wins over it: with useTime 100, lastUseTime 130 and both
  // flags set, base goes from 0 back to 130.
  if (fromLast && h.lastUseTime != 0) base = h.lastUseTime;
  SetStartTime(static_cast<std::int64_t>(CTimeUtil::GetTickMs(false)));
  // With Now() at 1000 and base 130 the begin is 870, so ten seconds later GetCostNow gives 140.
  BeginTiming(homeworkId, h.resourceId, Now() - base);
}

void CHomeworkTime::SetEnd(const CString& homeworkId, bool reset, bool updateLastUse, bool final) {
  EndSink sink;
  {
    vek::MutexLock lock(lock_);
    sink = endSink_;
  }
  if (sink) sink(homeworkId, reset, updateLastUse, final);
}

void CHomeworkTime::SetEndSink(EndSink sink) {
  vek::MutexLock lock(lock_);
  endSink_ = std::move(sink);
}

// Invalid changes nothing. Mismatch records reset and end time but leaves the timing running.
// Ended clears the id, so a repeated call returns Invalid; only then are resourceId and seconds
// written.
CHomeworkTime::EndResult CHomeworkTime::EndTiming(const CString& homeworkId, bool reset, std::int64_t now,
                                                  CString& resourceId, int& seconds) {
  vek::MutexLock lock(lock_);
  if (!Valid(homeworkId) || !Valid(homeworkId_)) return EndResult::Invalid;
  reset_ = reset;
  end_ = now;
  if (homeworkId != homeworkId_) return EndResult::Mismatch;
  resourceId = resourceId_;
  homeworkId_.Empty();
  start_.store(0);
  seconds = static_cast<int>(end_ - begin_);
  return EndResult::Ended;
}

bool CHomeworkTime::LastReset() {
  vek::MutexLock lock(lock_);
  return reset_;
}

std::int64_t CHomeworkTime::LastEnd() {
  vek::MutexLock lock(lock_);
  return end_;
}
