#pragma once
// CCommonUtil's hand-over of a paper's stored choices to its page (common_util_itemtext_ui.cpp).
#include "client/core/common_util.h"

class CefBrowser;

namespace CCommonUtil {

// Hands the paper's stored choices ("<entity>_<order>_<position>", A = 1) to the page's
// script as setPCCheckChoose("...","..."), each text a JSON string literal. Nothing without a
// page. [database]
void RestoreChoiceAnswers(CefBrowser* page, const CString& paperPubNo);

}  // namespace CCommonUtil
