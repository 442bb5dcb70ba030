#pragma once
// AccountSwitches: the helpers that follow the active account and the translation switch of the
// practice pages (account_switches.cpp).
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class ResourceRows;
class WindowOpeners;

namespace AccountSwitches {

// A non-empty id follows the current account of the rows given (true when it changed); an empty
// id takes the default resource entry (true when there is one).
bool CheckActiveUserChanged(const ResourceRows& rows, CString& id);
// Config "Translate"/"Switch" = "1" is on, unless the item belongs to a homework (a non-zero
// id) that does not allow it; writes the translation file of the data folder handed.
void SetTranslateSwitch(const CString& dataFolder, const CString& homeworkId, bool allow);
// In 500 ms on the UI thread: the translation guide over the parent, once per database, opened
// through the caller's openers (the task keeps a copy).
void ShowTranslateGuideLater(HWND parent, const WindowOpeners& openers);

}  // namespace AccountSwitches
