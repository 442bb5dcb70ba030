#pragma once
// FrameUtil: the window factory, through which every top-level window of the client is opened
// under its fixed title. The openers that create frames (they need the window kit and the frame
// classes) go to the installed implementation, IFrameUtil (the start-up installs the factory of
// client/app; tests install a recorder or the factory itself). Without one, openers create
// nothing and answer as when no window could be made. The lookups and the requests posted to
// the main window need only the window system and are here (frame_util.cpp,
// frame_requests.cpp). FrameUtil is a namespace: the window kit's helpers over a frame's controls
// are declared in client/ui/frame_controls.h, the paper opener that reads the paper tables in
// client/mainframe/examine_handler.h.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/win/types.h"

namespace DuiLib {
class CWindowWnd;
class CControlUI;
class COptionUI;
class CPaintManagerUI;
}  // namespace DuiLib

struct MainWndMsgParam;
class CDistrictSelectCallBack;
class CString;

// Process-wide values of the openers. The page rectangle is where the page windows open (the
// caller fills it first); the loading-score window is the last one made, kept after it closed.
struct FrameState {
  static void SetPageRect(const RECT& rect);
  static RECT PageRect();
  static std::atomic<HWND> loadingScoreWnd;
  static std::atomic<bool> homeworkLaunched;    // ShowHomeworkFail shows nothing while clear
  static std::atomic<bool> skipHomeworkTiming;  // consumed by OpenHomeworkById
  // Set when a homework is opened to look at its last result; a work-item click clears it.
  static std::atomic<bool> homeworkResultView;
  // Set when the student practises a finished work again.
  static std::atomic<bool> practiseAgain;
  // The window the student works in now (FrameUtil::SetCurrentWindow), or null.
  static std::atomic<HWND> currentWindow;
};

// What a page or homework opener of FrameUtil hands the installed factory (by the opener's name)
// and what the factory answers: the frame, the window handle and the opener's number (a result
// code, or 1 and 0 for true and false). The request is the caller's and lives for the call.
struct PageCall {
  HWND owner = nullptr;
  const MainWndMsgParam* request = nullptr;
  std::vector<std::string> texts;
  std::vector<int> numbers;  // numbers and flags, in the opener's order
  DuiLib::CControlUI* anchor = nullptr;
  DuiLib::CWindowWnd** windowOut = nullptr;  // the caller's, written by the opener itself
  DuiLib::CWindowWnd* frame = nullptr;
  HWND window = nullptr;
  int result = -1;
};

