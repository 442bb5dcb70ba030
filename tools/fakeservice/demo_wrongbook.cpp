#include "tools/fakeservice/demo_wrongbook.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "tools/fakeservice/demo_school_json.h"

namespace fake {

using namespace demo_school;

namespace {

std::string AnswerKey(const std::string& setId, const std::string& entityId) { return setId + "#" + entityId; }

}  // namespace

bool DemoWrongbook::Parse(const std::string& json, std::vector<Mistake>* book, std::string* baseUrl, std::string* error) {
  book->clear();
  baseUrl->clear();
  if (json.empty()) return true;
  Json root(cJSON_Parse(json.c_str()), &cJSON_Delete);
  *baseUrl = Text(root.get(), "base_url");
  const cJSON* mistakes = cJSON_GetObjectItemCaseSensitive(root.get(), "mistakes");
  const cJSON* entry = nullptr;
  cJSON_ArrayForEach(entry, (cJSON_IsArray(mistakes) ? mistakes : nullptr)) {
    const cJSON* object = cJSON_GetObjectItemCaseSensitive(entry, "mistake");
    Mistake m;
    m.id = Text(object, "id");
    m.entry.type = cJSON_HasObjectItem(object, "type") ? static_cast<int>(Number(object, "type")) : 1;
    m.entry.status = static_cast<int>(Number(object, "status"));
    const cJSON* set = cJSON_GetObjectItemCaseSensitive(object, "struct");
    m.setId = cJSON_IsObject(set) ? Text(set, "set_id") : Text(object, "set_id");
    m.entityId = Text(entry, "entity_id");
    m.fullMarks = Number(entry, "full_marks");
    if (m.id.empty() || m.setId.empty() || m.entityId.empty() || m.fullMarks <= 0) {
      *error = "school.json: a wrongbook mistake lacks its id, set, entity_id or full_marks";
      return false;
    }
    Json element(cJSON_Duplicate(object, true), &cJSON_Delete);
    cJSON_DeleteItemFromObjectCaseSensitive(element.get(), "status");
    m.entry.json = Print(element.get());
    book->push_back(std::move(m));
  }
  return true;
}

DemoWrongbook::DemoWrongbook(SignedService& service, std::vector<Mistake> book, std::string baseUrl,
                             std::function<bool(const std::string&)> known)
    : known_(std::move(known)), seed_(std::move(book)), baseUrl_(std::move(baseUrl)) {
  service.AddRoute("m/mistake/list", [this](const ServiceCall& call) { return List(call); });
  service.AddRoute("m/mistake/summary", [this](const ServiceCall& call) { return Summary(call); });
  service.AddRoute("m/mistake/update", [this](const ServiceCall& call) { return Update(call); });
}

std::vector<DemoWrongbook::Mistake>& DemoWrongbook::Book(const std::string& token) {
  auto it = books_.find(token);
  if (it == books_.end()) it = books_.emplace(token, seed_).first;
  return it->second;
}

std::vector<DemoWrongbook::Mistake> DemoWrongbook::BookOf(const std::string& token) {
  std::lock_guard<std::mutex> lock(lock_);
  return Book(token);
}

void DemoWrongbook::Answer(const std::string& token, const std::string& setId, const std::string& entityId,
                           double score) {
  std::lock_guard<std::mutex> lock(lock_);
  answers_[token][AnswerKey(setId, entityId)] = score;
}

// The mistakes' entries of a book.
static std::vector<MistakeEntry> Entries(const std::vector<DemoWrongbook::Mistake>& book) {
  std::vector<MistakeEntry> out;
  for (const DemoWrongbook::Mistake& m : book) out.push_back(m.entry);
  return out;
}

ServiceReply DemoWrongbook::List(const ServiceCall& call) {
  const std::string token = call.Param("token");
  if (!known_(token)) return Expired();
  std::lock_guard<std::mutex> lock(lock_);
  return ServiceReply::Ok(MistakeListBody(Entries(Book(token)), call, baseUrl_));
}

ServiceReply DemoWrongbook::Summary(const ServiceCall& call) {
  const std::string token = call.Param("token");
  if (!known_(token)) return Expired();
  std::lock_guard<std::mutex> lock(lock_);
  return ServiceReply::Ok(MistakeSummaryBody(Entries(Book(token))));
}

ServiceReply DemoWrongbook::Update(const ServiceCall& call) {
  const std::string token = call.Param("token");
  if (!known_(token)) return Expired();
  const std::string mistakeId = call.Param("mistake_id") == "0" ? std::string() : call.Param("mistake_id");
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<Mistake>& book = Book(token);
  Mistake* named = nullptr;
  for (Mistake& m : book) {
    const bool match = !mistakeId.empty() ? m.id == mistakeId
                                          : m.entry.status == 0 && m.setId == call.Param("set_id") &&
                                                m.entityId == call.Param("entity_id");
    if (match) {
      named = &m;
      break;
    }
  }
  if (named != nullptr && named->entry.status == 0) {
    const auto& answers = answers_[token];
    const auto answer = answers.find(AnswerKey(named->setId, named->entityId));
    if (answer != answers.end() && answer->second * 100.0 >= kPassRate * named->fullMarks) {
      named->entry.status = 1;
      Json element(cJSON_Parse(named->entry.json.c_str()), &cJSON_Delete);
      cJSON_DeleteItemFromObjectCaseSensitive(element.get(), "update_time");
      cJSON_AddStringToObject(element.get(), "update_time", LocalTimeText(Now()).c_str());
      // Its scored units now read at the correction's rate.
      const cJSON* unit = nullptr;
      cJSON_ArrayForEach(unit, cJSON_GetObjectItemCaseSensitive(element.get(), "score_detail")) {
        cJSON_DeleteItemFromObjectCaseSensitive(const_cast<cJSON*>(unit), "score_rate");
        cJSON_AddNumberToObject(const_cast<cJSON*>(unit), "score_rate", answer->second * 100.0 / named->fullMarks);
      }
      named->entry.json = Print(element.get());
    }
  }
  int corrected = 0;
  for (const Mistake& m : book) corrected += m.entry.status == 1 ? 1 : 0;
  return ServiceReply::Ok("{\"correct_count\":" + std::to_string(corrected) + "}");
}

}  // namespace fake
