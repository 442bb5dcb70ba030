#pragma once
// The CCommonUtil helpers that follow the active account and the translation switch of the
// practice pages (common_util_switches.cpp).
#include "client/core/common_util.h"
#include "platform/win/types.h"

namespace CCommonUtil {

// A non-empty id follows the current account (true when it changed); an empty id takes the
// default resource entry (true when there is one).
bool CheckActiveUserChanged(CString& id);
// Config "Translate"/"Switch" = "1" is on, unless the item belongs to a homework (a non-zero
// id) that does not allow it; writes the translation file.
void SetTranslateSwitch(const CString& homeworkId, bool allow);
// In 500 ms on the UI thread: the translation guide over the parent, once per database.
void ShowTranslateGuideLater(HWND parent);

}  // namespace CCommonUtil