class IFrameUtil {
 public:
  virtual ~IFrameUtil() = default;
  // Loading window: ShowLoading runs it modally and answers the code it was closed with.
  virtual int ShowLoading(HWND owner, int showDelayMs, int timeoutMs) = 0;
  virtual int CloseLoading(int code) = 0;
  virtual int ShowLoadingWithText(HWND, int, int, const std::string&) { return -1; }
  // The loading window of one caller: `created` learns its handle before the modal loop runs,
  // so that caller's worker can close exactly that window.
  virtual int ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) {
    (void)created;
    return ShowLoading(owner, 0, 0);
  }
  virtual void PostCloseLoading(int) {}
  // The loading window that is open now, or null.
  virtual HWND OpenLoadingWindow() { return nullptr; }
  virtual HWND GetActiveOwnerWindow() { return nullptr; }
  // Small frames of the core's services.
  virtual void CloseTransLayoutFrame() = 0;
  virtual int ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) = 0;
  virtual void ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) = 0;
  virtual void ShowTranslationGuide(HWND parent) = 0;
  virtual int ShowConfirm(HWND, const std::string&, const std::string&, const std::string&, int, int, int) { return 0; }
  // The info box; padding (may be null) is the message's text padding.
  virtual DuiLib::CWindowWnd* ShowInfo(HWND, const std::string&, const RECT*, const std::string&, int, int, int, bool,
                                       bool) {
    return nullptr;
  }
  virtual int ShowDownload(HWND, const std::string&) { return -1; }
  virtual DuiLib::CWindowWnd* ShowDownloadModeless(HWND, const std::string&) { return nullptr; }
  virtual void ShowListenSelect(const std::string&, const std::string&) {}
  virtual void ShowDisclaimer(HWND, const std::string&, int) {}
  virtual bool AskRetryDownload(HWND, const std::string&) { return false; }
  virtual int ShowImportProgress(const std::vector<std::string>&, HWND*) { return -1; }
  virtual int ShowImportFailList(const std::vector<std::string>&) { return -1; }
  virtual std::string AskResumePractice(const std::string&, int& mode, const std::string&) {
    mode = 3;
    return "no";
  }
  virtual HWND ShowMeInfo(HWND, DuiLib::CControlUI*) { return nullptr; }
  virtual void ShowWebViewFontConfig(HWND, DuiLib::CControlUI*) {}
  virtual DuiLib::CWindowWnd* ShowWrongbookTip(HWND, const RECT&) { return nullptr; }
  virtual DuiLib::CWindowWnd* ShowWrongbookFixResp(HWND, int) { return nullptr; }
  virtual HWND OpenTransLayout(HWND) { return nullptr; }
  virtual void ShowPlayer(HWND, const std::string&) {}
  // The small frames without logic of their own, by frame class name (see FrameUtil).
  virtual int ShowSimple(const std::string&, HWND, const std::vector<std::string>&, const std::vector<int>&,
                         const std::shared_ptr<void>&, DuiLib::CWindowWnd** frame, HWND* window) {
    (void)frame;
    (void)window;
    return -1;
  }
  // The page and homework openers, by the opener's name (frame_util_pages.cpp); false when the
  // opener is unknown, leaving the call's answers as they were.
  virtual bool OpenPage(const std::string& opener, PageCall& call) {
    (void)opener;
    (void)call;
    return false;
  }
  // Application windows.
  virtual DuiLib::CWindowWnd* OpenStartup() { return nullptr; }
  virtual void OpenLogin(int, const std::string&) {}
  virtual HWND OpenMainFrame() { return nullptr; }
  virtual void OpenPaperCheck() {}
  virtual bool OpenEngineTest(const std::string&, bool) { return true; }
  // Shutdown (ends the process) and logout.
  virtual void Shutdown(bool) {}
  virtual int Logout() { return 0; }
};

namespace FrameUtil {

void Install(IFrameUtil* impl);  // not owned; null removes it
IFrameUtil* Current();

// ---- loading window, shutdown and logout ----------------------------------------------
// Runs the loading window modally over the owner (closed by its own timer with -1 after
// timeoutMs, 60000 when 0) and answers the code CloseLoading or PostCloseLoading gave. A show
// delay that is not 0 starts it hidden; it shows itself after the delay (never when -1). -1 at
// once while the client shuts down. An earlier remembered loading window is minimised and
// forgotten.
int ShowLoading(HWND owner, int showDelayMs, int timeoutMs);
// ShowLoading(owner, 0, 0) whose window is handed to `created` (on the UI thread) before its
// modal loop runs; the caller closes that window itself.
int ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created);
// The loading window with a text, width x height, without a time-out.
int ShowLoadingWithText(HWND owner, int width, int height, const std::string& text);
// From any thread: closes the remembered loading window with the code, waiting up to about
// 2 s for one to exist.
int CloseLoading(int code);
// On the UI thread: closes the remembered loading window at once, when there is one.
void PostCloseLoading(int code);
// The loading window that is open now, or null.
HWND GetLoadingWindow();
// The loading window, else the visible main window, else the open practice window.
HWND GetActiveOwnerWindow();
// Ends the process; with relogin a new instance is started with the argument "relogin" first.
void Shutdown(bool relogin);
// 0 without network, 1 when the user waits for pending uploads; otherwise logs out and
// restarts into the login window.
int Logout();

