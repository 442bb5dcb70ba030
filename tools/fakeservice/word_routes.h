#pragma once
// The service's word routes on a SignedService, over a generated word set: three units
// (ids 1, 2, 3) of 12 words each, in two catalogs of 6; word id = unit x 100 + position (1..12),
// material id = 5000 + word id. Every word has six questions, of the types 19, 20, 6, 17, 18
// and 16 in that order (question id = word id x 10 + position 1..6); a choice question (19 the
// meaning of the word, 20 and 6 the word of the meaning or sound) has four options "A".."D", "A"
// the word's own and the answer, the others the next words of the unit; the spelling and spoken
// questions' answer is the word. A word's audio lies at
// "/word/<word>.mp3" of the address given (nothing when it is empty).
//
//   "g/word/struct"        "word_ids" [ids] -> "data": the words with their "question" arrays
//   "g/set/word-list"      "unit_id" -> "data": the unit's two catalogs, each word with "struct"
//   "g/word/master"        "word_ids", "unit_id" -> the words named count as grasped; "rate": the
//                          unit's grasped words / the unit's words
//   "g/word/add-new"       "material_id" [ids], "add_new" 0 adds, 1 removes -> {}
//   "g/word/new-notebook"  "offset" (the page), "limit" (its size) -> "count", "data" (oldest first;
//                          "create" the local time the word was added, by the service's clock)
//   "g/word/is-in-notebook" "material_ids" [ids] -> "data": {"material_id","is_in"} per id
//   "g/word/score-report"  "word_id"/"material_id", "point", "audio_file_url" -> {}; the word's
//                          point and link change, and it counts as grasped from 80 on
// Each student (the call's "token") has a progress and a notebook of their own: what one student
// grasps, reports or adds is not another's. Save and Restore give a student's progress and
// notebook as JSON ({"words": [{"id", "grasp", "point", "link"}], "notebook": [{"material_id",
// "added"}]}), which the demo school keeps across runs.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/fakeservice/signed_service.h"

struct cJSON;

namespace fake {

struct FakeWord {
  int id = 0;
  int unit = 0;
  int materialId = 0;
  std::string content;
  std::string translate;
  std::string phonics;
  int grasp = 0;
  int collect = 0;
  double point = 0;
  std::string link;
};

// The clock the notebook dates its words by (seconds); the system's by default.
using WordClock = std::function<long long()>;

class WordRoutes {
 public:
  static constexpr int kUnits = 3;
  static constexpr int kWordsPerUnit = 12;
  static constexpr int kQuestionTypes[6] = {19, 20, 6, 17, 18, 16};

  WordRoutes(SignedService& service, std::string audioBaseUrl = "", WordClock clock = nullptr);
  ~WordRoutes();
  WordRoutes(const WordRoutes&) = delete;
  WordRoutes& operator=(const WordRoutes&) = delete;

  // The word of a material id ("" when the set has none): what an engine-backed scorer reads.
  std::string WordOfMaterial(int materialId) const;
  // The word set (no student's progress in it).
  std::vector<FakeWord> Words() const;
  // The word set with one student's progress (grasp, point, link, collect).
  std::vector<FakeWord> Words(const std::string& token) const;
  // The number of words in the notebooks of all students.
  int NotebookSize() const;
  // A student's progress and notebook as JSON (caller owns), null when the student has none;
  // Restore replaces them (entries of unknown words or of the wrong kind are left out).
  cJSON* Save(const std::string& token) const;
  void Restore(const std::string& token, const cJSON* state);
  // The words' audio paths, for a FileHost: "/word/<word>.mp3".
  static std::string AudioPath(const std::string& word);
  // A word's meaning ("n. 苹果") and its example sentence with the sentence's meaning; empty for
  // a word the set does not have.
  static std::string MeaningOf(const std::string& word);
  static std::pair<std::string, std::string> ExampleOf(const std::string& word);
  // The words of a unit (1..kUnits) in their order; none for another unit.
  static std::vector<std::string> UnitWords(int unit);
  // A word homework's structure body ("m/homework/struct"): "word" the words named, in that
  // order, "word_question" their questions of the kinds named, a kind at a time.
  std::string HomeworkStructBody(const std::vector<int>& wordIds, const std::vector<int>& types) const;

 private:
  ServiceReply Struct(const ServiceCall& call);
  // A question of the word: the k-th of its six kinds (call with mutex_ held).
  cJSON* QuestionObject(const FakeWord& word, int k) const;
  // The options of a choice question of the word: meanings or words (JSON text).
  std::string Options(const FakeWord& word, bool meanings) const;
  ServiceReply WordList(const ServiceCall& call);
  ServiceReply Master(const ServiceCall& call);
  ServiceReply AddNew(const ServiceCall& call);
  ServiceReply Notebook(const ServiceCall& call);
  ServiceReply InNotebook(const ServiceCall& call);
  ServiceReply ScoreReport(const ServiceCall& call);

  // A student's own: each word's progress and the notebook.
  struct Progress {
    int grasp = 0;
    double point = 0;
    std::string link;
  };
  struct Added {
    int serial = 0;        // the order it was added in
    long long added = 0;   // when (the clock's seconds)
  };
  struct Student {
    std::map<int, Progress> words;  // word id -> progress
    std::map<int, Added> notebook;  // material id -> when added
    int serial = 0;
  };
  // The word with the student's progress (call with mutex_ held).
  FakeWord WithProgress(const FakeWord& word, const Student* student) const;
  const Student* Find(const std::string& token) const;  // with mutex_ held; null: none yet

  SignedService& service_;
  std::string audioBase_;
  WordClock clock_;
  mutable std::mutex mutex_;
  std::vector<FakeWord> words_;  // the word set
  std::map<std::string, Student> students_;  // by token
};

}  // namespace fake
