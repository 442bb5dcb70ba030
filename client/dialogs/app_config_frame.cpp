/*
 * Runs the configuration dialog and the client version check behind it. Opening the dialog selects
 * the options from the stored settings and starts a check; a later change of an option is written
 * back at once in OnSelectChanged. The check runs as a background job that fills a
 * ClientUpdateRecord, turns it into an UpdateState and posts that to the UI thread, where
 * ShowUpdateState switches the text and the two buttons. The update button closes the dialog first
 * and leaves the opening of the update window to a task on the main window.
 */
#include "client/dialogs/app_config_frame.h"

#include <cjson/cJSON.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "client/dialogs/settings_frames.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

// Raised on the starting thread and lowered on the job's thread, hence atomic.
std::atomic<int> g_runningChecks{0};

// Asks the control for its "Option" interface before the cast, so a control of another kind under
// that name gives null, like a missing one. The callers accept null.
COptionUI* FindOption(CPaintManagerUI& pm, const char* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
}

void Select(COptionUI* option, bool notify) {
  if (option != nullptr) option->Selected(true, notify);
}

bool IsSelected(COptionUI* option) { return option != nullptr && option->IsSelected(); }

CString ConfigValue(const char* section, const char* entry) {
  CString value;
  CConfigTable::GetValue(section, entry, value);
  return value;
}

}  // namespace

// A body that is not JSON gives a null root; the cJSON lookups, type tests and delete accept null,
// so the record then keeps its start values.
void ReadClientUpdateBody(const CString& body, int localVersion, ClientUpdateRecord& record) {
  cJSON* root = cJSON_Parse(body.GetString());
  if (const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, "client_version"); cJSON_IsNumber(item)) {
    record.serverVersion = item->valueint;
    // Set only together with serverVersion, so newer stays -1 when the version is missing. Local 5
    // against 7 gives 1; 7 against 7 gives 0.
    record.newer = localVersion < record.serverVersion ? 1 : 0;
  }
  if (const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, "text"); cJSON_IsString(item)) {
    record.text = item->valuestring;
  }
  if (const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, "link"); cJSON_IsString(item)) {
    record.link = item->valuestring;
  }
  if (const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, "force"); cJSON_IsNumber(item)) {
    record.force = item->valueint;
  }
  cJSON_Delete(root);
}

int CheckClientUpdate(const JobServices::Requests& requests, ClientUpdateRecord& record) {
  // atoi turns an empty or non-numeric setting into 0, which counts as older than any positive
  // service version.
  const int local = std::atoi(ConfigValue("System", "Update_Version").GetString());
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  CString version;
  version.Format("%d", local);
  AddRequestParam(params, "client_version", version);
  CString osType;
  osType.Format("%d", 4);
  AddRequestParam(params, "os_type", osType);
  CString body, msg;
  int code = -9999;
  // A failed send must never look like success: if the request layer left the code at 0, -9999 is
  // returned instead, because 0 tells the caller that the record was filled.
  if (!requests.Send("client/mobile-update", params, body, code, msg)) return code != 0 ? code : -9999;
  if (code != 0) return code;
  ReadClientUpdateBody(body, local, record);
  return 0;
}

// A result of 0 is not enough: newer is still -1 when the reply had no usable "client_version",
// and that counts as a failed check too.
UpdateState UpdateStateOf(int result, const ClientUpdateRecord& record) {
  if (result != 0 || record.newer < 0) return UpdateState::kFailed;
  return record.newer != 0 ? UpdateState::kNewer : UpdateState::kLatest;
}

void StartUpdateCheck(const JobServices::Requests& requests, HWND dialog, std::function<void(UpdateState)> completion) {
  // Counted before the job is handed over, so a job that finishes at once cannot lower the counter
  // before it was raised.
  ++g_runningChecks;
  const bool started = win::JobExecutor::Program().Run([requests, dialog, completion = std::move(completion)] {
    ClientUpdateRecord record;
    const int result = CheckClientUpdate(requests, record);
    if (::IsWindow(dialog)) {
      // The task carries its own copy of the record; it runs only while the dialog exists.
      CMessageWindow::Post(dialog, [dialog, record, result, completion] {
        // Tested again because the window may be destroyed between the posting and the running of
        // the task.
        if (::IsWindow(dialog) && completion) completion(UpdateStateOf(result, record));
      });
    }
    // Lowered after the post, so a count of 0 means the jobs are over, while a completion may
    // still wait in the UI thread's queue.
    --g_runningChecks;
  });
  // A job that was not accepted never reaches its own decrement.
  if (!started) --g_runningChecks;
}