// ---- application windows ---------------------------------------------------------------
DuiLib::CWindowWnd* OpenStartup();
void OpenLogin(int code, const std::string& message);
HWND OpenMainFrame();
void OpenPaperCheck();
bool OpenEngineTest(const std::string& text, bool flag);

// ---- small frames ------------------------------------------------------------------------
void CloseTransLayoutFrame();
int ShowScoreBestTips(HWND parent, int tipValue, double score, bool better);
void ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height);
void ShowTranslationGuide(HWND parent);
// The info box (page of "tbInfo"; the centre flag wraps the message in "{g 1}" .. "{/g}"),
// its client area width x height (-1 keeps the layout's). Modal: runs it and answers null once
// it closed. Otherwise answers the open frame (it deletes itself when closed; do not keep it).
DuiLib::CWindowWnd* ShowInfo(HWND parent, const std::string& message, const std::string& button, int width,
                             int height, int page, bool centre, bool modal);
// ShowInfo with the message's text padding (left, top, right, bottom).
DuiLib::CWindowWnd* ShowInfoPadded(HWND parent, const std::string& message, const RECT& padding,
                                   const std::string& button, int width, int height, int page, bool centre,
                                   bool modal);
// The confirm box: 1 when OK was pressed, 0 for cancel or any other end. The layout number and
// the two values are the OK button's look, the cancel button's look and the mode.
int ShowConfirm(HWND owner, const std::string& text, const std::string& button1, const std::string& button2,
                int layout, int value1, int value2);
// The wrong-answer book toast at the bottom of the owner: "%d道题已加入错题本", or
// "错题已加入错题本" for a count of 0; 3 s.
void ShowWrongbookToast(HWND owner, int count);
// The download window of a paper, modal: 0 the package is ready, 1 cancelled, -1 the download
// failed, -2 the unpacking failed. The modeless form returns the frame. The window is
// remembered in DownloadState::downloadWindow (client/server), kept after it closed.
int ShowDownload(HWND owner, const std::string& paperId);
DuiLib::CWindowWnd* ShowDownloadModeless(HWND owner, const std::string& paperId);
// The listening selection of a paper, modal, 68 pixels per section type (at most 4) + 58.
void ShowListenSelect(const std::string& paperId, const std::string& text);
int ListenSelectHeight(int sectionTypes);
// The disclaimer of the "Practice", "Follow" and "Text" modules, unless the user confirmed it.
void ShowDisclaimer(HWND owner, const std::string& module, int flag);

// ShowInfo whose texts are handed over once the window exists, with the first label's padding.
DuiLib::CWindowWnd* ShowInfoEx(HWND parent, const std::string& message, const RECT& padding,
                               const std::string& button, int width, int height, int page, bool centre,
                               bool modal);
// True when the paper is ready: at once when its package checks out and it is unpacked, else
// after a download window that ended with 0; the failures ask whether to try again.
bool AskRetryDownload(HWND owner, const std::string& paperId);
// The import progress of the files under the main window, modal; `window` learns its handle
// before the modal loop runs.
int ShowImportProgress(const std::vector<std::string>& files, HWND* window);
int ShowImportFailList(const std::vector<std::string>& list);
// "cancel", "no" or "yes" (mode: the stored practice mode, 3 when none).
std::string AskResumePractice(const std::string& paperId, int& mode, const std::string& homeworkId);
HWND ShowMeInfo(HWND owner, DuiLib::CControlUI* anchor);
void ShowWebViewFontConfig(HWND owner, DuiLib::CControlUI* anchor);
DuiLib::CWindowWnd* ShowWrongbookTip(HWND owner, const RECT& anchor);
DuiLib::CWindowWnd* ShowWrongbookFixResp(HWND owner, int flag);
// The overlay over the owner titled "TransLayoutFrameWnd" (an existing one is reused).
HWND OpenTransLayout(HWND owner);
void ShowPlayer(HWND owner, const std::string& media);

