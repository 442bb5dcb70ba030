/*
 * Parses the service's JSON replies and copies what they hold into plain records. Each reader
 * wraps the body in a Body, which owns the cJSON tree until the reader returns, so the records
 * must hold copies and no pointer into the tree. Readers of a plain list go through ReadEach and
 * pass a lambda that builds one record; nested or single-object replies walk the tree themselves.
 * The list readers append to the caller's vector and do not clear it, so a caller wanting a
 * replacement passes an empty one. No state is shared between calls.
 */
#include "client/server/catalogue_reply.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <memory>

#include "client/core/json_value.h"

namespace catalogue {
namespace {

// A parsed reply body, freed at the end of its scope.
class Body {
 public:
  // A null json_ marks a body that did not parse. The cJSON lookups and cJSON_Delete accept null,
  // so the other methods still work on it and find nothing.
  explicit Body(const CString& text) : json_(cJSON_Parse(text.GetString())) {}
  ~Body() { cJSON_Delete(json_); }
  // The tree has one owner; a copy would make two destructors delete the same json_.
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;
  bool Parsed() const { return json_ != nullptr; }
  // The returned node belongs to this Body and dies with it. Names match by exact letter case.
  const cJSON* Get(const char* name) const { return cJSON_GetObjectItemCaseSensitive(json_, name); }
  // Gives null both for a missing member and for one that is not an array, so callers need a
  // single test.
  const cJSON* Array(const char* name) const {
    const cJSON* item = Get(name);
    return cJSON_IsArray(item) ? item : nullptr;
  }
  const cJSON* Root() const { return json_; }

 private:
  cJSON* json_;
};

// Accepts a null or non-object e and then gives null, which lets lookups be chained without a
// check at each level.
const cJSON* Member(const cJSON* e, const char* name) { return cJSON_GetObjectItemCaseSensitive(e, name); }
CString Text(const cJSON* e, const char* name) { return jsonvalue::ToString(Member(e, name)); }
int Int(const cJSON* e, const char* name) { return jsonvalue::ToInt(Member(e, name)); }
double Double(const cJSON* e, const char* name) { return jsonvalue::ToDouble(Member(e, name)); }
// Only a string member gives text (the column tree's rule).
CString StringOnly(const cJSON* e, const char* name) {
  const cJSON* item = Member(e, name);
  // A number is not converted here: an "id" of 7 gives an empty text, while "7" gives 7.
  return cJSON_IsString(item) && item->valuestring != nullptr ? CString(item->valuestring) : CString();
}

// Reads each element of the body's array member into list. A body that does not parse gives
// false; so does one without the array, unless a missing array reads as an empty list.
enum class Missing { kFails, kEmpty };
// The list is touched only after the body has parsed and the array was found, so a false result
// leaves it as it was. An array that is present but empty gives true and adds nothing, whatever
// the Missing value. T is taken from the list, so read must return something convertible to T.
template <typename T, typename Read>
bool ReadEach(const CString& body, const char* member, Missing missing, std::vector<T>& list, Read read) {
  Body reply(body);
  if (!reply.Parsed()) return false;
  const cJSON* array = reply.Array(member);
  // With kEmpty a body without the array counts as a success with no elements; with kFails the
  // caller can tell "no list sent" from "empty list sent".
  if (array == nullptr) return missing == Missing::kEmpty;
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, array) list.push_back(read(e));
  return true;
}

// Shared by both shapes ReadUnits accepts, so an array element and a lone unit object are read
// alike.
UnitItem ReadUnit(const cJSON* e) {
  UnitItem u;
  u.unit_id = Int(e, "unit_id");
  u.unit_name = Text(e, "unit_name");
  u.unit_number = Text(e, "unit_number");
  u.unit_order = Int(e, "unit_order");
  u.unit_set_complete = Int(e, "unit_set_complete");
  u.unit_set_complete_count = Int(e, "unit_set_complete_count");
  u.unit_set_count = Int(e, "unit_set_count");
  u.unit_score_average = Int(e, "unit_score_average");
  u.unit_is_lock = Int(e, "unit_is_lock");
  return u;
}

// The index is the caller's count of the question's place in the reply, not a member of the JSON.
LRQues ReadQuestion(const cJSON* e, int index) {
  LRQues q;
  q.question_type = Int(e, "question_type");
  q.id = Int(e, "id");
  q.category = Int(e, "category");
  q.description = Text(e, "description");
  q.difficulty_rate = Double(e, "difficulty_rate");
  q.index = index;
  const cJSON* children = Member(e, "children");
  const cJSON* child = nullptr;
  // A question without a "children" array is still kept, with an empty children list.
  if (!cJSON_IsArray(children)) return q;
  cJSON_ArrayForEach(child, children) {
    LRChild c;
    c.id = Int(child, "id");
    c.question_id = Int(child, "question_id");
    c.content = Text(child, "content");
    c.standard_answer = Text(child, "standard_answer");
    c.duration = Int(child, "duration");
    c.order = Int(child, "order");
    c.engine_type = Text(child, "engine_type");
    c.mark_type = Text(child, "mark_type");
    c.difficulty_rate = Double(child, "difficulty_rate");
    q.children.push_back(c);
  }
  return q;
}

}  // namespace

