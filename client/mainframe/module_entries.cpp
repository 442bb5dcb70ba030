// Module entries ("work_module", "work_module_sc_mnks"): the structure refresh under the loading
// window, the module page with its column tabs in "FloatSortItems", the tab the student used
// last, and the special entries (dubbing, phonetic symbols, study plan).
#include "client/core/item_text.h"
#include "client/core/job_services.h"
#include "client/core/main_requests.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/mainframe/module_entries.h"

#include <cctype>

#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/study_context.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/db/word_struct_table.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/wnd_controller.h"
#include "client/server/set_list.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/float_layout_ui.h"

using namespace DuiLib;

// Supplies the tab columns of "Essay". While it is unset, that module has no columns and opens
// without tabs.
std::function<std::vector<CString>()> ModuleEntryFeeds::essayColumns;
// When set, it answers structure requests in place of the server. It is called from the job's
// Execute, so it must be able to run on a pool thread.
std::function<int(const CString&, const CString&)> ModuleEntryFeeds::refreshStructure;

// Both functions are static and keep alive whatever they have captured until they are cleared
// here.
void ModuleEntryFeeds::Reset() {
  essayColumns = nullptr;
  refreshStructure = nullptr;
}

namespace {

const char* const kDubInfo = "{p 10}{g 1}配音不支持在电脑端练习\n请在手机端查看练习{/g}{/p}";

// The structure request of one click; closes the loading window with its result.
class CModuleStructureJob : public ThreadRequest {
 public:
  // Holds its own copies of everything it needs, so Execute uses no member of the main window.
  CModuleStructureJob(CString resId, CString typeCode, WindowOpeners openers, JobServices::Requests requests)
      : resId_(std::move(resId)), typeCode_(std::move(typeCode)), openers_(openers), requests_(std::move(requests)) {}
  int Execute() override {
    int result;
    if (ModuleEntryFeeds::refreshStructure)
      result = ModuleEntryFeeds::refreshStructure(resId_, typeCode_);
    else
      result = CResourceUtil::GetSetListFromServer(requests_, resId_, typeCode_, 0, 0, 1);
    // This result becomes the return value of ShowLoading in RefreshModuleStructure; 0 stands for
    // success there.
    openers_.CloseLoading(result);
    // An accepted job frees itself, so result is a local and no member may be used after this
    // line.
    delete this;
    return result;
  }

 private:
  CString resId_;
  CString typeCode_;
  WindowOpeners openers_;
  JobServices::Requests requests_;
};

// Chooses the column source by module name first and falls back to the resource details by type
// code. An empty result is valid and means a page without tabs.
std::vector<CString> ColumnsOf(const ModuleEntry& entry, const CString& resId) {
  const CString& text = entry.moduleText;
  if (text == "Essay") return ModuleEntryFeeds::essayColumns ? ModuleEntryFeeds::essayColumns() : std::vector<CString>{};
  if (text == "Write" || text == "WriteExam") return CReadWriteTable::getStructColumns(entry.typeCode);
  if (text == "Word") return CWordStructTable::getColumns();
  std::vector<CString> out;
  CResourceDetailTable::getColumns(resId, entry.typeCode, out);
  return out;
}

}  // namespace

