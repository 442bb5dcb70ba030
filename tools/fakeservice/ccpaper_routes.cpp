/*
 * Builds the JSON replies of the practice routes from a catalogue held in memory. AddCcPaperRoutes
 * registers the handlers, which pass the call's parameters to the body builders, and these return
 * finished text. The builders make a cJSON tree in which a child belongs to its parent once added,
 * so PrintAndDelete on the root frees it all. The three handlers that need the catalogue capture
 * their own copies, so a later change to the caller's catalogue does not reach them.
 */
#include "tools/fakeservice/ccpaper_routes.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "tools/fakeservice/codec.h"

namespace fake {

namespace {

// Returns a tree that the caller owns and must add to a parent or delete. The questions are left
// out here; CcStructBody gives them.
cJSON* SetJson(const CcSetFixture& s) {
  cJSON* set = cJSON_CreateObject();
  cJSON_AddStringToObject(set, "id", s.id.c_str());
  cJSON_AddStringToObject(set, "name", s.name.c_str());
  cJSON_AddNumberToObject(set, "type", s.type);
  cJSON_AddNumberToObject(set, "unit_id", s.unitId);
  cJSON_AddStringToObject(set, "unit_title", "");
  cJSON_AddStringToObject(set, "unit_name", "");
  cJSON_AddStringToObject(set, "column_name", s.columnName.c_str());
  cJSON_AddStringToObject(set, "column_id", s.columnId.c_str());
  cJSON* scores = cJSON_AddArrayToObject(set, "score");
  // Numbers the attempts from 1 in the order of the scores, so the single attempt of "cc-1001"
  // gets "seq-cc-1001-1". A set without scores keeps an empty array.
  int seq = 1;
  for (const auto& [rate, complete] : s.scores) {
    cJSON* score = cJSON_CreateObject();
    cJSON_AddNumberToObject(score, "score_rate", rate);
    cJSON_AddNumberToObject(score, "complete_rate", complete);
    cJSON_AddStringToObject(score, "seq_id", ("seq-" + s.id + "-" + std::to_string(seq++)).c_str());
    cJSON_AddItemToArray(scores, score);
  }
  return set;
}

}  // namespace

// The sets are filled by position, in the order id, name, type, unit id, column id, column name,
// scores, questions, so a field inserted in the middle of CcSetFixture shifts these values.
CcPaperCatalogue CcPaperFixture() {
  CcPaperCatalogue c;
  c.units = {{301, "Unit 1 Hello", "七年级"}, {302, "Unit 2 My family", "七年级"}, {401, "Unit 1 Friends", "八年级"}};
  CcSetFixture first{"cc-1001", "Unit 1 朗读短文", 1, 301, "3", "朗读", {{92, 100}}, {}};
  // Gives questions 5001 to 5005 with parts 6001 to 6005. The two ranges differ, so a mix-up of
  // question id and part id shows. Content and standard answer hold the same text.
  for (int i = 1; i <= 5; ++i) {
    CcQuestionFixture q;
    q.id = 5000 + i;
    q.partId = 6000 + i;
    q.description = "Read the sentence aloud.";
    q.content = i == 1 ? "Good morning, everyone." : "Sentence " + std::to_string(i) + ".";
    q.standardAnswer = i == 1 ? "Good morning, everyone." : "Sentence " + std::to_string(i) + ".";
    q.order = 1;
    first.questions.push_back(q);
  }
  // Stores a copy, so the questions must have been added before this line.
  c.sets.push_back(first);
  c.sets.push_back({"cc-1002", "Unit 1 情景问答", 1, 301, "3", "朗读", {{70, 99}}, {}});
  c.sets.push_back({"cc-1003", "Unit 1 模拟考试", 2, 301, "7", "模考", {}, {}});
  // An attempt of (0, 0) still yields one row in "score", unlike the empty list of "cc-3001",
  // which yields none.
  c.sets.push_back({"cc-2001", "Unit 2 朗读短文", 1, 302, "3", "朗读", {{0, 0}}, {}});
  c.sets.push_back({"cc-3001", "Unit 1 朗读短文", 1, 401, "3", "朗读", {}, {}});
  return c;
}

std::string CcUnitsBody(const CcPaperCatalogue& catalogue) {
  cJSON* body = cJSON_CreateObject();
  cJSON* units = cJSON_AddArrayToObject(body, "units");
  for (const CcUnitFixture& u : catalogue.units) {
    cJSON* unit = cJSON_CreateObject();
    cJSON_AddStringToObject(unit, "name", u.name.c_str());
    // cJSON keeps numbers as doubles, which hold whole numbers exactly up to 2^53.
    cJSON_AddNumberToObject(unit, "id", static_cast<double>(u.id));
    cJSON_AddStringToObject(unit, "grade_name", u.grade.c_str());
    cJSON_AddItemToArray(units, unit);
  }
  return PrintAndDelete(body);
}

std::string CcSetsBody(const CcPaperCatalogue& catalogue, int unitId, const std::string& columnId) {
  cJSON* body = cJSON_CreateObject();
  cJSON* sets = cJSON_AddArrayToObject(body, "set");
  for (const CcSetFixture& s : catalogue.sets) {
    // A unit id other than 0 decides alone and the column is ignored. With the fixture, unit 301
    // gives "cc-1001", "cc-1002" and "cc-1003", while unit 0 with column "7" gives just "cc-1003".
    // Column "3" gathers sets across units and grades.
    const bool chosen = unitId != 0 ? s.unitId == unitId : s.columnId == columnId;
    if (chosen) cJSON_AddItemToArray(sets, SetJson(s));
  }
  return PrintAndDelete(body);
}

// Wraps each question's text in a single child, which repeats the question's id as "question_id"
// beside its own part id. A set without questions gets an empty "question" array.
std::string CcStructBody(const CcSetFixture& s) {
  cJSON* body = cJSON_CreateObject();
  cJSON* audio = cJSON_AddObjectToObject(body, "audio_set");
  cJSON_AddStringToObject(audio, "set_id", s.id.c_str());
  cJSON_AddStringToObject(audio, "base_url", "http://files.test/cc/");
  cJSON_AddArrayToObject(audio, "contents");
  cJSON* set = cJSON_AddObjectToObject(body, "set");
  cJSON* questions = cJSON_AddArrayToObject(set, "question");
  for (const CcQuestionFixture& q : s.questions) {
    cJSON* question = cJSON_CreateObject();
    cJSON_AddNumberToObject(question, "question_type", 1);
    cJSON_AddNumberToObject(question, "id", q.id);
    cJSON_AddNumberToObject(question, "category", q.category);
    cJSON_AddStringToObject(question, "description", q.description.c_str());
    cJSON_AddNumberToObject(question, "difficulty_rate", 0.5);
    cJSON* children = cJSON_AddArrayToObject(question, "children");
    cJSON* child = cJSON_CreateObject();
    cJSON_AddNumberToObject(child, "id", q.partId);
    cJSON_AddNumberToObject(child, "question_id", q.id);
    cJSON_AddStringToObject(child, "content", q.content.c_str());
    cJSON_AddStringToObject(child, "standard_answer", q.standardAnswer.c_str());
    cJSON_AddNumberToObject(child, "duration", 8);
    cJSON_AddNumberToObject(child, "order", q.order);
    cJSON_AddStringToObject(child, "engine_type", "study");
    cJSON_AddStringToObject(child, "mark_type", q.markType.c_str());
    cJSON_AddNumberToObject(child, "difficulty_rate", 0.5);
    cJSON_AddItemToArray(children, child);
    cJSON_AddItemToArray(questions, question);
  }
  return PrintAndDelete(body);
}

std::string CcPprResBody(const std::string& batchJson) {
  cJSON* batch = cJSON_Parse(batchJson.c_str());
  cJSON* body = cJSON_CreateObject();
  cJSON* rows = cJSON_AddArrayToObject(body, "batch");
  const cJSON* item = nullptr;
  // Text that does not parse, or is not an array, makes this loop run zero times, so the reply is
  // an empty "batch" array and not an error.
  cJSON_ArrayForEach(item, (cJSON_IsArray(batch) ? batch : nullptr)) {
    const cJSON* entity = cJSON_GetObjectItem(item, "entity_id");
    const cJSON* order = cJSON_GetObjectItem(item, "order");
    // An item without a text "entity_id" or a numeric "order" gets no row, so the reply can have
    // fewer rows than the request.
    if (!cJSON_IsString(entity) || !cJSON_IsNumber(order)) continue;
    cJSON* row = cJSON_CreateObject();
    cJSON_AddStringToObject(row, "entity_id", entity->valuestring);
    cJSON_AddNumberToObject(row, "order", order->valueint);
    // Entity "6001" with order 1 gives "ppr-6001-1", so a test can work out the id it should see.
    const std::string res = std::string("ppr-") + entity->valuestring + "-" + std::to_string(order->valueint);
    cJSON_AddStringToObject(row, "res_id", res.c_str());
    cJSON_AddStringToObject(row, "mark_type", "read_sentence");
    cJSON_AddItemToArray(rows, row);
  }
  // The request's tree is freed after the loop because the entity strings read above point into
  // it; the rows hold copies.
  cJSON_Delete(batch);
  return PrintAndDelete(body);
}

void AddCcPaperRoutes(SignedService& service, CcPaperCatalogue catalogue) {
  service.AddRoute("g/resource/unit/list",
                   [catalogue](const ServiceCall&) { return ServiceReply::Ok(CcUnitsBody(catalogue)); });
  service.AddRoute("g/resource/set-list", [catalogue](const ServiceCall& call) {
    // atoi turns text that does not start with a number into 0, which makes CcSetsBody choose by
    // column.
    return ServiceReply::Ok(CcSetsBody(catalogue, std::atoi(call.Param("unit_id").c_str()), call.Param("column_id")));
  });
  service.AddRoute("g/set/struct-v2", [catalogue](const ServiceCall& call) {
    for (const CcSetFixture& s : catalogue.sets) {
      if (s.id == call.Param("set_id")) return ServiceReply::Ok(CcStructBody(s));
    }
    return ServiceReply::Error(10404, "no such set");
  });
  // Needs no catalogue: the rows come from the request alone, so entities unknown to the fixture
  // are answered too.
  service.AddRoute("g/set/ppr-res", [](const ServiceCall& call) { return ServiceReply::Ok(CcPprResBody(call.Param("batch"))); });
}

}  // namespace fake