int RunningUpdateChecks() { return g_runningChecks.load(); }

void OpenUpdateWindow(const UpdateWindowOpener& opener, HWND parent) {
  if (opener) {
    opener(parent);
  } else {
    VEK_LOG(LOG_WARNING, "No update window to show");
  }
}

// ---- the dialog ----------------------------------------------------------------------------------

void CAppConfigFrame::InitWindow() {
  m_online = FindOption(m_pm, "online_engine");
  m_local = FindOption(m_pm, "local_engine");
  // Notifying: an option the layout did not select runs the engine-choice handling at once.
  COptionUI* engine = m_choice.Online() ? m_online : m_local;
  if (engine != nullptr) engine->Selected(true, true);
  m_translateOff = FindOption(m_pm, "TranslateOff");
  m_translateOn = FindOption(m_pm, "TranslateOn");
  StartCheck();
  // Selected without notifying, otherwise showing the stored value would run OnSelectChanged and
  // write it back. Any value other than "1" selects the off option.
  Select(ConfigValue("Translate", "Switch") == "1" ? m_translateOn : m_translateOff, false);
  m_updateOpen = FindOption(m_pm, "OpUpdateOpen");
  m_updateClose = FindOption(m_pm, "OpUpdateClose");
  Select(ConfigValue("UpdatePop", "Skip") == "1" ? m_updateClose : m_updateOpen, false);
}

void CAppConfigFrame::StartCheck() {
  // The completion holds a bare this and relies on StartUpdateCheck's window test before it is
  // called.
  StartUpdateCheck(m_requests, m_hWnd, [this](UpdateState state) { ShowUpdateState(state); });
}

void CAppConfigFrame::ShowUpdateState(UpdateState state) {
  const bool newer = state == UpdateState::kNewer;
  SetControlText("TxtUpdateTips", newer                             ? "检测到新版本"
                                  : state == UpdateState::kLatest ? "已经是最新版本"
                                                                    : "网络异常, 请重试");
  // The two buttons get opposite visibility, so after a failed check the user can start another
  // one with the same button as after a "latest" answer.
  if (CControlUI* update = m_pm.FindControl("BtnUpdate")) update->SetVisible(newer);
  if (CControlUI* check = m_pm.FindControl("BtnCheckUpdate")) check->SetVisible(!newer);
}

void CAppConfigFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (name == "CloseBtn") {
    Close(1);
  } else if (name == "BtnCheckUpdate") {
    StartCheck();
  } else if (name == "BtnUpdate") {
    Close(1);
    const HWND main = m_openers.MainWindow();
    // The task captures copies of the main window and the opener and not this, since the dialog is
    // closing and may be gone when the task runs.
    CMessageWindow::Post(main, [main, opener = m_updateWindow] { OpenUpdateWindow(opener, main); });
  }
}

// The handler takes only the group from the sender and reads the new value from the options
// themselves, so it makes no difference which option of the group sent the notification.
void CAppConfigFrame::OnSelectChanged(TNotifyUI& msg) {
  auto* option = msg.pSender != nullptr ? static_cast<COptionUI*>(msg.pSender->GetInterface("Option")) : nullptr;
  if (option == nullptr) return;
  const CDuiString group = option->GetGroup();
  if (group == "gp_engine") {
    StoreEngineChoice(m_choice, IsSelected(m_online), m_route);
  } else if (group == "gp_translate") {
    CConfigTable::SetValueNow("Translate", "Switch", IsSelected(m_translateOn) ? "1" : "0");
  } else if (group == "op_op_update") {
    // The stored entry is the inverse of the option: "Skip" is "0" when the pop-up is switched on.
    // InitWindow reads it the same way round.
    CConfigTable::SetValueNow("UpdatePop", "Skip", IsSelected(m_updateOpen) ? "0" : "1");
  }
}
