#pragma once
// The process-wide copy of the student's current homework list, replaced whole by the homework
// module when it loads the list, and the service-time anchor of the homework pages. Reads take
// a copy under the list's lock, so a read never overlaps a replacement.
#include <cstdint>
#include <functional>
#include <vector>

#include "client/db/homework_list.h"

class CHomeworkMemory {
 public:
  static void ReplaceList(std::vector<tag_HomeworkItem> items);
  static std::vector<tag_HomeworkItem> GetList();

  // The service-time anchor: 0 until the service time is first known.
  static std::int64_t ServiceTimeAnchor();
  static void SetServiceTimeAnchor(std::int64_t value);

  // The service-time request the caller hands (the run's service clock): fills the service's
  // date as a time value and its time stamp; 0 on success, -1 for an unreadable reply; 0 with
  // nothing filled when the request failed.
  using ServerTimeRequest = std::function<int(std::int64_t& date, std::int64_t& stamp)>;
};
