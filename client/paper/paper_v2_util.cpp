// Readers of the version-2 paper format.
#include "client/paper/paper_v2_util.h"

#include <cjson/cJSON.h>

#include <memory>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/log.h"
#include "client/db/parse_paper.h"
#include "platform/win/file.h"

using namespace PaperV2;

namespace {

// Turns the JSON texts of a paper into linked records. ReadSetJson or ReadSetTemplates takes the
// set description, appends templates with their contents, and finishes in GetPackagePaths, which
// derives where the packages are stored and unpacked. For the files inside a package, a Read
// method loads the bytes through ReadFile and passes the text to the matching Parse method. A
// parsed tree lives as long as its JsonPtr, so the records keep texts and not cJSON nodes. Parsers
// append to the record's main list without clearing it and throw in mid-way, so hand in a fresh
// record and drop it after an error.
struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Being noreturn, it lets callers such as Str go straight on to use the item they have just
// tested.
[[noreturn]] void Fail(const std::string& text) { throw FormatError{text}; }

// A string member: absent reads as "", any other type is an error.
CString Str(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  if (item == nullptr) return "";
  // A JSON null or a number is present without being a string, so it throws here: a score written
  // as 5 is refused, while "5" is read.
  if (!cJSON_IsString(item) || item->valuestring == nullptr) Fail(std::string("field [") + key + "] miss! ");
  return item->valuestring;
}

// An optional string member: read only when it is a string.
CString OptStr(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  // cJSON_IsString is false for a null pointer, so an absent key, a JSON null and a number all end
  // as an empty text.
  return cJSON_IsString(item) && item->valuestring != nullptr ? CString(item->valuestring) : CString();
}

// Stricter than Str, since an absent key throws as well: cJSON_IsArray is false for a null
// pointer. The result still belongs to the parsed tree and ends with its root.
const cJSON* Array(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  if (!cJSON_IsArray(item)) Fail(std::string("field [") + key + "] miss! ");
  return item;
}

// Malformed text gives an empty pointer, not an exception. Callers put it through a cJSON type
// test, which is false for null, so bad syntax and a wrong root type take the same branch.
JsonPtr Parse(const CString& text) { return JsonPtr(cJSON_Parse(text.GetString())); }

// Runs a text reader over the file, prefixing its errors with the path. A file that cannot be
// read fails, or (lenient) leaves the record as it is.
template <typename Reader>
void ReadFile(const CString& path, bool lenient, Reader reader) {
  std::string bytes;
  if (!win::ReadFileBytes(win::ResolvePath(path.str()), &bytes)) {
    // Leniency covers just the unreadable file. Once the bytes are loaded, a format error is
    // thrown for lenient callers too.
    if (lenient) return;
    Fail(path.str() + ": read file failed! ");
  }
  // Drops a UTF-8 byte order mark. ParseContentJson keeps the whole text and GetAnswerView later
  // splices it into an array, where a mark would land in the middle of the JSON.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  try {
    reader(CString(bytes));
  } catch (const FormatError& e) {
    // With path "a.json" a reader's "data format error! " becomes "a.json: data format error! ".
    Fail(path.str() + ": " + e.text);
  }
}

std::shared_ptr<Template> ReadTemplate(const cJSON* object, const CString& baseUrl) {
  auto tpl = std::make_shared<Template>();
  tpl->id = Str(object, "id");
  // Plain concatenation with no separator added: "b/" and "t.zip" give "b/t.zip". When the key is
  // absent the url equals baseUrl.
  tpl->url = baseUrl + Str(object, "url");
  return tpl;
}