// Flattens two levels into rows, repeating the first-level id and name in each. Two first-level
// columns with 3 and 0 second-level ones give 3 rows, so a first-level column without children
// leaves no trace. An empty "column" array still returns true with no rows.
bool ReadColumnTree(const CString& body, const CString& resId, std::vector<SetColumnRow>& rows) {
  Body reply(body);
  // No separate Parsed() test is needed: Array gives null on an unparsed body too.
  const cJSON* columns = reply.Array("column");
  if (columns == nullptr) return false;
  const cJSON* first = nullptr;
  cJSON_ArrayForEach(first, columns) {
    const cJSON* seconds = Member(first, "first_column");
    // One first-level column without its list is skipped; the rest are still read.
    if (!cJSON_IsArray(seconds)) continue;
    const cJSON* second = nullptr;
    cJSON_ArrayForEach(second, seconds) {
      SetColumnRow row;
      row.L1_id = StringOnly(first, "id");
      row.L1_name = StringOnly(first, "name");
      row.L2_id = StringOnly(second, "id");
      row.L2_name = StringOnly(second, "name");
      row.Order = Int(second, "order");
      row.SetCount = Int(second, "set_count");
      row.Text = StringOnly(second, "text");
      row.ResID = resId;
      rows.push_back(row);
    }
  }
  return true;
}

// resId and tagId do not come from the reply; they are stamped on each column so that it can later
// be matched to the request that fetched it.
bool ReadColumnsV2(const CString& body, const CString& resId, int tagId, std::vector<ColumnPtr>& list) {
  return ReadEach(body, "data", Missing::kFails, list, [&](const cJSON* e) {
    SetColV2 c;
    c.column_id = Int(e, "column_id");
    c.column_name = Text(e, "column_name");
    c.column_tag = Text(e, "column_tag");
    c.column_order = Int(e, "column_order");
    c.column_set_complete_count = Int(e, "column_set_complete_count");
    c.column_set_count = Int(e, "column_set_count");
    c.column_set_complete = Int(e, "column_set_complete");
    // A negative average is raised to 0: -1 becomes 0, while 85 stays 85.
    c.column_score_average = std::max(0, Int(e, "column_score_average"));
    c.resource_id = resId;
    c.tag_id = tagId;
    // The record is complete before it is shared: holders of the pointer see a const object, so a
    // change means building a new one.
    return std::make_shared<const SetColV2>(c);
  });
}

bool ReadCcUnits(const CString& body, std::vector<std::shared_ptr<const CcPaperUnit>>& list) {
  return ReadEach(body, "units", Missing::kFails, list, [](const cJSON* e) {
    CcPaperUnit u;
    u.name = Text(e, "name");
    u.id = jsonvalue::ToInt64(Member(e, "id"));
    u.grade_name = Text(e, "grade_name");
    return std::make_shared<const CcPaperUnit>(u);
  });
}

// A set without a "score" array is kept with no scores. Each score entry is filled by position, so
// the order here must follow the field order of the element type of scores.
bool ReadCcSets(const CString& body, std::vector<std::shared_ptr<const CcPaperSet>>& list) {
  return ReadEach(body, "set", Missing::kFails, list, [](const cJSON* e) {
    CcPaperSet s;
    s.id = Text(e, "id");
    s.name = Text(e, "name");
    s.type = Int(e, "type");
    s.unit_id = Int(e, "unit_id");
    s.unit_title = Text(e, "unit_title");
    s.unit_name = Text(e, "unit_name");
    s.column_name = Text(e, "column_name");
    s.column_id = Text(e, "column_id");
    const cJSON* scores = Member(e, "score");
    const cJSON* score = nullptr;
    if (cJSON_IsArray(scores)) {
      cJSON_ArrayForEach(score, scores) {
        s.scores.push_back({Int(score, "score_rate"), Int(score, "complete_rate"), Text(score, "seq_id")});
      }
    }
    // The local set is moved, not copied, into the shared record, since its list of scores can be
    // long; s must not be used afterwards.
    return std::make_shared<const CcPaperSet>(std::move(s));
  });
}

// True means only that the body parsed. The two optional members tell the caller which parts were
// present, so a reply with neither also returns true and leaves out unchanged.
bool ReadSetStructure(const CString& body, SetStructure& out) {
  Body reply(body);
  if (!reply.Parsed()) return false;
  if (const cJSON* audio = reply.Get("audio_set")) {
    out.baseUrl = Text(audio, "base_url");
    // cJSON allocates the printed text, so it is copied into a CString and released with
    // cJSON_free. If printing fails, audioJson still holds a value, an empty text, which differs
    // from the unset state of an absent "audio_set".
    char* compact = cJSON_PrintUnformatted(audio);
    out.audioJson = compact != nullptr ? CString(compact) : CString();
    cJSON_free(compact);
  }
  // A reply without "set" gives a null here, which the array test below turns away.
  const cJSON* questions = Member(reply.Get("set"), "question");
  if (cJSON_IsArray(questions)) {
    std::vector<LRQues> list;
    const cJSON* e = nullptr;
    int index = 0;
    // Questions are numbered from 0 in reply order: three questions get the indexes 0, 1 and 2.
    cJSON_ArrayForEach(e, questions) list.push_back(ReadQuestion(e, index++));
    // Assigned even when the list is empty, so "no questions" stays distinct from "questions not
    // sent".
    out.questions = std::move(list);
  }
  return true;
}

