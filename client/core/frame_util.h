#pragma once
// FrameUtil: the openers of the client's top-level windows, each under its fixed title, over the
// installed window factory (IWindowOpeners, client/core/window_openers.h: the start-up installs
// the factory of client/app; tests install a recorder or the factory itself): each is the opener
// of WindowOpeners (client/core/window_openers_front.h) over it, for the callers not handed the
// run's openers yet. Without
// one, openers create nothing and answer as when no window could be made. What the openers
// share lives apart: the values they keep between windows in frame_state.h, the window lookups
// in window_lookup.h, the requests posted to the main window in main_requests.h. The window
// kit's helpers over a frame's controls are in client/ui/frame_controls.h, the paper opener that
// reads the paper tables in client/mainframe/examine_handler.h.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/window_openers.h"
#include "platform/win/types.h"

namespace DuiLib {
class CWindowWnd;
class CControlUI;
}  // namespace DuiLib

struct MainWndMsgParam;
class CDistrictSelectCallBack;
class CString;
class WindowOpeners;

namespace FrameUtil {

void Install(IWindowOpeners* impl);  // not owned; null removes it
IWindowOpeners* Current();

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

// ---- page windows (window_openers_front_pages.cpp) ------------------------------------------------
// The windows in which the student works, over the main window's rectangle or the page
// rectangle (FrameState::SetPageRect first, frame_state.h). Each answers its frame, or null when none was made.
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

// ---- homework and reading-writing windows (window_openers_front_pages.cpp) ------------------------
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

}  // namespace FrameUtil
