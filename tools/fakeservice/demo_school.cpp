/*
 * Turns a folder's school.json into DemoData and answers the client's service calls from it.
 * LoadDemoData checks the description first; the DemoSchool constructor then builds the route
 * objects, starts the scoring and registers the handlers. A call is matched to a student by its
 * token, and its body is a fixed answer with placeholders filled or is computed from the answers
 * kept in scores_. ScoreSync writes those answers, and the progress in sets is derived from them.
 * scoresLock_ is a plain std::mutex guarding them, so helpers that take it must not be called
 * while it is held.
 */
#include "tools/fakeservice/demo_school.h"

#include "tools/fakeservice/codec.h"
#include "tools/fakeservice/demo_ccpaper.h"
#include "tools/fakeservice/demo_config_package.h"
#include "tools/fakeservice/demo_engine.h"
#include "tools/fakeservice/demo_online_scorer.h"
#include "tools/fakeservice/demo_school_json.h"
#include "tools/fakeservice/demo_state_file.h"
#include "tools/fakeservice/demo_stream_scoring.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace fake {

namespace demo_school {

// A null item prints as an empty string, which LoadDemoData uses to notice a student without a
// login body. The text is allocated by cJSON and so is given back through cJSON_free.
std::string Print(const cJSON* item) {
  char* text = cJSON_PrintUnformatted(item);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

// Lets an id be written as a string or as a number: 7301 and "7301" both give "7301". A fraction
// is cut off, and a member that is missing or of another type gives "".
std::string Text(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsString(item)) return item->valuestring;
  if (cJSON_IsNumber(item)) return std::to_string(static_cast<long long>(item->valuedouble));
  return "";
}

// The counterpart of Text for figures: a numeric string is converted, and a missing or unreadable
// value is 0. Callers that need a real value therefore test for 0 or less.
double Number(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsNumber(item)) return item->valuedouble;
  if (cJSON_IsString(item)) return std::atof(item->valuestring);
  return 0;
}

ServiceReply Expired() { return ServiceReply::Error(20004, "登录已失效，请重新登录"); }

long long Now() { return static_cast<long long>(std::time(nullptr)); }