void ReadContents(const cJSON* contents, const CString& baseUrl, Template& tpl) {
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, contents) {
    auto c = std::make_shared<Content>();
    c->codeId = Str(element, "code_id");
    c->realId = Str(element, "real_id");
    c->url = baseUrl + Str(element, "url");
    c->pprUrl = baseUrl + Str(element, "ppr");
    const cJSON* minUnit = cJSON_GetObjectItemCaseSensitive(element, "min_unit");
    // valueint is truncated and clamped to the int range, so comparing it with valuedouble lets
    // whole numbers in range through. 2.5 has valueint 2, differs, and leaves minUnit at its
    // default, as an absent key does.
    if (cJSON_IsNumber(minUnit) && minUnit->valuedouble == static_cast<double>(minUnit->valueint)) {
      c->minUnit = minUnit->valueint;
    }
    // A plain back pointer. It holds because both callers keep the template in a shared_ptr, whose
    // object doesn't move when the pointer is stored in the paper.
    c->owner = &tpl;
    tpl.contents.push_back(c);
  }
}

// A template because CtrlJson and DataJson each have a JsParam type of their own. The brace list
// fills members by position, so both must keep the order classname, source, code_id.
template <typename Param>
std::vector<Param> JsParams(const cJSON* array) {
  std::vector<Param> out;
  const cJSON* p = nullptr;
  cJSON_ArrayForEach(p, array) out.push_back(Param{Str(p, "classname"), Str(p, "source"), Str(p, "code_id")});
  return out;
}

}  // namespace

// Matches the exact spelling, case included. An unknown type isn't an error: it becomes kOther,
// which the page builders leave out.
InfoJson::Kind InfoJson::Item::kind() const {
  if (codeType == "txt") return kTxt;
  if (codeType == "image") return kImage;
  if (codeType == "json_obj") return kJsonObj;
  if (codeType == "json_array") return kJsonArray;
  return kOther;
}

// Codes are searched in file order, so the first of two equal ids wins. The pointer is owned by
// this record, and null means no match.
const InfoJson::Item* InfoJson::Value::Find(const CString& codeId) const {
  for (const auto& code : codes) {
    if (code->codeId == codeId) return code.get();
  }
  return nullptr;
}

void CPaperV2Util::ReadSetJson(const CString& dataFolder, const CString& text, const CString& baseUrl,
                               const CString& type, PaperStruct& out) {
  JsonPtr root = Parse(text);
  if (!cJSON_IsObject(root.get())) Fail("data format error! ");
  out.setId = Str(root.get(), "set_id");
  out.setName = Str(root.get(), "set_name");
  out.type = type;
  const cJSON* tplJson = cJSON_GetObjectItemCaseSensitive(root.get(), "template");
  // A missing template or contents is logged, not thrown. The return comes before GetPackagePaths,
  // so the paper has its id, name and type but no templates added and no folders set.
  if (tplJson == nullptr) {
    VEK_LOG(LOG_ERROR, "field [json_template] missed!");
    return;
  }
  const cJSON* contents = cJSON_GetObjectItemCaseSensitive(root.get(), "contents");
  if (contents == nullptr) {
    VEK_LOG(LOG_ERROR, "field [json_contents] missed!");
    return;
  }
  // Both members are present by now, so these tests catch the wrong type alone. That does throw,
  // unlike absence above.
  if (!cJSON_IsObject(tplJson)) Fail("field [json_template] incorrect! ");
  if (!cJSON_IsArray(contents)) Fail("field [json_contents] incorrect! ");
  auto tpl = ReadTemplate(tplJson, baseUrl);
  ReadContents(contents, baseUrl, *tpl);
  out.templates.push_back(tpl);
  // Must come after the template is appended, since it names what is already in out.templates, and
  // after setId, which it puts into the paths.
  GetPackagePaths(dataFolder, out);
}

