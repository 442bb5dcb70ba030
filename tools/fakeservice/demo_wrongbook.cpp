/*
 * Keeps a book of mistakes for each student and answers the list, summary and update calls on it.
 * Parse reads the starting book, which Book copies for a token at its first use. Answer records a
 * student's latest score per item and adds a mistake when it falls below the pass line on a set
 * given to UseSets; Update later compares that recorded score with the same line to mark the
 * mistake corrected. Books, answers and sets are shared under lock_, which the public methods and
 * handlers take before they call the private helpers.
 */
#include "tools/fakeservice/demo_wrongbook.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "tools/fakeservice/demo_school_json.h"

namespace fake {

using namespace demo_school;

namespace {

// Answer writes under this key and Update looks it up, as in "12#3" for set 12 and entity 3. Save
// writes the key out as it is, so a new format would orphan the answers in saved states.
std::string AnswerKey(const std::string& setId, const std::string& entityId) { return setId + "#" + entityId; }

}  // namespace

// Stops at the first bad mistake: *book then holds those read before it, so a caller should use
// the results only on true.
bool DemoWrongbook::Parse(const std::string& json, std::vector<Mistake>* book, std::string* baseUrl, std::string* error) {
  book->clear();
  baseUrl->clear();
  if (json.empty()) return true;
  Json root(cJSON_Parse(json.c_str()), &cJSON_Delete);
  *baseUrl = Text(root.get(), "base_url");
  const cJSON* mistakes = cJSON_GetObjectItemCaseSensitive(root.get(), "mistakes");
  const cJSON* entry = nullptr;
  // A missing "mistakes" or one that is no array gives no rounds, and so an empty book rather than
  // an error.
  cJSON_ArrayForEach(entry, (cJSON_IsArray(mistakes) ? mistakes : nullptr)) {
    const cJSON* object = cJSON_GetObjectItemCaseSensitive(entry, "mistake");
    Mistake m;
    m.id = Text(object, "id");
    m.entry.type = cJSON_HasObjectItem(object, "type") ? static_cast<int>(Number(object, "type")) : 1;
    m.entry.status = static_cast<int>(Number(object, "status"));
    const cJSON* set = cJSON_GetObjectItemCaseSensitive(object, "struct");
    // Where "struct" is an object only its own "set_id" counts; the outer one is read when there
    // is no such object.
    m.setId = cJSON_IsObject(set) ? Text(set, "set_id") : Text(object, "set_id");
    m.entityId = Text(entry, "entity_id");
    m.fullMarks = Number(entry, "full_marks");
    // Full marks must be above 0 because Update divides by them to get a rate.
    if (m.id.empty() || m.setId.empty() || m.entityId.empty() || m.fullMarks <= 0) {
      *error = "school.json: a wrongbook mistake lacks its id, set, entity_id or full_marks";
      return false;
    }
    // The element is still owned by root, so a copy is edited. "status" leaves the JSON because it
    // changes with corrections and is kept in m.entry.status alone.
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
  // The handlers capture this and stay registered, so the object must live as long as the service
  // can still dispatch to them.
  service.AddRoute("m/mistake/list", [this](const ServiceCall& call) { return List(call); });
  service.AddRoute("m/mistake/summary", [this](const ServiceCall& call) { return Summary(call); });
  service.AddRoute("m/mistake/update", [this](const ServiceCall& call) { return Update(call); });
}

// The copy is made on first use, even by a mere read, and from then on Save finds a book for this
// token. The reference stays good while other students' books are added, since map nodes do not
// move, but it may be used only while lock_ is held.
std::vector<DemoWrongbook::Mistake>& DemoWrongbook::Book(const std::string& token) {
  auto it = books_.find(token);
  if (it == books_.end()) it = books_.emplace(token, seed_).first;
  return it->second;
}

// Returns a copy, made while the lock is still held, so the caller can read it at leisure.
std::vector<DemoWrongbook::Mistake> DemoWrongbook::BookOf(const std::string& token) {
  std::lock_guard<std::mutex> lock(lock_);
  return Book(token);
}

double DemoWrongbook::PassRate(const std::string& category) {
  // Only the exact text "topic" gets the 60 % line; any other category, the empty default
  // included, is held to 80 %.
  return category == "topic" ? kOwnWordsPassRate : kReadingPassRate;
}

std::vector<DemoWrongbook::SetShape> DemoWrongbook::SetsOf(const std::string& setsJson) {
  std::vector<SetShape> out;
  Json sets(cJSON_Parse(setsJson.c_str()), &cJSON_Delete);
  // Rows from both lists go into one vector, those of "data" first.
  for (const char* list : {"data", "homework_data"}) {
    const cJSON* row = nullptr;
    cJSON_ArrayForEach(row, cJSON_GetObjectItemCaseSensitive(sets.get(), list)) {
      const cJSON* structs = cJSON_GetObjectItemCaseSensitive(row, "structs");
      // A null first is passed on without harm: cJSON finds no member in it, "contents" is then no
      // array, and the row is skipped.
      const cJSON* first = cJSON_IsArray(structs) ? structs->child : nullptr;
      const cJSON* contents = cJSON_GetObjectItemCaseSensitive(first, "contents");
      if (Text(row, "id").empty() || !cJSON_IsArray(contents)) continue;
      out.push_back({Text(row, "id"), Text(row, "name"), Text(row, "type"),
                     Print(cJSON_GetObjectItemCaseSensitive(first, "template")), Print(contents)});
    }
  }
  return out;
}

void DemoWrongbook::UseSets(const std::vector<SetShape>& sets) {
  std::lock_guard<std::mutex> lock(lock_);
  // Adds to the sets already known; a repeated id replaces the earlier shape.
  for (const SetShape& s : sets) sets_[s.id] = s;
}

DemoWrongbook::Mistake DemoWrongbook::NewMistake(const SetShape& set, const std::string& entityId, double fullMarks,
                                                 double rate, int order, const std::vector<Mistake>& book) const {
  // A number of its own after the book's (the seeded mistakes' numbers come first).
  long long id = 9500;
  // Takes the highest number in this book, so an empty book gives 9501 and one reaching 9510 gives
  // 9511. Ids are unique within a student's book, not between students. An id that is not numeric
  // counts as 0.
  for (const Mistake& m : book) id = std::max(id, std::atoll(m.id.c_str()));
  Mistake m;
  m.id = std::to_string(id + 1);
  m.setId = set.id;
  m.entityId = entityId;
  m.fullMarks = fullMarks;
  m.entry.type = 1;
  m.entry.status = 0;
  // The element gets no "status", just as Parse strips it from the starting mistakes.
  Json element(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(element.get(), "id", static_cast<double>(id + 1));
  cJSON_AddStringToObject(element.get(), "update_time", LocalTimeText(Now()).c_str());
  cJSON_AddStringToObject(element.get(), "entity_type", set.type.c_str());
  cJSON_AddStringToObject(element.get(), "question_type", set.name.c_str());
  cJSON_AddNumberToObject(element.get(), "read_type", 1);
  // Kept per scored unit: the unit answered below the line.
  cJSON* unit = cJSON_CreateObject();
  cJSON_AddStringToObject(unit, "entity_id", entityId.c_str());
  cJSON_AddNumberToObject(unit, "order", order);
  cJSON_AddNumberToObject(unit, "standard_score", fullMarks);
  // In percent, unlike the word homework's fractions: 3 points out of 5 stand here as 60.
  cJSON_AddNumberToObject(unit, "score_rate", rate);
  cJSON_AddItemToArray(cJSON_AddArrayToObject(element.get(), "score_detail"), unit);
  // The set as the book names it, the mistaken item last.
  cJSON* shape = cJSON_AddObjectToObject(element.get(), "struct");
  cJSON_AddStringToObject(shape, "set_id", set.id.c_str());
  cJSON_AddStringToObject(shape, "set_name", set.name.c_str());
  Json tpl(cJSON_Parse(set.templateJson.c_str()), &cJSON_Delete);
  // A template that does not parse is left out. release() passes the tree to shape, which deletes
  // it with the rest.
  if (tpl) cJSON_AddItemToObject(shape, "template", tpl.release());
  Json contents(cJSON_Parse(set.contentsJson.c_str()), &cJSON_Delete);
  cJSON* own = cJSON_AddArrayToObject(shape, "contents");
  cJSON* mistaken = nullptr;
  const cJSON* c = nullptr;
  cJSON_ArrayForEach(c, contents.get()) {
    // A cJSON item can belong to one parent only, and contents still owns this one.
    cJSON* copy = cJSON_Duplicate(c, true);
    // Other items are appended at once and the mistaken one is held back, to be added after the
    // loop. If no item has this id, the set's items are all there and none is marked.
    if (Text(c, "real_id") != entityId) {
      cJSON_AddItemToArray(own, copy);
      continue;
    }
    // Adding does not replace a member of the same name, so the old one is deleted first.
    cJSON_DeleteItemFromObjectCaseSensitive(copy, "min_unit");
    cJSON_AddNumberToObject(copy, "min_unit", 2);
    mistaken = copy;
  }
  if (mistaken != nullptr) cJSON_AddItemToArray(own, mistaken);
  m.entry.json = Print(element.get());
  return m;
}

void DemoWrongbook::Answer(const std::string& token, const std::string& setId, const std::string& entityId,
                           double score, double fullMarks, const std::string& category, int order) {
  std::lock_guard<std::mutex> lock(lock_);
  // Recorded before any return below: Update needs passing answers too, and the latest one always
  // replaces the one before, better or worse.
  answers_[token][AnswerKey(setId, entityId)] = LastAnswer{score, category};
  const auto set = sets_.find(setId);
  // Multiplying both sides avoids a division by the full marks, and reaching the line exactly is a
  // pass. With 3 of 5 points, 300 meets 60 * 5 = 300 for "topic", but misses 80 * 5 = 400 for a
  // reading, which adds a mistake at rate 60.
  if (fullMarks <= 0 || set == sets_.end() || score * 100.0 >= PassRate(category) * fullMarks) return;
  std::vector<Mistake>& book = Book(token);
  // Corrected mistakes do not stop the search, so failing an item again after correcting it adds a
  // new entry beside the old one.
  for (const Mistake& m : book) {
    if (m.entry.status == 0 && m.setId == setId && m.entityId == entityId) return;  // one to correct already
  }
  // The newest mistake first, as the service lists a book.
  book.insert(book.begin(), NewMistake(set->second, entityId, fullMarks, score * 100.0 / fullMarks, order, book));
}

bool DemoWrongbook::IsOpenMistake(const std::string& token, const std::string& entityId) {
  std::lock_guard<std::mutex> lock(lock_);
  for (const Mistake& m : Book(token)) {
    // Matches the entity on any set, as the caller names none.
    if (m.entry.status == 0 && m.entityId == entityId) return true;
  }
  return false;
}

// Looks the book up with find rather than Book, so that saving does not create one for a student
// who has nothing.
cJSON* DemoWrongbook::Save(const std::string& token) {
  std::lock_guard<std::mutex> lock(lock_);
  const auto book = books_.find(token);
  const auto answers = answers_.find(token);
  if (book == books_.end() && answers == answers_.end()) return nullptr;
  cJSON* state = cJSON_CreateObject();
  cJSON* mistakes = cJSON_AddArrayToObject(state, "mistakes");
  // A student with answers but no book yet is saved with the starting mistakes, which is what Book
  // would have given them.
  for (const Mistake& m : book != books_.end() ? book->second : seed_) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "id", m.id.c_str());
    cJSON_AddStringToObject(o, "set_id", m.setId.c_str());
    cJSON_AddStringToObject(o, "entity_id", m.entityId.c_str());
    cJSON_AddNumberToObject(o, "full_marks", m.fullMarks);
    cJSON_AddNumberToObject(o, "type", m.entry.type);
    cJSON_AddNumberToObject(o, "status", m.entry.status);
    // Saved as text; type and status stand beside it because the element does not carry the
    // current status.
    cJSON_AddStringToObject(o, "element", m.entry.json.c_str());
    cJSON_AddItemToArray(mistakes, o);
  }
  cJSON* last = cJSON_AddArrayToObject(state, "answers");
  if (answers != answers_.end()) {
    for (const auto& [key, answer] : answers->second) {
      cJSON* o = cJSON_CreateObject();
      cJSON_AddStringToObject(o, "key", key.c_str());
      cJSON_AddNumberToObject(o, "score", answer.score);
      cJSON_AddStringToObject(o, "category", answer.category.c_str());
      cJSON_AddItemToArray(last, o);
    }
  }
  return state;
}

// Mistakes and answers are treated differently when absent: without a "mistakes" array the present
// book stays, while the answers are always replaced and so end up empty. Unusable items are
// skipped one by one and the rest keep their order.
void DemoWrongbook::Restore(const std::string& token, const cJSON* state) {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<Mistake> book;
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(state, "mistakes")) {
    Mistake m;
    m.id = Text(e, "id");
    m.setId = Text(e, "set_id");
    m.entityId = Text(e, "entity_id");
    m.fullMarks = Number(e, "full_marks");
    m.entry.type = static_cast<int>(Number(e, "type"));
    // Anything but 1 counts as still to correct, so the status is always one of the two values
    // tested elsewhere.
    m.entry.status = Number(e, "status") == 1 ? 1 : 0;
    const cJSON* element = cJSON_GetObjectItemCaseSensitive(e, "element");
    // An element that is no string is parsed as empty text, which fails and so drops the mistake
    // just below. The parse is only a check; the text itself is kept.
    Json parsed(cJSON_Parse(cJSON_IsString(element) ? element->valuestring : ""), &cJSON_Delete);
    if (m.id.empty() || m.setId.empty() || m.entityId.empty() || m.fullMarks <= 0 || !cJSON_IsObject(parsed.get())) {
      continue;
    }
    m.entry.json = element->valuestring;
    book.push_back(std::move(m));
  }
  // An empty array is a valid state and gives an empty book, not the starting one.
  if (cJSON_IsArray(cJSON_GetObjectItemCaseSensitive(state, "mistakes"))) books_[token] = std::move(book);
  std::map<std::string, LastAnswer> answers;
  cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(state, "answers")) {
    const cJSON* score = cJSON_GetObjectItemCaseSensitive(e, "score");
    // The score has to be a real number: read as 0, a damaged one would look like a failed answer.
    if (Text(e, "key").empty() || !cJSON_IsNumber(score)) continue;
    answers[Text(e, "key")] = LastAnswer{score->valuedouble, Text(e, "category")};
  }
  answers_[token] = std::move(answers);
}

