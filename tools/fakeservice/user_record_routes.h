#pragma once
// The service's user records on a SignedService, kept for the life of the fake (the student's
// records live with the service, not with the client): "user/set-record" stores "content" under
// the student ("token"), "resource_id", "type" and "record_system" with the time of the call;
// "user/get-record" answers {"record": {<type>: {"content", "time"}}} for the types of its "type"
// array that the same student stored under its resource id and record system (a type never
// stored is left out; one student never reads another's).
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "tools/fakeservice/signed_service.h"

struct cJSON;

namespace fake {

class UserRecordRoutes {
 public:
  explicit UserRecordRoutes(SignedService& service);
  ~UserRecordRoutes();
  UserRecordRoutes(const UserRecordRoutes&) = delete;
  UserRecordRoutes& operator=(const UserRecordRoutes&) = delete;

  // The stored content ("" when none), of whichever student stored it.
  std::string Content(const std::string& resourceId, const std::string& type, const std::string& recordSystem) const;
  // The content one student stored under a type and record system, whatever its resource id.
  std::string ContentOf(const std::string& token, const std::string& type, const std::string& recordSystem) const;
  // A student's records as JSON (caller owns; null: none), and back: [{"resource_id", "type",
  // "record_system", "content"}] (an entry whose members are not texts is left out).
  cJSON* Save(const std::string& token) const;
  void Restore(const std::string& token, const cJSON* state);

 private:
  ServiceReply Set(const ServiceCall& call);
  ServiceReply Get(const ServiceCall& call);

  using Key = std::tuple<std::string, std::string, std::string, std::string>;  // token, resource id, type, record system
  SignedService& service_;
  mutable std::mutex mutex_;
  std::map<Key, std::string> records_;
};

}  // namespace fake
