#pragma once
// The demo school: the service fake serving a small, consistent school from the files that
// tools/demoschool writes (school.json and the files it names), so that the client can be used
// from sign-in to uploaded results without the real service.
//
// school.json:
//   "students":  [{"phone", "password", "token", "login": {...sign-in body...},
//                  "routes": {route: body, ...}}]   the student's own answers (user/info, ...)
//   "routes":    {route: body, ...}  answers the same for every signed-in student
//   "sets":      {"engine_area", "base_url", "data": [set rows], "homework_data": [set rows]}
//                (a special-training module's sets are the rows of its topics' types: the
//                level-2 columns of its id in the column tree, route "m/set/column")
//                "g/set/list" (and a textbook unit's "g/set/list-v2") answers the rows of
//                "data" whose "type" is one of the request's
//                "first_column_id" values; a homework's paper ("homework_data") is named by its
//                set id in the homework list
//                "composition_data", "word_data": the essays and word units, answered with the
//                rows when the request's columns name "8" (essays) or "127" (words)
//   "keyed":     {route: {"param": name, "bodies": {value: body}}}  answers by one parameter of
//                the request (an essay's topics by its "composition_id"); another value: code 404
//   "essay_rubrics": {essay or topic id: {"total_point", "words", "key_words": [...]}}  how the
//                essay marking marks an essay's text (demo_essay_marking.h)
//   "essay_dictionary": "file below the demo folder"  the words the marking knows how to spell
//   "homework":  [{"status", "array", "item": {...}, "answers", "answer_point"}]  the class's
//                homework list; a homework on a paper names the answers that complete it and the
//                full marks of one ("answers", "answer_point": left out of the list)
//   "notifications": [{"id", "title", "text", "create", "action", "detail"}]
//   "files":     {"/url/path": "file below the demo folder", ...}   packages, pictures, audio
//   "store":     {"dir": "folder of uploaded objects"}
//   "dub_materials": {material id: {"text", "paper": "file below the demo folder"}}  the dubbing
//                sentences the online file scoring scores (online_score.h, UseMaterials)
//   "item_papers": {entity id: {"text", "paper": "file below the demo folder"}}  the papers'
//                items the online file scoring scores (UseItems)
//   "class_rank": {"total_point", "students": [{"name", "point", "phone" (a student of the
//                school)}]}  the class's last mock test before the run
//   "wrongbook": {"base_url", "mistakes": [{"full_marks", "mistake": {...}}]}  the mistakes each
//                student's wrongbook starts with (demo_wrongbook.h)
// What the school keeps of each student across runs, when it is given a state folder
// (DemoData::stateFolder, FakeService --state): the student's answers and homework, word progress
// and notebook, word homework, wrongbook, dubbings and records, one file per student written after
// every call that changed them and read at the next start (demo_school_state.cpp); a file that
// cannot be read is set aside and the student starts afresh.
// A body may hold "{{base}}" (the service's base address, no trailing '/'), "{{now}}" (the
// service's time in seconds) and "{{config_url}}" (the configuration package's address); they
// are filled in when served.
//
// What the school keeps of a student (by the student's token; for the run, or across runs with a
// state folder, below): every answer
// synchronised ("m/audio/sync-v2"), by set and by homework; each homework as the student left
// it. A paper homework's answers give its point (the answers' points over the full marks of
// "answers" answers of "answer_point"), its completion (answers given of "answers") and, complete,
// its end: listed to that student as done ("status" 1, the completed list) with its point, unless
// the answer said the student hands it in later ("auto_submit" 0: "m/homework/submit" ends it).
// "m/homework/info" gives the homework's answers and state back ("last_complete" once done);
// "m/homework/set-use-time" keeps its time. An essay homework ends with its essay's mark, the word
// homework with its last answer (demo_word_homework.h). Sets the student has worked on (answers,
// a marked essay, a classroom lesson's progress) are listed without their "new" mark.
//
// A request with a token the school does not know ("token" parameter) answers code 20004, as the
// service does when a login has expired; so does a student's own route (user/info, the set list)
// asked without a token. Sign-in: a known
// phone with a wrong password answers 30006, an unknown one 30001. An answer's upload
// ("m/file/pre-upload", the object store, "m/audio/sync-v2") is kept: the store keeps the files,
// the service the scores, which "m/set/get-score-detail" gives back to the student and
// "m/set/reset-score-v2" clears (the journey tests read them from the service's calls and the
// store); routes the demo
// does not serve answer the service's error form at once (code 404, "unknown route"; HTTP 200,
// so a client reads the code instead of trying again).
//
// Scoring: with an engine home (DemoData::engineHome) the school runs a stream-scoring server
// on loopback whose streams the suite's own engine scores (demo_stream_scoring.h), and the
// configuration package its students' resource item names ("config_url", served under
// "/files/config/") names it in its config.ini, with the school's online-file and essay poll host.
//
// Its own hosts: the content network's urgent announcement file ("/system/announcement.txt",
// none), the log collector ("/log_collector") and the predicted-score service
// ("/point-service/account/trail": the mean rate of the mock tests the student finished, none
// before the first), the class ranking the home page's script asks for ("class_rank" with the
// student's last mock test, "/point-service/account/rank.js"), named by InstallationSettings() and the configuration package.
//
// The modules' services: the word routes over the service's word set (word_routes.h, the words'
// sounds among the files), the online file scoring ("audio/mark" and its poll GET "/point",
// online_score.h: a test installs the scorer), and the essay marking: "m/composition/recognize"
// gives a new sequence id, "m/composition/mark" marks the text sent by the rubric of its essay
// (or of the essay's topic), the poll GET "/score" answers that mark with the attempt's sequence
// id ("data"; a text with no English word: "mismatch" and its message), "m/composition/history"
// the essay's marked attempts; the wrongbook keeps each student's mistakes, adds an item answered
// below its pass line and revises a mistake when the student's synchronised answer of its entity
// passes (demo_wrongbook.h; without a book "m/mistake/update" answers {});
// "m/mistake/check" names the asked items the student has to correct; the students' records
// ("user/set-record", "user/get-record", user_record_routes.h). The
// grade-and-unit practice's routes serve its own catalogue (demo_ccpaper.h). Beside the
// homework of school.json the class has a word homework over the word units, its structure and
// the students' answers to it (demo_word_homework.h).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/fakeservice/demo_dubbing.h"
#include "tools/fakeservice/demo_essay_marking.h"
#include "tools/fakeservice/demo_word_homework.h"
#include "tools/fakeservice/demo_wrongbook.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/homework_routes.h"
#include "tools/fakeservice/notify_routes.h"
#include "tools/fakeservice/object_store.h"
#include "tools/fakeservice/online_score.h"
#include "tools/fakeservice/plan_routes.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/user_record_routes.h"
#include "tools/fakeservice/word_routes.h"
#include "tools/paperfixture/package_zip.h"

