#include "client/practice/symbol/symbol_windows.h"

#include <cJSON.h>

#include <cstring>

#include "client/core/common_util.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"

namespace SymbolWindows {

void PostToMain(UINT message, std::unique_ptr<MainWndMsgParam> request, LPARAM lParam) {
  HWND main = VekGlobal::mainWindow.load();
  if (main != nullptr && ::PostMessage(main, message, reinterpret_cast<WPARAM>(request.get()), lParam)) {
    request.release();
  }
}

void PostTextToMain(UINT message, const CString& text) {
  HWND main = VekGlobal::mainWindow.load();
  if (main == nullptr) return;
  if (message == WM_SYMBOL_TEXT) {
    auto copy = std::make_unique<CString>(text);
    if (::PostMessage(main, message, reinterpret_cast<WPARAM>(copy.get()), 0)) copy.release();
    return;
  }
  const std::string bytes = text.str();
  std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
  std::memcpy(copy.get(), bytes.c_str(), bytes.size() + 1);
  if (::PostMessage(main, message, reinterpret_cast<WPARAM>(copy.get()), 0)) copy.release();
}

const std::vector<std::string>& CaptionClientClasses() {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

CString StarList(const std::vector<const ResourceDetailRow*>& rows) {
  cJSON* list = cJSON_CreateArray();
  for (const ResourceDetailRow* row : rows) {
    if (row == nullptr || !(row->CompleteRate >= kMapComplete)) continue;
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "id", row->PaperPubNo.GetString());
    cJSON_AddStringToObject(entry, "num",
                            std::to_string(CCommonUtil::GetStarLevel(static_cast<float>(row->AvgPoint))).c_str());
    cJSON_AddItemToArray(list, entry);
  }
  char* text = cJSON_PrintUnformatted(list);
  CString out(text != nullptr ? text : "[]");
  cJSON_free(text);
  cJSON_Delete(list);
  return out;
}

}  // namespace SymbolWindows
