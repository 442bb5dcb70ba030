/*
 * These helpers serve windows that are handed in as paint managers, browser controls or database
 * rows, and keep no state of their own between calls. The control helpers do nothing when the
 * control is missing or of another kind, so callers need no check first. StarList turns rows into
 * JSON text for a script.
 */
#include "client/practice/symbol/symbol_windows.h"

#include <cJSON.h>

#include <cstring>

#include "client/core/main_wnd_records.h"
#include "client/core/score_bands.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/dui/dui.h"

namespace SymbolWindows {

void SetPaperTitle(DuiLib::CPaintManagerUI& pm, const CString& publishNo) {
  DuiLib::CControlUI* title = pm.FindControl("lbTitle");
  if (title == nullptr) return;
  CString image;
  image.Format("Symbol\\CommonFrame_Icon\\Icon_Paper_%s.png", publishNo.GetString());
  title->SetBkImage(image.GetString());
  title->SetFixedHeight(32);
  title->SetFixedWidth(96);
  title->SetText("");
}

void LoadPage(DuiLib::CControlUI* browser, const CString& url, const std::shared_ptr<std::atomic<bool>>& ready) {
  auto* page = dynamic_cast<CCefBrowserUI*>(browser);
  if (page == nullptr) return;
  // The load callback holds only a weak reference, so it does not keep the flag alive: a load
  // ending after the last owner has let go finds nothing to set.
  std::weak_ptr<std::atomic<bool>> flag = ready;
  page->LoadUrl(url, [flag] {
    if (auto set = flag.lock()) *set = true;
  });
}

void RunScript(DuiLib::CControlUI* browser, const CString& script) {
  if (auto* page = dynamic_cast<CCefBrowserUI*>(browser)) page->ExecuteJavaScript(script.GetString());
}

const std::vector<std::string>& CaptionClientClasses() {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

CString StarList(const std::vector<const ResourceDetailRow*>& rows) {
  cJSON* list = cJSON_CreateArray();
  for (const ResourceDetailRow* row : rows) {
    // The negated comparison also drops a rate that is not a number; 99.99 is left out, 99.9999 is
    // kept.
    if (row == nullptr || !(row->CompleteRate >= kMapComplete)) continue;
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "id", row->PaperPubNo.GetString());
    cJSON_AddStringToObject(entry, "num",
                            std::to_string(ScoreBands::GetStarLevel(static_cast<float>(row->AvgPoint))).c_str());
    // The array owns the entry from here, so deleting the list at the end frees it too.
    cJSON_AddItemToArray(list, entry);
  }
  char* text = cJSON_PrintUnformatted(list);
  CString out(text != nullptr ? text : "[]");
  cJSON_free(text);
  cJSON_Delete(list);
  return out;
}

}  // namespace SymbolWindows