namespace fake {

// Where the builder leaves the common web package's pages ("/files/common-pages/<name>"): the
// service zips them with its own address in them (DemoSchool::ServeCommonPackage).
inline constexpr const char* kCommonPages = "/files/common-pages/";

class DemoEngine;         // demo_engine.h
class DemoStateFile;      // demo_state_file.h
class DemoStreamScoring;  // demo_stream_scoring.h (its protocol's messages stay out of this header)

struct DemoStudent {
  std::string phone, password, token;
  std::string loginJson;                      // the sign-in body
  std::map<std::string, std::string> routes;  // route -> body
};

struct DemoData {
  std::string folder;
  std::vector<DemoStudent> students;
  std::map<std::string, std::string> routes;  // route -> body
  std::string setsJson;                       // the set lists ("sets"), compact JSON
  std::vector<HomeworkEntry> homework;
  std::vector<Notification> notifications;
  std::map<std::string, std::string> files;   // url path -> file path (absolute)
  std::string storeDir = "rec/";
  // route -> (parameter, value -> body)
  std::map<std::string, std::pair<std::string, std::map<std::string, std::string>>> keyed;
  std::map<std::string, EssayRubric> essayRubrics;  // essay or topic id -> how its text is marked
  std::string essayDictionary;                      // the marking's words (a file), "" none
  // A paper homework's set, the answers that complete it and the full marks of one.
  struct HomeworkBasis {
    std::string setId;
    int answers = 0;
    double answerPoint = 0, totalPoint = 0;
  };
  std::map<std::string, HomeworkBasis> homeworkBasis;  // homework id -> its basis
  // A set's items and full marks ("sets"."progress"): the set list reports a student's progress
  // in it from the answers the student synchronised.
  struct SetBasis {
    int items = 0;
    double totalPoint = 0;
  };
  std::map<std::string, SetBasis> setProgress;  // set id -> its basis
  // "dub_materials": the dubbing works' sentences by material id, their texts and engine papers
  // (the files below the demo folder that "paper" names), which the online file scoring scores
  // a sentence's recording against.
  std::map<int, OnlineScoreService::Material> materials;
  // "item_papers": the papers' items by entity id, their texts and engine papers.
  std::map<std::string, OnlineScoreService::Material> items;
  // "word_papers": each word's engine paper (read from the file below the demo folder it names),
  // which a word said is scored against.
  std::map<std::string, std::string> wordPapers;
  // "wrongbook": the mistakes every student's book starts with (demo_wrongbook.h) and the list's
  // "base_url"; with none the school keeps no book.
  std::vector<DemoWrongbook::Mistake> mistakes;
  std::string mistakesBaseUrl;
  // "class_rank": the class's last mock test before the run, out of classRankTotal (its
  // "total_point"): each classmate's name and point, the school's own students with their phone.
  struct Ranked {
    std::string name, phone;
    double point = 0;
  };
  std::vector<Ranked> classRank;
  double classRankTotal = 0;
  // The engine home the school scores with (its stream-scoring server, demo_stream_scoring.h);
  // "" scores nothing.
  std::string engineHome;
  // The folder where the school keeps each student's progress across runs (demo_state_file.h;
  // demo_school_state.cpp); "" keeps it for the run only.
  std::string stateFolder;
};

// Reads `folder`/school.json; false with a message naming the problem.
bool LoadDemoData(const std::string& folder, DemoData* data, std::string* error);

class DemoSchool {
 public:
  // Serves the school on the server: the signed service at "/", the object store at "/oss"
  // (its policy at "/oss/config"), the files at their paths.
  DemoSchool(HttpServer& server, DemoData data);
  ~DemoSchool();
  DemoSchool(const DemoSchool&) = delete;
  DemoSchool& operator=(const DemoSchool&) = delete;