// Accepts ASCII letters, digits and underscores in the default C locale, such as "Examine" or
// "5_51", and rejects empty text. The bytes are read as unsigned char because isalnum is undefined
// for negative values.
bool IsPlainModuleName(const CString& text) {
  const std::string s = text.GetString();
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

// Gives the number that keeps tab names of different modules apart. Names not in the table, such
// as the bare column ids of special training, share "888" when writeFlag is set and "999"
// otherwise.
void CMainFrameWnd::GetModuleTabCode(const CString& text, CString& code, bool writeFlag) {
  static const struct {
    const char* text;
    const char* code;
  } kCodes[] = {{"Practice", "10"},   {"Special", "20"},     {"Examine", "30"},   {"Listen", "80"},
                {"Essay", "100"},     {"Follow", "110"},     {"Write", "120"},    {"WriteExam", "130"},
                {"ListenExam", "140"}, {"UnitExam", "150"},  {"ListenSync", "160"}, {"ListenClass", "170"},
                {"Word", "180"},      {"Text", "190"}};
  for (const auto& row : kCodes) {
    if (text == row.text) {
      code = row.code;
      return;
    }
  }
  code = writeFlag ? "888" : "999";
}

// Splits the button's text into what the later steps need: the type code for the structure
// request, the page layout, and the parts of the tab names. "WriteExam" gives page "Write", tab
// code "130" and tab base "WriteExam". "3_x", where x is not an essay type, gives type code "x",
// page "Write", tab code "888" and tab base "Write".
ModuleEntry ResolveModuleEntry(const CString& text) {
  ModuleEntry e;
  e.moduleText = text;
  const std::vector<CString> parts = CStringUtil::SplitByChar(text, '_');
  const bool prefixed = parts.size() == 2;
  if (prefixed) {
    if (parts[0] == "2" || parts[0] == "5") {
      e.moduleText = parts[1];
      e.examFlag = true;
    } else if (parts[0] == "3") {
      e.moduleText = parts[1];
      e.writeFlag = true;
      // An essay column under "3" is treated as the module "Essay" and keeps writeFlag; its type
      // code is then the fixed "8" and its page "Essay".
      if (ModuleNames::GetModuleNameByType(parts[1]) == "Essay") e.moduleText = "Essay";
    }
  }
  if (prefixed && parts[0] == "3")
    e.typeCode = e.moduleText == "Essay" ? CString("8") : parts[1];
  else
    e.typeCode = ModuleNames::GetModuleTypeByName(e.moduleText);

  const CString& m = e.moduleText;
  if (m == "WriteExam")
    e.pageName = "Write";
  else if (m == "ListenExam" || m == "UnitExam" || m == "ListenSync" || e.examFlag)
    e.pageName = "Examine";
  else if (e.writeFlag && m != "Essay")
    e.pageName = "Write";
  else
    e.pageName = m;
  CMainFrameWnd::GetModuleTabCode(m, e.tabCode, e.writeFlag);
  // Prefixed entries use the page name here, because their module text is only a column id.
  e.tabBase = e.examFlag || e.writeFlag ? e.pageName : e.moduleText;
  return e;
}

// The index has at least two digits: "Examine" with code "30" gives "Examine_Tab_3000" for index 0
// and "Examine_Tab_3012" for index 12. The same name is compared with the stored last selection,
// so changing the format would lose it.
CString ModuleTabName(const ModuleEntry& entry, int index) {
  CString name;
  name.Format("%s_Tab_%s%.2d", entry.tabBase.GetString(), entry.tabCode.GetString(), index);
  return name;
}

// Posts the job and then waits in the loading window, which the job closes with its result. A job
// the pool refuses is deleted here and leaves result at -1, so it ends in the same warning as a
// failed request.
bool CMainFrameWnd::RefreshModuleStructure(const CString& resId, const CString& typeCode) {
  auto* job = new CModuleStructureJob(resId, typeCode, m_openers, m_services.requests);
  int result = -1;
  if (VekGlobal::GetThreadPool().PostRequest(job))
    result = m_openers.ShowLoading(GetHWND(), 0, 0);
  else
    delete job;
  if (result == 0) return true;
  m_openers.ShowWarning(GetHWND(), 0, "网络异常, 请重试", 3000, ItemText::EstimateTextWidth("网络异常, 请重试"), 100);
  return false;
}

// Runs from the button's user data to the opened page. The early returns, for a bad name, a failed
// refresh, a window that is gone or the study plan, also skip the message to the main window at
// the end; the dubbing notice does not.
void CMainFrameWnd::OnWorkModuleClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const HWND self = GetHWND();
  // Entries from "work_module_sc_mnks" use the study feed's current value; the others use the
  // active resource of the current user.
  const CString resId = CString(sender->GetName()) == "work_module_sc_mnks"
                            ? m_feeds.study.GetCurrentValue()
                            : ResourceRows::Of(m_services).GetCurrentUserInfo().ResID;
  const CString text(sender->GetUserData());
  if (!IsPlainModuleName(text)) {
    VEK_LOG(LOG_WARNING, "module entry %s names no module", sender->GetName().c_str());
    return;
  }
  const CString firstType = ModuleNames::GetModuleTypeByName(text);
  m_openers.ShowDisclaimer(self, text.str(), 0);

  if (firstType == "110" || firstType == "109") {
    m_openers.ShowInfo(self, kDubInfo, "我知道了", -1, -1, 0, false, false);
  } else if (text == "Symbol") {
    // The order matters: the refresh waits for the request, and the window may be destroyed
    // meanwhile, so IsWindow is asked afterwards and before any member is used. A failed refresh
    // has already shown its warning.
    if (!RefreshModuleStructure(resId, "6") || !::IsWindow(self)) return;
    m_pages.PutPage(nullptr);
    ControllerInputs inputs;
    inputs.paintManager = &m_pm;
    inputs.services = &m_services;
    inputs.openers = m_openers;
    inputs.controllers = &m_feeds.controllers;
    m_pages.SetController(m_controllerMakers.Make("CSymbolWndController", inputs));
    m_pages.SendFirstNotification("InitWindow", nullptr);
  } else if (text == "StudyPlan") {
    msgpayload::Post<WM_MAIN_STUDY_PLAN>(self, std::make_unique<MainWndMsgParam>());
    return;
  } else {
    const ModuleEntry entry = ResolveModuleEntry(text);
    if (!RefreshModuleStructure(resId, entry.typeCode) || !::IsWindow(self)) return;
    const std::vector<CString> columns = ColumnsOf(entry, resId);
    m_pages.PutPage(new CCommonControlUI(entry.pageName.GetString()));
    if (CControlUI* title = m_pm.FindControl("Content_Title")) {
      CControlUI* parent = sender->GetParent();
      CControlUI* moduleName = nullptr;
      if (parent != nullptr) moduleName = m_pm.FindSubControlByName(parent, "module_name");
      title->SetText((moduleName != nullptr ? moduleName->GetText() : sender->GetText()).c_str());
    }
    CControlUI* floatItems = m_pm.FindControl("FloatSortItems");
    auto* bar = floatItems != nullptr ? static_cast<CFloatLayoutUI*>(floatItems->GetInterface("FloatLayout")) : nullptr;
    if (floatItems != nullptr) {
      // Without columns the controller is opened directly. With columns this method opens none; it
      // adds the tabs and leaves the selection of one to the posted task.
      if (columns.empty()) {
        floatItems->SetVisible(false);
        m_pages.OpenModuleController(entry.pageName, msg, entry.moduleText);
      } else if (bar != nullptr) {
        const CString last = CTblOpr::getLastSelectCol(entry.moduleText);
        CString toSelect;
        for (std::size_t i = 0; i < columns.size(); ++i) {
          const CString name = ModuleTabName(entry, static_cast<int>(i));
          bar->AddItem(false, columns[i].GetString(), name.GetString(), entry.moduleText.GetString());
          // The first tab is the default and a later match replaces it, so a stored name that no
          // longer exists falls back to index 0.
          if (i == 0 || name == last) toSelect = name;
        }
        // The option is looked up when the task runs: the page may have been rebuilt by then.
        CMessageWindow::Post(self, [this, toSelect] {
          CControlUI* items = m_pm.FindControl("FloatSortItems");
          CControlUI* c = items != nullptr ? m_pm.FindSubControlByName(items, toSelect.GetString()) : nullptr;
          auto* option = c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
          if (option != nullptr) option->Selected(true);
        });
      }
    }
  }
  MainRequests::PostMainMessage1246(m_openers.MainWindow(), "", true);
}
