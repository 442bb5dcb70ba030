#pragma once
// The demo school's wrongbook: the mistakes every student starts with ("wrongbook" of
// school.json), kept for each student (by token), added to when the student answers an item below
// its pass line, and revised by the student's corrections.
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
//            of its entity (Answer) passed: status 1, its update time now, the "score_rate" of
//            each of its "score_detail" units the answer's rate; below the line it stays to
//            correct. {"correct_count": the student's revised mistakes}
//
// The pass line is the one the item's page draws (its score and its words coloured green from
// 80 %, orange from 60 %, red below): a reading (a sentence, a passage, a word: the words of a
// text said) passes from 80 % of its full marks, where a misread word no longer pulls it out of
// the green; an answer in the student's own words (category "topic": a question answered, a topic
// talked about, whose words the page does not mark) from 60 %. An answer below its line on a set
// the book knows (UseSets) adds a mistake of that item to the student's book, unless the item is
// already one to correct.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fakeservice/mistake_routes.h"
#include "tools/fakeservice/signed_service.h"

struct cJSON;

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

  // A set a mistake can be added on: its id, name and catalogue type (the mistake's entity type),
  // its template and contents (compact JSON, the set row's "structs"[0] members).
  struct SetShape {
    std::string id, name, type, templateJson, contentsJson;
  };
  // The sets of school.json's "sets" (compact JSON): every row with a package description.
  static std::vector<SetShape> SetsOf(const std::string& setsJson);
  void UseSets(const std::vector<SetShape>& sets);

  // A student's answer synchronised: the score of one entity (its unit `order`) of a set, out of
  // `fullMarks` (0: not known, nothing is added), scored in `category` (the engine's).
  void Answer(const std::string& token, const std::string& setId, const std::string& entityId, double score,
              double fullMarks = 0, const std::string& category = "", int order = 1);
  // The student's book as it stands.
  std::vector<Mistake> BookOf(const std::string& token);
  // Whether the entity is one of the student's mistakes to correct.
  bool IsOpenMistake(const std::string& token, const std::string& entityId);

  // The rates (percent of the full marks) from which an answer passes: a reading, an answer in
  // the student's own words (category "topic").
  static constexpr double kReadingPassRate = 80.0;
  static constexpr double kOwnWordsPassRate = 60.0;
  static double PassRate(const std::string& category);

  // A student's book and last answers as JSON (caller owns; null: the student has neither), and
  // back; a mistake without its id, set or entity, or an answer without its score, is left out.
  cJSON* Save(const std::string& token);
  void Restore(const std::string& token, const cJSON* state);

 private:
  std::vector<Mistake>& Book(const std::string& token);  // with lock_ held
  // A new mistake of an item answered at `rate` percent (with lock_ held).
  Mistake NewMistake(const SetShape& set, const std::string& entityId, double fullMarks, double rate, int order,
                     const std::vector<Mistake>& book) const;
  ServiceReply List(const ServiceCall& call);
  ServiceReply Summary(const ServiceCall& call);
  ServiceReply Update(const ServiceCall& call);

  std::function<bool(const std::string&)> known_;
  const std::vector<Mistake> seed_;
  const std::string baseUrl_;
  std::mutex lock_;
  std::map<std::string, std::vector<Mistake>> books_;                     // token -> book
  struct LastAnswer {
    double score = 0;
    std::string category;
  };
  std::map<std::string, std::map<std::string, LastAnswer>> answers_;  // token -> set#entity -> answer
  std::map<std::string, SetShape> sets_;                              // by set id
};

}  // namespace fake