  SignedService& Service() { return *service_; }
  ObjectStore& Store() { return *store_; }
  FileHost& Files() { return *files_; }
  WordRoutes& Words() { return *words_; }
  OnlineScoreService& OnlineScoring() { return *online_; }
  // The students' wrongbooks; null when school.json starts none.
  DemoWrongbook* Wrongbook() { return wrongbook_.get(); }
  // The hosts of the scoring polls ("http://127.0.0.1:port/"): the online file scoring's and the
  // essay marking's.
  std::string PollHost() const { return online_->PollHost(); }
  std::string BaseUrl() const { return service_->BaseUrl(); }
  // The address of the object store's policy (the service settings' "configname").
  std::string PolicyUrl() const;
  // The installation's service settings for the school (the JSON of config/apprt.cfg): the
  // service, its object store's policy, and the school's own content network ("cdnname": its
  // urgent-announcement file) and log collector ("logname"), all on this server.
  std::string InstallationSettings() const;
  const DemoData& Data() const { return data_; }
  // The address of the configuration package the students' resource item names (its config.ini
  // names the school's hosts, demo_config_package.h).
  std::string ConfigUrl() const;
  const std::string& ConfigIni() const { return configIni_; }
  // Appends text to the package's config.ini (a test's own hosts); the package is made anew,
  // named by its new digest.
  void AddConfigIni(const std::string& text);
  // The stream scoring on the school's engine when DemoData::engineHome names one, else null; its
  // engine loads meanwhile (Engine()->WaitReady), and ScoringError() tells why it did not.
  DemoStreamScoring* StreamScoring() { return stream_.get(); }
  // The answers its stream scoring scored so far.
  int StreamsScored() const;
  // The last scored stream's wait after its last part: to its result sent and, of it, the
  // engine's finish (ms); false without a stream scored.
  bool LastStreamWait(double* afterEnd, double* finish) const;
  DemoEngine* Engine() { return engine_.get(); }
  // The mark of an essay attempt by its sequence id; false while it is not marked.
  bool EssayMarkOf(const std::string& seqId, EssayMarkResult* mark) const;
  std::string ScoringError() const {
    std::lock_guard<std::mutex> lock(scoresLock_);
    return scoringError_;
  }

