// Stored choice answers handed to an item page's script.
#include <cjson/cJSON.h>

#include "client/core/common_util.h"
#include "client/db/tbl_opr.h"
#include "platform/cef/cef_browser.h"

namespace {

// The text as a JSON string literal, which a script reads as the same string whatever quotes,
// backslashes or line breaks it holds.
std::string ScriptStringLiteral(const CString& text) {
  cJSON* item = cJSON_CreateString(text.GetString());
  char* printed = item ? cJSON_PrintUnformatted(item) : nullptr;
  std::string literal = printed ? printed : "\"\"";
  cJSON_free(printed);
  cJSON_Delete(item);
  return literal;
}

}  // namespace

void CCommonUtil::RestoreChoiceAnswers(CefBrowser* page, const CString& paperPubNo) {
  if (!page) return;
  std::vector<CString> choices;
  CTblOpr::getChooseScore(paperPubNo, choices);
  std::string list;
  for (const CString& choice : choices) {
    if (!list.empty()) list += ",";
    list += ScriptStringLiteral(choice);
  }
  CString script;
  script.Format("setPCCheckChoose(%s)", list);
  CefRefPtr<CefFrame> frame = page->GetMainFrame();
  if (frame) frame->ExecuteJavaScript(script.str(), "", 0);
}
