#pragma once
// The dubbings the demo school's students saved, kept for the run: a saved dubbing's sentence
// scores ("m/score/sync" with "dub_detail") make the work complete for that student at their
// mean, and the dubbing list ("m/dub/list") then carries the work's score: its completion, its
// average and when it was saved (the list's card shows it done, the result page its time).
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <utility>

struct cJSON;

namespace fake {

class DemoDubbing {
 public:
  // Keeps the sentences of `dubDetail` (a JSON array of {"dub_id", "material_id", "score"}) for
  // the student of `token`, saved at `now`; the reply's body: "complete_rate" 100, "avg_point"
  // and "score" the sentences' mean, "update_time". A detail that is no array of sentences with
  // a dub id keeps nothing and answers a completion of 0.
  std::string Sync(const std::string& token, const std::string& dubDetail, std::time_t now);
  // The list body `listBody` ({"dub": [works]}) with each work the student saved given its
  // "score"; a body that is not such an object comes back as it was.
  std::string List(const std::string& token, const std::string& listBody) const;
  // A student's saved dubbings as JSON (caller owns; null: none), and back:
  // [{"dub_id", "average", "time"}] (an entry without its dub id or average is left out).
  cJSON* Save(const std::string& token) const;
  void Restore(const std::string& token, const cJSON* state);

 private:
  struct Saved {
    double average = 0;
    std::string time;
  };
  mutable std::mutex lock_;
  std::map<std::pair<std::string, std::string>, Saved> saved_;  // (token, dub id)
};

}  // namespace fake
