#pragma once
// The service's notification routes on a SignedService: "m/notify/list" pages through a list of
// notifications (count, new_count and the page's entries; the page is "page_index" times
// "page_size" on), "m/notify/read" marks one notification read by "id", or all with "0".
// Entries are served in the order added; their "detail" is JSON text sent as a string.
#include <mutex>
#include <string>
#include <vector>

#include "tools/fakeservice/signed_service.h"

namespace fake {

struct Notification {
  std::string id, title, text, create, action;
  int status = 0;          // 1 read
  std::string detail = "{}";
};

class NotifyRoutes {
 public:
  explicit NotifyRoutes(SignedService& service);
  ~NotifyRoutes();
  NotifyRoutes(const NotifyRoutes&) = delete;
  NotifyRoutes& operator=(const NotifyRoutes&) = delete;

  void Add(Notification n);
  void Clear();
  int Unread() const;
  // The "list" entry as the service writes it (compact JSON).
  static std::string EntryJson(const Notification& n);

 private:
  ServiceReply List(const ServiceCall& call);
  ServiceReply Read(const ServiceCall& call);

  SignedService& service_;
  mutable std::mutex mutex_;
  std::vector<Notification> entries_;
};

}  // namespace fake