// Small frames without logic of their own.
int ShowAnnouncement(bool flag, const std::string& text1, const std::string& text2, HWND owner);
void ShowScoreTip(HWND owner);
void ShowScoreRank(HWND owner, const std::string& text1, const std::string& text2);
// The praise pop-up beside the owner's rectangle (left, top, right, bottom): the "good" or the
// "bad" face by the flag.
DuiLib::CWindowWnd* ShowScoreResult(HWND owner, int left, int top, int right, int bottom, bool good);
int ShowUploadLog(HWND owner);
int ShowAppConfig();
int ShowTransGuide(HWND owner);
int ShowEngineConfig();
int ShowDifficultyRate(HWND owner);
DuiLib::CWindowWnd* ShowWordSetting(HWND owner);
DuiLib::CWindowWnd* ShowWordPracSetting(HWND owner, int a, int b);
int ShowWordSel(HWND owner);
// The word entry is handed over as the caller's shared copy.
DuiLib::CWindowWnd* ShowWordTip(HWND owner, const std::shared_ptr<void>& word);
int ShowItemSelect(HWND owner, const std::shared_ptr<void>& item);
HWND ShowTips(HWND owner, int x, int y, const std::string& imageOrText, const std::string& text);
DuiLib::CWindowWnd* ShowNote(HWND owner, const std::string& text1, const std::string& text2, int x, int y,
                             int value, int number);
DuiLib::CWindowWnd* CreateBoardFrame(HWND owner);
DuiLib::CWindowWnd* ShowDistrictSelect(HWND owner, CDistrictSelectCallBack* callback,
                                       const std::string& text1, const std::string& text2);
HWND OpenEduExtLogin(HWND owner, const std::string& text1, const std::string& text2);
// The student-information prompt: the class text, the teacher text and the class's resource id.
DuiLib::CWindowWnd* ShowUpgradeStuInfo(HWND owner, const std::string& classText,
                                       const std::string& teacherText, const std::string& resourceId);
DuiLib::CWindowWnd* ShowPrivacy(HWND owner, const std::string& text, int number);
DuiLib::CWindowWnd* ShowComplain(HWND owner, const std::string& text);
DuiLib::CWindowWnd* ShowIdentify(HWND owner, const std::string& text);
DuiLib::CWindowWnd* ShowComment(HWND owner, const std::string& text);
DuiLib::CWindowWnd* ShowCustomerService();
DuiLib::CWindowWnd* ShowJKReport(HWND ignored, int value);
void ShowStudyInfoItem(HWND owner, const std::string& text1, const std::string& text2);
DuiLib::CWindowWnd* CreateMessageFrame(HWND owner);
DuiLib::CWindowWnd* CreateRemarkWnd(HWND owner);
DuiLib::CWindowWnd* ShowLimitReached(HWND owner);
// The graded-reading notice (CLevelTipsFrame), modal over the owner; its close code.
int ShowLevelTips(HWND owner);
// The study-information list window (CStudyInfoListFrame), without owner, shown modeless.
DuiLib::CWindowWnd* ShowStudyInfoList();