void CPaperV2Util::ReadSetTemplates(const CString& dataFolder, const CString& text, const CString& baseUrl,
                                    const CString& setId, const CString& setName, const CString& type,
                                    PaperStruct& out) {
  JsonPtr root = Parse(text);
  if (!cJSON_IsArray(root.get())) Fail("data format error! ");
  out.setId = setId;
  out.setName = setName;
  out.type = type;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    const cJSON* tplJson = cJSON_GetObjectItemCaseSensitive(element, "template");
    const cJSON* contents = cJSON_GetObjectItemCaseSensitive(element, "contents");
    // In this form an absent member throws just like one of the wrong type, because the test is
    // false for null. Templates from earlier elements are in out by then.
    if (!cJSON_IsObject(tplJson)) Fail("field [json_template] miss! ");
    if (!cJSON_IsArray(contents)) Fail("field [json_contents] miss! ");
    auto tpl = ReadTemplate(tplJson, baseUrl);
    ReadContents(contents, baseUrl, *tpl);
    out.templates.push_back(tpl);
  }
  // Runs once after the loop, as it numbers the whole list from 1. An empty array still gets its
  // root folders.
  GetPackagePaths(dataFolder, out);
}

// Rebuilds names and paths from list positions alone. With data folder "D:\data" and set id "77",
// the third content of the second template becomes "content00020003", unpacked to
// "D:\data\77\content00020003". Reordering templates or contents would therefore point them at
// other packages' folders.
void CPaperV2Util::GetPackagePaths(const CString& dataFolder, PaperStruct& paper) {
  if (!CParsePaper::IsPlainName(paper.setId)) Fail("set id is not a plain name: " + paper.setId.str());
  paper.unzipRoot.Format("%s\\%s", dataFolder.GetString(), paper.setId.GetString());
  paper.zipRoot.Format("%s\\load\\paper\\%s", AppPaths::GetAppDirectory().GetString(), paper.setId.GetString());
  // Ends in a backslash, unlike the two roots above, because the views append page names to it
  // directly.
  paper.commonFolder.Format("%s\\common\\", dataFolder.GetString());
  // Reads zipRoot and unzipRoot through the reference, so both must be set before the first call.
  auto place = [&](const CString& name, CString& zip, CString& folder) {
    zip.Format("%s\\%s.zip", paper.zipRoot.GetString(), name.GetString());
    folder.Format("%s\\%s", paper.unzipRoot.GetString(), name.GetString());
  };
  int i = 0;
  for (auto& tpl : paper.templates) {
    ++i;
    tpl->name.Format("template%04d", i);
    place(tpl->name, tpl->zipPath, tpl->folder);
    // The digest isn't computed here: it is taken from the file name in the url, so the url must
    // be filled first.
    tpl->md5 = AppPaths::GetFileTitleFromUrl(tpl->url);
    int j = 0;
    for (auto& c : tpl->contents) {
      ++j;
      c->name.Format("content%04d%04d", i, j);
      place(c->name, c->zipPath, c->folder);
      c->md5 = AppPaths::GetFileTitleFromUrl(c->url);
      // The ppr package shares the content's two numbers but has its own prefix, which keeps its
      // zip and folder apart from the content's.
      c->pprName.Format("ppr%04d%04d", i, j);
      place(c->pprName, c->pprZipPath, c->pprFolder);
      c->pprMd5 = AppPaths::GetFileTitleFromUrl(c->pprUrl);
    }
  }
}

