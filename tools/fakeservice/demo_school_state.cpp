// What the demo school keeps of each student across runs (DemoData::stateFolder): the student's
// answers and homework, word progress and notebook, word homework, wrongbook, dubbings and
// records, one file per student (demo_state_file.h), written after every call that changed them
// and read when the school starts.
#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>

#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/demo_school_json.h"
#include "tools/fakeservice/demo_state_file.h"

namespace fake {

using demo_school::Json;
using demo_school::Number;
using demo_school::Print;
using demo_school::Text;

namespace {

// Adds a part's state when there is one (takes it).
void AddPart(cJSON* state, const char* name, cJSON* part) {
  // A part whose Save gives null leaves no member at all, so the file tells a part with nothing to
  // keep from an empty one. Once added, the item belongs to the state and is freed with it.
  if (part != nullptr) cJSON_AddItemToObject(state, name, part);
}

}  // namespace

// Builds the whole of a student's file as one compact JSON text, which Persist also compares with
// the last one written. It takes scoresLock_ itself, so a caller must not hold that lock;
// persistLock_ may be held, and both callers here do hold it.
std::string DemoSchool::StudentState(const std::string& token) const {
  Json state(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(state.get(), "version", DemoStateFile::kVersion);
  {
    std::lock_guard<std::mutex> lock(scoresLock_);
    // The school's numbering goes on after a restart: an upload folder is never given twice.
    cJSON* counters = cJSON_AddObjectToObject(state.get(), "counters");
    // The counters belong to the school, not the student, so each file carries a copy. An upload
    // by one student therefore changes the text of the others too, and their next call writes
    // their file again.
    cJSON_AddNumberToObject(counters, "syncs", syncs_);
    cJSON_AddNumberToObject(counters, "uploads", uploads_);
    cJSON* answers = cJSON_AddArrayToObject(state.get(), "answers");
    for (const auto& [key, kept] : scores_) {
      // The map holds the answers of all students; the key is token, set and homework.
      if (std::get<0>(key) != token) continue;
      cJSON* o = cJSON_CreateObject();
      cJSON_AddStringToObject(o, "set_id", std::get<1>(key).c_str());
      cJSON_AddStringToObject(o, "homework_id", std::get<2>(key).c_str());
      const auto last = lastSync_.find(key);
      cJSON_AddNumberToObject(o, "last_sync", last != lastSync_.end() ? last->second : 0);
      cJSON* entries = cJSON_AddArrayToObject(o, "entries");
      for (const std::string& e : kept) {
        // Each answer is kept as JSON text and parsed here, so that the file nests it as an object
        // and not as a quoted string. A text that does not parse is left out.
        cJSON* entry = cJSON_Parse(e.c_str());
        if (entry != nullptr) cJSON_AddItemToArray(entries, entry);
      }
      cJSON_AddItemToArray(answers, o);
    }
    cJSON* work = cJSON_AddArrayToObject(state.get(), "homework_work");
    for (const auto& [key, w] : homeworkWork_) {
      if (key.first != token) continue;
      cJSON* o = cJSON_CreateObject();
      cJSON_AddStringToObject(o, "homework_id", key.second.c_str());
      cJSON_AddBoolToObject(o, "done", w.done);
      cJSON_AddNumberToObject(o, "use_time", w.useTime);
      cJSON_AddStringToObject(o, "seq_id", w.seqId.c_str());
      cJSON_AddNumberToObject(o, "submit_time", static_cast<double>(w.submitTime));
      cJSON_AddItemToArray(work, o);
    }
    cJSON* listed = cJSON_AddArrayToObject(state.get(), "homework_list");
    for (const auto& [key, entry] : revised_) {
      if (key.first != token) continue;
      // Parsed before the entry is created, so skipping a bad one leaves nothing to free.
      cJSON* item = cJSON_Parse(entry.json.c_str());
      if (item == nullptr) continue;
      cJSON* o = cJSON_CreateObject();
      cJSON_AddStringToObject(o, "homework_id", key.second.c_str());
      cJSON_AddNumberToObject(o, "status", entry.status);
      cJSON_AddStringToObject(o, "array", entry.array.c_str());
      cJSON_AddStringToObject(o, "parent", entry.parent.c_str());
      cJSON_AddItemToObject(o, "item", item);
      cJSON_AddItemToArray(listed, o);
    }
  }
  {
    std::lock_guard<std::mutex> lock(scoresLock_);
    // Written only when true: a missing member means the student has not had the announcement.
    if (announced_.count(token) != 0) cJSON_AddTrueToObject(state.get(), "announced");
  }
  // The parts are saved after scoresLock_ is released, so a call running meanwhile may show in a
  // part and not in the answers above.
  AddPart(state.get(), "words", words_->Save(token));
  AddPart(state.get(), "word_homework", wordHomework_->Save(token));
  if (wrongbook_) AddPart(state.get(), "wrongbook", wrongbook_->Save(token));
  AddPart(state.get(), "dubbing", dubbing_.Save(token));
  AddPart(state.get(), "records", records_->Save(token));
  return Print(state.get());
}

// Adds a file's content to what the school holds, without clearing anything first. Missing members
// do no harm here: a missing list is walked zero times, a missing number reads as 0 and a missing
// text as empty.
void DemoSchool::RestoreStudent(const std::string& token, const cJSON* state) {
  {
    std::lock_guard<std::mutex> lock(scoresLock_);
    if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(state, "announced"))) announced_.insert(token);
    const cJSON* counters = cJSON_GetObjectItemCaseSensitive(state, "counters");
    // Files written at different times hold different counts, and the largest must win whatever
    // the loading order: with uploads 7 in one file and 3 in the next, the count stays 7.
    syncs_ = std::max(syncs_, static_cast<int>(Number(counters, "syncs")));
    uploads_ = std::max(uploads_, static_cast<int>(Number(counters, "uploads")));
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(state, "answers")) {
      const ScoreKey key{token, Text(e, "set_id"), Text(e, "homework_id")};
      const cJSON* entries = cJSON_GetObjectItemCaseSensitive(e, "entries");
      // An answer needs its set, while an empty homework id is accepted as part of the key.
      if (std::get<1>(key).empty() || !cJSON_IsArray(entries)) continue;
      std::vector<std::string> kept;
      const cJSON* entry = nullptr;
      cJSON_ArrayForEach(entry, entries) {
        if (cJSON_IsObject(entry) && !Text(entry, "entity_id").empty()) kept.push_back(Print(entry));
      }
      scores_[key] = std::move(kept);
      lastSync_[key] = static_cast<int>(Number(e, "last_sync"));
    }
    cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(state, "homework_work")) {
      if (Text(e, "homework_id").empty()) continue;
      HomeworkWork w;
      w.done = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(e, "done"));
      w.useTime = static_cast<int>(Number(e, "use_time"));
      w.seqId = Text(e, "seq_id");
      w.submitTime = static_cast<long long>(Number(e, "submit_time"));
      homeworkWork_[{token, Text(e, "homework_id")}] = w;
    }
    cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(state, "homework_list")) {
      const cJSON* item = cJSON_GetObjectItemCaseSensitive(e, "item");
      const std::string id = Text(e, "homework_id");
      // Only a homework of the class is listed again.
      const bool known = std::any_of(homeworkEntries_.begin(), homeworkEntries_.end(), [&](const HomeworkEntry& h) {
        Json listed(cJSON_Parse(h.json.c_str()), &cJSON_Delete);
        // Compared as text, so an id written as the number 12 matches one written as "12".
        return Text(listed.get(), "id") == id;
      });
      // The stored item must also carry the id it is filed under, or it would be listed as another
      // homework.
      if (id.empty() || !known || !cJSON_IsObject(item) || Text(item, "id") != id) continue;
      HomeworkEntry entry;
      entry.status = static_cast<int>(Number(e, "status"));
      // An empty name keeps the default that HomeworkEntry starts with.
      entry.array = Text(e, "array").empty() ? entry.array : Text(e, "array");
      entry.parent = Text(e, "parent");
      entry.json = Print(item);
      revised_[{token, id}] = entry;
    }
  }
  words_->Restore(token, cJSON_GetObjectItemCaseSensitive(state, "words"));
  wordHomework_->Restore(token, cJSON_GetObjectItemCaseSensitive(state, "word_homework"));
  if (wrongbook_ && cJSON_HasObjectItem(state, "wrongbook")) {
    wrongbook_->Restore(token, cJSON_GetObjectItemCaseSensitive(state, "wrongbook"));
  }
  dubbing_.Restore(token, cJSON_GetObjectItemCaseSensitive(state, "dubbing"));
  records_->Restore(token, cJSON_GetObjectItemCaseSensitive(state, "records"));
}

