#include "client/db/homework_context.h"

namespace {
void CopyFields(HomeworkContext& to, const HomeworkContext& from) REQUIRES(to.lock, from.lock) {
  to.offset = from.offset;
  to.status = from.status;
  to.todoCount = from.todoCount;
  to.allCount = from.allCount;
  to.toOvertimeCount = from.toOvertimeCount;
  to.serverTime = from.serverTime;
  to.currentClassId = from.currentClassId;
  to.baseUrl = from.baseUrl;
  to.reserved1 = from.reserved1;
  to.reserved2 = from.reserved2;
  to.current = from.current;
  to.items = from.items;
}
}  // namespace

HomeworkContext::HomeworkContext(const HomeworkContext& other) {
  vek::MutexLock mine(lock);  // no one else has this one yet: never waits
  vek::MutexLock guard(other.lock);
  CopyFields(*this, other);
}

HomeworkContext& HomeworkContext::operator=(const HomeworkContext& other) {
  if (this == &other) return *this;
  // Taken one at a time, never both at once: two assignments the other way round cannot deadlock.
  HomeworkContext copy(other);
  vek::MutexLock theirs(copy.lock);
  vek::MutexLock guard(lock);
  CopyFields(*this, copy);
  return *this;
}

HomeworkCounters HomeworkContext::Counters() const {
  vek::MutexLock guard(lock);
  return HomeworkCounters{offset, status, todoCount, allCount, toOvertimeCount};
}

void HomeworkContext::SetTodoCount(int count) {
  vek::MutexLock guard(lock);
  todoCount = count;
}