// The mistakes' entries of a book.
static std::vector<MistakeEntry> Entries(const std::vector<DemoWrongbook::Mistake>& book) {
  std::vector<MistakeEntry> out;
  for (const DemoWrongbook::Mistake& m : book) out.push_back(m.entry);
  return out;
}

ServiceReply DemoWrongbook::List(const ServiceCall& call) {
  const std::string token = call.Param("token");
  // Refused before Book is reached, so an unknown token never gets a book of its own. known_ runs
  // without lock_ held.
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

// Never fails for want of a match: an unknown mistake, one already corrected or one still below
// the line changes nothing, and the reply carries the count as it stands.
ServiceReply DemoWrongbook::Update(const ServiceCall& call) {
  const std::string token = call.Param("token");
  if (!known_(token)) return Expired();
  // The id "0" means the same as none, which leaves the search to the set and entity.
  const std::string mistakeId = call.Param("mistake_id") == "0" ? std::string() : call.Param("mistake_id");
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<Mistake>& book = Book(token);
  Mistake* named = nullptr;
  for (Mistake& m : book) {
    // By id a mistake matches whatever its status; by set and entity only an open one does, so an
    // older corrected entry for the same item is passed over.
    const bool match = !mistakeId.empty() ? m.id == mistakeId
                                          : m.entry.status == 0 && m.setId == call.Param("set_id") &&
                                                m.entityId == call.Param("entity_id");
    if (match) {
      named = &m;
      break;
    }
  }
  // A mistake corrected earlier keeps its update time and rates, even when a newer answer exists.
  if (named != nullptr && named->entry.status == 0) {
    const auto& answers = answers_[token];
    const auto answer = answers.find(AnswerKey(named->setId, named->entityId));
    // Judged by the category of the last answer, with the line that Answer uses: a reading out of
    // 5 needs 4 points, as 400 meets 80 * 5. With no recorded answer the mistake stays open.
    if (answer != answers.end() &&
        answer->second.score * 100.0 >= PassRate(answer->second.category) * named->fullMarks) {
      named->entry.status = 1;
      // The element is stored as text, so it is parsed, edited and printed back. The new status
      // goes into the entry alone.
      Json element(cJSON_Parse(named->entry.json.c_str()), &cJSON_Delete);
      cJSON_DeleteItemFromObjectCaseSensitive(element.get(), "update_time");
      cJSON_AddStringToObject(element.get(), "update_time", LocalTimeText(Now()).c_str());
      // Its scored units now read at the correction's rate.
      const cJSON* unit = nullptr;
      cJSON_ArrayForEach(unit, cJSON_GetObjectItemCaseSensitive(element.get(), "score_detail")) {
        // The loop variable is const but the tree is our own. Only members inside the unit change,
        // so the walk along the units is not disturbed.
        cJSON_DeleteItemFromObjectCaseSensitive(const_cast<cJSON*>(unit), "score_rate");
        cJSON_AddNumberToObject(const_cast<cJSON*>(unit), "score_rate", answer->second.score * 100.0 / named->fullMarks);
      }
      named->entry.json = Print(element.get());
    }
  }
  // Counts the whole book, whatever the type of the mistakes and including one corrected just now.
  int corrected = 0;
  for (const Mistake& m : book) corrected += m.entry.status == 1 ? 1 : 0;
  return ServiceReply::Ok("{\"correct_count\":" + std::to_string(corrected) + "}");
}

}  // namespace fake
