#include "tools/fakeservice/word_routes.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace fake {

namespace {

const char* const kWords[WordRoutes::kUnits * WordRoutes::kWordsPerUnit] = {
    "apple", "banana", "orange", "water", "bread", "milk", "egg", "rice", "fish", "cake", "tea", "juice",
    "school", "teacher", "student", "book", "pencil", "desk", "class", "lesson", "friend", "paper", "ruler", "bag",
    "happy", "sunny", "river", "mountain", "garden", "flower", "window", "family", "mother", "father", "sister",
    "brother"};

std::string Print(cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(json);
  return out;
}

// The ids of a "[1,2]" parameter (numbers or numeric texts).
std::vector<int> IdList(const std::string& text) {
  std::vector<int> ids;
  cJSON* list = cJSON_Parse(text.c_str());
  const cJSON* array = cJSON_IsArray(list) ? list : nullptr;
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, array) {
    if (cJSON_IsNumber(e)) ids.push_back(static_cast<int>(e->valuedouble));
    if (cJSON_IsString(e)) ids.push_back(std::atoi(e->valuestring));
  }
  cJSON_Delete(list);
  return ids;
}

int IntParam(const ServiceCall& call, const char* name) { return std::atoi(call.Param(name).c_str()); }

}  // namespace

WordRoutes::WordRoutes(SignedService& service, std::string audioBaseUrl)
    : service_(service), audioBase_(std::move(audioBaseUrl)) {
  for (int unit = 1; unit <= kUnits; ++unit) {
    for (int i = 1; i <= kWordsPerUnit; ++i) {
      FakeWord w;
      w.id = unit * 100 + i;
      w.unit = unit;
      w.materialId = 5000 + w.id;
      w.content = kWords[(unit - 1) * kWordsPerUnit + (i - 1)];
      w.translate = "词" + std::to_string(w.id);
      w.phonics = "/" + w.content + "/";
      words_.push_back(w);
    }
  }
  service_.AddRoute("g/word/struct", [this](const ServiceCall& c) { return Struct(c); });
  service_.AddRoute("g/set/word-list", [this](const ServiceCall& c) { return WordList(c); });
  service_.AddRoute("g/word/master", [this](const ServiceCall& c) { return Master(c); });
  service_.AddRoute("g/word/add-new", [this](const ServiceCall& c) { return AddNew(c); });
  service_.AddRoute("g/word/new-notebook", [this](const ServiceCall& c) { return Notebook(c); });
  service_.AddRoute("g/word/is-in-notebook", [this](const ServiceCall& c) { return InNotebook(c); });
  service_.AddRoute("g/word/score-report", [this](const ServiceCall& c) { return ScoreReport(c); });
}

WordRoutes::~WordRoutes() {
  for (const char* route : {"g/word/struct", "g/set/word-list", "g/word/master", "g/word/add-new",
                            "g/word/new-notebook", "g/word/is-in-notebook", "g/word/score-report"}) {
    service_.RemoveRoute(route);
  }
}

std::string WordRoutes::AudioPath(const std::string& word) { return "/word/" + word + ".mp3"; }

std::vector<std::string> WordRoutes::UnitWords(int unit) {
  if (unit < 1 || unit > kUnits) return {};
  const char* const* first = kWords + (unit - 1) * kWordsPerUnit;
  return std::vector<std::string>(first, first + kWordsPerUnit);
}

std::string WordRoutes::WordOfMaterial(int materialId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const FakeWord& w : words_) {
    if (w.materialId == materialId) return w.content;
  }
  return "";
}

std::vector<FakeWord> WordRoutes::Words() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return words_;
}

namespace {

cJSON* WordObject(const FakeWord& w, const std::string& audioBase) {
  cJSON* o = cJSON_CreateObject();
  cJSON_AddNumberToObject(o, "id", w.id);
  cJSON_AddStringToObject(o, "content", w.content.c_str());
  cJSON_AddStringToObject(o, "translate", w.translate.c_str());
  // Its example sentence with the sentence's meaning, as the service writes them.
  const std::string eg = "[{\"en\":\"This is " + w.content + ".\",\"cn\":\"这是" + w.translate + "。\"}]";
  cJSON_AddStringToObject(o, "eg", eg.c_str());
  cJSON_AddStringToObject(o, "audio_url", audioBase.empty() ? "" : (audioBase + WordRoutes::AudioPath(w.content)).c_str());
  cJSON_AddNumberToObject(o, "audio_size", 1024);
  cJSON_AddStringToObject(o, "phonics", w.phonics.c_str());
  cJSON_AddStringToObject(o, "engine_type", "EnginePEXA");
  cJSON_AddStringToObject(o, "engine_area", "");
  cJSON_AddStringToObject(o, "mark_type", "read_word");
  cJSON_AddNumberToObject(o, "material_id", w.materialId);
  cJSON_AddStringToObject(o, "image_url", "");
  return o;
}

}  // namespace