// Walks three nested lists: types, exams, questions. Each child is filled completely before it is
// appended to its parent, so a throw leaves whole types in out and drops the one being read.
void CPaperV2Util::ParseResJson(const CString& text, ResJson::Value& out) {
  JsonPtr root = Parse(text);
  if (!cJSON_IsObject(root.get())) Fail("data format error! ");
  out.setScore = Str(root.get(), "set_score");
  out.setIntro = OptStr(root.get(), "set_intro");
  const cJSON* type = nullptr;
  cJSON_ArrayForEach(type, Array(root.get(), "exam_type_list")) {
    auto item = std::make_shared<ResJson::Item>();
    item->order = Str(type, "exam_type_order");
    item->name = Str(type, "exam_type_name");
    item->intro = OptStr(type, "exam_type_intro");
    item->collect = OptStr(type, "exam_type_collect");
    item->score = Str(type, "exam_type_score");
    item->count = Str(type, "exam_type_count");
    // Items point back at out, so the record must outlive them and stay at its address; a copy
    // would still have items pointing at the original.
    item->owner = &out;
    const cJSON* examJson = nullptr;
    cJSON_ArrayForEach(examJson, Array(type, "exam_list")) {
      auto exam = std::make_shared<ResJson::Exam>();
      exam->order = Str(examJson, "exam_order");
      exam->id = Str(examJson, "exam_id");
      exam->score = Str(examJson, "exam_score");
      exam->count = Str(examJson, "exam_count");
      exam->owner = item.get();
      const cJSON* q = nullptr;
      // cJSON_ArrayForEach names its array argument more than once, so Array may run twice per
      // loop. That is harmless because it is a pure lookup.
      cJSON_ArrayForEach(q, Array(examJson, "question_list")) {
        auto question = std::make_shared<ResJson::Question>();
        question->order = Str(q, "question_order");
        question->count = Str(q, "question_count");
        question->score = Str(q, "question_score");
        question->evaluationType = Str(q, "evaluation_type");
        question->engineArea = Str(q, "engine_area");
        question->engineType = Str(q, "engine_type");
        question->owner = exam.get();
        exam->questions.push_back(question);
      }
      const cJSON* info = cJSON_GetObjectItemCaseSensitive(examJson, "exam_info");
      // Optional as a whole: absent or of another type, it is skipped. Inside a real array, id and
      // value still follow the strict rule of Str.
      if (cJSON_IsArray(info)) {
        const cJSON* e = nullptr;
        cJSON_ArrayForEach(e, info) {
          exam->examInfo.push_back(std::make_shared<ResJson::ExamInfoItem>(ResJson::ExamInfoItem{Str(e, "id"), Str(e, "value")}));
        }
      }
      item->exams.push_back(exam);
    }
    out.examTypes.push_back(item);
  }
}

void CPaperV2Util::ParseCtrlJson(const CString& text, CtrlJson::Value& out) {
  JsonPtr root = Parse(text);
  if (!cJSON_IsArray(root.get())) Fail("data format error! ");
  const cJSON* s = nullptr;
  cJSON_ArrayForEach(s, root.get()) {
    auto step = std::make_shared<CtrlJson::Item>();
    step->order = Str(s, "order");
    step->subid = Str(s, "subid");
    step->dirtype = Str(s, "dirtype");
    step->filetype = Str(s, "filetype");
    step->filename = Str(s, "filename");
    step->fileparams = Str(s, "fileparams");
    step->playtime = Str(s, "playtime");
    step->playparams = Str(s, "playparams");
    step->playhint = Str(s, "playhint");
    step->synchro = Str(s, "synchro");
    step->extension1 = OptStr(s, "Extendedfield1");
    step->extension2 = OptStr(s, "Extendedfield2");
    const cJSON* model = cJSON_GetObjectItemCaseSensitive(s, "model_pc");
    // The page model is optional at each level here: without the object, or without the array in
    // it, the step keeps empty values. Entries of a present array are read strictly.
    if (cJSON_IsObject(model)) {
      step->htmlmodel = OptStr(model, "htmlmodel");
      const cJSON* params = cJSON_GetObjectItemCaseSensitive(model, "jsparam");
      if (cJSON_IsArray(params)) step->jsParams = JsParams<CtrlJson::JsParam>(params);
    }
    step->owner = &out;
    out.steps.push_back(step);
  }
}

// code_type decides which key holds the value: code_json_obj, code_json_array, or code_value for
// the rest, images and unknown types included.
void CPaperV2Util::ParseInfoJson(const CString& text, InfoJson::Value& out) {
  JsonPtr root = Parse(text);
  if (!cJSON_IsArray(root.get())) Fail("data format error! ");
  const cJSON* c = nullptr;
  cJSON_ArrayForEach(c, root.get()) {
    auto code = std::make_shared<InfoJson::Item>();
    code->codeId = Str(c, "code_id");
    code->codeClass = Str(c, "code_class");
    code->codeType = Str(c, "code_type");
    if (code->codeType == "json_obj") {
      code->value = Str(c, "code_json_obj");
    } else if (code->codeType == "json_array") {
      code->value = Str(c, "code_json_array");
      // The value is a string that itself contains JSON, so it is parsed a second time to get the
      // answers. If it is no array, the text stays in value and arrayItems stays empty, without an
      // error.
      JsonPtr answers = Parse(code->value);
      const cJSON* a = nullptr;
      if (cJSON_IsArray(answers.get())) {
        cJSON_ArrayForEach(a, answers.get()) {
          code->arrayItems.push_back({Str(a, "stid"), Str(a, "xth"), Str(a, "answer")});
        }
      }
    } else {
      code->value = Str(c, "code_value");
    }
    code->owner = &out;
    out.codes.push_back(code);
  }
}

