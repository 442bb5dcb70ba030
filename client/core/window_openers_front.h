#pragma once
// WindowOpeners: the openers of the client's top-level windows over one window factory
// (IWindowOpeners, client/core/window_openers.h). The start-up makes one over the run's factory
// and keeps it in the application context (client/app/app_context.h); the main window and its
// parts, the item windows, the dialogs and the pages the frame makers build get it at
// construction (and hand it to the jobs they start), tests make one over a recorder. Over no factory the openers
// create nothing and answer as when no window could be made. It is a handle: copies open
// through the same factory, which outlives them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/main_window_record.h"
#include "client/core/window_openers.h"
#include "platform/win/types.h"

class CDistrictSelectCallBack;
class CString;

class WindowOpeners {
 public:
  WindowOpeners() = default;
  explicit WindowOpeners(IWindowOpeners* factory) : impl_(factory) {}
  // Over a factory and the run's main window's record (AppContext::mainWindow).
  WindowOpeners(IWindowOpeners* factory, MainWindowRecord* mainWindow) : impl_(factory), main_(mainWindow) {}
  IWindowOpeners* Factory() const { return impl_; }

  // ---- the run's main window ---------------------------------------------------------------
  // Its handle (null before it was created, after it went, and over no record).
  HWND MainWindow() const { return main_ != nullptr ? main_->Get() : nullptr; }
  // The main window notes its handle when created (and null when it goes); over no record it is
  // not kept.
  void NoteMainWindow(HWND handle) const {
    if (main_ != nullptr) main_->Set(handle);
  }
  // The page rectangle of the record, where the page windows open: the window or page that asks
  // for one notes it first (its own rectangle or the main window's); over no record it is not
  // kept and reads empty.
  void NotePageRect(const RECT& rect) const {
    if (main_ != nullptr) main_->SetPageRect(rect);
  }
  RECT PageRect() const { return main_ != nullptr ? main_->PageRect() : RECT{}; }

