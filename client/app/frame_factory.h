#pragma once
// The window factory: WindowOpeners' implementation. Every opener follows one creation sequence:
// the frame comes from the registry of frame makers it was handed (UseFrameMakers) by its class
// name with what the opener hands over, a fixed
// size is set as the window's minimum and maximum when the opener fixes one, the window is
// created under its owner with its fixed title, style and size, the icon is set, the window is
// placed, then shown, run modally or left as it is. Each frame made is registered for the screen
// capture and removed again before it goes.
//
// All openers run on the UI thread; CloseLoading may be called from any thread.
#include <atomic>
#include <functional>
#include <string>

#include "client/core/window_openers.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_window_record.h"
#include "client/core/program_config.h"
#include "client/db/resource_rows.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "client/ui/frame_makers.h"
#include "platform/win/window.h"

// Window styles of the openers.
namespace frame_styles {
constexpr DWORD kPopup = 0x96C80000;             // popup window, visible, clip siblings and children, frame
constexpr DWORD kHiddenPopup = 0x86C80000;       // the popup bits without WS_VISIBLE
constexpr DWORD kOverlapped = 0x10CF0000;        // WS_VISIBLE | WS_OVERLAPPEDWINDOW
constexpr DWORD kHiddenOverlapped = 0x00CF0000;  // WS_OVERLAPPEDWINDOW
constexpr DWORD kPlainPopup = 0x80000000;        // WS_POPUP
constexpr DWORD kPagePopup = 0x80880000;         // WS_POPUPWINDOW
constexpr DWORD kVoiceTest = 3;
constexpr DWORD kNone = 0;
}  // namespace frame_styles

// One frame to create: the frame class, what the opener hands over, and the window's owner,
// title, styles and size. fixedSize makes the size the window's minimum and maximum.
struct FrameRequest {
  std::string frameClass;
  FrameArgs args;
  HWND owner = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool fixedSize = false;
};

class CAICloudEngine;
class PaperReadiness;
class SignedInSessionRecord;
struct HomeworkSteps;
struct ListenClassSteps;

class CFrameFactory : public IWindowOpeners {
 public:
  // Steps 1 to 5 of the creation sequence; an empty MadeFrame when no frame or window was made
  // (a frame whose window could not be created is deleted).
  MadeFrame CreateFrame(const FrameRequest& request) const;
  // The run's registry of frame makers (AppContext::frameMakers, it outlives the factory's use),
  // from which the factory makes its frames and in which the notices register the overlay's
  // maker on first use; null (as until one is handed): the factory's own registry, empty until
  // something registers in it.
  void UseFrameMakers(FrameMakers* makers) { makers_ = makers; }
  FrameMakers& Makers() { return makers_ != nullptr ? *makers_ : ownMakers_; }
  const FrameMakers& Makers() const { return makers_ != nullptr ? *makers_ : ownMakers_; }
  // Placement rules.
  static void MakeTopMost(HWND window);
  // x = owner.left + owner width / 2 - own width / 2, y = owner.bottom - 80, top-most, size kept.
  static void PlaceBottomCentre(HWND window, HWND owner);

  // The remembered loading window (null when none).
  static HWND LoadingWindow() { return s_loadingWnd.load(); }

