/*
 * Serves a paged list of notifications kept in memory and marks them read. Entries come in through
 * Add, List turns one page of them into JSON, and Read changes their status in place, which the
 * unread counts then reflect. One mutex guards the entries.
 */
#include "tools/fakeservice/notify_routes.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "tools/fakeservice/codec.h"

namespace fake {

namespace {

// The caller owns the returned object: List hands it to its array, EntryJson prints it, so both
// give the same form.
cJSON* Entry(const Notification& n) {
  cJSON* e = cJSON_CreateObject();
  cJSON_AddStringToObject(e, "id", n.id.c_str());
  cJSON_AddStringToObject(e, "title", n.title.c_str());
  cJSON_AddStringToObject(e, "text", n.text.c_str());
  cJSON_AddStringToObject(e, "create", n.create.c_str());
  cJSON_AddNumberToObject(e, "status", n.status);
  cJSON_AddStringToObject(e, "action", n.action.c_str());
  cJSON_AddStringToObject(e, "detail", n.detail.c_str());
  return e;
}

}  // namespace

NotifyRoutes::NotifyRoutes(SignedService& service) : service_(service) {
  service_.AddRoute("m/notify/list", [this](const ServiceCall& call) { return List(call); });
  service_.AddRoute("m/notify/read", [this](const ServiceCall& call) { return Read(call); });
}

NotifyRoutes::~NotifyRoutes() {
  service_.RemoveRoute("m/notify/list");
  service_.RemoveRoute("m/notify/read");
}

void NotifyRoutes::Add(Notification n) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(n));
}

void NotifyRoutes::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

int NotifyRoutes::Unread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int unread = 0;
  for (const Notification& n : entries_) unread += n.status != 1 ? 1 : 0;
  return unread;
}

std::string NotifyRoutes::EntryJson(const Notification& n) { return PrintAndDelete(Entry(n)); }

ServiceReply NotifyRoutes::List(const ServiceCall& call) {
  const long index = std::strtol(call.Param("page_index").c_str(), nullptr, 10);
  const long size = std::strtol(call.Param("page_size").c_str(), nullptr, 10);
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* body = cJSON_CreateObject();
  int unread = 0;
  // Counted here again because Unread() locks the same non-recursive mutex, which is already held.
  for (const Notification& n : entries_) unread += n.status != 1 ? 1 : 0;
  cJSON_AddNumberToObject(body, "count", static_cast<double>(entries_.size()));
  cJSON_AddNumberToObject(body, "new_count", unread);
  cJSON* list = cJSON_AddArrayToObject(body, "list");
  if (index >= 0 && size > 0) {
    // Index 1 with size 20 gives entries 20 to 39. With 45 entries, index 3 starts at 60 and gives
    // an empty list, while both counts still cover all 45.
    for (long i = index * size; i < (index + 1) * size && i < static_cast<long>(entries_.size()); ++i) {
      cJSON_AddItemToArray(list, Entry(entries_[i]));
    }
  }
  return ServiceReply::Ok(PrintAndDelete(body));
}

ServiceReply NotifyRoutes::Read(const ServiceCall& call) {
  const std::string id = call.Param("id");
  std::lock_guard<std::mutex> lock(mutex_);
  for (Notification& n : entries_) {
    // There is no early exit, so entries that share an id are all marked. An unknown id changes
    // nothing and still gets the same reply.
    if (id == "0" || n.id == id) n.status = 1;
  }
  return ServiceReply::Ok("{}");
}

}  // namespace fake
