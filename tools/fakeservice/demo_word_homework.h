#pragma once
// The demo school's word homework: one homework over the first words of the first word unit,
// a meaning-choice question and a spoken question of each word (the word routes' kinds 19 and 17,
// a kind at a time), and what the service keeps of the students' answers to it.
//
//   the homework list     an entry in the "word" array (first column 127), not begun; once a
//                         student's answers complete it, listed to that student as done, with
//                         their point and completion
//   "m/homework/struct"   "id" -> the homework's words and questions (another id: code 10404)
//   "g/homework/score-sync"   "homework_id", "seq_id", "use_time", "detail" (the answers) ->
//                         "complete_rate", "score_rate" (the questions' mean, unanswered ones 0)
//                         and "update_time" of the student's attempt of that sequence id; a later
//                         answer to a question replaces its earlier one
//   "g/homework/score-detail" "homework_id" -> "details": the student's attempts, oldest first,
//                         each with its answers ("word") as the sync sent them
//   "g/homework/score-drop"   "homework_id", "seq_id" -> the attempt of that sequence id goes
// A request without a token the school knows answers 20004, as the service does.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/fakeservice/homework_routes.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/word_routes.h"

struct cJSON;

namespace fake {

class DemoWordHomework {
 public:
  static constexpr const char* kId = "7004";
  static constexpr const char* kName = "单词作业 Unit 1 Food and Drinks";
  // The homework's words (word ids of the first unit) and question kinds, in the homework's order.
  static const std::vector<int>& WordIds();
  static const std::vector<int>& QuestionKinds();

  // Whether a call's token is a student's of the school.
  using StudentCheck = std::function<bool(const ServiceCall&)>;
  // Rewrites the homework's list entry (its item object) as one student (by token) has it.
  using ListEdit = std::function<void(const std::string& token, const std::string& homeworkId,
                                      const std::function<void(cJSON* item)>& edit)>;

  DemoWordHomework(SignedService& service, const WordRoutes& words, StudentCheck student, ListEdit relist);
  ~DemoWordHomework();
  DemoWordHomework(const DemoWordHomework&) = delete;
  DemoWordHomework& operator=(const DemoWordHomework&) = delete;

  // The homework's list entry as the service lists it before any answer ("begin" yesterday,
  // "end" in ten days, from the time given in seconds).
  static HomeworkEntry Entry(long long now);

  // A student's attempts as JSON (caller owns; null: none), and back: [{"seq_id", "update_time",
  // "use_time", "answers": [{"question", "answer", "rate"}]}]; an attempt without its sequence id
  // or an answer of a question the homework does not have is left out.
  cJSON* Save(const std::string& token) const;
  void Restore(const std::string& token, const cJSON* state);

 private:
  struct Attempt {
    std::string seqId, updateTime;
    int useTime = 0;
    std::map<int, std::string> answers;  // question id -> the answer as synchronised (compact JSON)
    std::map<int, double> rates;         // question id -> its score rate
  };
  ServiceReply Struct(const ServiceCall& call) const;
  ServiceReply Sync(const ServiceCall& call);
  ServiceReply Detail(const ServiceCall& call) const;
  ServiceReply Drop(const ServiceCall& call);
  // The homework's completion and score rates of an attempt (called with mutex_ held).
  std::pair<double, double> Rates(const Attempt& attempt) const;

  SignedService& service_;
  StudentCheck student_;
  ListEdit relist_;
  std::string structBody_;
  std::vector<int> questionIds_;
  mutable std::mutex mutex_;
  // (token, the homework's attempts in the order begun)
  std::map<std::string, std::vector<Attempt>> attempts_;
};

}  // namespace fake