std::string WordRoutes::Options(const FakeWord& word, bool meanings) const {
  // "A" the word's own, then the next three words of its unit.
  std::vector<const FakeWord*> unit;
  for (const FakeWord& w : words_)
    if (w.unit == word.unit) unit.push_back(&w);
  std::size_t at = 0;
  while (at < unit.size() && unit[at]->id != word.id) ++at;
  cJSON* options = cJSON_CreateArray();
  for (int i = 0; i < 4 && !unit.empty(); ++i) {
    const FakeWord& w = *unit[(at + static_cast<std::size_t>(i)) % unit.size()];
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "option_name", std::string(1, static_cast<char>('A' + i)).c_str());
    cJSON_AddStringToObject(o, "option_value", (meanings ? w.translate : w.content).c_str());
    cJSON_AddItemToArray(options, o);
  }
  return Print(options);
}

cJSON* WordRoutes::QuestionObject(const FakeWord& w, int k) const {
  cJSON* q = cJSON_CreateObject();
  cJSON_AddNumberToObject(q, "id", w.id * 10 + k + 1);
  cJSON_AddStringToObject(q, "content", w.content.c_str());
  cJSON_AddStringToObject(q, "translate", w.translate.c_str());
  cJSON_AddNumberToObject(q, "question_type", kQuestionTypes[k]);
  cJSON_AddStringToObject(q, "type_name", ("类型" + std::to_string(kQuestionTypes[k])).c_str());
  cJSON_AddStringToObject(q, "phonics", w.phonics.c_str());
  cJSON_AddStringToObject(q, "stem", w.content.c_str());
  cJSON_AddStringToObject(q, "audio_url", "");
  const int type = kQuestionTypes[k];
  const bool choice = type == 19 || type == 20 || type == 6;
  cJSON_AddStringToObject(q, "option", choice ? Options(w, type == 19).c_str() : "[]");
  cJSON_AddStringToObject(q, "answer", choice ? "A" : w.content.c_str());
  cJSON_AddNumberToObject(q, "word_id", w.id);
  return q;
}

ServiceReply WordRoutes::Struct(const ServiceCall& call) {
  const std::vector<int> ids = IdList(call.Param("word_ids"));
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* body = cJSON_CreateObject();
  cJSON* data = cJSON_AddArrayToObject(body, "data");
  for (int id : ids) {
    for (const FakeWord& w : words_) {
      if (w.id != id) continue;
      cJSON* o = WordObject(w, audioBase_);
      cJSON* questions = cJSON_AddArrayToObject(o, "question");
      for (int k = 0; k < 6; ++k) cJSON_AddItemToArray(questions, QuestionObject(w, k));
      cJSON_AddItemToArray(data, o);
    }
  }
  return ServiceReply::Ok(Print(body));
}

std::string WordRoutes::HomeworkStructBody(const std::vector<int>& wordIds, const std::vector<int>& types) const {
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* body = cJSON_CreateObject();
  cJSON* words = cJSON_AddArrayToObject(body, "word");
  cJSON* questions = cJSON_AddArrayToObject(body, "word_question");
  std::vector<const FakeWord*> chosen;
  for (int id : wordIds) {
    for (const FakeWord& w : words_) {
      if (w.id != id) continue;
      cJSON_AddItemToArray(words, WordObject(w, audioBase_));
      chosen.push_back(&w);
    }
  }
  // The questions a kind at a time, as a homework orders them.
  for (int type : types) {
    for (int k = 0; k < 6; ++k) {
      if (kQuestionTypes[k] != type) continue;
      for (const FakeWord* w : chosen) cJSON_AddItemToArray(questions, QuestionObject(*w, k));
    }
  }
  return Print(body);
}

ServiceReply WordRoutes::WordList(const ServiceCall& call) {
  const int unit = IntParam(call, "unit_id");
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* body = cJSON_CreateObject();
  cJSON* data = cJSON_AddArrayToObject(body, "data");
  cJSON* catalog = nullptr;
  cJSON* words = nullptr;
  int inUnit = 0;
  for (const FakeWord& w : words_) {
    if (w.unit != unit) continue;
    if (inUnit % 6 == 0) {
      catalog = cJSON_CreateObject();
      cJSON_AddNumberToObject(catalog, "catalog_id", unit * 10 + inUnit / 6 + 1);
      cJSON_AddStringToObject(catalog, "name", ("第" + std::to_string(inUnit / 6 + 1) + "组").c_str());
      words = cJSON_AddArrayToObject(catalog, "words");
      cJSON_AddItemToArray(data, catalog);
    }
    ++inUnit;
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "id", w.id);
    cJSON_AddNumberToObject(o, "grasp", w.grasp);
    cJSON_AddNumberToObject(o, "collect", notebook_.count(w.materialId) != 0 ? 1 : 0);
    cJSON_AddNumberToObject(o, "point", w.point);
    cJSON_AddStringToObject(o, "link", w.link.c_str());
    cJSON_AddStringToObject(o, "xml_link", "");
    cJSON_AddNumberToObject(o, "in_class", 1);
    cJSON_AddNumberToObject(o, "material_id", w.materialId);
    cJSON_AddItemToObject(o, "struct", WordObject(w, audioBase_));
    cJSON_AddItemToArray(words, o);
  }
  return ServiceReply::Ok(Print(body));
}

