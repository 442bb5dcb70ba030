// The paper check window's readers of an engine answer: the reply's members, the item id of a
// task id, the recognised text of the result XML and the match rate against the item's words.
#include <cjson/cJSON.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "client/core/json_value.h"
#include "client/exam/pprcheck_frame.h"
#include "client/scoring/engine_host_watch.h"
#include "platform/cmarkup/markup.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string StringMember(const cJSON* object, const char* name) {
  return jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(object, name)).str();
}

// The "content" attribute of the element at the path under the document root.
std::string AttributeAtPath(const std::string& xml, const std::vector<const char*>& path) {
  CMarkup doc;
  if (!doc.SetDoc(xml)) return "";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!doc.FindElem(path[i])) return "";
    if (i + 1 < path.size() && !doc.IntoElem()) return "";
  }
  return doc.GetAttrib("content");
}

}  // namespace

bool CPPRCheckFrame::ParseAnswer(const std::string& text, PPRCheckAnswer& out, EngineHostWatch* watch) {
  cJSON* root = cJSON_Parse(text.c_str());
  if (!cJSON_IsObject(root)) {
    cJSON_Delete(root);
    return false;
  }
  out = PPRCheckAnswer();
  out.id = StringMember(root, "id");
  out.sender = StringMember(root, "sender");
  out.task = StringMember(root, "task");
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(root, "content");
  if (cJSON_IsObject(content)) {
    out.msgcode = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(content, "msgcode"));
    out.msgstr = StringMember(content, "msgstr");
    out.resultxml = StringMember(content, "resultxml");
  }
  cJSON_Delete(root);
  // A reply read: the engine host's task is answered and no longer watched.
  if (out.task == "resultmark" && watch != nullptr) watch->Answered(CString(out.id.c_str()));
  return true;
}

int CPPRCheckFrame::ItemIdOfTask(const std::string& taskId) {
  std::vector<std::string> parts;
  std::stringstream in(taskId);
  std::string part;
  while (std::getline(in, part, '_')) parts.push_back(part);
  if (!taskId.empty() && taskId.back() == '_') parts.emplace_back();
  if (parts.size() != 3) return 0;
  return std::atoi(parts[1].c_str());
}

std::string CPPRCheckFrame::RecognisedText(const std::string& category, const std::string& resultXml) {
  if (category == "read_word") {
    return AttributeAtPath(resultXml, {"xml_result", "read_word", "rec_paper", "read_word"});
  }
  if (category == "read_sentence") {
    return AttributeAtPath(resultXml, {"xml_result", "read_sentence", "rec_paper", "read_chapter"});
  }
  if (category == "read_chapter") {
    return AttributeAtPath(resultXml, {"xml_result", "read_chapter", "rec_paper", "read_chapter"}) + " ";
  }
  return "";
}

int CPPRCheckFrame::CalcMatchRate(const std::string& words, const std::string& recognised) {
  const std::string reference = Lower(words);
  const std::string text = Lower(recognised);
  int pieces = 0;
  int found = 0;
  std::size_t start = 0;
  while (start <= reference.size()) {
    std::size_t end = reference.find(' ', start);
    if (end == std::string::npos) end = reference.size();
    const std::string piece = reference.substr(start, end - start);
    // Runs of blanks leave empty pieces, which would be "found" in any text: they are no words.
    if (!piece.empty()) {
      ++pieces;
      if (text.find(piece) != std::string::npos) ++found;
    }
    start = end + 1;
  }
  return pieces == 0 ? 0 : found * 100 / pieces;
}