// Runs through the students one by one, so a file that is missing or cannot be read leaves the
// others to load. Where both locks are needed, persistLock_ comes first and scoresLock_ second, as
// in Persist; the opposite order could deadlock.
void DemoSchool::LoadStates() {
  // The start before a sign-in that has had the announcement.
  std::string message;
  Json start = stateFile_->Read(DemoStateFile::kStartName, &message);
  if (!message.empty()) std::fprintf(stderr, "demo school: %s\n", message.c_str());
  if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(start.get(), "announced"))) {
    {
      std::lock_guard<std::mutex> lock(scoresLock_);
      announced_.insert("");
    }
    std::lock_guard<std::mutex> lock(persistLock_);
    startAnnounced_ = true;
  }
  for (const DemoStudent& s : data_.students) {
    const std::string name = DemoStateFile::NameOf(s.phone);
    if (name.empty()) continue;
    std::string message;
    Json state = stateFile_->Read(name, &message);
    if (!message.empty()) std::fprintf(stderr, "demo school: %s\n", message.c_str());
    if (!state) continue;
    RestoreStudent(s.token, state.get());
    std::lock_guard<std::mutex> lock(persistLock_);
    // The state is rendered again instead of keeping the file's text, so the comparison in Persist
    // starts from what was really restored. If a later student's file raises the counters, this
    // text is already out of date and the student's next call writes the file.
    persisted_[s.token] = StudentState(s.token);
  }
}

