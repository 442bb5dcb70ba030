// The seven word routes of the service and their reply readers.
#include <cjson/cJSON.h>

#include <cmath>
#include <memory>
#include <utility>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/practice/Word/word_data.h"
#include "client/scoring/engine_host_watch.h"
#include "client/score_sync/score_utils.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The pointer owns the whole tree, and the pointers Member and ArrayOf hand out point into it, so
// they hold only while this root lives. It is null when the text does not parse.
JsonPtr Parse(const CString& body) { return JsonPtr(cJSON_Parse(body.GetString()), &cJSON_Delete); }

// A null or non-object parent yields null, so lookups can be chained without a check at each
// level. Names match with their case.
const cJSON* Member(const cJSON* object, const char* name) {
  return cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}
// The array member, or null (a missing or other member reads as an empty array).
const cJSON* ArrayOf(const cJSON* object, const char* name) {
  const cJSON* member = Member(object, name);
  // cJSON_IsArray is false for null too. Callers may pass the null result straight to
  // cJSON_ArrayForEach, which then runs zero times.
  return cJSON_IsArray(member) ? member : nullptr;
}
// A missing member reaches the converter as null, so the value used in its place is the
// converter's choice. The same holds for DoubleOf and TextOf.
int IntOf(const cJSON* object, const char* name) { return jsonvalue::ToInt(Member(object, name)); }
double DoubleOf(const cJSON* object, const char* name) { return jsonvalue::ToDouble(Member(object, name)); }
CString TextOf(const cJSON* object, const char* name) { return jsonvalue::ToString(Member(object, name)); }

// Each route below starts from this list and appends its own parameters. The token is read again
// for every request, so none is kept between calls.
std::vector<CString> BaseParams(const JobServices::Requests& requests) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  return params;
}

CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

CString ParentAccountId(const JobServices::Requests& requests) {
  return ResourceRows::Of(requests).GetCurrentUserInfo().ParentID;
}
CString ResourceId(const JobServices::Requests& requests) { return CResourceUtil::GetResourceValue("", requests); }

// Sends and checks the reply: true with the body when a reply of code 0 came whose body is JSON.
bool Send(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params, CString& body,
          CString& msg) {
  // The start value is not 0, so a send that returns true without setting a code still counts as
  // failed.
  int code = -9999;
  if (!requests.Send(route, params, body, code, msg)) return false;
  if (code != 0) return false;
  // This parse is only a check and its tree is dropped at once; the readers parse the body again.
  // It also means that the routes which ignore the body, add-new and score-report, fail when it is
  // not JSON. In this case msg gets no text from here.
  if (!Parse(body)) {
    VEK_LOG(LOG_ERROR, "%s: reply body is not JSON", route);
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------------------------

int WordUtil::ReadWordStructReply(const CString& body, std::vector<WordExData>& words) {
  // Returns -1 when the body is not JSON, 0 when it has no data array and 1 when words was
  // replaced. The first two leave words as it was, while an empty array gives 1 and empties it.
  JsonPtr root = Parse(body);
  if (!root) return -1;
  const cJSON* data = ArrayOf(root.get(), "data");
  if (data == nullptr) return 0;
  std::vector<WordExData> read;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, data) {
    WordExData word = ReadWordExData(element);
    const cJSON* question = nullptr;
    cJSON_ArrayForEach(question, ArrayOf(element, "question")) {
      WordQuestion q = ReadWordQuestion(question);
      // A question without its own word id takes that of the word it is nested in: under word 12,
      // a word_id of 0 becomes 12. The result page matches answers to words by such an id.
      if (q.word_id == 0) q.word_id = word.id;
      word.questions.push_back(std::move(q));
    }
    read.push_back(std::move(word));
  }
  // The caller's list changes only here, after the last element was read.
  words = std::move(read);
  return 1;
}

bool WordUtil::ReadWordListReply(const CString& body, std::vector<WordListCatalog>& catalogs,
                                 std::vector<SixFieldRow>& materialRows) {
  // Both lists are built in locals and moved out together at the end, so a body that is not JSON
  // changes neither. JSON without a data array succeeds and leaves both empty.
  JsonPtr root = Parse(body);
  if (!root) return false;
  std::vector<WordListCatalog> readCatalogs;
  std::vector<SixFieldRow> readRows;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, ArrayOf(root.get(), "data")) {
    WordListCatalog catalog;
    catalog.catalog_id = IntOf(element, "catalog_id");
    catalog.name = CStringUtil::Utf8ToAnsiString(TextOf(element, "name").GetString());
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, ArrayOf(element, "words")) {
      WordPracData word;
      word.id = IntOf(entry, "id");
      word.grasp = IntOf(entry, "grasp");
      word.collect = IntOf(entry, "collect");
      word.point = DoubleOf(entry, "point");
      word.link = TextOf(entry, "link");
      word.xml_link = TextOf(entry, "xml_link");
      word.in_class = IntOf(entry, "in_class");
      word.material_id = IntOf(entry, "material_id");
      // The row is stored before the struct check below, so an entry without a struct still asks
      // for its material but adds no word. Ids that occur twice give two rows.
      SixFieldRow row;
      row.Text1 = Decimal(word.material_id);
      readRows.push_back(std::move(row));
      const cJSON* structObject = Member(entry, "struct");
      if (!cJSON_IsObject(structObject)) continue;
      word.ex = ReadWordExData(structObject);
      // The grasp of the list entry replaces whatever the struct brought, so both copies in the
      // word agree.
      word.ex.grasp = word.grasp;
      catalog.words.push_back(std::move(word));
    }
    readCatalogs.push_back(std::move(catalog));
  }
  catalogs = std::move(readCatalogs);
  materialRows = std::move(readRows);
  return true;
}