  // ---- loading window, shutdown and logout ----------------------------------------------
  // Runs the loading window modally over the owner (closed by its own timer with -1 after
  // timeoutMs, 60000 when 0) and answers the code CloseLoading or PostCloseLoading gave. A show
  // delay that is not 0 starts it hidden; it shows itself after the delay (never when -1). -1 at
  // once while the client shuts down. An earlier remembered loading window is minimised and
  // forgotten.
  int ShowLoading(HWND owner, int showDelayMs, int timeoutMs) const;
  // ShowLoading(owner, 0, 0) whose window is handed to `created` (on the UI thread) before its
  // modal loop runs; the caller closes that window itself.
  int ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) const;
  // The loading window with a text, width x height, without a time-out.
  int ShowLoadingWithText(HWND owner, int width, int height, const std::string& text) const;
  // From any thread: closes the remembered loading window with the code, waiting up to about
  // 2 s for one to exist.
  int CloseLoading(int code) const;
  // On the UI thread: closes the remembered loading window at once, when there is one.
  void PostCloseLoading(int code) const;
  // The loading window that is open now, or null.
  HWND GetLoadingWindow() const;
  // The loading window, else the visible main window, else the open practice window.
  HWND GetActiveOwnerWindow() const;
  // An outside page in the user's browser (WebLinks::OpenWebLink checks the address first): the
  // factory's opener of outside pages; over no factory the desktop's. True when it was handed over.
  bool OpenWebPage(const std::string& url) const;
  // Ends the process; with relogin a new instance is started with the argument "relogin" first.
  void Shutdown(bool relogin) const;
  // 0 without network, 1 when the user waits for pending uploads; otherwise logs out and
  // restarts into the login window.
  int Logout() const;

  // ---- application windows ---------------------------------------------------------------
  DuiLib::CWindowWnd* OpenStartup() const;
  void OpenLogin(int code, const std::string& message) const;
  HWND OpenMainFrame() const;
  void OpenPaperCheck() const;
  bool OpenEngineTest(const std::string& text, bool flag) const;

  // ---- small frames ------------------------------------------------------------------------
  void CloseTransLayoutFrame() const;
  int ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) const;
  void ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) const;
  void ShowTranslationGuide(HWND parent) const;
  // The info box (page of "tbInfo"; the centre flag wraps the message in "{g 1}" .. "{/g}"),
  // its client area width x height (-1 keeps the layout's). Modal: runs it and answers null once
  // it closed. Otherwise answers the open frame (it deletes itself when closed; do not keep it).
  DuiLib::CWindowWnd* ShowInfo(HWND parent, const std::string& message, const std::string& button, int width,
                               int height, int page, bool centre, bool modal) const;
  // ShowInfo with the message's text padding (left, top, right, bottom).
  DuiLib::CWindowWnd* ShowInfoPadded(HWND parent, const std::string& message, const RECT& padding,
                                     const std::string& button, int width, int height, int page, bool centre,
                                     bool modal) const;
  // The confirm box: 1 when OK was pressed, 0 for cancel or any other end. The layout number and
  // the two values are the OK button's look, the cancel button's look and the mode.
  int ShowConfirm(HWND owner, const std::string& text, const std::string& button1, const std::string& button2,
                  int layout, int value1, int value2) const;
  // The wrong-answer book toast at the bottom of the owner: "%d道题已加入错题本", or
  // "错题已加入错题本" for a count of 0; 3 s.
  void ShowWrongbookToast(HWND owner, int count) const;
  // The download window of a paper, modal: 0 the package is ready, 1 cancelled, -1 the download
  // failed, -2 the unpacking failed. The modeless form returns the frame. The window is
  // remembered in DownloadState::downloadWindow (client/server), kept after it closed.
  int ShowDownload(HWND owner, const std::string& paperId) const;
  DuiLib::CWindowWnd* ShowDownloadModeless(HWND owner, const std::string& paperId) const;
  // The listening selection of a paper, modal, 68 pixels per section type (at most 4) + 58.
  void ShowListenSelect(const std::string& paperId, const std::string& text) const;
  int ListenSelectHeight(int sectionTypes) const;
  // The disclaimer of the "Practice", "Follow" and "Text" modules, unless the user confirmed it.
  void ShowDisclaimer(HWND owner, const std::string& module, int flag) const;

  // ShowInfo whose texts are handed over once the window exists, with the first label's padding.
  DuiLib::CWindowWnd* ShowInfoEx(HWND parent, const std::string& message, const RECT& padding,
                                 const std::string& button, int width, int height, int page, bool centre,
                                 bool modal) const;
  // True when the paper is ready: at once when its package checks out and it is unpacked, else
  // after a download window that ended with 0; the failures ask whether to try again.
  bool AskRetryDownload(HWND owner, const std::string& paperId) const;
  // The import progress of the files under the main window, modal; `window` learns its handle
  // before the modal loop runs.
  int ShowImportProgress(const std::vector<std::string>& files, HWND* window) const;
  int ShowImportFailList(const std::vector<std::string>& list) const;
  // "cancel", "no" or "yes" (mode: the stored practice mode, 3 when none).
  std::string AskResumePractice(const std::string& paperId, int& mode, const std::string& homeworkId) const;
  HWND ShowMeInfo(HWND owner, DuiLib::CControlUI* anchor) const;
  void ShowWebViewFontConfig(HWND owner, DuiLib::CControlUI* anchor) const;
  DuiLib::CWindowWnd* ShowWrongbookTip(HWND owner, const RECT& anchor) const;
  DuiLib::CWindowWnd* ShowWrongbookFixResp(HWND owner, int flag) const;
  // The overlay over the owner titled "TransLayoutFrameWnd" (an existing one is reused).
  HWND OpenTransLayout(HWND owner) const;
  void ShowPlayer(HWND owner, const std::string& media) const;

  // Small frames without logic of their own.
  int ShowAnnouncement(bool flag, const std::string& text1, const std::string& text2, HWND owner) const;
  void ShowScoreTip(HWND owner) const;
  void ShowScoreRank(HWND owner, const std::string& text1, const std::string& text2) const;
  // The praise pop-up beside the owner's rectangle (left, top, right, bottom): the "good" or the
  // "bad" face by the flag.
  DuiLib::CWindowWnd* ShowScoreResult(HWND owner, int left, int top, int right, int bottom, bool good) const;
  int ShowUploadLog(HWND owner) const;
  int ShowAppConfig() const;
  int ShowTransGuide(HWND owner) const;
  int ShowEngineConfig() const;
  int ShowDifficultyRate(HWND owner) const;
  DuiLib::CWindowWnd* ShowWordSetting(HWND owner) const;
  DuiLib::CWindowWnd* ShowWordPracSetting(HWND owner, int a, int b) const;
  int ShowWordSel(HWND owner) const;
  // The word entry is handed over as the caller's shared copy.
  DuiLib::CWindowWnd* ShowWordTip(HWND owner, const std::shared_ptr<void>& word) const;
  int ShowItemSelect(HWND owner, const std::shared_ptr<void>& item) const;
  HWND ShowTips(HWND owner, int x, int y, const std::string& imageOrText, const std::string& text) const;
  DuiLib::CWindowWnd* ShowNote(HWND owner, const std::string& text1, const std::string& text2, int x, int y, int value,
                               int number) const;
  DuiLib::CWindowWnd* CreateBoardFrame(HWND owner) const;
  DuiLib::CWindowWnd* ShowDistrictSelect(HWND owner, CDistrictSelectCallBack* callback, const std::string& text1,
                                         const std::string& text2) const;
  HWND OpenEduExtLogin(HWND owner, const std::string& text1, const std::string& text2) const;
  // The student-information prompt: the class text, the teacher text and the class's resource id.
  DuiLib::CWindowWnd* ShowUpgradeStuInfo(HWND owner, const std::string& classText, const std::string& teacherText,
                                         const std::string& resourceId) const;
  DuiLib::CWindowWnd* ShowPrivacy(HWND owner, const std::string& text, int number) const;
  DuiLib::CWindowWnd* ShowComplain(HWND owner, const std::string& text) const;
  DuiLib::CWindowWnd* ShowIdentify(HWND owner, const std::string& text) const;
  DuiLib::CWindowWnd* ShowComment(HWND owner, const std::string& text) const;
  DuiLib::CWindowWnd* ShowCustomerService() const;
  DuiLib::CWindowWnd* ShowJKReport(HWND ignored, int value) const;
  void ShowStudyInfoItem(HWND owner, const std::string& text1, const std::string& text2) const;
  DuiLib::CWindowWnd* CreateMessageFrame(HWND owner) const;
  DuiLib::CWindowWnd* CreateRemarkWnd(HWND owner) const;
  DuiLib::CWindowWnd* ShowLimitReached(HWND owner) const;
  // The graded-reading notice (CLevelTipsFrame), modal over the owner; its close code.
  int ShowLevelTips(HWND owner) const;
  // The study-information list window (CStudyInfoListFrame), without owner, shown modeless.
  DuiLib::CWindowWnd* ShowStudyInfoList() const;

  // ---- page windows (window_openers_front_pages.cpp) ------------------------------------------------
  // The windows in which the student works, over the main window's rectangle or the page
  // rectangle (NotePageRect first). Each answers its frame, or null when none was made.
  DuiLib::CWindowWnd* OpenPracticeList(const CString& text) const;
  DuiLib::CWindowWnd* OpenTextList(const CString& text) const;
  DuiLib::CWindowWnd* OpenPracticeItem(const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenSpecialItem(const CString& paper, const CString& text) const;
  DuiLib::CWindowWnd* OpenListenList(const CString& text1, const CString& text2) const;
  DuiLib::CWindowWnd* OpenListenItem(const MainWndMsgParam& request) const;
  // Exam kind 2 opens the mock exam, sized by the program's ExamSimModeVersion.
  DuiLib::CWindowWnd* OpenExamineItem(const MainWndMsgParam& request, int examKind, bool resume) const;
  DuiLib::CWindowWnd* OpenVoiceTest(const CString& text1, const CString& text2, const CString& text3,
                                    const CString& text4) const;
  DuiLib::CWindowWnd* OpenFollowList(const CString& text1, const CString& text2) const;
  DuiLib::CWindowWnd* OpenFollowStudy(const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenFollowItem(const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenFollowResult(const MainWndMsgParam& request, const CString& text, bool flagA,
                                       bool flagB) const;
  DuiLib::CWindowWnd* OpenDubPractice(const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenDubResult(const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenDubList() const;
  // The word openers do not read their first value.
  DuiLib::CWindowWnd* OpenWordPrac(int first, const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenWordDetail(int first, const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenWordResult(int first, const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenWordList(int first, const MainWndMsgParam& request) const;
  DuiLib::CWindowWnd* OpenSymbolLearn(const CString& text1, const CString& text2) const;
  DuiLib::CWindowWnd* OpenSymbolItem(const CString& text1, const CString& text2, bool flag) const;
  DuiLib::CWindowWnd* OpenSymbolNavi(const MainWndMsgParam& request, int kind) const;
  DuiLib::CWindowWnd* OpenClassroom(const CString& lessonId) const;
  DuiLib::CWindowWnd* OpenStudyPlan() const;
  // The special-training window on the skill module (the level-1 column number).
  DuiLib::CWindowWnd* OpenZxxlDetail(int module) const;
  DuiLib::CWindowWnd* OpenCcPaper(const CString& text) const;
  DuiLib::CWindowWnd* OpenCcPaperPrac(const CString& text) const;

  // ---- homework and reading-writing windows (window_openers_front_pages.cpp) ------------------------
  // The notices after a practice; the owner is the practice window that asks.
  void ShowHomeworkFeedback(HWND owner, const CString& homeworkId, int value) const;
  int ShowHomeworkFail(HWND owner, const CString& homeworkId) const;               // 0 shown, -1 not
  int ShowHomeworkMultiPractiseTips(HWND owner, const CString& homeworkId) const;  // -1 not shown, 1, 2
  int ShowCountDown(HWND owner, const CString& homeworkId, const CString& text, bool skipChecks, int a, int b,
                    DuiLib::CControlUI* anchor) const;  // -1 not shown, else the modal result
  int ShowLimitTimeTip(HWND owner, const CString& text) const;
  HWND CreateLoadingScoreWnd(HWND owner, const CString& setId, const CString& homeworkId, bool flag) const;
  // The last window CreateLoadingScoreWnd made (kept after it closed), or null.
  HWND GetLoadingScoreWnd() const;
  // 0 opened or nothing to open, -1 an essay homework without essay, -2 the preparation failed.
  int OpenReadWriteHomework(const CString& homeworkId, HWND owner) const;
  // On a worker: prepares the homework's shared data, then closes the loading window (0 or -2).
  void PrepareReadWriteHomework(const CString& homeworkId) const;
  bool OpenHomeworkById(const CString& homeworkId, bool flag) const;
  DuiLib::CWindowWnd* OpenHomeworkHomePage(const CString& text1, const CString& text2, bool flag) const;
  // The essay window; `window` (may be null) learns the frame once it is made (left alone when
  // the essay is not opened).
  DuiLib::CWindowWnd* OpenEssayPractice(const CString& essayId, bool flag, DuiLib::CWindowWnd** window,
                                        const CString& homeworkId, const CString& examId, const CString& module) const;
  DuiLib::CWindowWnd* OpenEssayPage(const CString& essayId, bool flag, const CString& homeworkId, const CString& examId,
                                    const CString& module) const;
  DuiLib::CWindowWnd* OpenEssayForExam(const CString& examId, const CString& essayId, bool flag,
                                       const CString& title) const;
  DuiLib::CWindowWnd* OpenWriteHomePage() const;
  DuiLib::CWindowWnd* OpenWriteItem(int kind) const;  // 0 the practice page, 1 the answer page
  DuiLib::CWindowWnd* OpenWriteNavi(int kind) const;  // 0 the answer sheet, 1 the report
  DuiLib::CWindowWnd* OpenWriteSelect(const MainWndMsgParam& request) const;

 private:
  IWindowOpeners* impl_ = nullptr;  // not owned
  MainWindowRecord* main_ = nullptr;  // not owned: the run's, which outlives its openers
};
