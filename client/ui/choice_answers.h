#pragma once
// ChoiceAnswers: the hand-over of a paper's stored choices to its page (choice_answers.cpp).
#include "platform/mfc/cstring.h"

class CefBrowser;

namespace ChoiceAnswers {

// Hands the paper's stored choices ("<entity>_<order>_<position>", A = 1) to the page's
// script as setPCCheckChoose("...","..."), each text a JSON string literal. Nothing without a
// page. The choices come from the choice table in use (homeworkTables: the homework's). [database]
void RestoreChoiceAnswers(CefBrowser* page, const CString& paperPubNo, bool homeworkTables);

}  // namespace ChoiceAnswers
