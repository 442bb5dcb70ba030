// Stored choice answers handed to an item page's script.
#include "client/core/script_literal.h"
#include "client/db/tbl_opr.h"
#include "client/ui/choice_answers.h"
#include "platform/cef/cef_browser.h"

void ChoiceAnswers::RestoreChoiceAnswers(CefBrowser* page, const CString& paperPubNo, bool homeworkTables) {
  if (!page) return;
  std::vector<CString> choices;
  CTblOpr::getChooseScore(paperPubNo, choices, homeworkTables);
  std::string list;
  // Each literal brings its own quotes, so two choices give "a","b", ready to stand as the
  // script's arguments; without choices the function is called with none.
  for (const CString& choice : choices) {
    if (!list.empty()) list += ",";
    list += ScriptStringLiteral(choice);
  }
  CString script;
  script.Format("setPCCheckChoose(%s)", list);
  CefRefPtr<CefFrame> frame = page->GetMainFrame();
  // A page without a main frame gets no call.
  if (frame) frame->ExecuteJavaScript(script.str(), "", 0);
}
