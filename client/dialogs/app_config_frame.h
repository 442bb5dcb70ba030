#pragma once
// The application configuration dialog (CAppConfigFrame): the engine choice, the translation
// switch and the update pop-up switch, each stored as soon as it changes, and the version check
// against the service with the button that brings up the updater.
#include <functional>
#include <utility>

#include "client/core/engine_choice_record.h"
#include "client/core/job_services.h"
#include "client/core/score_route_record.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

// What the version check learnt; every field keeps its start value when the reply lacks it.
struct ClientUpdateRecord {
  int serverVersion = -1;
  CString text;
  CString link;
  int force = -1;
  int newer = -1;  // 1 when the local version is below the service's, 0 when not
};

// The fields of a code-0 reply body; a missing or mistyped field leaves its record field alone.
void ReadClientUpdateBody(const CString& body, int localVersion, ClientUpdateRecord& record);

// "client/mobile-update" with the local version (Config "System"/"Update_Version"): the reply's
// code (the record filled on 0), or the request layer's failure code when no reply came. Sent
// through the run's request services with their session's token.
int CheckClientUpdate(const JobServices::Requests& requests, ClientUpdateRecord& record);

// What a finished check shows: a newer client, the newest, or a failed check (no reply, another
// code or a reply without "client_version").
enum class UpdateState { kFailed = -1, kLatest = 0, kNewer = 1 };
UpdateState UpdateStateOf(int result, const ClientUpdateRecord& record);

// Starts the check on a background thread and returns at once; the completion gets the state on
// the UI thread, only while the dialog's window exists. The job keeps a copy of the services.
void StartUpdateCheck(const JobServices::Requests& requests, HWND dialog,
                      std::function<void(UpdateState state)> completion);
// Checks still running (tests wait for none).
int RunningUpdateChecks();

// The updater's window over the main window: brings a running updater's window to the front or
// opens the update prompt. The dialog's and the menu's makers hand the run's opener (the start-up's
// is updater::ShowUpdaterWindow with the run's prompt); tests hand their own.
using UpdateWindowOpener = std::function<void(HWND parent)>;
// Opens the update window through the opener; without one a warning and nothing opens.
void OpenUpdateWindow(const UpdateWindowOpener& opener, HWND parent);

class CAppConfigFrame : public FrameSkeleton {
 public:
  // The run's engine choice and route record (the score services'), which outlive the dialog, its
  // request services (the update check's; a copy); the openers carry the run's main window, over
  // which the update button opens the update window through the opener handed (a copy).
  CAppConfigFrame(EngineChoiceRecord& choice, ScoreRouteRecord* route, const WindowOpeners& openers,
                  const JobServices::Requests& requests, UpdateWindowOpener updateWindow)
      : m_choice(choice),
        m_route(route),
        m_openers(openers),
        m_requests(requests),
        m_updateWindow(std::move(updateWindow)) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "AppConfigFrame"; }
  // newer: "检测到新版本" with the update button; otherwise "已经是最新版本" with the check button,
  // or, when the check failed, "网络异常, 请重试" with the check button.
  void ShowUpdateState(UpdateState state);

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_AppConfig.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;

 private:
  void StartCheck();

  EngineChoiceRecord& m_choice;
  ScoreRouteRecord* m_route = nullptr;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  const UpdateWindowOpener m_updateWindow;
  DuiLib::COptionUI* m_online = nullptr;
  DuiLib::COptionUI* m_local = nullptr;
  DuiLib::COptionUI* m_translateOn = nullptr;
  DuiLib::COptionUI* m_translateOff = nullptr;
  DuiLib::COptionUI* m_updateOpen = nullptr;
  DuiLib::COptionUI* m_updateClose = nullptr;
};
