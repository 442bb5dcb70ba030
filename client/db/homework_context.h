#pragma once
// One loaded page of the homework list: its counters, the current homework and the records.
// The run keeps one, the page in view (its application context's, handed through the request
// services): the list loads publish into it and the homework tab shows it; the homework windows
// keep copies. Readers and writers of the run's page hold its lock.
#include <cstdint>
#include <vector>

#include "client/db/homework_list.h"
#include "platform/base/mutex.h"

// The counters of a page, read together.
struct HomeworkCounters {
  int offset = 0;
  int status = 0;
  int todoCount = 0;
  int allCount = 0;
  int toOvertimeCount = 0;
};

struct HomeworkContext {
  int offset = 0;
  int status = 0;
  int todoCount = 0;
  int allCount = 0;
  int toOvertimeCount = 0;
  std::int64_t serverTime = 0;  // seconds
  int currentClassId = 0;
  CString baseUrl;
  int reserved1 = 0;
  int reserved2 = 0;
  mutable vek::Mutex lock;
  tag_HomeworkItem current;
  std::vector<tag_HomeworkItem> items;

  HomeworkContext() = default;
  // Copies take the fields, each copy has a lock of its own.
  HomeworkContext(const HomeworkContext& other);
  HomeworkContext& operator=(const HomeworkContext& other);

  // The counters, copied under the lock.
  HomeworkCounters Counters() const;
  // Sets the to-do count under the lock.
  void SetTodoCount(int count);
};