ServiceReply WordRoutes::Master(const ServiceCall& call) {
  const std::vector<int> ids = IdList(call.Param("word_ids"));
  const int unit = IntParam(call, "unit_id");
  std::lock_guard<std::mutex> lock(mutex_);
  int grasped = 0, words = 0;
  for (FakeWord& w : words_) {
    if (std::find(ids.begin(), ids.end(), w.id) != ids.end()) w.grasp = 1;
    if (w.unit != unit) continue;
    ++words;
    grasped += w.grasp != 0 ? 1 : 0;
  }
  cJSON* body = cJSON_CreateObject();
  cJSON_AddNumberToObject(body, "rate", words == 0 ? 0.0 : static_cast<double>(grasped) / words);
  return ServiceReply::Ok(Print(body));
}

int WordRoutes::NotebookSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(notebook_.size());
}

ServiceReply WordRoutes::AddNew(const ServiceCall& call) {
  const std::vector<int> ids = IdList(call.Param("material_id"));
  const bool add = call.Param("add_new") == "0";
  std::lock_guard<std::mutex> lock(mutex_);
  for (int id : ids) {
    if (add) {
      if (notebook_.count(id) == 0) notebook_[id] = ++notebookSerial_;
    } else {
      notebook_.erase(id);
    }
  }
  return ServiceReply::Ok("{}");
}

ServiceReply WordRoutes::Notebook(const ServiceCall& call) {
  const int offset = std::max(0, IntParam(call, "offset"));
  const int limit = IntParam(call, "limit");
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<int, int>> bySerial;  // serial, material id
  for (const auto& [material, serial] : notebook_) bySerial.emplace_back(serial, material);
  std::sort(bySerial.begin(), bySerial.end());
  cJSON* body = cJSON_CreateObject();
  cJSON_AddNumberToObject(body, "count", static_cast<double>(bySerial.size()));
  cJSON* data = cJSON_AddArrayToObject(body, "data");
  // "offset" is the page's index, "limit" its size.
  const size_t first = limit > 0 ? static_cast<size_t>(offset) * static_cast<size_t>(limit) : 0;
  for (size_t i = first; i < bySerial.size(); ++i) {
    if (limit > 0 && i - first >= static_cast<size_t>(limit)) break;
    for (const FakeWord& w : words_) {
      if (w.materialId != bySerial[i].second) continue;
      cJSON* o = cJSON_CreateObject();
      cJSON_AddNumberToObject(o, "point", w.point);
      cJSON_AddStringToObject(o, "link", w.link.c_str());
      char create[32];
      // Four words a day.
      std::snprintf(create, sizeof(create), "2024-01-%02d 00:%02d:%02d", 1 + (bySerial[i].first - 1) / 4 % 28,
                    bySerial[i].first / 60 % 60, bySerial[i].first % 60);
      cJSON_AddStringToObject(o, "create", create);
      cJSON_AddItemToObject(o, "struct", WordObject(w, audioBase_));
      cJSON_AddItemToArray(data, o);
    }
  }
  return ServiceReply::Ok(Print(body));
}

ServiceReply WordRoutes::InNotebook(const ServiceCall& call) {
  const std::vector<int> ids = IdList(call.Param("material_ids"));
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* body = cJSON_CreateObject();
  cJSON* data = cJSON_AddArrayToObject(body, "data");
  for (int id : ids) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "material_id", id);
    cJSON_AddNumberToObject(o, "is_in", notebook_.count(id) != 0 ? 1 : 0);
    cJSON_AddItemToArray(data, o);
  }
  return ServiceReply::Ok(Print(body));
}

ServiceReply WordRoutes::ScoreReport(const ServiceCall& call) {
  const int wordId = IntParam(call, "word_id");
  const int materialId = IntParam(call, "material_id");
  const double point = std::atof(call.Param("point").c_str());
  std::lock_guard<std::mutex> lock(mutex_);
  for (FakeWord& w : words_) {
    if ((wordId != 0 && w.id == wordId) || (wordId == 0 && materialId != 0 && w.materialId == materialId)) {
      w.point = point;
      w.link = call.Param("audio_file_url");
      if (point >= 80) w.grasp = 1;
    }
  }
  return ServiceReply::Ok("{}");
}

}  // namespace fake