  // ---- IWindowOpeners ----------------------------------------------------------------------------
  int ShowLoading(HWND owner, int showDelayMs, int timeoutMs) override;
  int ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) override;
  int ShowLoadingWithText(HWND owner, int width, int height, const std::string& text) override;
  int CloseLoading(int code) override;
  void PostCloseLoading(int code) override;
  HWND GetActiveOwnerWindow() override;
  HWND OpenLoadingWindow() override { return IsWindow(s_loadingWnd.load()) ? s_loadingWnd.load() : nullptr; }

  void CloseTransLayoutFrame() override;
  int ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) override;
  void ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) override;
  void ShowTranslationGuide(HWND parent) override;
  int ShowConfirm(HWND owner, const std::string& text, const std::string& button1, const std::string& button2,
                  int layout, int value1, int value2) override;
  DuiLib::CWindowWnd* ShowInfo(HWND parent, const std::string& message, const RECT* padding, const std::string& button,
                               int width, int height, int page, bool centre, bool modal) override;

  int ShowDownload(HWND owner, const std::string& paperId) override;
  DuiLib::CWindowWnd* ShowDownloadModeless(HWND owner, const std::string& paperId) override;
  void ShowListenSelect(const std::string& paperId, const std::string& text) override;
  void ShowDisclaimer(HWND owner, const std::string& module, int flag) override;
  bool AskRetryDownload(HWND owner, const std::string& paperId) override;
  int ShowImportProgress(const std::vector<std::string>& files, HWND* window) override;
  int ShowImportFailList(const std::vector<std::string>& list) override;
  std::string AskResumePractice(const std::string& paperId, int& mode, const std::string& homeworkId) override;
  HWND ShowMeInfo(HWND owner, DuiLib::CControlUI* anchor) override;
  void ShowWebViewFontConfig(HWND owner, DuiLib::CControlUI* anchor) override;
  DuiLib::CWindowWnd* ShowWrongbookTip(HWND owner, const RECT& anchor) override;
  DuiLib::CWindowWnd* ShowWrongbookFixResp(HWND owner, int flag) override;
  HWND OpenTransLayout(HWND owner) override;
  void ShowPlayer(HWND owner, const std::string& media) override;
  int ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts,
                 const std::vector<int>& numbers, const std::shared_ptr<void>& object, DuiLib::CWindowWnd** frame,
                 HWND* window) override;
  // The page and homework openers (PageWindows, HomeworkWindows) by name.
  bool OpenPage(const std::string& opener, PageCall& call) override;
  // The run's configuration (it outlives the factory's use), whose exam simulation version the
  // exam and voice-test openers place and choose their windows by; null (as until one is
  // handed): the defaults.
  void UseConfig(const ProgramConfigRecord* config) { config_ = config; }
  // The run's paper check mode, from its command line: 0 (as until one is set), or 1 for
  // "pprcheck" and 2 for "pprcheck2", where the start-up opens the paper check tool alone.
  void UsePaperCheckMode(int mode) { paperCheckMode_ = mode; }
  // The run's cloud route facade (AppContext::cloud, it outlives the factory's use), logged out
  // by the shutdown while a user is signed in; null (as until one is handed): nothing to log out.
  void UseCloud(CAICloudEngine* cloud) { cloud_ = cloud; }
  // The run's main window's record (AppContext::mainWindow, it outlives the factory's use), over
  // which the factory places the windows it opens on the main window and which it hands as their
  // owner; null (as until one is handed): no main window.
  void UseMainWindow(MainWindowRecord* mainWindow) { mainWindow_ = mainWindow; }
  // The run's main window's handle, null before it was created, after it went or over no record.
  HWND MainWindow() const { return mainWindow_ != nullptr ? mainWindow_->Get() : nullptr; }
  // The record's page rectangle, where the page openers place their windows (empty over no
  // record), and its note by an opener that opens a page over the main window (kept nowhere over
  // no record).
  RECT PageRect() const { return mainWindow_ != nullptr ? mainWindow_->PageRect() : RECT{}; }
  void NotePageRect(const RECT& rect) const {
    if (mainWindow_ != nullptr) mainWindow_->SetPageRect(rect);
  }
  // The run's signed-in session (AppContext::session, it outlives the factory's use), whose token
  // tells the shutdown a user is signed in; null (as until one is handed): none signed in.
  void UseSession(const SignedInSessionRecord* session) { session_ = session; }
  // The run's request services (AppContext::services.requests, they outlive the factory's use),
  // through which the logout sends "user/logout" with their session's token and whose network test
  // the logout and the download retry question ask; null (as until they are handed): the logout
  // sends nothing and signs out locally, and the system's network test is asked.
  void UseRequests(const JobServices::Requests* requests) { requests_ = requests; }
  // The run's job services' tables (AppContext::services.tables, they outlive the factory's use),
  // whose score tables in use the question to resume a practice reads its completion from; null
  // (as until they are handed): the ordinary tables.
  void UseTables(const JobServices::Tables* tables) { tables_ = tables; }

  DuiLib::CWindowWnd* OpenStartup() override;
  void OpenLogin(int code, const std::string& message) override;
  HWND OpenMainFrame() override;
  void OpenPaperCheck() override;
  bool OpenEngineTest(const std::string& text, bool flag) override;

  // Ends the process (RunShutdownSteps, then the forced close).
  void Shutdown(bool relogin) override;
  int Logout() override;

  // Steps 1 to 9 of the shutdown, without ending the process.
  void RunShutdownSteps(bool relogin);
  // The program the relogin restart starts (empty: this program). For tests.
  static void SetRestartProgramForTest(const std::string& path);

 private:
  int RunLoadingFor(HWND owner, int showDelayMs, int timeoutMs, const std::function<void(HWND)>& created);
  // The network test of the request services handed (null: the system's).
  const NetworkTest* Network() const { return requests_ != nullptr ? requests_->network : nullptr; }
  static std::atomic<HWND> s_loadingWnd;
  const ProgramConfigRecord* config_ = nullptr;
  int paperCheckMode_ = 0;
  CAICloudEngine* cloud_ = nullptr;
  MainWindowRecord* mainWindow_ = nullptr;
  const SignedInSessionRecord* session_ = nullptr;
  const JobServices::Requests* requests_ = nullptr;
  const JobServices::Tables* tables_ = nullptr;

 public:
  // The run's resource rows (AppContext::resourceRows, they outlive the factory's use), whose
  // active item the disclaimers and the logout's pending uploads follow; null (as until they are
  // handed): no rows.
  void UseResourceRows(const ResourceRows* rows) { rows_ = rows; }

 private:
  const ResourceRows& ResourceRowsOrNone() const { return rows_ != nullptr ? *rows_ : ResourceRows::Of(nullptr); }
  const ResourceRows* rows_ = nullptr;

 public:
  // The run's homework module's steps (AppContext::homeworkSteps), which the homework openers and
  // the answer sheet's notices call; the run's classroom steps (AppContext::listenClassSteps),
  // which the classroom's opener calls; the run's paper checks (AppContext::paperReadiness),
  // which the download retry and the resume question ask. Each outlives the factory's use; null
  // (as until one is handed): empty steps, every paper missing and the tables' completion rate.
  void UseHomeworkSteps(const HomeworkSteps* steps) { homeworkSteps_ = steps; }
  void UseListenClassSteps(const ListenClassSteps* steps) { listenClassSteps_ = steps; }
  void UsePaperReadiness(const PaperReadiness* readiness) { readiness_ = readiness; }
  const HomeworkSteps& HomeworkStepsOrNone() const;
  const ListenClassSteps& ListenClassStepsOrNone() const;
  const PaperReadiness& PaperReadinessOrNone() const;

 private:
  const HomeworkSteps* homeworkSteps_ = nullptr;
  const ListenClassSteps* listenClassSteps_ = nullptr;
  const PaperReadiness* readiness_ = nullptr;

 public:
  // The run's shared read-write record (AppContext::writeShared), which the read-write homework's
  // opening and preparation publish in; it outlives the factory's use. Null (as until one is
  // handed): the factory's own record.
  void UseWriteShared(WriteSharedData* shared) { writeShared_ = shared; }
  WriteSharedData& WriteSharedOrOwn() { return writeShared_ != nullptr ? *writeShared_ : ownWriteShared_; }

 private:
  WriteSharedData* writeShared_ = nullptr;
  WriteSharedData ownWriteShared_;
  FrameMakers* makers_ = nullptr;
  FrameMakers ownMakers_;
};

// Waits 100 ms for the workers to see the shutting-down flag; true.
bool SignalWorkerStop();
// Hides every window of this process, top-level windows and their children.
void HideProcessWindows();