bool WordUtil::ReadNotebookReply(const CString& body, int offset, WordNotebookData_Group& page) {
  JsonPtr root = Parse(body);
  if (!root) return false;
  // Past this point the page is changed in place. The count is the number the reply states and
  // need not equal the number of items read.
  page.offset = offset;
  page.count = IntOf(root.get(), "count");
  page.items.clear();
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, ArrayOf(root.get(), "data")) {
    auto entry = std::make_shared<WordNotebookData>();
    const cJSON* structObject = Member(element, "struct");
    // An entry without a struct gets an empty WordExData, so ex is not null in the pages built
    // here.
    entry->ex = std::make_shared<WordExData>(cJSON_IsObject(structObject) ? ReadWordExData(structObject) : WordExData());
    entry->point = DoubleOf(element, "point");
    entry->link = TextOf(element, "link");
    entry->create = TextOf(element, "create");
    // Keeps the greatest create text seen, by string comparison. The field is not cleared first,
    // so a page object that is used again carries its earlier value into this comparison.
    if (!(page.create.Compare(entry->create) > 0)) page.create = entry->create;
    // Inserting at the front reverses the reply: entries A, B, C are stored as C, B, A.
    page.items.insert(page.items.begin(), std::move(entry));
  }
  return true;
}

bool WordUtil::ReadInNotebookReply(const CString& body, std::map<int, int>& isIn) {
  JsonPtr root = Parse(body);
  if (!root) return false;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, ArrayOf(root.get(), "data")) {
    // Writes into the caller's map without clearing it. Ids the reply leaves out keep their value,
    // new ids are added, and for a repeated id the last entry wins.
    isIn[IntOf(element, "material_id")] = IntOf(element, "is_in");
  }
  return true;
}

bool WordUtil::ReadMasterRateReply(const CString& body, int& rate) {
  JsonPtr root = Parse(body);
  if (!root) return false;
  // The reply holds a fraction and the caller gets whole percent: 0.756 becomes 75.6 and then 75.
  const double percent = DoubleOf(root.get(), "rate") * 100;
  // Truncated toward zero; a value no int holds reads as 0 rather than overflowing.
  rate = std::isfinite(percent) && std::fabs(percent) < 2147483647.0 ? static_cast<int>(percent) : 0;
  return true;
}