 private:
  // The school's scoring (its engine and stream server when it has an engine home) and the
  // configuration package that names its hosts.
  void StartScoring();
  // The school's own content network, log collector and predicted-score service.
  void ServeOwnHosts();
  // The predicted score of a student (the form's "token", for its account "id"): the mean rate
  // (percent) of the mock tests (the study centre's mock-test column "1") the student has
  // answered whole; none ("data" empty: too little practice) before the first.
  Reply PredictScore(const Request& request);
  // The forecast of a student: the number of mock tests answered whole and, when there is one,
  // their mean rate (percent, to one decimal) in *score; the figures of each practice column the
  // student finished sets of (its name, the sets' mean rate) in *columns when asked for. The
  // predicted-score service and the forecast page both answer with it.
  int ForecastOf(const std::string& token, double* score,
                 std::vector<std::pair<std::string, double>>* columns = nullptr) const;
  // The study centre's columns (id, name) as its sections ("g/set/column-v2") number and name
  // them, by tag: the forecast's bars count the same sets as the study centre's cards. The mock
  // tests' column "1" alone when the school has no sections.
  std::vector<std::pair<std::string, std::string>> StudyCentreColumns() const;
  // "/point-service/account/grow.js?token=...": the forecast page's figures of the student as
  // "showGrow({...});" ("finished", "score" or null, "columns": [{"name", "rate"}]); an unknown
  // token gets no figures ("finished" 0).
  Reply GrowFigures(const Request& request);
  // The points of the mock test (a set of the study centre's column "1" with the ranking's full
  // marks: a paper of other marks is not ranked with it) the student last sent an answer of and
  // has answered whole; false before one.
  bool LastMockTestPoint(const std::string& token, double* point) const;
  // "/point-service/account/rank.js?token=...": the class ranking of the student's last mock test
  // as "showRank({...});": "total_point", "students" ([{"place", "name", "point", "own"}], highest
  // first: the seeded classmates, and each of the school's students with the points of their last
  // mock test, left out before they have one) and "own" ({"place", "point"}; null before the
  // student's first mock test and for a token the school does not know).
  Reply RankFigures(const Request& request);
  // The common web package zipped from the builder's pages (data_.files under kCommonPages), its
  // pages filled with this service's address, and served as "file/download" names it.
  void ServeCommonPackage(paperfix::ZipEntries pages);
  void MakeConfigPackage();
  ServiceReply Login(const ServiceCall& call);
  ServiceReply SetList(const ServiceCall& call);
  ServiceReply PreUpload(const ServiceCall& call);
  ServiceReply ScoreSync(const ServiceCall& call);
  // A homework's answer kept: its progress, and its end when the answer completes it (called
  // with scoresLock_ held); the sync's reply.
  ServiceReply HomeworkAnswer(const ServiceCall& call, const DemoData::HomeworkBasis& basis);
  ServiceReply ScoreDetail(const ServiceCall& call);
  // The store's folder of the files uploaded under a pre-upload id of this school (the store's
  // own folder for any other id).
  std::string UploadFolder(const std::string& preUploadId) const;
  // An answer as it is given back: the addresses of its recording and result files, once they
  // were uploaded under the pre-upload ids it was synchronised with.
  void WithFiles(cJSON* entry) const;
  // The points and number of a student's kept answers of a set.
  static void SumAnswers(const std::vector<std::string>& kept, double* total, int* answers);
  ServiceReply ScoreReset(const ServiceCall& call);
  ServiceReply Serve(const std::string& route, const ServiceCall& call);
  // "announcement/list": the school's announcement once to each caller (a student by the token, a
  // start before sign-in by none): in the run, or with a state folder once until a fresh start; a
  // caller who has seen it gets it empty.
  ServiceReply Announcement(const ServiceCall& call);
  ServiceReply Keyed(const std::string& route, const ServiceCall& call);
  // "g/set/column-v2": the sections as school.json has them, each counting the sets of its column
  // (the set rows of that type) whose every item the student has answered, with their mean rate
  // and the share of the column's sets they are (percent).
  ServiceReply StudyColumns(const ServiceCall& call);
  // The set types a study-centre column holds: the topics of the column tree's module of that id
  // and name (a special-training module), else the column's own. The two lists number their
  // columns apart: the tree's 1 is the synchronised practice, the study centre's the mock tests.
  std::set<std::string> ColumnTypes(const std::string& column, const std::string& name) const;
  // The sets of a column (its id and name) the student has answered whole, and their mean rate
  // (percent).
  int CompletedSets(const std::string& token, const std::string& column, const std::string& name,
                    double* average = nullptr) const;
  // "g/set/module-list", "g/set/unit-info": the textbook unit's modules and the unit as school.json
  // has them, with the student's completion and average (percent) over the sets (and modules) that
  // have a basis.
  ServiceReply ModuleList(const ServiceCall& call);
  ServiceReply UnitInfo(const ServiceCall& call);
  // False for a module none of whose sets has a basis (left as it is).
  bool FillModuleProgress(const std::string& token, cJSON* module, double* complete, double* average) const;
  // A word unit's completion for a student (its words practised: reported or grasped, percent) and
  // their mean point; false for a unit without words.
  bool WordUnitProgress(const std::string& token, int unit, double* complete, double* average) const;
  // A set's completion and average in percent of its basis; false for a set without one.
  bool SetProgressOf(const std::string& token, const std::string& setId, double* complete, double* average) const;
  ServiceReply MistakeCheck(const ServiceCall& call);
  ServiceReply EssayRecognize(const ServiceCall& call);
  ServiceReply EssayMark(const ServiceCall& call);
  // The homework as the student has it ("m/homework/info"), its hand-in ("m/homework/submit")
  // and its time ("m/homework/set-use-time").
  ServiceReply HomeworkInfo(const ServiceCall& call);
  ServiceReply HomeworkSubmit(const ServiceCall& call);
  ServiceReply HomeworkUseTime(const ServiceCall& call);
  // A homework's point, rate (percent), completion (percent) and answers kept from the student's
  // answers to it (called with scoresLock_ held).
  struct HomeworkProgress {
    double point = 0, avgPoint = 0, complete = 0;
    std::vector<std::string> answers;
  };
  HomeworkProgress ProgressOf(const std::string& token, const std::string& homeworkId) const;
  // The homework's end for the student: done, handed in now, listed so with the progress's
  // points when it has a basis (called with scoresLock_ held).
  void EndHomework(const std::string& token, const std::string& homeworkId, const HomeworkProgress& progress);
  // Rewrites a homework's list entry as one student has it (called with scoresLock_ held): an
  // entry whose "status" the edit makes 1 moves to that student's completed list.
  void ReviseHomework(const std::string& token, const std::string& homeworkId, const std::function<void(cJSON* item)>& edit);
  // The homework list as the calling student has it.
  std::vector<HomeworkEntry> StudentsHomework(const ServiceCall& call, std::vector<HomeworkEntry> entries) const;
  // Whether the student has worked on a set: its answers, a marked essay or topic of it, a
  // classroom lesson's progress (called with scoresLock_ held).
  bool WorkedOn(const std::string& token, const std::string& setId) const;
  ServiceReply EssayHistory(const ServiceCall& call);
  Reply EssayPoll(const Request& request);
  // The mark of an essay attempt for its result page: {"code":0,"point","total","text","misspelt"},
  // code -1 unknown.
  Reply EssayResult(const Request& request);
  const DemoStudent* StudentOf(const ServiceCall& call) const;
  // A student's kept state (demo_school_state.cpp): what the student did, as the JSON text of the
  // student's file, and back; the files read at the start, and the calling student's written
  // when a call changed it.
  std::string StudentState(const std::string& token) const;
  void RestoreStudent(const std::string& token, const cJSON* state);
  void LoadStates();
  void Persist(const ServiceCall& call);
  // The full marks of one answer of a set (of the homework's paper, or of the set's progress
  // basis); 0 when the school does not know them.
  double AnswerFullMarks(const std::string& setId, const std::string& homeworkId) const;
  bool StudentOnly(const std::string& route) const;
  std::string Fill(const std::string& body) const;

