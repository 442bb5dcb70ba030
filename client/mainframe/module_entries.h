#pragma once
// The rules of a module entry ("work_module"): what its module text opens. The main window's
// click handling (CMainFrameWnd::OnWorkModuleClick, module_entries.cpp) applies them.
#include <functional>
#include <vector>

#include "platform/mfc/cstring.h"

struct ModuleEntry {
  CString moduleText;  // after the prefix rule
  CString typeCode;
  bool examFlag = false;
  bool writeFlag = false;
  CString pageName;
  CString tabCode;
  CString tabBase;  // the first part of the tab option names
};

// The prefix rule, the type code, the page name and the tab code of an entry's module text.
ModuleEntry ResolveModuleEntry(const CString& text);
// "%s_Tab_%s%.2d"
CString ModuleTabName(const ModuleEntry& entry, int index);
// A module text may name a layout file and a page only when it is letters, digits and "_".
bool IsPlainModuleName(const CString& text);

// What other features supply to the module entries; tests replace them.
struct ModuleEntryFeeds {
  // The distinct non-empty column names of the composition table (the essay feature's).
  static std::function<std::vector<CString>()> essayColumns;
  // The module structure from the service: 0 on success (runs on a pool thread).
  static std::function<int(const CString& resId, const CString& typeCode)> refreshStructure;
  static void Reset();
};