bool WordUtil::ReadScoreMessage(const std::string& text, EngineScoreMessage& out, EngineHostWatch* watch) {
  JsonPtr root(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
  // This covers a failed parse as well, since cJSON_IsObject is false for null. Either way out
  // stays untouched and the watch is not told.
  if (!cJSON_IsObject(root.get())) return false;
  EngineScoreMessage m;
  m.id = TextOf(root.get(), "id");
  m.task = TextOf(root.get(), "task");
  // Without a content object this is null and the reads below get null members; the message is
  // still accepted.
  const cJSON* content = Member(root.get(), "content");
  m.msgcode = IntOf(content, "msgcode");
  m.resultxml = TextOf(content, "resultxml");
  m.resultfs = DoubleOf(content, "resultfs");
  m.wavUrl = TextOf(content, "wav_url");
  m.xmlUrl = TextOf(content, "xml_url");
  m.wavFileId = TextOf(content, "wav_file_id");
  m.xmlFileId = TextOf(content, "xml_file_id");
  out = m;
  // A reply read: the engine host's task is answered and no longer watched.
  if (m.task == "resultmark" && watch != nullptr) watch->Answered(m.id);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------------

int WordUtil::RequestWordStruct(const JobServices::Requests& requests, const std::vector<int>& wordIds, CString& msg,
                                WordStructStore& structure) {
  std::vector<CString> params = BaseParams(requests);
  AddRequestParam(params, "word_ids", JoinIds(wordIds));
  CString body;
  if (!Send(requests, "g/word/struct", params, body, msg)) return -1;
  std::vector<WordExData> words;
  // A reply without a data array leaves the store as it was, yet the call returns 0. A return of 0
  // therefore does not prove that new words arrived.
  if (ReadWordStructReply(body, words) == 1) structure.SetWords(std::move(words));
  return 0;
}

int WordUtil::RequestWordList(const JobServices::Requests& requests, int unitId, CString& msg, WordListStore& list) {
  std::vector<CString> params = BaseParams(requests);
  AddRequestParam(params, "unit_id", Decimal(unitId));
  AddRequestParam(params, "parent_account_id", ParentAccountId(requests));
  AddRequestParam(params, "resource_id", ResourceId(requests));
  CString body;
  if (!Send(requests, "g/set/word-list", params, body, msg)) return -1;
  std::vector<WordListCatalog> catalogs;
  std::vector<SixFieldRow> rows;
  if (!ReadWordListReply(body, catalogs, rows)) return -1;
  // The store is replaced only after the reply was read in full, so a failed request keeps the old
  // list. The unit id goes in with the catalogs it was asked for.
  list.Replace(std::move(catalogs), unitId, std::move(rows));
  return 0;
}

int WordUtil::RequestMasterRate(const JobServices::Requests& requests, const std::vector<int>& wordIds, int unitId,
                                int& rate) {
  std::vector<CString> params = BaseParams(requests);
  AddRequestParam(params, "word_ids", JoinIds(wordIds));
  AddRequestParam(params, "unit_id", Decimal(unitId));
  AddRequestParam(params, "resource_id", ResourceId(requests));
  CString body, msg;
  if (!Send(requests, "g/word/master", params, body, msg)) return -1;
  // The message of the service stays in a local and is dropped; the caller learns only 0 or -1,
  // and rate keeps its value on failure.
  return ReadMasterRateReply(body, rate) ? 0 : -1;
}

int WordUtil::AddToNotebook(const JobServices::Requests& requests, int materialId, int add) {
  // Id 0 is refused before anything is sent. SetNotebookWords has no such check, so its callers
  // must pass real ids.
  if (materialId == 0) {
    VEK_LOG(LOG_ERROR, "iMaterialID is 0");
    return -1;
  }
  return SetNotebookWords(requests, {materialId}, add);
}

int WordUtil::SetNotebookWords(const JobServices::Requests& requests, const std::vector<int>& materialIds, int add) {
  std::vector<CString> params = BaseParams(requests);
  AddRequestParam(params, "material_id", JoinIds(materialIds));
  AddRequestParam(params, "parent_account_id", ParentAccountId(requests));
  // The wire value is the reverse of the argument: add 1 is sent as 0, and any other value is sent
  // as 1.
  AddRequestParam(params, "add_new", add == 1 ? 0 : 1);
  CString body, msg;
  return Send(requests, "g/word/add-new", params, body, msg) ? 0 : -1;
}

int WordUtil::RequestNewNotebook(const JobServices::Requests& requests, int offset, int limit, const CString& create,
                                 const std::shared_ptr<WordNotebookData_Group>& page) {
  std::vector<CString> params = BaseParams(requests);
  AddRequestParam(params, "limit", Decimal(limit));
  AddRequestParam(params, "offset", Decimal(offset));
  AddRequestParam(params, "parent_account_id", ParentAccountId(requests));
  AddRequestParam(params, "create", create);
  CString body, msg;
  if (!Send(requests, "g/word/new-notebook", params, body, msg)) return -1;
  // Without a page the request is still sent and counts as a success; its reply is dropped.
  if (!page) return 0;
  return ReadNotebookReply(body, offset, *page) ? 0 : -1;
}

int WordUtil::QueryInNotebook(const JobServices::Requests& requests, std::map<int, int>& isIn) {
  std::vector<int> ids;
  // The keys of the map are the question and its values the answer, so the caller fills in the ids
  // first. A failed call leaves the map unchanged.
  for (const auto& [materialId, in] : isIn) ids.push_back(materialId);
  std::vector<CString> params = BaseParams(requests);
  AddRequestParam(params, "parent_account_id", ParentAccountId(requests));
  AddRequestParam(params, "material_ids", JoinIds(ids));
  CString body, msg;
  if (!Send(requests, "g/word/is-in-notebook", params, body, msg)) return -1;
  return ReadInNotebookReply(body, isIn) ? 0 : -1;
}

int WordUtil::ReportWordScore(const JobServices::Requests& requests, int wordId, int materialId, double point,
                              const CString& audioFileUrl, const CString& audioFileId, const CString& xmlFileUrl,
                              const CString& xmlFileId, bool streamScore) {
  std::vector<CString> params = BaseParams(requests);
  // An id of 0 means not known and is left out, so a report can name the word, the material or
  // both.
  if (wordId != 0) AddRequestParam(params, "word_id", Decimal(wordId));
  if (materialId != 0) AddRequestParam(params, "material_id", Decimal(materialId));
  AddRequestParam(params, "parent_account_id", ParentAccountId(requests));
  AddRequestParam(params, "resource_id", ResourceId(requests));
  CString pointText;
  // The point travels as text with two decimals: 87.456 is sent as 87.46.
  pointText.Format("%.2lf", point);
  AddRequestParam(params, "point", pointText);
  AddRequestParam(params, "audio_file_url", audioFileUrl);
  AddRequestParam(params, "audio_file_id", audioFileId);
  AddRequestParam(params, "xml_file_url", xmlFileUrl);
  AddRequestParam(params, "xml_file_id", xmlFileId);
  AddRequestParam(params, "mark_service", streamScore ? 0 : 1);
  CString body, msg;
  return Send(requests, "g/word/score-report", params, body, msg) ? 0 : -1;
}

int WordUtil::SaveNotebookMaterialRes(const JobServices::Requests& requests,
                                      const std::shared_ptr<WordNotebookData_Group>& page) {
  if (!page) return 1;
  std::vector<SixFieldRow> rows;
  for (const auto& entry : page->items) {
    SixFieldRow row;
    // An entry without word data still yields a row, with id 0, so there is one row for each item.
    row.Text1 = Decimal(entry && entry->ex ? entry->ex->material_id : 0);
    rows.push_back(std::move(row));
  }
  // The result of the save is ignored, and this method returns 1 in each case.
  SaveMaterialRes(requests, std::move(rows));
  return 1;
}

int WordUtil::SaveMaterialRes(const JobServices::Requests& requests, std::vector<SixFieldRow> rows) {
  // The rows sent stay at the front of the list: only the received ones are stored, so that a
  // sent row (no resource) never replaces a stored material resource.
  const size_t sent = rows.size();
  // The same vector carries the request and the answer, which is why its size was noted before the
  // call.
  const int code = CScoreUtils(requests).GetMaterialRes(rows);
  // With nothing received the store is not touched, and code is returned even when it is 0. With 3
  // rows sent and 5 in the list afterwards, the rows at index 3 and 4 are stored.
  if (code != 0 || rows.size() <= sent) return code;
  CTblOpr::savePprResMtl(std::vector<SixFieldRow>(rows.begin() + static_cast<std::ptrdiff_t>(sent), rows.end()));
  return 0;
}
