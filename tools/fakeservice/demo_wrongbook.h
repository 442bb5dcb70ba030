#pragma once
// The demo school's wrongbook: the mistakes every student starts with ("wrongbook" of
// school.json), kept for each student (by token) for the run's lifetime and revised by the
// student's corrections.
//
// school.json: "wrongbook": {"base_url": text, "mistakes": [{"entity_id", "full_marks": n,
// "mistake": {...}}]} where a mistake is the service's list element ("id", "type", "entity_type",
// "struct", ...; "status" and "update_time" are the book's own) on a set ("struct"."set_id";
// else "set_id"), and the entry names its mistaken entity and that entity's full marks.
//
//   list     "m/mistake/list": the student's mistakes of the asked "type" (1 listening and
//            speaking: every type but 2 and 4; 2 reading-writing) and "status", in book order,
//            page "offset" (a page index) of "limit"; {"total_count", "base_url", "mistake"}
//   summary  "m/mistake/summary": {"to_correct_count", "corrected_count"}, each {"audio",
//            "read_write"}, counted over the student's book
//   update   "m/mistake/update": the mistake named by "mistake_id" (without one: the student's
//            open mistake on "set_id" and "entity_id") is revised when the student's last answer
//            of its entity (Answer) scored at least 60 % of its full marks: status 1, its update
//            time now, the "score_rate" of each of its "score_detail" units the answer's rate;
//            below the line it stays to correct. {"correct_count": the student's
//            revised mistakes}
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fakeservice/mistake_routes.h"
#include "tools/fakeservice/signed_service.h"

namespace fake {

class DemoWrongbook {
 public:
  struct Mistake {
    std::string id, setId, entityId;
    double fullMarks = 0;
    // Its type, status and list element (without "status", with its "update_time").
    MistakeEntry entry;
  };
  // The book of school.json's "wrongbook" (compact JSON; "" or no mistakes: an empty book).
  // False with a message when a mistake lacks its id, set, entity or full marks.
  static bool Parse(const std::string& json, std::vector<Mistake>* book, std::string* baseUrl, std::string* error);

  // `known`: whether a token is a signed-in student's (other calls answer code 20004).
  DemoWrongbook(SignedService& service, std::vector<Mistake> book, std::string baseUrl,
                std::function<bool(const std::string& token)> known);
  DemoWrongbook(const DemoWrongbook&) = delete;
  DemoWrongbook& operator=(const DemoWrongbook&) = delete;

  // A student's answer synchronised: the score of one entity of a set.
  void Answer(const std::string& token, const std::string& setId, const std::string& entityId, double score);
  // The student's book as it stands.
  std::vector<Mistake> BookOf(const std::string& token);

  // The rate (percent of the full marks) from which a correction counts as right.
  static constexpr double kPassRate = 60.0;

 private:
  std::vector<Mistake>& Book(const std::string& token);  // with lock_ held
  ServiceReply List(const ServiceCall& call);
  ServiceReply Summary(const ServiceCall& call);
  ServiceReply Update(const ServiceCall& call);

  std::function<bool(const std::string&)> known_;
  const std::vector<Mistake> seed_;
  const std::string baseUrl_;
  std::mutex lock_;
  std::map<std::string, std::vector<Mistake>> books_;                     // token -> book
  std::map<std::string, std::map<std::string, double>> answers_;          // token -> set#entity -> score
};

}  // namespace fake