void CPaperV2Util::ParseContentJson(const CString& text, ContentJson::Value& out) {
  JsonPtr root = Parse(text);
  if (!cJSON_IsObject(root.get())) Fail("data format error! ");
  const cJSON* info = cJSON_GetObjectItemCaseSensitive(root.get(), "info");
  if (!cJSON_IsObject(info)) Fail("data format error! ");
  // Kept whole, because GetAnswerView sends the complete object to its page and not just the
  // fields read below.
  out.text = text;
  out.structureType = Str(root.get(), "structure_type");
  // For this one type value is left unread, so an info value that isn't a string can't fail the
  // parse.
  if (out.structureType != "collector.choose") out.value = Str(info, "value");
}

void CPaperV2Util::ParseInfoExtraJson(const CString& text, InfoExtraJson::Value& out) {
  JsonPtr root = Parse(text);
  if (!cJSON_IsArray(root.get())) Fail("data format error! ");
  const cJSON* g = nullptr;
  cJSON_ArrayForEach(g, root.get()) {
    if (!cJSON_IsArray(g)) Fail("data format error! ");
    std::vector<InfoExtraJson::Item> group;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, g) group.push_back({Str(e, "id"), Str(e, "value")});
    // Empty groups are kept too, so a group's index equals its position in the file.
    out.groups.push_back(std::move(group));
  }
}

void CPaperV2Util::ParseDataJson(const CString& text, DataJson::Value& out) {
  JsonPtr root = Parse(text);
  if (!cJSON_IsObject(root.get())) Fail("data format error! ");
  out.examType = Str(root.get(), "exam_type");
  out.audio = Str(root.get(), "audio");
  out.recordTime = Str(root.get(), "recordtime");
  const cJSON* model = cJSON_GetObjectItemCaseSensitive(root.get(), "model_pc");
  if (cJSON_IsObject(model)) {
    out.htmlmodel = Str(model, "htmlmodel");
    const cJSON* params = cJSON_GetObjectItemCaseSensitive(model, "jsparam");
    if (cJSON_IsArray(params)) out.jsParams = JsParams<DataJson::JsParam>(params);
  }
  // Set last, so it tells that the file was both read and parsed in full. The views test it before
  // they use audio or the params.
  out.present = true;
}

void CPaperV2Util::ReadResJson(const CString& path, ResJson::Value& out) {
  ReadFile(path, false, [&](const CString& text) { ParseResJson(text, out); });
}
void CPaperV2Util::ReadCtrlJson(const CString& path, CtrlJson::Value& out) {
  ReadFile(path, false, [&](const CString& text) { ParseCtrlJson(text, out); });
}
void CPaperV2Util::ReadInfoJson(const CString& path, InfoJson::Value& out) {
  ReadFile(path, false, [&](const CString& text) { ParseInfoJson(text, out); });
}
void CPaperV2Util::ReadContentJson(const CString& path, ContentJson::Value& out) {
  ReadFile(path, false, [&](const CString& text) { ParseContentJson(text, out); });
}
void CPaperV2Util::ReadInfoExtraJson(const CString& path, InfoExtraJson::Value& out) {
  ReadFile(path, true, [&](const CString& text) { ParseInfoExtraJson(text, out); });
}
void CPaperV2Util::ReadDataJson(const CString& path, DataJson::Value& out) {
  ReadFile(path, true, [&](const CString& text) { ParseDataJson(text, out); });
}