// The buffer takes 31 characters and the terminator, so the format must not produce more; a date
// with its time, such as "2026-01-01 08:00:00", is 19. localtime_r fills a local struct, which
// keeps calls on different threads apart.
std::string LocalTimeText(long long seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace demo_school

namespace {

using demo_school::Expired;
using demo_school::Json;
using demo_school::Print;
using demo_school::Text;

// False only when the file cannot be opened; an empty file reads as an empty text and true.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

// Route bodies of an object member: route -> compact JSON of its value.
void Routes(const cJSON* object, std::map<std::string, std::string>* routes) {
  if (!cJSON_IsObject(object)) return;
  for (const cJSON* r = object->child; r != nullptr; r = r->next) (*routes)[r->string] = Print(r);
}

// The search goes on after the inserted text, so a replacement that contains the placeholder is
// not replaced again. The placeholder must not be empty, or the search would never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// What a served file is, by its name: pages open in the browser as pages, the rest is bytes.
FileOptions ServedAs(const std::string& path) {
  // The ending is compared as written, so ".HTML" is served with the default type, as is a name
  // without a dot.
  FileOptions options;
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  if (ext == ".html") options.contentType = "text/html; charset=utf-8";
  if (ext == ".png") options.contentType = "image/png";
  return options;
}

}  // namespace

// Everything is read into a local DemoData that is moved to the caller only at the end. On a
// failure *error says why and *data is left as it was, so a half-read school is never used.
bool LoadDemoData(const std::string& folder, DemoData* data, std::string* error) {
  std::string text;
  if (!ReadFile(folder + "/school.json", &text)) {
    *error = "cannot read " + folder + "/school.json (tools/demoschool writes it)";
    return false;
  }
  Json root(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
  if (!cJSON_IsObject(root.get())) {
    *error = folder + "/school.json is not a JSON object";
    return false;
  }
  // Paths are joined to this folder from here on. The folder itself is taken as given; only the
  // names inside school.json are checked.
  DemoData out;
  out.folder = folder;
  const cJSON* students = cJSON_GetObjectItemCaseSensitive(root.get(), "students");
  for (const cJSON* s = cJSON_IsArray(students) ? students->child : nullptr; s != nullptr; s = s->next) {
    DemoStudent student;
    student.phone = Text(s, "phone");
    student.password = Text(s, "password");
    student.token = Text(s, "token");
    student.loginJson = Print(cJSON_GetObjectItemCaseSensitive(s, "login"));
    Routes(cJSON_GetObjectItemCaseSensitive(s, "routes"), &student.routes);
    // Each of the four is needed: the phone and password for the login, the token to recognise
    // later calls, and the login body as the answer. One incomplete student refuses the whole
    // file.
    if (student.phone.empty() || student.password.empty() || student.token.empty() || student.loginJson.empty()) {
      *error = "a student of school.json lacks its phone, password, token or login body";
      return false;
    }
    out.students.push_back(std::move(student));
  }
  if (out.students.empty()) {
    *error = "school.json has no students";
    return false;
  }
  Routes(cJSON_GetObjectItemCaseSensitive(root.get(), "routes"), &out.routes);
  const cJSON* rank = cJSON_GetObjectItemCaseSensitive(root.get(), "class_rank");
  out.classRankTotal = demo_school::Number(rank, "total_point");
  const cJSON* ranked = cJSON_GetObjectItemCaseSensitive(rank, "students");
  for (const cJSON* r = cJSON_IsArray(ranked) ? ranked->child : nullptr; r != nullptr; r = r->next) {
    out.classRank.push_back({Text(r, "name"), Text(r, "phone"), demo_school::Number(r, "point")});
  }
  const cJSON* sets = cJSON_GetObjectItemCaseSensitive(root.get(), "sets");
  // An empty object stands in for missing sets, so the later parses of this text still get an
  // object and simply find no rows.
  out.setsJson = cJSON_IsObject(sets) ? Print(sets) : "{}";
  const cJSON* progress = cJSON_GetObjectItemCaseSensitive(sets, "progress");
  for (const cJSON* p = cJSON_IsObject(progress) ? progress->child : nullptr; p != nullptr; p = p->next) {
    const cJSON* items = cJSON_GetObjectItemCaseSensitive(p, "items");
    const cJSON* total = cJSON_GetObjectItemCaseSensitive(p, "total_point");
    // The number of items divides the answers when the completion is worked out, so 0 or less is
    // refused here and the later code can divide without a test.
    if (!cJSON_IsNumber(items) || items->valueint <= 0 || !cJSON_IsNumber(total)) {
      *error = std::string("school.json: the progress of set ") + p->string + " lacks its items or total_point";
      return false;
    }
    out.setProgress[p->string] = {items->valueint, total->valuedouble};
  }
  const cJSON* wrongbook = cJSON_GetObjectItemCaseSensitive(root.get(), "wrongbook");
  // A school without a wrongbook is accepted; one whose wrongbook does not parse is refused, with
  // the message Parse left in *error.
  if (wrongbook != nullptr && !DemoWrongbook::Parse(Print(wrongbook), &out.mistakes, &out.mistakesBaseUrl, error)) {
    return false;
  }
  const cJSON* homework = cJSON_GetObjectItemCaseSensitive(root.get(), "homework");
  for (const cJSON* h = cJSON_IsArray(homework) ? homework->child : nullptr; h != nullptr; h = h->next) {
    HomeworkEntry entry;
    const cJSON* status = cJSON_GetObjectItemCaseSensitive(h, "status");
    // Status and array keep the defaults of HomeworkEntry when the file does not give them.
    if (cJSON_IsNumber(status)) entry.status = status->valueint;
    if (!Text(h, "array").empty()) entry.array = Text(h, "array");
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(h, "item");
    entry.json = Print(item);
    // A paper homework's basis: the answers that complete it and the full marks of one.
    const int answers = static_cast<int>(demo_school::Number(h, "answers"));
    // A homework without a positive number of answers gets no basis and stays a plain entry. One
    // with a basis needs its set and full marks, because ScoreSync compares the set and
    // AnswerFullMarks gives out the answer's marks.
    if (answers > 0) {
      DemoData::HomeworkBasis basis{Text(item, "set_id"), answers, demo_school::Number(h, "answer_point"),
                                    demo_school::Number(item, "total_point")};
      if (basis.setId.empty() || basis.answerPoint <= 0 || basis.totalPoint <= 0) {
        *error = "school.json: the homework " + Text(item, "id") + " lacks its set, answer_point or total_point";
        return false;
      }
      out.homeworkBasis[Text(item, "id")] = basis;
    }
    out.homework.push_back(std::move(entry));
  }
  const cJSON* notes = cJSON_GetObjectItemCaseSensitive(root.get(), "notifications");
  for (const cJSON* n = cJSON_IsArray(notes) ? notes->child : nullptr; n != nullptr; n = n->next) {
    Notification note;
    note.id = Text(n, "id");
    note.title = Text(n, "title");
    note.text = Text(n, "text");
    note.create = Text(n, "create");
    note.action = Text(n, "action");
    const cJSON* detail = cJSON_GetObjectItemCaseSensitive(n, "detail");
    // A string is taken without its quotes; any other JSON value is kept as compact JSON text.
    if (detail != nullptr) note.detail = cJSON_IsString(detail) ? detail->valuestring : Print(detail);
    out.notifications.push_back(std::move(note));
  }
  const cJSON* files = cJSON_GetObjectItemCaseSensitive(root.get(), "files");
  for (const cJSON* f = cJSON_IsObject(files) ? files->child : nullptr; f != nullptr; f = f->next) {
    // The member's name is the address it is served at and must begin with "/"; its value is the
    // file in the demo folder.
    if (!cJSON_IsString(f) || f->string[0] != '/') {
      *error = std::string("school.json: the file entry ") + f->string + " is not \"/path\": \"file\"";
      return false;
    }
    const std::string relative = f->valuestring;
    // A leading "/" or any ".." in the name is refused, so the joined path stays under the folder
    // by its spelling. A harmless name such as "a..b" is refused too.
    if (relative.empty() || relative[0] == '/' || relative.find("..") != std::string::npos) {
      *error = "school.json: the file " + relative + " is not below the demo folder";
      return false;
    }
    out.files[f->string] = folder + "/" + relative;
  }
  const cJSON* store = cJSON_GetObjectItemCaseSensitive(root.get(), "store");
  if (!Text(store, "dir").empty()) out.storeDir = Text(store, "dir");
  const cJSON* keyed = cJSON_GetObjectItemCaseSensitive(root.get(), "keyed");
  for (const cJSON* k = cJSON_IsObject(keyed) ? keyed->child : nullptr; k != nullptr; k = k->next) {
    // The binding refers to the pair inside the map, so the two statements below fill the stored
    // entry directly. The pair holds the name of the call parameter and the bodies by that
    // parameter's value, which Keyed looks up.
    auto& [param, bodies] = out.keyed[k->string];
    param = Text(k, "param");
    Routes(cJSON_GetObjectItemCaseSensitive(k, "bodies"), &bodies);
  }
  const cJSON* rubrics = cJSON_GetObjectItemCaseSensitive(root.get(), "essay_rubrics");
  for (const cJSON* r = cJSON_IsObject(rubrics) ? rubrics->child : nullptr; r != nullptr; r = r->next) {
    EssayRubric rubric;
    rubric.totalPoint = demo_school::Number(r, "total_point");
    rubric.words = static_cast<int>(demo_school::Number(r, "words"));
    const cJSON* keys = cJSON_GetObjectItemCaseSensitive(r, "key_words");
    // The key words are stored as written. The marking compares them with lower-case words, so the
    // file has to give them in lower case.
    for (const cJSON* k = cJSON_IsArray(keys) ? keys->child : nullptr; k != nullptr; k = k->next) {
      if (cJSON_IsString(k)) rubric.keyWords.push_back(k->valuestring);
    }
    if (rubric.totalPoint <= 0 || rubric.words <= 0) {
      *error = std::string("school.json: the essay rubric ") + r->string + " lacks its total_point or words";
      return false;
    }
    out.essayRubrics[r->string] = rubric;
  }
  const std::string dictionary = Text(root.get(), "essay_dictionary");
  if (!dictionary.empty()) {
    if (dictionary[0] == '/' || dictionary.find("..") != std::string::npos) {
      *error = "school.json: the essay dictionary " + dictionary + " is not below the demo folder";
      return false;
    }
    out.essayDictionary = folder + "/" + dictionary;
  }
  // The dubbing works' sentences: their texts and engine papers, for the online file scoring.
  const cJSON* materials = cJSON_GetObjectItemCaseSensitive(root.get(), "dub_materials");
  for (const cJSON* m = cJSON_IsObject(materials) ? materials->child : nullptr; m != nullptr; m = m->next) {
    const std::string paper = Text(m, "paper");
    OnlineScoreService::Material material{Text(m, "text"), ""};
    // atoi gives 0 for a name that does not start with digits, so the test for 0 or less refuses
    // such names. The number it gives is the key the material is stored under.
    if (std::atoi(m->string) <= 0 || paper.empty() || paper[0] == '/' || paper.find("..") != std::string::npos ||
        !ReadFile(folder + "/" + paper, &material.paper)) {
      *error = std::string("school.json: the dubbing material ") + m->string + " has no readable engine paper";
      return false;
    }
    out.materials[std::atoi(m->string)] = std::move(material);
  }
  // The papers' items, for the online file scoring a stream scoring falls back to.
  const cJSON* items = cJSON_GetObjectItemCaseSensitive(root.get(), "item_papers");
  for (const cJSON* m = cJSON_IsObject(items) ? items->child : nullptr; m != nullptr; m = m->next) {
    const std::string paper = Text(m, "paper");
    OnlineScoreService::Material item{Text(m, "text"), ""};
    if (paper.empty() || paper[0] == '/' || paper.find("..") != std::string::npos ||
        !ReadFile(folder + "/" + paper, &item.paper)) {
      *error = std::string("school.json: the item ") + m->string + " has no readable engine paper";
      return false;
    }
    out.items[m->string] = std::move(item);
  }
  const cJSON* wordPapers = cJSON_GetObjectItemCaseSensitive(root.get(), "word_papers");
  for (const cJSON* w = cJSON_IsObject(wordPapers) ? wordPapers->child : nullptr; w != nullptr; w = w->next) {
    const std::string paper = cJSON_IsString(w) ? std::string(w->valuestring) : std::string();
    std::string bytes;
    // The size is tested as well because ReadFile succeeds on an empty file.
    if (paper.empty() || paper[0] == '/' || paper.find("..") != std::string::npos || !ReadFile(folder + "/" + paper, &bytes) ||
        bytes.empty()) {
      *error = std::string("school.json: the word ") + w->string + " has no readable engine paper";
      return false;
    }
    out.wordPapers[w->string] = std::move(bytes);
  }
  *data = std::move(out);
  return true;
}

// The order of the steps matters: the service comes first because the route objects are built on
// it, and the files and online scoring come before StartScoring, which uses both. The handlers
// capture this, so the school has to stay where it was built.
DemoSchool::DemoSchool(HttpServer& server, DemoData data) : server_(server), data_(std::move(data)) {
  service_ = std::make_unique<SignedService>(server_);
  store_ = std::make_unique<ObjectStore>(server_);
  // An upload is answered as the service's upload callback answers it (its upload file id and
  // address), which the online file scoring's mark names.
  store_->AnswerUploadIds();
  files_ = std::make_unique<FileHost>(server_);
  homework_ = std::make_unique<HomeworkRoutes>(*service_);
  notify_ = std::make_unique<NotifyRoutes>(*service_);
  // The words' sounds are files of the school ("/files/word/<word>.mp3").
  words_ = std::make_unique<WordRoutes>(*service_, service_->BaseUrl() + "/files");
  online_ = std::make_unique<OnlineScoreService>(*service_, server_);
  online_->UseMaterials(data_.materials);
  online_->UseItems(data_.items);
  // The student's records (the classroom's last lesson, last page and progress).
  records_ = std::make_unique<UserRecordRoutes>(*service_);
  // The study centre asks for the class's study plans: the demo's teacher set none.
  plans_ = std::make_unique<PlanRoutes>(*service_);
  // Publishes the config package and sets configUrl_. It has to run before the first Fill below,
  // or "{{config_url}}" in the homework would be replaced by an empty address.
  StartScoring();
  for (HomeworkEntry h : data_.homework) {
    h.json = Fill(h.json);
    homework_->Add(h);
    // The filled entries are kept here as well as in homework_, so the school has its own copy
    // beside the one being served.
    homeworkEntries_.push_back(h);
  }
  for (const Notification& n : data_.notifications) notify_->Add(n);
  // The word homework over the school's word units (demo_word_homework.cpp).
  homeworkEntries_.push_back(DemoWordHomework::Entry(static_cast<long long>(std::time(nullptr))));
  homework_->Add(homeworkEntries_.back());
  wordHomework_ = std::make_unique<DemoWordHomework>(
      *service_, *words_, [this](const ServiceCall& call) { return StudentOf(call) != nullptr; },
      [this](const std::string& token, const std::string& id, const std::function<void(cJSON*)>& edit) {
        // The lock is taken here and ReviseHomework runs under it. The word homework must
        // therefore not call this edit while its thread already holds scoresLock_.
        std::lock_guard<std::mutex> lock(scoresLock_);
        ReviseHomework(token, id, edit);
      });
  homework_->SetBaseUrl(service_->BaseUrl() + "/");
  // Each student sees the homework as that student left it.
  homework_->SetView([this](const ServiceCall& call, std::vector<HomeworkEntry> entries) {
    return StudentsHomework(call, std::move(entries));
  });
  if (!data_.essayDictionary.empty() && !marking_.LoadDictionary(data_.essayDictionary)) {
    std::fprintf(stderr, "demo school: cannot read the essay dictionary %s\n", data_.essayDictionary.c_str());
  }

  service_->AddRoute("user/login", [this](const ServiceCall& call) { return Login(call); });
  service_->AddRoute("g/set/list", [this](const ServiceCall& call) { return SetList(call); });
  // A textbook unit's sets (the study centre's modules): the same rows by their columns.
  service_->AddRoute("g/set/list-v2", [this](const ServiceCall& call) { return SetList(call); });
  // Routes without a handler of their own go through Serve too, which looks the name up when the
  // call comes. A body added to data_.routes later, such as "file/download", is thus still found.
  service_->SetFallback([this](const ServiceCall& call) { return Serve(call.route, call); });
  service_->AddRoute("m/file/pre-upload", [this](const ServiceCall& call) { return PreUpload(call); });
  service_->AddRoute("m/audio/sync-v2", [this](const ServiceCall& call) { return ScoreSync(call); });
  service_->AddRoute("m/set/get-score-detail", [this](const ServiceCall& call) { return ScoreDetail(call); });
  service_->AddRoute("m/set/reset-score-v2", [this](const ServiceCall& call) { return ScoreReset(call); });
  // The grade-and-unit practice over its own catalogue (demo_ccpaper.cpp); a route the school
  // answers itself keeps its answer.
  AddCcPaperRoutes(*service_, DemoCcPaperCatalogue());
  // Collects the names of shared and personal bodies. A name that several students have appears
  // more than once and gets the same handler each time; Serve picks the body by the token of the
  // call.
  std::vector<std::string> routes;
  for (const auto& [route, body] : data_.routes) routes.push_back(route);
  for (const DemoStudent& s : data_.students) {
    for (const auto& [route, body] : s.routes) routes.push_back(route);
  }
  for (const std::string& route : routes) {
    service_->AddRoute(route, [this, route](const ServiceCall& call) { return Serve(route, call); });
  }
  if (data_.routes.count("announcement/list") > 0) {
    // The plain body may already be registered under this name above. This handler follows it and
    // calls Serve itself, then empties the announcement for a token that has had it.
    service_->AddRoute("announcement/list", [this](const ServiceCall& call) { return Announcement(call); });
  }
  for (const auto& [route, keys] : data_.keyed) {
    service_->AddRoute(route, [this, route = route](const ServiceCall& call) { return Keyed(route, call); });
  }
  // A saved dubbing is kept: the list shows its work done, with its score and time.
  service_->AddRoute("m/score/sync", [this](const ServiceCall& call) {
    const DemoStudent* student = StudentOf(call);
    if (student == nullptr) return Expired();
    // The token of the matched student is the key of the saved dubbings, so the list handler below
    // has to use the same one.
    return ServiceReply::Ok(dubbing_.Sync(student->token, call.Param("dub_detail"), std::time(nullptr)));
  });
  service_->AddRoute("m/dub/list", [this](const ServiceCall& call) {
    ServiceReply reply = Serve("m/dub/list", call);
    const DemoStudent* student = StudentOf(call);
    // Only a successful answer for a known student is changed; an error, or the list asked for
    // without a token, goes out as Serve gave it.
    if (reply.code == 0 && reply.body && student != nullptr) reply.body = dubbing_.List(student->token, *reply.body);
    return reply;
  });
  // The homework as each student has it (over any answer of school.json).
  service_->AddRoute("m/homework/info", [this](const ServiceCall& call) { return HomeworkInfo(call); });
  service_->AddRoute("m/homework/submit", [this](const ServiceCall& call) { return HomeworkSubmit(call); });
  service_->AddRoute("m/homework/set-use-time", [this](const ServiceCall& call) { return HomeworkUseTime(call); });
  // The study centre's sections count the sets the student has completed; its textbook's units
  // and modules report the student's progress in their sets.
  if (data_.keyed.count("g/set/column-v2") > 0) {
    service_->AddRoute("g/set/column-v2", [this](const ServiceCall& call) { return StudyColumns(call); });
  }
  if (data_.keyed.count("g/set/module-list") > 0) {
    service_->AddRoute("g/set/module-list", [this](const ServiceCall& call) { return ModuleList(call); });
  }
  if (data_.keyed.count("g/set/unit-info") > 0) {
    service_->AddRoute("g/set/unit-info", [this](const ServiceCall& call) { return UnitInfo(call); });
  }
  // The items' special mark types (the follow reading and phonetics ask for them): the demo's
  // papers keep the mark types of their papers.
  service_->AddRoute("m/set/mark-type", [this](const ServiceCall& call) {
    return StudentOf(call) == nullptr ? Expired() : ServiceReply::Ok(R"({"type":[]})");
  });
  service_->AddRoute("m/composition/recognize", [this](const ServiceCall& call) { return EssayRecognize(call); });
  service_->AddRoute("m/composition/mark", [this](const ServiceCall& call) { return EssayMark(call); });
  service_->AddRoute("m/composition/history", [this](const ServiceCall& call) { return EssayHistory(call); });
  service_->AddRoute("m/mistake/check", [this](const ServiceCall& call) { return MistakeCheck(call); });
  if (!data_.mistakes.empty()) {
    // Each student's wrongbook, revised by the student's corrections.
    std::vector<DemoWrongbook::Mistake> book = data_.mistakes;
    // The placeholders are filled once, when the book is built, so a "{{now}}" in a mistake is the
    // time the school started and not the time of the call.
    for (DemoWrongbook::Mistake& m : book) m.entry.json = Fill(m.entry.json);
    wrongbook_ = std::make_unique<DemoWrongbook>(*service_, std::move(book), Fill(data_.mistakesBaseUrl),
                                                 [this](const std::string& token) {
                                                   for (const DemoStudent& s : data_.students) {
                                                     // An empty token matches nobody, even before the
                                                     // students are compared.
                                                     if (!token.empty() && s.token == token) return true;
                                                   }
                                                   return false;
                                                 });
    // An item answered below its line on any of the school's papers becomes a mistake.
    wrongbook_->UseSets(DemoWrongbook::SetsOf(Fill(data_.setsJson)));
  } else {
    // No book: a correction's report changes nothing.
    service_->AddRoute("m/mistake/update", [this](const ServiceCall& call) {
      return StudentOf(call) == nullptr ? Expired() : ServiceReply::Ok("{}");
    });
  }
  server_.AddRoute("GET", "/score", [this](const Request& r) { return EssayPoll(r); });
  // The essay result page's mark of an attempt (its page "zw/pc-result.html" asks for it).
  server_.AddRoute("GET", "/zw/result", [this](const Request& r) { return EssayResult(r); });
  ServeOwnHosts();
  // The upload policy of one pre-upload id: its files go into a folder of that id, so that the
  // answer synchronised under the id is answered later with the addresses of its files.
  server_.AddRoute("GET", "/oss/config", [this](const Request& r) {
    // The policy depends on the id: "upload-3" gets a folder of its own below the store folder,
    // while a missing or foreign id gets the store folder itself. WithFiles later looks for the
    // files in the same place.
    return Reply::Json(200, store_->PolicyJson(UploadFolder(r.Query("pre_id"))));
  });
  // A stored file, as the school's file host gives it back (a recording and its result).
  server_.AddRoute("GET", "/oss/*", [this](const Request& r) {
    // The object's key is the path without "/oss/", which is 5 characters: "/oss/a/b.mp3" asks for
    // "a/b.mp3".
    const std::optional<StoredObject> object = store_->Object(r.path.substr(std::string("/oss/").size()));
    if (!object) return Reply::Text(404, "no such file");
    Reply reply;
    reply.body = object->content;
    reply.contentType = "application/octet-stream";
    return reply;
  });
  paperfix::ZipEntries commonPages;
  for (const auto& [path, file] : data_.files) {
    std::string bytes;
    // A listed file that cannot be read is passed over without a message, and its address is then
    // not served.
    if (!ReadFile(file, &bytes)) continue;
    // Files under the common prefix are not served one by one. They are collected with the prefix
    // cut off and go out together as one package.
    if (path.rfind(kCommonPages, 0) == 0) {
      commonPages.emplace_back(path.substr(std::string(kCommonPages).size()), std::move(bytes));
    } else {
      files_->AddFile(path, std::move(bytes), ServedAs(path));
    }
  }
  if (!commonPages.empty()) ServeCommonPackage(commonPages);
  // What the students did in earlier runs, and from now on kept after every call.
  if (!data_.stateFolder.empty()) {
    stateFile_ = std::make_unique<DemoStateFile>(data_.stateFolder);
    // The kept states are read before the hook is set, so no call can trigger Persist until the
    // earlier results are in place.
    LoadStates();
    service_->SetAfterCall([this](const ServiceCall& call) { Persist(call); });
  }
}

void DemoSchool::ServeCommonPackage(paperfix::ZipEntries pages) {
  // Their scripts ask this service for the student's figures: its address goes into them.
  for (auto& [name, page] : pages) page = Fill(page);
  const std::string zip = paperfix::ZipBytes(pages, "");
  const std::string path = "/files/common/" + paperfix::Md5Hex(zip) + ".zip";
  files_->AddFile(path, zip);
  Json body(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddStringToObject(body.get(), "url", (service_->BaseUrl() + path).c_str());
  // Written straight into the shared bodies. The names of the routes were collected earlier in the
  // constructor, but Serve reads this map at each call, through the fallback when the name has no
  // handler.
  data_.routes["file/download"] = Print(body.get());
}

void DemoSchool::ServeOwnHosts() {
  // The content network's urgent announcements: none for the client.
  server_.AddRoute("GET", "/system/announcement.txt", [](const Request&) { return Reply::Json(200, "{}"); });
  // The log collector takes every report.
  server_.AddRoute("POST", "/log_collector", [](const Request&) { return Reply::Json(200, "{}"); });
  // The predicted-score service: a prediction once the student has finished a mock test.
  server_.AddRoute("POST", "/point-service/account/trail", [this](const Request& r) { return PredictScore(r); });
  // The forecast page's figures of a student, as a script calling the page's showGrow.
  server_.AddRoute("GET", "/point-service/account/grow.js", [this](const Request& r) { return GrowFigures(r); });
  // The class ranking of the home page, as a script calling the page's showRank.
  server_.AddRoute("GET", "/point-service/account/rank.js", [this](const Request& r) { return RankFigures(r); });
}

// Points the client's settings at this school: three of the names get the service's base address
// and "configname" gets the address of the upload policy.
std::string DemoSchool::InstallationSettings() const {
  Json settings(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddStringToObject(settings.get(), "servername", BaseUrl().c_str());
  cJSON_AddStringToObject(settings.get(), "configname", PolicyUrl().c_str());
  cJSON_AddStringToObject(settings.get(), "cdnname", BaseUrl().c_str());
  cJSON_AddStringToObject(settings.get(), "logname", BaseUrl().c_str());
  return Print(settings.get());
}

// With no engine home the stream port stays 0 and no scorer is set up, but the config package is
// still made. The engine loads on its own thread, so this returns before it is known whether the
// engine works.
void DemoSchool::StartScoring() {
  std::uint16_t streamPort = 0;
  if (!data_.engineHome.empty()) {
    engine_ = std::make_unique<DemoEngine>(data_.engineHome, [this](const std::string& error) {
      // Runs on the engine's loading thread, possibly while calls are being served, which is why
      // the message is stored under scoresLock_. An empty text means the engine is ready.
      if (error.empty()) return;
      std::fprintf(stderr, "demo school: the engine does not score: %s\n", error.c_str());
      std::lock_guard<std::mutex> lock(scoresLock_);
      scoringError_ = error;
    });
    // The online file scoring (a dubbing sentence, a word) on the same engine.
    auto scorer = std::make_shared<DemoOnlineScorer>(*engine_, data_.wordPapers);
    online_->UseScorer(*store_, *words_, [scorer](const MarkJob& job) { return scorer->Score(job); });
    stream_ = std::make_unique<DemoStreamScoring>(*engine_);
    if (stream_->Start()) {
      streamPort = stream_->Port();
    } else {
      std::lock_guard<std::mutex> lock(scoresLock_);
      scoringError_ = "the stream-scoring server did not start";
      // Without a stream server the pointer is reset, so StreamsScored gives 0 and LastStreamWait
      // gives false. The port handed to the config below is then still 0.
      stream_.reset();
    }
  }
  // The essay marking pages ("zw/...") are served from the service's root.
  configIni_ = DemoConfigIni(online_->PollHost(), service_->BaseUrl(), streamPort);
  MakeConfigPackage();
}

void DemoSchool::MakeConfigPackage() {
  const std::string package = StoredZip({{"config.ini", configIni_}});
  // The hash of the package is part of its path, so changed settings get a new address and equal
  // settings keep theirs.
  const std::string path = "/files/config/" + Md5Hex(package) + ".zip";
  files_->AddFile(path, package);
  // The file is added before the address is changed, so a reader of ConfigUrl never gets an
  // address whose package is not there yet.
  std::lock_guard<std::mutex> lock(configLock_);
  configUrl_ = service_->BaseUrl() + path;
}

void DemoSchool::AddConfigIni(const std::string& text) {
  // The whole package is made again with the longer text. Bodies that are filled at each call,
  // such as the login, then carry the new address.
  configIni_ += text;
  MakeConfigPackage();
}

int DemoSchool::StreamsScored() const { return stream_ ? stream_->Scored() : 0; }

// False means that no stream has been scored, and the two outputs are then left as the caller had
// them.
bool DemoSchool::LastStreamWait(double* afterEnd, double* finish) const {
  if (!stream_ || stream_->Scored() == 0) return false;
  const DemoStreamScoring::Wait wait = stream_->LastWait();
  *afterEnd = wait.afterEnd;
  *finish = wait.finish;
  return true;
}

std::string DemoSchool::ConfigUrl() const {
  std::lock_guard<std::mutex> lock(configLock_);
  return configUrl_;
}

DemoSchool::~DemoSchool() {
  // The hook captures this school and calls Persist, so it is cleared before the members start to
  // go.
  service_->SetAfterCall(nullptr);
  online_.reset();  // its scoring jobs end before the engine they score on
  server_.RemoveRoute("GET", "/score");
  server_.RemoveRoute("GET", "/zw/result");
  server_.RemoveRoute("GET", "/oss/config");
  server_.RemoveRoute("GET", "/system/announcement.txt");
  server_.RemoveRoute("POST", "/log_collector");
  server_.RemoveRoute("POST", "/point-service/account/trail");
}

std::string DemoSchool::PolicyUrl() const { return server_.Url("/oss/config"); }

// Null for a missing token as well as an unknown one; a caller that treats them differently, such
// as Serve, looks at the parameter again. The pointer leads into data_.students and is valid only
// while that vector is not changed.
const DemoStudent* DemoSchool::StudentOf(const ServiceCall& call) const {
  const std::string token = call.Param("token");
  if (token.empty()) return nullptr;
  for (const DemoStudent& s : data_.students) {
    if (s.token == token) return &s;
  }
  return nullptr;
}

// Works on a copy, so the stored body keeps its placeholders and each call gets the current time.
// The plain "{{now}}" is replaced before the loop below, which then meets only the forms with an
// offset.
std::string DemoSchool::Fill(const std::string& body) const {
  std::string out = body;
  ReplaceAll(out, "{{config_url}}", ConfigUrl());
  ReplaceAll(out, "{{base}}", service_->BaseUrl());
  const long long now = static_cast<long long>(std::time(nullptr));
  ReplaceAll(out, "{{now}}", std::to_string(now));
  // "{{now+N}}", "{{now-N}}": N seconds from now.
  for (size_t at = out.find("{{now"); at != std::string::npos; at = out.find("{{now", at)) {
    const size_t end = out.find("}}", at);
    if (end == std::string::npos) break;
    // The 5 characters of "{{now" are skipped and the sign is read with the number. At a time of
    // 1000, "{{now+60}}" becomes 1060 and "{{now-60}}" becomes 940.
    const long long offset = std::atoll(out.substr(at + 5, end - at - 5).c_str());
    out.replace(at, end + 2 - at, std::to_string(now + offset));
  }
  return out;
}

ServiceReply DemoSchool::Login(const ServiceCall& call) {
  const std::string phone = call.Param("phone");
  for (const DemoStudent& s : data_.students) {
    // The phone decides which student is meant. A wrong password for a known phone and an unknown
    // phone get different errors, so the client can tell the student which it was.
    if (s.phone != phone) continue;
    if (s.password != call.Param("password")) return ServiceReply::Error(30006, "手机号或密码错误");
    return ServiceReply::Ok(Fill(s.loginJson));
  }
  return ServiceReply::Error(30001, "该手机号未注册");
}

ServiceReply DemoSchool::Serve(const std::string& route, const ServiceCall& call) {
  const DemoStudent* student = StudentOf(call);
  // A token the school does not know is a login that has expired; a request without one gets
  // what every student gets.
  if (student == nullptr && !call.Param("token").empty()) return Expired();
  if (student != nullptr) {
    // The student's own body goes before the shared one, so school.json can give one student a
    // different answer on a route that the others share.
    auto own = student->routes.find(route);
    if (own != student->routes.end()) return ServiceReply::Ok(Fill(own->second));
  }
  auto shared = data_.routes.find(route);
  if (shared != data_.routes.end()) return ServiceReply::Ok(Fill(shared->second));
  // Without a token, a route that only students have is answered as an expired login, which asks
  // for a new one. The 404 is left for names that nobody has.
  if (student == nullptr && StudentOnly(route)) return Expired();
  return ServiceReply::Error(404, "unknown route " + route);
}

ServiceReply DemoSchool::Announcement(const ServiceCall& call) {
  ServiceReply reply = Serve("announcement/list", call);
  // An error is passed on before the token is noted, so a failed call does not use up the
  // announcement.
  if (reply.code != 0) return reply;
  std::lock_guard<std::mutex> lock(scoresLock_);
  // insert reports false when the token was there already, so the first successful call gets the
  // announcement and later ones get an empty one. Calls without a token share the empty key.
  if (!announced_.insert(call.Param("token")).second) reply.body = R"({"title":"","detail":""})";
  return reply;
}

ServiceReply DemoSchool::PreUpload(const ServiceCall& call) {
  if (StudentOf(call) == nullptr) return Expired();
  std::lock_guard<std::mutex> lock(scoresLock_);
  // The counter is raised under the lock, so two uploads asked for at the same time get different
  // ids. UploadFolder accepts exactly this form, the prefix followed by digits.
  return ServiceReply::Ok("{\"id\":\"upload-" + std::to_string(++uploads_) + "\"}");
}

ServiceReply DemoSchool::ScoreSync(const ServiceCall& call) {
  const DemoStudent* student = StudentOf(call);
  if (student == nullptr) return Expired();
  const std::string setId = call.Param("set_id");
  // "0" and a missing id both mean practice outside a homework and share the empty key. SetList,
  // ScoreDetail and SetProgressOf look up that key, so homework answers do not count in the
  // practice progress.
  const std::string homework = call.Param("homework_id") == "0" ? std::string() : call.Param("homework_id");
  Json entry(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddStringToObject(entry.get(), "entity_id", call.Param("entity_id").c_str());
  cJSON_AddNumberToObject(entry.get(), "order", std::atoi(call.Param("order").c_str()));
  const double score = std::atof(call.Param("score").c_str());
  cJSON_AddNumberToObject(entry.get(), "real_score", score);
  cJSON_AddNumberToObject(entry.get(), "standard_score", score);
  cJSON_AddStringToObject(entry.get(), "detail", call.Param("score_detail").c_str());
  cJSON_AddStringToObject(entry.get(), "audio", call.Param("upload_file_url").c_str());
  cJSON_AddStringToObject(entry.get(), "detail_file", call.Param("detail_file_url").c_str());
  // The files come after the answer (uploaded under these pre-upload ids): their addresses are
  // filled in when the answer is given back.
  cJSON_AddStringToObject(entry.get(), "upload_file_id", call.Param("upload_file_id").c_str());
  cJSON_AddStringToObject(entry.get(), "detail_file_id", call.Param("detail_file_id").c_str());
  cJSON_AddNumberToObject(entry.get(), "client_time", static_cast<double>(demo_school::Now()));
  std::lock_guard<std::mutex> lock(scoresLock_);
  // One list of answers for each student, set and homework, in the order they were last given. The
  // lock taken above is held to the end, also through the calls to the wrongbook and to
  // HomeworkAnswer, so these must not take scoresLock_ again.
  auto& kept = scores_[{student->token, setId, homework}];
  // A later answer of the same item replaces the earlier one.
  const std::string key = call.Param("entity_id") + "#" + call.Param("order");
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [&](const std::string& e) {
                              Json old(cJSON_Parse(e.c_str()), &cJSON_Delete);
                              return Text(old.get(), "entity_id") + "#" + Text(old.get(), "order") == key;
                            }),
             kept.end());
  kept.push_back(Print(entry.get()));
  // syncs_ counts upwards over all the students, so the larger of two values belongs to the later
  // answer.
  lastSync_[{student->token, setId, homework}] = ++syncs_;
  if (wrongbook_) {
    Json detail(cJSON_Parse(call.Param("score_detail").c_str()), &cJSON_Delete);
    // The wrongbook gets the score together with the full marks, which it needs to judge the
    // answer. An order that is missing or below 1 is passed on as 1.
    wrongbook_->Answer(student->token, setId, call.Param("entity_id"), score, AnswerFullMarks(setId, homework),
                       Text(detail.get(), "category"), std::max(1, std::atoi(call.Param("order").c_str())));
  }
  const auto basis = data_.homeworkBasis.find(homework);
  // Only an answer in the homework's own set is answered as homework. Any other gets the plain sum
  // of the answers kept under its key.
  if (basis != data_.homeworkBasis.end() && basis->second.setId == setId) return HomeworkAnswer(call, basis->second);
  double total = 0;
  int answers = 0;
  SumAnswers(kept, &total, &answers);
  return ServiceReply::Ok("{\"point\":" + std::to_string(total) + ",\"complete\":" + std::to_string(answers) + "}");
}

// Each entry counts as an answer, also one without a numeric score, which adds 0 points. Kept
// scores of 4, 3 and 5 give a total of 12 and 3 answers. The callers hold scoresLock_, since kept
// refers into scores_.
void DemoSchool::SumAnswers(const std::vector<std::string>& kept, double* total, int* answers) {
  *total = 0;
  *answers = 0;
  for (const std::string& e : kept) {
    Json one(cJSON_Parse(e.c_str()), &cJSON_Delete);
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(one.get(), "real_score");
    *total += cJSON_IsNumber(value) ? value->valuedouble : 0;
    ++*answers;
  }
}

ServiceReply DemoSchool::ScoreDetail(const ServiceCall& call) {
  const DemoStudent* student = StudentOf(call);
  if (student == nullptr) return Expired();
  std::string body = "{\"score\":[";
  std::lock_guard<std::mutex> lock(scoresLock_);
  // The empty third part of the key selects the practice answers. A set without any gets an empty
  // list, not an error.
  auto it = scores_.find({student->token, call.Param("set_id"), ""});
  if (it != scores_.end()) {
    for (size_t i = 0; i < it->second.size(); ++i) {
      Json entry(cJSON_Parse(it->second[i].c_str()), &cJSON_Delete);
      if (!entry) continue;
      // Works on the freshly parsed entry, so the stored answer keeps its empty address and the
      // files are looked up again at the next call.
      WithFiles(entry.get());
      body += (i ? "," : "") + Print(entry.get());
    }
  }
  return ServiceReply::Ok(body + "]}");
}

std::string DemoSchool::UploadFolder(const std::string& preUploadId) const {
  // Only an id this school gave ("upload-<n>") names a folder.
  const std::string prefix = "upload-";
  // "upload-12" passes and gives its own folder. "upload-" fails because nothing follows the
  // prefix and "upload-1a" because of the letter. Letting only digits through keeps slashes and
  // dots out of the folder name.
  const bool own = preUploadId.size() > prefix.size() && preUploadId.compare(0, prefix.size(), prefix) == 0 &&
                   preUploadId.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
  return own ? data_.storeDir + preUploadId + "/" : data_.storeDir;
}

void DemoSchool::WithFiles(cJSON* entry) const {
  const std::vector<std::string> keys = store_->Keys();
  for (const auto& [address, id] : {std::pair<const char*, const char*>{"audio", "upload_file_id"},
                                    std::pair<const char*, const char*>{"detail_file", "detail_file_id"}}) {
    const std::string folder = UploadFolder(Text(entry, id));
    // An address the client sent itself is kept. An id that names no folder of its own gives the
    // store folder, where a search would find the files of other answers, so it is passed over.
    if (!Text(entry, address).empty() || folder == data_.storeDir) continue;
    for (const std::string& key : keys) {
      // The folder ends in "/", so "upload-1/" does not match a file of "upload-12/". The first
      // matching key is taken; with no match the address stays empty.
      if (key.compare(0, folder.size(), folder) != 0) continue;
      cJSON_ReplaceItemInObjectCaseSensitive(entry, address, cJSON_CreateString((store_->UploadUrl() + "/" + key).c_str()));
      break;
    }
  }
}

ServiceReply DemoSchool::ScoreReset(const ServiceCall& call) {
  const DemoStudent* student = StudentOf(call);
  if (student == nullptr) return Expired();
  const std::string homework = call.Param("homework_id") == "0" ? std::string() : call.Param("homework_id");
  std::lock_guard<std::mutex> lock(scoresLock_);
  // Drops the whole list of one set. The empty homework id and "0" are treated as in ScoreSync, so
  // the reset reaches the list the answers went into.
  scores_.erase({student->token, call.Param("set_id"), homework});
  return ServiceReply::Ok("{}");
}

bool DemoSchool::StudentOnly(const std::string& route) const {
  for (const DemoStudent& s : data_.students) {
    if (s.routes.count(route) > 0) return true;
  }
  return false;
}

// Builds the reply from a parsed copy of the sets: the rows of the asked columns, the student's
// progress in them, the essays and word units, and last the "new" marks. A call without a readable
// list of columns matches nothing and gets empty lists.
ServiceReply DemoSchool::SetList(const ServiceCall& call) {
  const DemoStudent* student = StudentOf(call);
  if (student == nullptr) return Expired();
  Json sets(cJSON_Parse(Fill(data_.setsJson).c_str()), &cJSON_Delete);
  Json columns(cJSON_Parse(call.Param("first_column_id").c_str()), &cJSON_Delete);
  std::vector<std::string> wanted;
  for (const cJSON* c = cJSON_IsArray(columns.get()) ? columns->child : nullptr; c != nullptr; c = c->next) {
    // Only strings are taken, because they are compared with Text of the row's type, and so with a
    // type written as a string or a number.
    if (cJSON_IsString(c)) wanted.emplace_back(c->valuestring);
  }
  Json reply(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddStringToObject(reply.get(), "engine_area", Text(sets.get(), "engine_area").c_str());
  cJSON_AddStringToObject(reply.get(), "base_url", Text(sets.get(), "base_url").c_str());
  cJSON* rows = cJSON_AddArrayToObject(reply.get(), "data");
  const cJSON* data = cJSON_GetObjectItemCaseSensitive(sets.get(), "data");
  for (const cJSON* row = cJSON_IsArray(data) ? data->child : nullptr; row != nullptr; row = row->next) {
    if (std::find(wanted.begin(), wanted.end(), Text(row, "type")) == wanted.end()) continue;
    // The row still belongs to the parsed sets, so a deep copy goes into the reply; adding the row
    // itself would have it freed twice.
    cJSON_AddItemToArray(rows, cJSON_Duplicate(row, true));
  }
  // The student's progress in the sets listed with a basis: points, the average in percent of
  // the full marks and the share of the items answered.
  cJSON* progress = cJSON_AddArrayToObject(reply.get(), "score");
  {
    // The lock ends with this block. The function takes it again further down, which would block
    // forever if it were still held.
    std::lock_guard<std::mutex> lock(scoresLock_);
    for (const cJSON* row = rows->child; row != nullptr; row = row->next) {
      const std::string id = Text(row, "id");
      const auto basis = data_.setProgress.find(id);
      const auto kept = scores_.find({student->token, id, ""});
      // A set without a basis has no full marks to compare with, and one without answers has no
      // progress. Both are left out of the "score" list instead of being shown with 0.
      if (basis == data_.setProgress.end() || kept == scores_.end() || kept->second.empty()) continue;
      double total = 0;
      int answers = 0;
      SumAnswers(kept->second, &total, &answers);
      cJSON* entry = cJSON_CreateObject();
      cJSON_AddStringToObject(entry, "set_id", id.c_str());
      cJSON_AddNumberToObject(entry, "point", total);
      cJSON_AddNumberToObject(entry, "total_point", basis->second.totalPoint);
      // With 3 of 4 items answered for 12 of 20 points, "avg_point" is 60 and "complete" is 75.
      // The average is taken over the full marks of the whole set, so items not answered yet pull
      // it down.
      cJSON_AddNumberToObject(entry, "avg_point", basis->second.totalPoint > 0 ? total * 100 / basis->second.totalPoint : 0);
      cJSON_AddNumberToObject(entry, "complete", std::min(100.0, answers * 100.0 / basis->second.items));
      cJSON_AddItemToArray(progress, entry);
    }
  }
  // The essays and word units come with the set list of their column.
  for (const auto& [column, member] : {std::pair<const char*, const char*>{"8", "composition_data"}, {"127", "word_data"}}) {
    const cJSON* rowsOf = cJSON_GetObjectItemCaseSensitive(sets.get(), member);
    if (rowsOf == nullptr || std::find(wanted.begin(), wanted.end(), column) == wanted.end()) continue;
    cJSON_AddItemToObject(reply.get(), member, cJSON_Duplicate(rowsOf, true));
  }
  // What the student has worked on is no longer new to the student.
  std::lock_guard<std::mutex> lock(scoresLock_);
  for (const char* member : {"data", "composition_data", "word_data"}) {
    cJSON* listed = cJSON_GetObjectItemCaseSensitive(reply.get(), member);
    for (cJSON* row = cJSON_IsArray(listed) ? listed->child : nullptr; row != nullptr; row = row->next) {
      // WorkedOn is called with scoresLock_ held. Rows without a "new" member are left as they
      // are, so none gains one here.
      if (cJSON_HasObjectItem(row, "new") && WorkedOn(student->token, Text(row, "id"))) {
        cJSON_ReplaceItemInObjectCaseSensitive(row, "new", cJSON_CreateNumber(0));
      }
    }
  }
  return ServiceReply::Ok(Print(reply.get()));
}

// Answers a route whose body depends on one parameter. A call without a token is served like any
// other; a token that no student has is an expired login.
ServiceReply DemoSchool::Keyed(const std::string& route, const ServiceCall& call) {
  if (!call.Param("token").empty() && StudentOf(call) == nullptr) return Expired();
  // at() throws for a route that is not in the table, so callers must pass a keyed one. The
  // parameter's value is then the key of the body, and an unknown value is answered with 404.
  const auto& [param, bodies] = data_.keyed.at(route);
  auto body = bodies.find(call.Param(param));
  if (body == bodies.end()) return ServiceReply::Error(404, "unknown " + param + " " + call.Param(param));
  return ServiceReply::Ok(Fill(body->second));
}

// False means that the set has no basis in school.json, and the outputs are then untouched. A set
// with a basis and no answers is true with 0 and 0. It takes scoresLock_ itself, so a caller must
// not hold it.
bool DemoSchool::SetProgressOf(const std::string& token, const std::string& setId, double* complete,
                               double* average) const {
  const auto basis = data_.setProgress.find(setId);
  if (basis == data_.setProgress.end()) return false;
  double total = 0;
  int answers = 0;
  {
    std::lock_guard<std::mutex> lock(scoresLock_);
    const auto kept = scores_.find({token, setId, ""});
    if (kept != scores_.end()) SumAnswers(kept->second, &total, &answers);
  }
  *complete = std::min(100.0, answers * 100.0 / basis->second.items);
  *average = basis->second.totalPoint > 0 ? total * 100 / basis->second.totalPoint : 0;
  return true;
}

// The counterpart of SetProgressOf for word units, worked out from the student's words instead of
// the kept answers. False means that no word belongs to the unit.
bool DemoSchool::WordUnitProgress(const std::string& token, int unit, double* complete, double* average) const {
  int words = 0, practised = 0;
  double points = 0;
  for (const FakeWord& w : words_->Words(token)) {
    if (w.unit != unit) continue;
    ++words;
    // A word counts as practised when it has points or a grasp other than 0. With 10 words in the
    // unit and 4 practised at 80, 60, 100 and 0 points, the completion is 40 and the average over
    // the practised words is 60.
    if (w.point <= 0 && w.grasp == 0) continue;
    ++practised;
    points += w.point;
  }
  if (words == 0) return false;
  *complete = practised * 100.0 / words;
  *average = practised > 0 ? points / practised : 0;
  return true;
}

std::set<std::string> DemoSchool::ColumnTypes(const std::string& column, const std::string& name) const {
  // A module of the column tree ("m/set/column") with topics holds the sets of its topics.
  std::set<std::string> types;
  const auto tree = data_.routes.find("m/set/column");
  Json body(cJSON_Parse(tree != data_.routes.end() ? tree->second.c_str() : ""), &cJSON_Delete);
  const cJSON* level1 = nullptr;
  cJSON_ArrayForEach(level1, cJSON_GetObjectItemCaseSensitive(body.get(), "column")) {
    // Both the id and the name have to match, because the topics are wanted for one particular
    // module. Without a name, or without topics, the column's own id is used as the single type.
    if (Text(level1, "id") != column || name.empty() || Text(level1, "name") != name) continue;
    const cJSON* topic = nullptr;
    cJSON_ArrayForEach(topic, cJSON_GetObjectItemCaseSensitive(level1, "first_column")) types.insert(Text(topic, "id"));
  }
  if (types.empty()) types.insert(column);
  return types;
}

// Counts the finished sets of a column and, when average is not null, gives the mean of their
// averages. The sets are parsed without filling the placeholders, since only ids and types are
// read.
int DemoSchool::CompletedSets(const std::string& token, const std::string& column, const std::string& name,
                              double* average) const {
  Json sets(cJSON_Parse(data_.setsJson.c_str()), &cJSON_Delete);
  const cJSON* rows = cJSON_GetObjectItemCaseSensitive(sets.get(), "data");
  const std::set<std::string> types = ColumnTypes(column, name);
  int complete = 0;
  double sum = 0;
  for (const cJSON* row = cJSON_IsArray(rows) ? rows->child : nullptr; row != nullptr; row = row->next) {
    double done = 0, rate = 0;
    // The last test depends on the call before it, which sets done. A set begun but not finished
    // is left out of the count and of the mean: sets at 100 and 75 percent count as 1.
    if (types.count(Text(row, "type")) == 0 || !SetProgressOf(token, Text(row, "id"), &done, &rate) || done < 100) {
      continue;
    }
    ++complete;
    sum += rate;
  }
  if (average != nullptr) *average = complete > 0 ? sum / complete : 0;
  return complete;
}

// Starts from the fixed body for the asked key and puts the student's own counts into it. An
// error, or a call without a student, gets the answer of Keyed unchanged.
ServiceReply DemoSchool::StudyColumns(const ServiceCall& call) {
  ServiceReply reply = Keyed("g/set/column-v2", call);
  const DemoStudent* student = StudentOf(call);
  if (reply.code != 0 || !reply.body || student == nullptr) return reply;
  Json body(cJSON_Parse(reply.body->c_str()), &cJSON_Delete);
  cJSON* columns = cJSON_GetObjectItemCaseSensitive(body.get(), "data");
  for (cJSON* c = cJSON_IsArray(columns) ? columns->child : nullptr; c != nullptr; c = c->next) {
    double average = 0;
    const int complete = CompletedSets(student->token, Text(c, "column_id"), Text(c, "column_name"), &average);
    cJSON_ReplaceItemInObjectCaseSensitive(c, "column_set_complete_count", cJSON_CreateNumber(complete));
    // Its completion in percent of its sets (the special training's progress bar).
    const double sets = demo_school::Number(c, "column_set_count");
    // Deleting first and then adding gives the column this member whether or not the fixed body
    // had it, and never twice.
    cJSON_DeleteItemFromObjectCaseSensitive(c, "column_set_complete");
    // The cast cuts off the fraction: 2 of 3 sets give 66. The completion is held at 100 when more
    // sets are finished than the column says it has, and a column that gives no count gets 0.
    cJSON_AddNumberToObject(c, "column_set_complete", sets > 0 ? static_cast<int>(std::min(100.0, complete * 100.0 / sets)) : 0);
    // A column without a finished set keeps whatever average its fixed body has.
    if (complete > 0) {
      cJSON_DeleteItemFromObjectCaseSensitive(c, "column_score_average");
      cJSON_AddNumberToObject(c, "column_score_average", static_cast<int>(average));
    }
  }
  return ServiceReply::Ok(Print(body.get()));
}

// Works out a module's progress from its sets and writes it into the module. False means that none
// of its sets has known progress; the outputs are then 0 and the module keeps its own figures.
// Word units and SetProgressOf look after their own locking, so scoresLock_ must not be held.
bool DemoSchool::FillModuleProgress(const std::string& token, cJSON* module, double* complete, double* average) const {
  int sets = 0, done = 0;
  double completeSum = 0, averageSum = 0;
  const cJSON* infos = cJSON_GetObjectItemCaseSensitive(module, "module_set_infos");
  // A word module's sets are word units: their progress is the words practised.
  const bool words = Text(module, "module_id") == "127";
  for (const cJSON* info = cJSON_IsArray(infos) ? infos->child : nullptr; info != nullptr; info = info->next) {
    const cJSON* ids = cJSON_GetObjectItemCaseSensitive(info, "set_ids");
    for (const cJSON* id = cJSON_IsArray(ids) ? ids->child : nullptr; id != nullptr; id = id->next) {
      double c = 0, a = 0;
      if (!cJSON_IsString(id)) continue;
      // The kind of module decides which source is asked. A set that its source does not know is
      // passed over and does not lower the mean.
      if (words ? !WordUnitProgress(token, std::atoi(id->valuestring), &c, &a) : !SetProgressOf(token, id->valuestring, &c, &a)) {
        continue;
      }
      ++sets;
      done += c >= 100 ? 1 : 0;
      completeSum += c;
      averageSum += a;
    }
  }
  *complete = sets > 0 ? completeSum / sets : 0;
  *average = sets > 0 ? averageSum / sets : 0;
  if (sets == 0) return false;
  cJSON_ReplaceItemInObjectCaseSensitive(module, "module_set_complete", cJSON_CreateNumber(static_cast<int>(*complete)));
  cJSON_ReplaceItemInObjectCaseSensitive(module, "module_set_complete_count", cJSON_CreateNumber(done));
  cJSON_ReplaceItemInObjectCaseSensitive(module, "module_score_average", cJSON_CreateNumber(static_cast<int>(*average)));
  return true;
}

ServiceReply DemoSchool::ModuleList(const ServiceCall& call) {
  ServiceReply reply = Keyed("g/set/module-list", call);
  const DemoStudent* student = StudentOf(call);
  if (reply.code != 0 || !reply.body || student == nullptr) return reply;
  Json body(cJSON_Parse(reply.body->c_str()), &cJSON_Delete);
  cJSON* modules = cJSON_GetObjectItemCaseSensitive(body.get(), "data");
  for (cJSON* m = cJSON_IsArray(modules) ? modules->child : nullptr; m != nullptr; m = m->next) {
    double complete = 0, average = 0;
    // The result is not needed here: a module without known sets stays in the list as the fixed
    // body has it.
    FillModuleProgress(student->token, m, &complete, &average);
  }
  return ServiceReply::Ok(Print(body.get()));
}

ServiceReply DemoSchool::UnitInfo(const ServiceCall& call) {
  ServiceReply reply = Keyed("g/set/unit-info", call);
  const DemoStudent* student = StudentOf(call);
  if (reply.code != 0 || !reply.body || student == nullptr || data_.keyed.count("g/set/module-list") == 0) return reply;
  // The unit's completion and average over its modules, as its module list reports them.
  ServiceReply listed = Keyed("g/set/module-list", call);
  if (listed.code != 0 || !listed.body) return reply;
  Json modules(cJSON_Parse(listed.body->c_str()), &cJSON_Delete);
  Json body(cJSON_Parse(reply.body->c_str()), &cJSON_Delete);
  cJSON* unit = cJSON_GetObjectItemCaseSensitive(body.get(), "data");
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(modules.get(), "data");
  int count = 0, done = 0;
  double completeSum = 0, averageSum = 0;
  for (cJSON* m = cJSON_IsArray(list) ? list->child : nullptr; m != nullptr; m = m->next) {
    double complete = 0, average = 0;
    // Fills in the parsed module list only to get the two figures; that list is not sent. Modules
    // without known progress do not count.
    if (!FillModuleProgress(student->token, m, &complete, &average)) continue;
    ++count;
    // done counts the modules whose mean completion has reached 100, so a module with one
    // unfinished set is not among them.
    done += complete >= 100 ? 1 : 0;
    completeSum += complete;
    averageSum += average;
  }
  if (!cJSON_IsObject(unit) || count == 0) return reply;
  // Each module weighs the same, however many sets it has: modules at 100 and 50 give 75. The
  // fraction is cut off only here, after the division.
  cJSON_ReplaceItemInObjectCaseSensitive(unit, "unit_set_complete", cJSON_CreateNumber(static_cast<int>(completeSum / count)));
  cJSON_ReplaceItemInObjectCaseSensitive(unit, "unit_set_complete_count", cJSON_CreateNumber(done));
  cJSON_ReplaceItemInObjectCaseSensitive(unit, "unit_score_average", cJSON_CreateNumber(static_cast<int>(averageSum / count)));
  return ServiceReply::Ok(Print(body.get()));
}

// A homework's own marks go first, but only for its own set. Otherwise the full marks of the set
// are shared equally among its items: 20 points over 4 items give 5. 0 says that the full marks
// are not known. It reads only data_, so ScoreSync can call it under the lock.
double DemoSchool::AnswerFullMarks(const std::string& setId, const std::string& homeworkId) const {
  const auto basis = data_.homeworkBasis.find(homeworkId);
  if (basis != data_.homeworkBasis.end() && basis->second.setId == setId) return basis->second.answerPoint;
  const auto set = data_.setProgress.find(setId);
  if (set != data_.setProgress.end() && set->second.items > 0) return set->second.totalPoint / set->second.items;
  return 0;
}

ServiceReply DemoSchool::MistakeCheck(const ServiceCall& call) {
  const DemoStudent* student = StudentOf(call);
  if (student == nullptr) return Expired();
  // A paper's items asked for when its window opens: those the student has to correct are
  // mistakes (the window offers no "added to the wrongbook" for them).
  Json reply(cJSON_CreateObject(), &cJSON_Delete);
  // Each pair holds the name of the parameter and the name of its list in the reply.
  const char* pairs[3][2] = {{"entity_id", "entity"}, {"question", "question"}, {"composition_id", "composition"}};
  for (const auto& pair : pairs) {
    if (!call.HasParam(pair[0])) continue;
    Json asked(cJSON_Parse(call.Param(pair[0]).c_str()), &cJSON_Delete);
    // The list is added before the ids are looked at, so a parameter that is present but not a
    // JSON array is answered with an empty list. A parameter that is absent gets no list at all.
    cJSON* answer = cJSON_AddArrayToObject(reply.get(), pair[1]);
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, (cJSON_IsArray(asked.get()) ? asked.get() : nullptr)) {
      const cJSON* id = cJSON_GetObjectItemCaseSensitive(e, "id");
      if (!cJSON_IsString(id)) continue;
      cJSON* item = cJSON_CreateObject();
      cJSON_AddStringToObject(item, "id", id->valuestring);
      // Only items asked for under "entity_id" are looked up in the wrongbook. The other two kinds
      // are answered with 0, as are the items of a school without a wrongbook.
      const bool open = std::string(pair[0]) == "entity_id" && wrongbook_ &&
                        wrongbook_->IsOpenMistake(student->token, id->valuestring);
      cJSON_AddNumberToObject(item, "is_mistake", open ? 1 : 0);
      cJSON_AddItemToArray(answer, item);
    }
  }
  return ServiceReply::Ok(Print(reply.get()));
}

}  // namespace fake
