// AccountSwitches: following the active account, the translation switch of the practice pages and
// its one-time guide.
#include "client/core/item_text.h"
#include "client/core/translate_config.h"
#include "client/server/account_switches.h"

#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/db/resource_tables.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"

namespace {

constexpr DWORD kGuideDelayMs = 500;

// The account of the active resource: the first entry under the active entry's parent.
CString CurrentAccount(const ResourceRows& rows) {
  if (rows.GetCurrentUserInfo().ParentID.IsEmpty()) return "";
  std::optional<ResourceRow> first = rows.GetFirstChildResource();
  return first ? first->ID : CString();
}

}  // namespace

bool AccountSwitches::CheckActiveUserChanged(const ResourceRows& rows, CString& id) {
  if (!id.IsEmpty()) {
    CString current = CurrentAccount(rows);
    if (current.IsEmpty() || current == id) return false;
    id = current;
    return true;
  }
  ResourceRow row;
  if (!CResourceListTable::getDefaultRow(&row)) return false;
  id = row.ID;
  return true;
}

void AccountSwitches::SetTranslateSwitch(const CString& dataFolder, const CString& homeworkId, bool allow) {
  CString value;
  CConfigTable::GetValue("Translate", "Switch", value);
  bool on = value == "1";
  if (on && IsNonZeroText(homeworkId) && !allow) on = false;
  TranslateConfig::WriteTranslateConfig(dataFolder, on);
}

void AccountSwitches::ShowTranslateGuideLater(HWND parent, const WindowOpeners& openers) {
  // The parent guards the task: a window closed in the meantime gets no guide (and the guide
  // stays unseen for the next one).
  CMessageWindow::PostDelayed(parent, kGuideDelayMs, [parent, openers] {
    if (CConfigTable::IsGuideShown("Translate")) return;
    CConfigTable::SetGuideShown("Translate");
    openers.ShowTranslationGuide(parent);
  });
}
