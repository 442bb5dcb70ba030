#pragma once
// The practice modules the student sees: the module list that the service delivers in the
// client settings, kept in the run's module table (ModuleTable, module_table.h); the main
// window's navigation bar and the home page's module tiles built from it. The operations are
// ModuleList's (module_list.cpp); the tiles read the current study plan through the run's record
// of it (CurrentStudyPlan, current_study_plan.h).
#include "client/ui/current_study_plan.h"
#include "client/ui/module_table.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
class CControlUI;
class COptionUI;
class CPaintManagerUI;
}  // namespace DuiLib

class ProgramConfigRecord;
class ResourceRows;

namespace ModuleList {

// Rebuilds the module table handed from the setting "pc_study_item_info" of the run's kept
// service settings (the configuration handed). The result of the setting lookup: 0 when the
// settings text was read (the table is then rebuilt).
int LoadStudyItemInfo(const ProgramConfigRecord* config, ModuleTable& modules);
// The caption of a module type code (flag false) or its module name (flag true);
// "Undefined" for an unknown code.
CString GetModuleDisplayName(int type, bool moduleName);
// Rebuilds the main window's navigation bar ("MainOption", "Homepage", "Homework",
// "ModuleOptions") for the active resource's modules (the rows' active item) of the module table.
void BuildNaviBar(DuiLib::CPaintManagerUI* pm, HWND mainWindow, const ResourceRows& rows, const ModuleTable& modules);
// A new navigation bar button in the group "BizNaviBar", named after the module name.
DuiLib::COptionUI* CreateNaviBarOption(const CString& caption, const CString& moduleName);
// A new home page tile from "Layout\ModuleItemSmaller.xml" named "Homepage-NaviButton-" and
// the module name; null when the layout cannot be built. The study plan's tile without a tag
// text shows the open homework of the current plan the record handed gives (null: no plan).
DuiLib::CControlUI* CreateModuleItem(const CString& caption, const CString& iconName,
                                     const CString& moduleName, const CString& tagText,
                                     const CurrentStudyPlan* currentPlan);

}  // namespace ModuleList
