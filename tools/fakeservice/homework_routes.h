#pragma once
// The service's homework list on a SignedService: "g/homework/list" serves the homework added
// here. A request with "homework_id" (or "homework_ids", a JSON array of ids) gets exactly those
// homework whatever their list; otherwise the homework of the requested "status" (0: every one),
// in the order added, page "offset" of "limit" homework each (the client sends its page index as
// the offset; a limit of 0 or less sends them all). Each homework goes into the reply array
// of its kind ("data", "composition", "read_write", "read_write_composition" or "word"). A
// homework added with a parent is a child: a request with that "parent_homework_id" gets exactly
// the parent's children, and no other request lists children. The reply carries "to_do_count" (homework of status 1), "all_count" (homework of the requested
// status), "to_overtime_count", "base_url", "current_class_id" and "server_datetime". A view
// (SetView) may show each caller its own homework: the entries as the caller's student has them
// (its own scores, completion and list) before the request picks from them.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fakeservice/signed_service.h"

namespace fake {

struct HomeworkEntry {
  int status = 1;              // the list it belongs to: 1 to do, 2 completed, 3 expired, 4 resubmit
  std::string array = "data";  // the reply array it is sent in
  std::string json;            // the item object, compact JSON (its "id" names it)
  std::string parent;          // the parent homework's id of a child
};

class HomeworkRoutes {
 public:
  explicit HomeworkRoutes(SignedService& service);
  ~HomeworkRoutes();
  HomeworkRoutes(const HomeworkRoutes&) = delete;
  HomeworkRoutes& operator=(const HomeworkRoutes&) = delete;

  void Add(HomeworkEntry entry);
  void Clear();
  void SetClassId(int classId);
  void SetOvertimeCount(int count);
  void SetBaseUrl(std::string url);
  void SetServerTime(long long seconds);
  // The homework as the calling student has it: called with a copy of the entries for every
  // list request (outside the routes' lock), its result is what the request picks from.
  using View = std::function<std::vector<HomeworkEntry>(const ServiceCall& call, std::vector<HomeworkEntry> entries)>;
  void SetView(View view);

 private:
  ServiceReply List(const ServiceCall& call);

  SignedService& service_;
  mutable std::mutex mutex_;
  std::vector<HomeworkEntry> entries_;
  int classId_ = 1;
  int overtime_ = 0;
  std::string baseUrl_;
  long long serverTime_ = 0;
  View view_;
};

}  // namespace fake
