// ModuleList: the module list of the client settings, module captions and names, the main
// window's navigation bar and the home page's module tiles.
#include "client/core/client_config.h"
#include "client/core/module_names.h"
#include "client/ui/module_list.h"

#include <algorithm>
#include <map>
#include <vector>

#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/ui/dialog_builder_callback.h"
#include "platform/dui/dui.h"
#include "platform/win/window.h"

using ModuleList::ModuleEntry;

using namespace DuiLib;

namespace {

const struct {
  int type;
  const char* caption;
  const char* name;
} kDisplayNames[] = {
    {1, "模拟考试", "Examine"},      {3, "专项训练", "Special"},    {4, "课文", "Practice"},
    {5, "听说", "Listen"},           {6, "音标", "Symbol"},         {8, "作文", "Essay"},
    {9, "跟读", "Follow"},           {10, "读写", "Write"},         {88, "听说模拟", "ListenExam"},
    {92, "单元听说", "UnitExam"},    {104, "听力", "ListenSync"},   {108, "听说课堂", "ListenClass"},
    {109, "配音", "Dub"},            {110, "配音", "Dub"},          {127, "单词", "Word"},
    {159, "课文", "Text"},           {168, "学习计划", "StudyPlan"}, {10001, "单元测试", "UnitTest"},
};

constexpr char kNaviBarGroup[] = "BizNaviBar";
constexpr char kModuleItemLayout[] = "Layout\\ModuleItemSmaller.xml";

CControlUI* FindByName(CControlUI* root, const char* name) {
  struct Finder {
    static CControlUI* ByName(CControlUI* c, LPVOID data) {
      return c->GetName() == static_cast<const char*>(data) ? c : nullptr;
    }
  };
  return root ? root->FindControl(Finder::ByName, const_cast<char*>(name), UIFIND_ALL) : nullptr;
}

void ShowText(CControlUI* control, const CString& text) {
  if (!control) return;
  control->SetText(text);
  control->SetVisible(true);
}

}  // namespace

int ModuleList::LoadStudyItemInfo(const ProgramConfigRecord* config, ModuleTable& modules) {
  CString value;
  const int result = ClientConfig::GetJsonConfigValue(config, "pc_study_item_info", value);
  if (result == 0) modules.Parse(value);
  return result;
}

CString ModuleList::GetModuleDisplayName(int type, bool moduleName) {
  for (const auto& d : kDisplayNames) {
    if (d.type == type) return moduleName ? d.name : d.caption;
  }
  return "Undefined";
}

void ModuleList::BuildNaviBar(CPaintManagerUI* pm, HWND mainWindow, const ResourceRows& rows,
                              const ModuleTable& table) {
  if (!pm) return;
  const std::map<int, ModuleEntry> modules = table.Entries();
  if (modules.empty()) return;

  CControlUI* mainOption = pm->FindControl("MainOption");
  if (!mainOption) return;
  mainOption->SetVisible(true);
  CControlUI* homepage = pm->FindSubControlByName(mainOption, "Homepage");
  CControlUI* homework = pm->FindSubControlByName(mainOption, "Homework");
  CControlUI* found = pm->FindControl("ModuleOptions");
  auto* options = found ? static_cast<CContainerUI*>(found->GetInterface("IContainer")) : nullptr;
  if (!options) return;
  const int spacing = options->GetChildPadding();
  options->RemoveAll();

  auto showPages = [&](bool show) {
    if (homepage) homepage->SetVisible(show);
    if (homework) homework->SetVisible(show);
  };
  const ResourceRow resource = rows.GetCurrentUserInfo();
  if (resource.Status == 2) {
    showPages(false);
    if (mainWindow != nullptr) ::PostMessage(mainWindow, WM_HOMEWORK_DOT_SHOW, 0, 0);
    return;
  }
  std::vector<CString> types;
  CResourceDetailTable::getTypes(resource.ResID, types);
  if (types.empty()) {
    showPages(false);
    return;
  }
  showPages(true);

  int total = 0;
  for (const auto& [index, entry] : modules) {
    if (entry.show_in_bar != "1" || std::find(types.begin(), types.end(), entry.type) == types.end()) continue;
    const CString moduleName = ModuleNames::GetModuleNameByType(entry.type);
    if (moduleName.IsEmpty()) continue;
    COptionUI* option = ModuleList::CreateNaviBarOption(entry.name, moduleName);
    options->Add(option);
    total += option->GetFixedWidth() + spacing;
  }
  // a bar without buttons is 0 wide (the kit ignores a negative width and would keep the old one)
  options->SetFixedWidth(std::max(0, total - spacing));
}

COptionUI* ModuleList::CreateNaviBarOption(const CString& caption, const CString& moduleName) {
  auto* option = new COptionUI;
  option->SetName(moduleName);
  option->SetText(caption);
  CString foreImage;
  foreImage.Format("file = 'Icon_Top_Tab_%s.png' dest = '6,5,60,59'", moduleName);
  const std::pair<const char*, CString> attributes[] = {
      {"width", "64"},
      {"height", "82"},
      {"textpadding", "2,0,0,7"},
      {"textcolor", "#FFFFFFFD"},
      {"disabledtextcolor", "#FFA7A6AA"},
      {"font", "1"},
      {"align", "centerbottom"},
      {"hotimage", "Bg_Top_TabBar_Hover.png"},
      {"selectedimage", "Bg_Top_TabBar_Pushed.png"},
      {"foreimage", foreImage},
  };
  for (const auto& [name, value] : attributes) option->SetAttribute(name, value);
  option->SetGroup(kNaviBarGroup);
  return option;
}

CControlUI* ModuleList::CreateModuleItem(const CString& caption, const CString& iconName, const CString& moduleName,
                                          const CString& tagText, const CurrentStudyPlan* currentPlan) {
  CControlUI* tile = BuildControlWithCallback(kModuleItemLayout);
  if (!tile) {
    VEK_LOG(LOG_ERROR, "cannot build %s", kModuleItemLayout);
    return nullptr;
  }
  if (CControlUI* button = FindByName(tile, "work_module")) button->SetUserData(moduleName);
  if (CControlUI* name = FindByName(tile, "module_name")) name->SetText(caption);
  if (CControlUI* icon = FindByName(tile, "module_icon")) {
    CString image;
    image.Format("file='Homepage\\ModuleEntry\\Icon_Top_Tab_%s.png'", iconName);
    icon->SetBkImage(image);
  }
  if (moduleName == "StudyPlan" && tagText.IsEmpty()) {
    if (auto plan = currentPlan != nullptr ? currentPlan->Read() : nullptr) {
      // open homework of the plan: one digit, two digits, or more than the badge can show
      const long long open = static_cast<long long>(plan->homework_count) - plan->complete_count;
      CString count;
      count.Format("%lld", open);
      if (open >= 1 && open <= 9) {
        ShowText(FindByName(tile, "Tag1"), count);
      } else if (open >= 10 && open <= 99) {
        ShowText(FindByName(tile, "Tag2"), count);
      } else if (open > 99) {
        ShowText(FindByName(tile, "Tag2"), "···");
      }
    }
  }
  if (!tagText.IsEmpty()) ShowText(FindByName(tile, "Tag3"), tagText);
  CString tileName;
  tileName.Format("Homepage-NaviButton-%s", moduleName);
  tile->SetName(tileName);
  return tile;
}
