#include "client/db/homework_context.h"

namespace {
void CopyFields(HomeworkContext& to, const HomeworkContext& from) {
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
  std::lock_guard<std::mutex> guard(other.lock);
  CopyFields(*this, other);
}

HomeworkContext& HomeworkContext::operator=(const HomeworkContext& other) {
  if (this == &other) return *this;
  std::scoped_lock guard(lock, other.lock);
  CopyFields(*this, other);
  return *this;
}

HomeworkContext& HomeworkContext::Global() {
  static HomeworkContext* context = new HomeworkContext;
  return *context;
}

HomeworkCounters HomeworkContext::Counters() const {
  std::lock_guard<std::mutex> guard(lock);
  return HomeworkCounters{offset, status, todoCount, allCount, toOvertimeCount};
}

void HomeworkContext::SetTodoCount(int count) {
  std::lock_guard<std::mutex> guard(lock);
  todoCount = count;
}