bool ReadBooks(const CString& body, std::vector<BookItem>& list) {
  return ReadEach(body, "books", Missing::kEmpty, list, [](const cJSON* e) {
    BookItem b;
    b.id = Int(e, "id");
    b.name = Text(e, "name");
    b.grade_name = Text(e, "grade_name");
    b.term_name = Text(e, "term_name");
    b.order = Int(e, "order");
    b.resource_id = Text(e, "resource_id");
    b.display_name = Text(e, "display_name");
    return b;
  });
}

// Cannot use ReadEach, because "data" may be a single object. Any other kind of "data", or none,
// adds nothing and still returns true.
bool ReadUnits(const CString& body, std::vector<UnitItem>& list) {
  Body reply(body);
  if (!reply.Parsed()) return false;
  const cJSON* data = reply.Get("data");
  if (cJSON_IsArray(data)) {
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, data) list.push_back(ReadUnit(e));
  } else if (cJSON_IsObject(data)) {
    list.push_back(ReadUnit(data));
  }
  return true;
}

// unitId is the requested unit, copied into each module because it is not read from the reply.
bool ReadModules(const CString& body, int unitId, std::vector<ModuleItem>& list) {
  return ReadEach(body, "data", Missing::kEmpty, list, [unitId](const cJSON* e) {
    ModuleItem m;
    m.module_id = Int(e, "module_id");
    m.module_name = Text(e, "module_name");
    m.module_tag = Text(e, "module_tag");
    m.module_order = Int(e, "module_order");
    m.module_set_count = Int(e, "module_set_count");
    m.module_set_complete = Int(e, "module_set_complete");
    m.module_set_complete_count = Int(e, "module_set_complete_count");
    m.module_score_average = Int(e, "module_score_average");
    const cJSON* infos = Member(e, "module_set_infos");
    // Only the first entry of "module_set_infos" and the first id inside it count:
    // [{"set_ids":["41","42"]},{"set_ids":["50"]}] gives "41". An empty infos array yields a null
    // item, and Member passes that null on.
    const cJSON* ids = cJSON_IsArray(infos) ? Member(cJSON_GetArrayItem(infos, 0), "set_ids") : nullptr;
    if (cJSON_IsArray(ids)) m.first_set_id = jsonvalue::ToString(cJSON_GetArrayItem(ids, 0));
    m.unit_id = unitId;
    m.module_is_lock = Int(e, "module_is_lock");
    return m;
  });
}

bool ReadGrades(const CString& body, std::vector<GradeItem>& list) {
  return ReadEach(body, "grades", Missing::kFails, list, [](const cJSON* e) {
    GradeItem g;
    g.id = Int(e, "id");
    g.name = Text(e, "name");
    g.resource_id = Text(e, "resource_id");
    g.is_graduate = Int(e, "is_graduate");
    return g;
  });
}

bool ReadClasses(const CString& body, std::vector<ClassItem>& list) {
  return ReadEach(body, "classes", Missing::kFails, list, [](const cJSON* e) {
    ClassItem c;
    c.id = Int(e, "id");
    c.name = Text(e, "name");
    c.join_time = Text(e, "join_time");
    c.grade_id = Int(e, "grade_id");
    c.grade_name = Text(e, "grade_name");
    return c;
  });
}

// The switches sit at the top level of the reply, so the root is read directly. All seven are
// assigned once the body parses; on false, out keeps its earlier values.
bool ReadExpandModule(const CString& body, ExpandModule& out) {
  Body reply(body);
  if (!reply.Parsed()) return false;
  const cJSON* root = reply.Root();
  out.banner = Int(root, "banner");
  out.study_plan = Int(root, "study_plan");
  out.live = Int(root, "live");
  out.phonetic_study = Int(root, "phonetic_study");
  out.level_read = Int(root, "level_read");
  out.instruction = Int(root, "instruction");
  out.fun_dub = Int(root, "fun_dub");
  return true;
}

// Uses kEmpty, so a parsed reply without "type" is a success that adds no entries.
bool ReadMarkTypes(const CString& body, std::vector<MarkTypeEntry>& list) {
  return ReadEach(body, "type", Missing::kEmpty, list, [](const cJSON* e) {
    return MarkTypeEntry{Text(e, "entity_id"), Int(e, "order"), Text(e, "mark_type")};
  });
}

}  // namespace catalogue