// Does not ask what the call changed: it renders the caller's whole state and writes it only if
// the text differs from the last one. A call with an unknown token keeps nothing.
void DemoSchool::Persist(const ServiceCall& call) {
  const DemoStudent* student = StudentOf(call);
  if (student == nullptr && call.Param("token").empty() && call.route == "announcement/list") {
    // The announcement a start before sign-in had is not shown again at the next start.
    std::lock_guard<std::mutex> lock(persistLock_);
    std::string error;
    if (!startAnnounced_ &&
        !stateFile_->Write(DemoStateFile::kStartName,
                           "{\"version\":" + std::to_string(DemoStateFile::kVersion) + ",\"announced\":true}", &error)) {
      std::fprintf(stderr, "demo school: %s\n", error.c_str());
    }
    // Set even when the write failed, so the start's file is tried once in a run.
    startAnnounced_ = true;
    return;
  }
  if (student == nullptr) return;
  const std::string name = DemoStateFile::NameOf(student->phone);
  if (name.empty()) return;
  // One write at a time, each of the state as it is then: a later call's state is written later.
  std::lock_guard<std::mutex> lock(persistLock_);
  // Rendered under persistLock_: if it were done before, a slower call could write its older text
  // over a newer one.
  const std::string text = StudentState(student->token);
  // A student without a file gets an empty text here, so the first call writes one.
  auto& written = persisted_[student->token];
  if (text == written) return;
  std::string error;
  if (!stateFile_->Write(name, text, &error)) {
    std::fprintf(stderr, "demo school: the progress of %s is not kept: %s\n", student->phone.c_str(), error.c_str());
    return;
  }
  // Remembered only after a successful write, so a failed one is tried again at the student's next
  // call, even if that changes nothing.
  written = text;
}

}  // namespace fake
