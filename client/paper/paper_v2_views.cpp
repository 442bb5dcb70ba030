// What the item windows ask a version-2 paper: pages with their data, reference texts, scoring
// routes and files. Names from the package never leave their material folder.
#include <cjson/cJSON.h>

#include <cstdlib>
#include <memory>

#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/paper/paper_v2_reader.h"

using namespace PaperV2;

namespace {

// Answers questions about a loaded paper, addressed in two ways. Methods taking a serial find the
// control step with StepAt and go from it to its content, exam or template; methods taking an item
// order get the content from ItemAt. The view methods then build a page path, JSON data for the
// page and a JSON list of material folders, while the others give a file path, a scoring route or
// a yes or no. All of them read the records under paper_ and work on copies of the texts they
// alter.
struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// The printed text is allocated by cJSON, so it is taken into the result first and then released
// with cJSON_free. A failed print gives an empty text.
CString Print(const cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  CString out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

// cJSON writes string bytes without recoding them, so paths must be UTF-8 before they go in.
CString Utf8(const CString& ansi) { return CStringUtil::AnsiToUtf8Path(ansi); }

// Takes its argument by value, so the stored folder keeps its backslashes while the page gets
// "D:/data/77" for "D:\data\77".
CString Slashes(CString path) {
  path.Replace('\\', '/');
  return path;
}

bool IsTextKind(const InfoJson::Item* code) {
  if (code == nullptr) return false;
  InfoJson::Kind k = code->kind();
  return k == InfoJson::kTxt || k == InfoJson::kJsonObj || k == InfoJson::kJsonArray;
}

// A relative name that stays inside the folder it is joined to: not empty, not absolute, no
// ".." part.
bool StaysInside(const CString& name) {
  // The colon test also refuses drive forms such as "C:x", which have no leading slash.
  if (name.IsEmpty() || name.GetAt(0) == '\\' || name.GetAt(0) == '/' || name.Find(':') >= 0) return false;
  CString parts = name;
  parts.Replace('\\', '/');
  int start = 0;
  // The bound is inclusive so that the part after the last slash is checked: "a/.." is cut into
  // "a" and ".." and refused. Whole parts are compared, so "a..b" passes.
  while (start <= parts.GetLength()) {
    int end = parts.Find('/', start);
    if (end < 0) end = parts.GetLength();
    if (parts.Mid(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

CString MaterialList(const std::vector<const Content*>& contents) {
  JsonPtr array(cJSON_CreateArray());
  for (const Content* c : contents) {
    cJSON_AddItemToArray(array.get(), cJSON_CreateString(Utf8(Slashes(c->info->materialFolder)).GetString()));
  }
  return Print(array.get());
}

// Pairs are applied in list order, so a later one also sees text put in by an earlier one. It
// edits in place, so callers pass a copy of the stored text.
void ApplyExamInfo(CString& text, const ResJson::Exam& exam) {
  for (auto& info : exam.examInfo) {
    if (!info->id.IsEmpty()) text.Replace(info->id.GetString(), info->value.GetString());
  }
}

// "88_2" gives "2". Both "88" and "88_" give an empty text, so a caller that must tell them apart
// has to look for the underscore itself.
CString AfterLastUnderscore(const CString& text) {
  int pos = text.ReverseFind('_');
  return pos < 0 ? CString() : text.Mid(pos + 1);
}

}  // namespace

bool CPaperV2Reader::GetItemView(const CString& serial, CString& page, CString& data, CString& materials,
                                 CString& numbers) {
  auto step = StepAt(serial);
  if (!step || step->filetype != "view.html") return false;
  Content* content = ContentOf(*step);
  ResJson::Exam* exam = ExamOf(*step);
  if (content == nullptr || exam == nullptr) return false;

  JsonPtr object(cJSON_CreateObject());
  // All images go into one array under the classname of the first image param. With image params
  // "pic" and "pic2", the page gets a single member "pic" holding two url entries.
  const CtrlJson::JsParam* firstImage = nullptr;
  for (const auto& param : step->jsParams) {
    const InfoJson::Item* code = CodeOf(*step, param);
    if (code != nullptr && code->kind() == InfoJson::kImage) {
      firstImage = &param;
      break;
    }
  }
  if (firstImage != nullptr) {
    cJSON* images = cJSON_CreateArray();
    for (const auto& param : step->jsParams) {
      const InfoJson::Item* code = CodeOf(*step, param);
      if (code == nullptr || code->kind() != InfoJson::kImage) continue;
      cJSON* entry = cJSON_CreateObject();
      CString url = code->owner != nullptr ? code->owner->materialFolder + code->value : code->value;
      cJSON_AddStringToObject(entry, "url", Utf8(Slashes(url)).GetString());
      cJSON_AddItemToArray(images, entry);
    }
    // Adding hands ownership to the parent, so entries and array are freed with object and need no
    // JsonPtr of their own.
    cJSON_AddItemToObject(object.get(), firstImage->classname.GetString(), images);
  }
  // Looked up in a pass of its own because content_highlight may be listed after the content it
  // marks. If there are several, the last text one wins.
  CString highlight;
  for (const auto& param : step->jsParams) {
    const InfoJson::Item* code = CodeOf(*step, param);
    if (param.classname == "content_highlight" && code != nullptr && code->kind() == InfoJson::kTxt) {
      highlight = code->value;
    }
  }
  for (const auto& param : step->jsParams) {
    if (param.classname == "content_highlight") continue;
    const InfoJson::Item* code = CodeOf(*step, param);
    if (!IsTextKind(code)) continue;
    CString value = code->value;
    // Exam info goes in before the marking, so the highlight must match the text as it reads after
    // these replacements.
    ApplyExamInfo(value, *exam);
    if (param.classname == "content" && !highlight.IsEmpty()) {
      CString marked;
      marked.Format("<span class=\"color_repeat\">%s</span>", highlight.GetString());
      value.Replace(highlight.GetString(), marked.GetString());
    }
    cJSON_AddItemToObject(object.get(), param.classname.GetString(), cJSON_CreateString(value.GetString()));
  }
  // The outputs are written from here on, after the last failing return, so a false result leaves
  // the caller's values untouched.
  page = paper_->commonFolder + "pc-listen.html";
  data = Print(object.get());
  materials = MaterialList({content});
  numbers = QuestionNumbers(*content);
  return true;
}

bool CPaperV2Reader::GetItemView(int serial, CString& page, CString& data, CString& materials) {
  CString numbers;
  return GetItemView(Decimal(serial), page, data, materials, numbers);
}

bool CPaperV2Reader::GetAnswerView(const CString& serial, CString& page, CString& data, CString& materials,
                                   CString& numbers) {
  auto step = StepAt(serial);
  if (!step) return false;
  ResJson::Exam* exam = ExamOf(*step);
  Template* tpl = TemplateOf(*step);
  if (exam == nullptr || tpl == nullptr || exam->owner == nullptr) return false;
  CString answers = "[";
  std::vector<const Content*> contents;
  // Covers all exams of the step's exam type, not just the step's own. An exam without a content
  // in this template is skipped.
  for (auto& other : exam->owner->exams) {
    Content* c = ContentOfExam(*tpl, *other);
    if (c == nullptr) continue;
    CString text = c->content->text;
    ApplyExamInfo(text, *other);
    // The list of contents doubles as the first-entry flag, so a skipped exam leaves no stray
    // comma: A, none, C gives "[A,C]".
    if (!contents.empty()) answers += ",";
    answers += text;
    contents.push_back(c);
  }
  answers += "]";
  CString allNumbers;
  // A separate flag is needed because a content's numbers may be empty. "1", "" and "3" must join
  // to "1//3", which keeps one place per content across the whole paper.
  bool first = true;
  for (auto& t : paper_->templates) {
    for (auto& c : t->contents) {
      if (!first) allNumbers += "/";
      first = false;
      allNumbers += QuestionNumbers(*c);
    }
  }
  page = paper_->commonFolder + "pc-listen-answer.html";
  data = answers;
  materials = MaterialList(contents);
  numbers = allNumbers;
  return true;
}

bool CPaperV2Reader::GetAnswerView(int serial, CString& page, CString& data, CString& materials) {
  CString numbers;
  return GetAnswerView(Decimal(serial), page, data, materials, numbers);
}

bool CPaperV2Reader::GetPprPath(const CString& serial, CString& path) {
  auto step = StepAt(serial);
  if (!step || step->filetype != "action.record") return false;
  Content* content = ContentOf(*step);
  CString subid = ResolvePlaceholder(step->subid, content);
  // The underscore is required: for subid "88_2" the path ends in "\ppr\2.ppr". A subid ending in
  // the underscore passes here but gives an empty number, which StaysInside refuses.
  if (content == nullptr || subid.ReverseFind('_') < 0) return false;
  CString number = AfterLastUnderscore(subid);
  if (!StaysInside(number)) return false;
  path = content->pprFolder + "\\ppr\\" + number + ".ppr";
  return true;
}

bool CPaperV2Reader::GetEngineType(const CString& serial, CString& area, CString& route) {
  auto step = StepAt(serial);
  if (!step || step->filetype != "action.record") return false;
  ResJson::Exam* exam = ExamOf(*step);
  if (exam == nullptr) return false;
  CString number = AfterLastUnderscore(step->subid);
  for (auto& q : exam->questions) {
    // Orders are compared as texts, so "2" doesn't match "02".
    if (q->order != number) continue;
    area = q->engineArea;
    // "study" is the one special value; any other engine type, an empty one included, takes the
    // second route.
    route = q->engineType == "study" ? "RidiruVI" : "EnginePEXA";
    return true;
  }
  return false;
}

bool CPaperV2Reader::GetStepFile(const CString& serial, CString& path) {
  auto step = StepAt(serial);
  if (!step) return false;
  Content* content = ContentOf(*step);
  // Resolved before content is tested, because a templet step is valid without one. The null test
  // sits in the content branch, where the folder is needed.
  CString name = ResolvePlaceholder(step->filename, content);
  if (step->dirtype == "templet" || step->dirtype == "content") {
    if (!StaysInside(name)) return false;
    if (step->dirtype == "templet") {
      Template* tpl = TemplateOf(*step);
      if (tpl == nullptr) return false;
      path = tpl->info->materialFolder + name;
    } else {
      if (content == nullptr) return false;
      path = content->info->materialFolder + name;
    }
    return true;
  }
  // Other dirtypes are joined to no folder, so the resolved name is itself the result.
  path = name;
  return true;
}

bool CPaperV2Reader::GetListenView(int itemOrder, CString& page, CString& data, CString& materials) {
  auto content = ItemAt(itemOrder);
  // present is false when the content's data file couldn't be read, and then there are no params
  // to build a page from.
  if (!content || !content->data->present) {
    VEK_LOG(LOG_ERROR, "Fail to find data from content");
    return false;
  }
  JsonPtr object(cJSON_CreateObject());
  for (const auto& param : content->data->jsParams) {
    // Params are looked up in the content's own info. Images, exam info and highlighting play no
    // part here, unlike in GetItemView.
    const InfoJson::Item* code = content->info->Find(param.codeId);
    if (!IsTextKind(code)) continue;
    cJSON_AddItemToObject(object.get(), param.classname.GetString(), cJSON_CreateString(code->value.GetString()));
  }
  page = paper_->commonFolder + "pc-listen.html";
  data = Print(object.get());
  materials = MaterialList({content.get()});
  return true;
}

bool CPaperV2Reader::GetDefaultPprPath(int itemOrder, CString& path) {
  auto content = ItemAt(itemOrder);
  // Without an item path keeps what the caller put in, and the result is true in both cases, so
  // clear path beforehand to tell them apart.
  if (content) path = content->pprFolder + "\\ppr\\" + "1.ppr";
  return true;
}

bool CPaperV2Reader::GetMaterialPath(int itemOrder, CString& path) {
  auto content = ItemAt(itemOrder);
  // StaysInside also refuses an empty audio name, so true means that a file name was given, not
  // that the file exists.
  if (!content || !content->data->present || !StaysInside(content->data->audio)) return false;
  path.Format("%s\\material\\%s", content->folder.GetString(), content->data->audio.GetString());
  return true;
}

bool CPaperV2Reader::GetMaterialDir(int itemOrder, CString& path) {
  auto content = ItemAt(itemOrder);
  if (!content || !content->data->present) return false;
  // Ends in a backslash, so a file name can be appended directly.
  path.Format("%s\\material\\", content->folder.GetString());
  return true;
}

bool CPaperV2Reader::HasTranslation(int itemOrder) {
  auto content = ItemAt(itemOrder);
  if (!content) return false;
  // Needs no test of present: a data record that was never filled has no params, which gives
  // false.
  for (const auto& param : content->data->jsParams) {
    if (param.codeId == "translate") return true;
  }
  return false;
}

Content* CPaperV2Reader::ContentNamedIn(const CString& name) const {
  if (!paper_) return nullptr;
  for (auto& tpl : paper_->templates) {
    for (auto& c : tpl->contents) {
      // The id may stand anywhere in the name, and the first match in paper order wins. Empty ids
      // are skipped because an empty text could be found in any name.
      if (!c->realId.IsEmpty() && name.Find(c->realId) >= 0) return c.get();
    }
  }
  return nullptr;
}

bool CPaperV2Reader::GetMediaFile(const CString& name, CString& path) {
  const Content* c = ContentNamedIn(name);
  if (c == nullptr) return false;
  CString folder = c->info->materialFolder;
  // name just selects the content; the file itself is tried as mp3, then mpg, then mp4. A found
  // file passes the remaining tests unchanged. If none exists, path holds the mp4 name and the
  // result is false.
  CString found = folder + "content.mp3";
  if (!LocalFiles::FileExists(found)) found = folder + "content.mpg";
  if (!LocalFiles::FileExists(found)) found = folder + "content.mp4";
  path = found;
  return LocalFiles::FileExists(found);
}

bool CPaperV2Reader::FindMaterialFile(const CString& name, CString& path) {
  const Content* c = ContentNamedIn(name);
  if (c == nullptr) return false;
  CString rest = name;
  // What is left after removing the id is the file name: id "c7" in "c7a.png" leaves "a.png". A
  // name that is nothing but the id leaves an empty text, refused below.
  rest.Replace(c->realId.GetString(), "");
  if (!StaysInside(rest)) return false;
  path = c->info->materialFolder + rest;
  return LocalFiles::FileExists(path);
}

bool CPaperV2Reader::HasCtrlSteps() const {
  // The first template stands for the whole paper. The test looks in its unpacked folder, so the
  // answer can change once the package is unzipped.
  return paper_ && !paper_->templates.empty() &&
         LocalFiles::FileExists(paper_->templates.front()->folder + "\\ctrl.json");
}