// ---- page windows (frame_util_pages.cpp) ------------------------------------------------
// The windows in which the student works, over the main window's rectangle or the page
// rectangle (FrameState::SetPageRect first). Each answers its frame, or null when none was made.
DuiLib::CWindowWnd* OpenPracticeList(const CString& text);
DuiLib::CWindowWnd* OpenTextList(const CString& text);
DuiLib::CWindowWnd* OpenPracticeItem(const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenSpecialItem(const CString& paper, const CString& text);
DuiLib::CWindowWnd* OpenListenList(const CString& text1, const CString& text2);
DuiLib::CWindowWnd* OpenListenItem(const MainWndMsgParam& request);
// Exam kind 2 opens the mock exam, sized by the program's ExamSimModeVersion.
DuiLib::CWindowWnd* OpenExamineItem(const MainWndMsgParam& request, int examKind, bool resume);
DuiLib::CWindowWnd* OpenVoiceTest(const CString& text1, const CString& text2, const CString& text3,
                                  const CString& text4);
DuiLib::CWindowWnd* OpenFollowList(const CString& text1, const CString& text2);
DuiLib::CWindowWnd* OpenFollowStudy(const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenFollowItem(const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenFollowResult(const MainWndMsgParam& request, const CString& text, bool flagA,
                                     bool flagB);
DuiLib::CWindowWnd* OpenDubPractice(const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenDubResult(const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenDubList();
// The word openers do not read their first value.
DuiLib::CWindowWnd* OpenWordPrac(int first, const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenWordDetail(int first, const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenWordResult(int first, const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenWordList(int first, const MainWndMsgParam& request);
DuiLib::CWindowWnd* OpenSymbolLearn(const CString& text1, const CString& text2);
DuiLib::CWindowWnd* OpenSymbolItem(const CString& text1, const CString& text2, bool flag);
DuiLib::CWindowWnd* OpenSymbolNavi(const MainWndMsgParam& request, int kind);
DuiLib::CWindowWnd* OpenClassroom(const CString& lessonId);
DuiLib::CWindowWnd* OpenStudyPlan();
// The special-training window on the skill module (the level-1 column number).
DuiLib::CWindowWnd* OpenZxxlDetail(int module);
DuiLib::CWindowWnd* OpenCcPaper(const CString& text);
DuiLib::CWindowWnd* OpenCcPaperPrac(const CString& text);

// ---- homework and reading-writing windows (frame_util_pages.cpp) ------------------------
// The notices after a practice; the owner is the practice window that asks.
void ShowHomeworkFeedback(HWND owner, const CString& homeworkId, int value);
int ShowHomeworkFail(HWND owner, const CString& homeworkId);                // 0 shown, -1 not
int ShowHomeworkMultiPractiseTips(HWND owner, const CString& homeworkId);   // -1 not shown, 1, 2
int ShowCountDown(HWND owner, const CString& homeworkId, const CString& text, bool skipChecks, int a, int b,
                  DuiLib::CControlUI* anchor);  // -1 not shown, else the modal result
int ShowLimitTimeTip(HWND owner, const CString& text);
HWND CreateLoadingScoreWnd(HWND owner, const CString& setId, const CString& homeworkId, bool flag);
// The last window CreateLoadingScoreWnd made (kept after it closed), or null.
HWND GetLoadingScoreWnd();
// 0 opened or nothing to open, -1 an essay homework without essay, -2 the preparation failed.
int OpenReadWriteHomework(const CString& homeworkId, HWND owner);
// On a worker: prepares the homework's shared data, then closes the loading window (0 or -2).
void PrepareReadWriteHomework(const CString& homeworkId);
bool OpenHomeworkById(const CString& homeworkId, bool flag);
DuiLib::CWindowWnd* OpenHomeworkHomePage(const CString& text1, const CString& text2, bool flag);
// The essay window; `window` (may be null) learns the frame once it is made (left alone when
// the essay is not opened).
DuiLib::CWindowWnd* OpenEssayPractice(const CString& essayId, bool flag, DuiLib::CWindowWnd** window,
                                      const CString& homeworkId, const CString& examId,
                                      const CString& module);
DuiLib::CWindowWnd* OpenEssayPage(const CString& essayId, bool flag, const CString& homeworkId,
                                  const CString& examId, const CString& module);
DuiLib::CWindowWnd* OpenEssayForExam(const CString& examId, const CString& essayId, bool flag,
                                     const CString& title);
DuiLib::CWindowWnd* OpenWriteHomePage();
DuiLib::CWindowWnd* OpenWriteItem(int kind);  // 0 the practice page, 1 the answer page
DuiLib::CWindowWnd* OpenWriteNavi(int kind);  // 0 the answer sheet, 1 the report
DuiLib::CWindowWnd* OpenWriteSelect(const MainWndMsgParam& request);

// ---- lookups (frame_util.cpp) ----------------------------------------------------------
// The first window titled product name + "-同步练习", "-专项训练", "-练习模式", "-模考模式".
HWND FindPracticeWindow();
bool IsStudyPlanOpen();   // a window of class "StudyPlanFrame"
bool IsZxxlDetailOpen();  // a window of class "ZxxlDetailFrame"
bool IsWindowClassPresent(const char* windowClass);
HWND GetWindowUnderCursor();
void SetWaitCursor();
void SetArrowCursor();

// ---- requests posted to the main window (frame_requests.cpp) ----------------------------
// 1246: wParam a heap CString (a tab name), lParam the flag.
void PostMainMessage1246(const std::string& text, bool flag);
// 1264: wParam a MainWndMsgParam with texts 1, 2, 3 = t1, t3, t2; lParam a MainWndMsgExtra
// with t4 and the byte 2.
void PostOpenModuleItem(const std::string& t1, const std::string& t2, const std::string& t3,
                        const std::string& t4);
// Enables and shows the main window, then posts 1286.
void ShowMainAndWrongbook();
// 1303: wParam a MainWndMsgParam asking for the study plan (follow-up message 1304).
void PostStudyPlanRequest();
// When the study plan window is open: PostStudyPlanRequest and true; else false.
bool ActivateStudyPlan(const std::string& unused1 = "", const std::string& unused2 = "");
// Remembers a window that exists as the current top window (FrameState::currentWindow); any
// other handle is ignored.
void SetCurrentWindow(HWND window);

}  // namespace FrameUtil

// Records every call; answers with the configured results. For tests of code that opens frames.
// Calls may come from pool jobs: they are recorded under a lock, and a test that reads while
// jobs may still call takes a snapshot.
class RecordingFrameUtil : public IFrameUtil {
 public:
  struct Call {
    std::string name;
    std::string text;
    int a = 0;
    int b = 0;
    double score = 0;
  };
  // Written under the lock; the tests read it directly once the calls are made (so it carries no
  // GUARDED_BY: the analysis cannot see that the jobs that call have ended by then).
  std::vector<Call> calls;
  // Appends a call under the lock.
  void Record(Call c) EXCLUDES(callsMutex) {
    vek::MutexLock g(callsMutex);
    calls.push_back(std::move(c));
  }
  std::vector<Call> Snapshot() const EXCLUDES(callsMutex) {
    vek::MutexLock g(callsMutex);
    return calls;
  }
  void ClearCalls() EXCLUDES(callsMutex) {
    vek::MutexLock g(callsMutex);
    calls.clear();
  }
  mutable vek::Mutex callsMutex;
  int loadingResult = 0;
  int bestTipsResult = 0;
  int confirmResult = 0;

  int CloseLoading(int result) override {
    Record({"CloseLoading", "", result});
    return 0;
  }
  void CloseTransLayoutFrame() override { Record({"CloseTransLayoutFrame"}); }
  int ShowLoading(HWND, int mode, int timerId) override {
    Record({"ShowLoading", "", mode, timerId});
    return loadingResult;
  }
  int ShowScoreBestTips(HWND, int tipValue, double score, bool better) override {
    Record({"ShowScoreBestTips", "", tipValue, better ? 1 : 0, score});
    return bestTipsResult;
  }
  void ShowWarning(HWND, int kind, const std::string& text, int displayMs, int, int) override {
    Record({"ShowWarning", text, kind, displayMs});
  }
  void ShowTranslationGuide(HWND) override { Record({"ShowTranslationGuide"}); }
  int ShowConfirm(HWND, const std::string& text, const std::string&, const std::string&, int layout, int,
                  int) override {
    Record({"ShowConfirm", text, layout});
    return confirmResult;
  }
  DuiLib::CWindowWnd* ShowInfo(HWND, const std::string& text, const RECT*, const std::string&, int, int, int page,
                               bool, bool) override {
    Record({"ShowInfo", text, page});
    return nullptr;
  }
};
