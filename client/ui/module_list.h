#pragma once
// The practice modules the student sees: the module list that the service delivers in the
// client settings, kept in a process-wide table; the main window's navigation bar and the
// home page's module tiles built from it. The operations are ModuleList's (module_list.cpp);
// this header also gives the study-plan seam the tiles read.
#include <functional>
#include <memory>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
class CControlUI;
class COptionUI;
class CPaintManagerUI;
}  // namespace DuiLib

class ResourceRows;

namespace ModuleList {

// One practice module of the service's module list (client setting "pc_study_item_info").
struct ModuleEntry {
  CString name;               // caption, in the client's code page
  CString type;               // module type code as text ("1", "127", ...)
  CString show_in_homepage;   // as the service sent it
  CString shortname;          // short caption, in the client's code page
  CString show_in_bar = "1";  // "1": the module has a button in the navigation bar
};
// Rebuilds the module table from the cached setting "pc_study_item_info". The result of the
// setting lookup: 0 when the settings text was read (the table is then rebuilt).
int LoadStudyItemInfo();
// Rebuilds the module table (by ascending "index", a later item replacing an earlier one of
// the same index) from the module list JSON. Unparsable text or no "items" leaves it empty.
void ParseModuleList(const CString& json);
// How many modules the table holds (0: the start-up data did not arrive).
int ModuleCount();
// The caption of a module type code (flag false) or its module name (flag true);
// "Undefined" for an unknown code.
CString GetModuleDisplayName(int type, bool moduleName);
// A copy of the first entry (by index) of that type; an empty entry when there is none.
ModuleEntry FindModuleEntryByType(const CString& type);
// Rebuilds the main window's navigation bar ("MainOption", "Homepage", "Homework",
// "ModuleOptions") for the active resource's modules (the rows' active item).
void BuildNaviBar(DuiLib::CPaintManagerUI* pm, HWND mainWindow, const ResourceRows& rows);
// A new navigation bar button in the group "BizNaviBar", named after the module name.
DuiLib::COptionUI* CreateNaviBarOption(const CString& caption, const CString& moduleName);
// A new home page tile from "Layout\ModuleItemSmaller.xml" named "Homepage-NaviButton-" and
// the module name; null when the layout cannot be built.
DuiLib::CControlUI* CreateModuleItem(const CString& caption, const CString& iconName,
                                     const CString& moduleName, const CString& tagText);

}  // namespace ModuleList

// Posted to the main window (no parameters) when the active resource has no homework page:
// the main window hides its homework badge.

// What the home page's study-plan tile reads of the student's current study plan.
struct StudyPlanCounts {
  int complete_count = 0;
  int homework_count = 0;
  // What the synchronised-learning card of the plan shows: its completion and average score, and
  // the two day counters whose difference is the card's tag.
  double completion = 0;
  double avg_point = 0;
  int first_day_count = 0;
  int second_day_count = 0;
};

// The current study plan, or null when there is none. The study plan window's registration
// (client/practice/study) installs the reader; without one there is no plan.
using CurrentStudyPlanReader = std::function<std::shared_ptr<const StudyPlanCounts>()>;
void SetCurrentStudyPlanReader(CurrentStudyPlanReader reader);
// The current study plan through the installed reader; null when there is none.
std::shared_ptr<const StudyPlanCounts> ReadCurrentStudyPlan();
