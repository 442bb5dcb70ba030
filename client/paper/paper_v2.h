#pragma once
// The in-memory model of a version-2 paper: the set description's templates and contents with
// their package names and paths, and the JSON files of the unpacked packages. Records are held
// by std::shared_ptr; the owner references point upwards and do not own.
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

namespace PaperV2 {

struct Template;
struct Content;

// A format error of a set description or a package file; text as logged.
struct FormatError {
  std::string text;
};

namespace ResJson {
struct Exam;
struct Item;
struct Value;
struct Question {
  CString order, count, score, evaluationType, engineArea, engineType;
  Exam* owner = nullptr;
};
struct ExamInfoItem {
  CString id, value;
};
struct Exam {
  CString order, id, score, count;
  std::vector<std::shared_ptr<ExamInfoItem>> examInfo;
  std::vector<std::shared_ptr<Question>> questions;
  Item* owner = nullptr;
};
struct Item {  // an exam type
  CString order, name, intro, collect, score, count;
  std::vector<std::shared_ptr<Exam>> exams;
  Value* owner = nullptr;
};
struct Value {
  CString setScore, setIntro;
  std::vector<std::shared_ptr<Item>> examTypes;
  Template* owner = nullptr;
};
}  // namespace ResJson

namespace CtrlJson {
struct Value;
struct JsParam {
  CString classname, source, codeId;
};
struct Item {  // a step
  CString order, subid, dirtype, filetype, filename, fileparams, playtime, playparams, playhint, synchro, htmlmodel;
  std::vector<JsParam> jsParams;
  CString extension1, extension2;
  Value* owner = nullptr;
};
struct Value {
  std::vector<std::shared_ptr<Item>> steps;
  Template* owner = nullptr;
};
}  // namespace CtrlJson

namespace InfoJson {
struct Value;
enum Kind { kOther = 0, kTxt = 1, kImage = 2, kJsonObj = 3, kJsonArray = 4 };
struct JsonArrayItem {
  CString stid, xth, answer;
};
struct Item {  // a code
  CString codeId, codeClass, codeType, value;
  std::vector<JsonArrayItem> arrayItems;
  Value* owner = nullptr;
  Kind kind() const;
};
struct Value {
  CString materialFolder;  // set by the reader
  std::vector<std::shared_ptr<Item>> codes;
  const Item* Find(const CString& codeId) const;
};
}  // namespace InfoJson

namespace ContentJson {
struct Value {
  CString text, structureType, value;
};
}  // namespace ContentJson

namespace InfoExtraJson {
struct Item {
  CString id, value;
};
struct Value {
  std::vector<std::vector<Item>> groups;
};
}  // namespace InfoExtraJson

namespace DataJson {
struct JsParam {
  CString classname, source, codeId;
};
struct Value {
  bool present = false;  // the file was read
  CString examType, audio, recordTime, htmlmodel;
  std::vector<JsParam> jsParams;
};
}  // namespace DataJson

struct Content {
  CString codeId, realId, url, pprUrl;
  int minUnit = 0;
  CString name, folder, zipPath, md5, pprName, pprFolder, pprZipPath, pprMd5;
  std::shared_ptr<InfoJson::Value> info = std::make_shared<InfoJson::Value>();
  std::shared_ptr<ContentJson::Value> content = std::make_shared<ContentJson::Value>();
  std::shared_ptr<InfoExtraJson::Value> infoExtra = std::make_shared<InfoExtraJson::Value>();
  std::shared_ptr<DataJson::Value> data = std::make_shared<DataJson::Value>();
  Template* owner = nullptr;
  // "{{" code id "}}"
  CString Placeholder() const { return "{{" + codeId + "}}"; }
};

struct Template {
  CString id, url, name, folder, zipPath, md5;
  std::vector<std::shared_ptr<Content>> contents;
  std::shared_ptr<CtrlJson::Value> ctrl = std::make_shared<CtrlJson::Value>();
  std::shared_ptr<InfoJson::Value> info = std::make_shared<InfoJson::Value>();
  std::shared_ptr<ResJson::Value> res = std::make_shared<ResJson::Value>();
  bool hasCtrl = false;  // ctrl.json was present when the package was read
};

struct PaperStruct {
  CString setId, setName, type, unzipRoot, zipRoot, commonFolder;
  std::vector<std::shared_ptr<Template>> templates;
};

}  // namespace PaperV2