  HttpServer& server_;
  DemoData data_;
  std::unique_ptr<SignedService> service_;
  std::unique_ptr<ObjectStore> store_;
  std::unique_ptr<FileHost> files_;
  std::unique_ptr<HomeworkRoutes> homework_;
  std::unique_ptr<NotifyRoutes> notify_;
  std::unique_ptr<WordRoutes> words_;
  std::unique_ptr<OnlineScoreService> online_;
  std::unique_ptr<UserRecordRoutes> records_;
  std::unique_ptr<PlanRoutes> plans_;  // the class's study plans: none
  std::unique_ptr<DemoWordHomework> wordHomework_;
  std::unique_ptr<DemoWrongbook> wrongbook_;
  std::unique_ptr<DemoEngine> engine_;
  std::unique_ptr<DemoStreamScoring> stream_;
  std::string scoringError_;
  std::string configIni_;
  mutable std::mutex configLock_;
  std::string configUrl_;  // under configLock_
  // The answers the students synchronised: (token, set id, homework id or "") -> score entries
  // as "m/set/get-score-detail" gives them back (compact JSON objects).
  using ScoreKey = std::tuple<std::string, std::string, std::string>;
  mutable std::mutex scoresLock_;
  std::map<ScoreKey, std::vector<std::string>> scores_;
  std::map<ScoreKey, int> lastSync_;  // the number of the answer last synchronised of each
  int syncs_ = 0;
  int uploads_ = 0;
  std::set<std::string> announced_;  // the tokens ("" none) the announcement went to; scoresLock_
  // A student's homework: its time, its attempt's sequence id, its end.
  struct HomeworkWork {
    bool done = false;
    int useTime = 0;
    std::string seqId;
    long long submitTime = 0;
  };
  std::map<std::pair<std::string, std::string>, HomeworkWork> homeworkWork_;  // (token, homework id)
  // The list entries as a student has them: (token, homework id) -> the entry.
  std::map<std::pair<std::string, std::string>, HomeworkEntry> revised_;
  // The essays sent for marking, by sequence id.
  struct EssayAttempt {
    std::string token, essay, homework;  // essay: the essay (or topic) marked; "" not marked yet
    std::string text;                    // as the student sent it
    EssayMarkResult mark;
    long long marked = 0;  // when
  };
  std::map<std::string, EssayAttempt> essays_;
  std::vector<std::string> essaysMarked_;  // in the order marked
  int essaySeq_ = 0;
  EssayMarking marking_;
  DemoDubbing dubbing_;  // the students' saved dubbings
  // The homework as the class has it (the entries every student starts from).
  std::vector<HomeworkEntry> homeworkEntries_;
  // The students' kept progress (null: kept for the run only) and the text last written of each.
  std::unique_ptr<DemoStateFile> stateFile_;
  std::mutex persistLock_;
  std::map<std::string, std::string> persisted_;  // token -> state text; persistLock_
  bool startAnnounced_ = false;                   // the school's own file written; persistLock_
};

}  // namespace fake
