// FrameUtil's openers: each is the opener of a WindowOpeners over the installed factory.
#include "client/core/frame_util.h"

#include <atomic>

#include "client/core/window_openers_front.h"

namespace {
std::atomic<IWindowOpeners*> g_impl{nullptr};
}

void FrameUtil::Install(IWindowOpeners* impl) { g_impl.store(impl); }
IWindowOpeners* FrameUtil::Current() { return g_impl.load(); }

int FrameUtil::ShowLoading(HWND owner, int showDelayMs, int timeoutMs) {
  return WindowOpeners(Current()).ShowLoading(owner, showDelayMs, timeoutMs);
}
int FrameUtil::ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) {
  return WindowOpeners(Current()).ShowLoadingFor(owner, created);
}
int FrameUtil::ShowLoadingWithText(HWND owner, int width, int height, const std::string& text) {
  return WindowOpeners(Current()).ShowLoadingWithText(owner, width, height, text);
}
int FrameUtil::CloseLoading(int code) { return WindowOpeners(Current()).CloseLoading(code); }
void FrameUtil::PostCloseLoading(int code) { return WindowOpeners(Current()).PostCloseLoading(code); }
HWND FrameUtil::GetLoadingWindow() { return WindowOpeners(Current()).GetLoadingWindow(); }
HWND FrameUtil::GetActiveOwnerWindow() { return WindowOpeners(Current()).GetActiveOwnerWindow(); }
void FrameUtil::Shutdown(bool relogin) { return WindowOpeners(Current()).Shutdown(relogin); }
int FrameUtil::Logout() { return WindowOpeners(Current()).Logout(); }
DuiLib::CWindowWnd* FrameUtil::OpenStartup() { return WindowOpeners(Current()).OpenStartup(); }
void FrameUtil::OpenLogin(int code, const std::string& message) {
  return WindowOpeners(Current()).OpenLogin(code, message);
}
HWND FrameUtil::OpenMainFrame() { return WindowOpeners(Current()).OpenMainFrame(); }
void FrameUtil::OpenPaperCheck() { return WindowOpeners(Current()).OpenPaperCheck(); }
bool FrameUtil::OpenEngineTest(const std::string& text, bool flag) {
  return WindowOpeners(Current()).OpenEngineTest(text, flag);
}
void FrameUtil::CloseTransLayoutFrame() { return WindowOpeners(Current()).CloseTransLayoutFrame(); }
int FrameUtil::ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) {
  return WindowOpeners(Current()).ShowScoreBestTips(parent, tipValue, score, better);
}
void FrameUtil::ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) {
  return WindowOpeners(Current()).ShowWarning(parent, kind, text, displayMs, width, height);
}
void FrameUtil::ShowTranslationGuide(HWND parent) { return WindowOpeners(Current()).ShowTranslationGuide(parent); }
DuiLib::CWindowWnd* FrameUtil::ShowInfo(HWND parent, const std::string& message, const std::string& button, int width,
                                        int height, int page, bool centre, bool modal) {
  return WindowOpeners(Current()).ShowInfo(parent, message, button, width, height, page, centre, modal);
}
DuiLib::CWindowWnd* FrameUtil::ShowInfoPadded(HWND parent, const std::string& message, const RECT& padding,
                                              const std::string& button, int width, int height, int page, bool centre,
                                              bool modal) {
  return WindowOpeners(Current()).ShowInfoPadded(parent, message, padding, button, width, height, page, centre, modal);
}
int FrameUtil::ShowConfirm(HWND owner, const std::string& text, const std::string& button1, const std::string& button2,
                           int layout, int value1, int value2) {
  return WindowOpeners(Current()).ShowConfirm(owner, text, button1, button2, layout, value1, value2);
}
void FrameUtil::ShowWrongbookToast(HWND owner, int count) {
  return WindowOpeners(Current()).ShowWrongbookToast(owner, count);
}
int FrameUtil::ShowDownload(HWND owner, const std::string& paperId) {
  return WindowOpeners(Current()).ShowDownload(owner, paperId);
}
DuiLib::CWindowWnd* FrameUtil::ShowDownloadModeless(HWND owner, const std::string& paperId) {
  return WindowOpeners(Current()).ShowDownloadModeless(owner, paperId);
}
void FrameUtil::ShowListenSelect(const std::string& paperId, const std::string& text) {
  return WindowOpeners(Current()).ShowListenSelect(paperId, text);
}
int FrameUtil::ListenSelectHeight(int sectionTypes) {
  return WindowOpeners(Current()).ListenSelectHeight(sectionTypes);
}
void FrameUtil::ShowDisclaimer(HWND owner, const std::string& module, int flag) {
  return WindowOpeners(Current()).ShowDisclaimer(owner, module, flag);
}
DuiLib::CWindowWnd* FrameUtil::ShowInfoEx(HWND parent, const std::string& message, const RECT& padding,
                                          const std::string& button, int width, int height, int page, bool centre,
                                          bool modal) {
  return WindowOpeners(Current()).ShowInfoEx(parent, message, padding, button, width, height, page, centre, modal);
}
bool FrameUtil::AskRetryDownload(HWND owner, const std::string& paperId) {
  return WindowOpeners(Current()).AskRetryDownload(owner, paperId);
}
int FrameUtil::ShowImportProgress(const std::vector<std::string>& files, HWND* window) {
  return WindowOpeners(Current()).ShowImportProgress(files, window);
}
int FrameUtil::ShowImportFailList(const std::vector<std::string>& list) {
  return WindowOpeners(Current()).ShowImportFailList(list);
}
std::string FrameUtil::AskResumePractice(const std::string& paperId, int& mode, const std::string& homeworkId) {
  return WindowOpeners(Current()).AskResumePractice(paperId, mode, homeworkId);
}
HWND FrameUtil::ShowMeInfo(HWND owner, DuiLib::CControlUI* anchor) {
  return WindowOpeners(Current()).ShowMeInfo(owner, anchor);
}
void FrameUtil::ShowWebViewFontConfig(HWND owner, DuiLib::CControlUI* anchor) {
  return WindowOpeners(Current()).ShowWebViewFontConfig(owner, anchor);
}
DuiLib::CWindowWnd* FrameUtil::ShowWrongbookTip(HWND owner, const RECT& anchor) {
  return WindowOpeners(Current()).ShowWrongbookTip(owner, anchor);
}
DuiLib::CWindowWnd* FrameUtil::ShowWrongbookFixResp(HWND owner, int flag) {
  return WindowOpeners(Current()).ShowWrongbookFixResp(owner, flag);
}
HWND FrameUtil::OpenTransLayout(HWND owner) { return WindowOpeners(Current()).OpenTransLayout(owner); }
void FrameUtil::ShowPlayer(HWND owner, const std::string& media) {
  return WindowOpeners(Current()).ShowPlayer(owner, media);
}
int FrameUtil::ShowAnnouncement(bool flag, const std::string& text1, const std::string& text2, HWND owner) {
  return WindowOpeners(Current()).ShowAnnouncement(flag, text1, text2, owner);
}
void FrameUtil::ShowScoreTip(HWND owner) { return WindowOpeners(Current()).ShowScoreTip(owner); }
void FrameUtil::ShowScoreRank(HWND owner, const std::string& text1, const std::string& text2) {
  return WindowOpeners(Current()).ShowScoreRank(owner, text1, text2);
}
DuiLib::CWindowWnd* FrameUtil::ShowScoreResult(HWND owner, int left, int top, int right, int bottom, bool good) {
  return WindowOpeners(Current()).ShowScoreResult(owner, left, top, right, bottom, good);
}
int FrameUtil::ShowUploadLog(HWND owner) { return WindowOpeners(Current()).ShowUploadLog(owner); }
int FrameUtil::ShowAppConfig() { return WindowOpeners(Current()).ShowAppConfig(); }
int FrameUtil::ShowTransGuide(HWND owner) { return WindowOpeners(Current()).ShowTransGuide(owner); }
int FrameUtil::ShowEngineConfig() { return WindowOpeners(Current()).ShowEngineConfig(); }
int FrameUtil::ShowDifficultyRate(HWND owner) { return WindowOpeners(Current()).ShowDifficultyRate(owner); }
DuiLib::CWindowWnd* FrameUtil::ShowWordSetting(HWND owner) { return WindowOpeners(Current()).ShowWordSetting(owner); }
DuiLib::CWindowWnd* FrameUtil::ShowWordPracSetting(HWND owner, int a, int b) {
  return WindowOpeners(Current()).ShowWordPracSetting(owner, a, b);
}
int FrameUtil::ShowWordSel(HWND owner) { return WindowOpeners(Current()).ShowWordSel(owner); }
DuiLib::CWindowWnd* FrameUtil::ShowWordTip(HWND owner, const std::shared_ptr<void>& word) {
  return WindowOpeners(Current()).ShowWordTip(owner, word);
}
int FrameUtil::ShowItemSelect(HWND owner, const std::shared_ptr<void>& item) {
  return WindowOpeners(Current()).ShowItemSelect(owner, item);
}
HWND FrameUtil::ShowTips(HWND owner, int x, int y, const std::string& imageOrText, const std::string& text) {
  return WindowOpeners(Current()).ShowTips(owner, x, y, imageOrText, text);
}
DuiLib::CWindowWnd* FrameUtil::ShowNote(HWND owner, const std::string& text1, const std::string& text2, int x, int y,
                                        int value, int number) {
  return WindowOpeners(Current()).ShowNote(owner, text1, text2, x, y, value, number);
}
DuiLib::CWindowWnd* FrameUtil::CreateBoardFrame(HWND owner) { return WindowOpeners(Current()).CreateBoardFrame(owner); }
DuiLib::CWindowWnd* FrameUtil::ShowDistrictSelect(HWND owner, CDistrictSelectCallBack* callback,
                                                  const std::string& text1, const std::string& text2) {
  return WindowOpeners(Current()).ShowDistrictSelect(owner, callback, text1, text2);
}
HWND FrameUtil::OpenEduExtLogin(HWND owner, const std::string& text1, const std::string& text2) {
  return WindowOpeners(Current()).OpenEduExtLogin(owner, text1, text2);
}
DuiLib::CWindowWnd* FrameUtil::ShowUpgradeStuInfo(HWND owner, const std::string& classText,
                                                  const std::string& teacherText, const std::string& resourceId) {
  return WindowOpeners(Current()).ShowUpgradeStuInfo(owner, classText, teacherText, resourceId);
}
DuiLib::CWindowWnd* FrameUtil::ShowPrivacy(HWND owner, const std::string& text, int number) {
  return WindowOpeners(Current()).ShowPrivacy(owner, text, number);
}
DuiLib::CWindowWnd* FrameUtil::ShowComplain(HWND owner, const std::string& text) {
  return WindowOpeners(Current()).ShowComplain(owner, text);
}
DuiLib::CWindowWnd* FrameUtil::ShowIdentify(HWND owner, const std::string& text) {
  return WindowOpeners(Current()).ShowIdentify(owner, text);
}
DuiLib::CWindowWnd* FrameUtil::ShowComment(HWND owner, const std::string& text) {
  return WindowOpeners(Current()).ShowComment(owner, text);
}
DuiLib::CWindowWnd* FrameUtil::ShowCustomerService() { return WindowOpeners(Current()).ShowCustomerService(); }
DuiLib::CWindowWnd* FrameUtil::ShowJKReport(HWND ignored, int value) {
  return WindowOpeners(Current()).ShowJKReport(ignored, value);
}
void FrameUtil::ShowStudyInfoItem(HWND owner, const std::string& text1, const std::string& text2) {
  return WindowOpeners(Current()).ShowStudyInfoItem(owner, text1, text2);
}
DuiLib::CWindowWnd* FrameUtil::CreateMessageFrame(HWND owner) {
  return WindowOpeners(Current()).CreateMessageFrame(owner);
}
DuiLib::CWindowWnd* FrameUtil::CreateRemarkWnd(HWND owner) { return WindowOpeners(Current()).CreateRemarkWnd(owner); }
DuiLib::CWindowWnd* FrameUtil::ShowLimitReached(HWND owner) { return WindowOpeners(Current()).ShowLimitReached(owner); }
int FrameUtil::ShowLevelTips(HWND owner) { return WindowOpeners(Current()).ShowLevelTips(owner); }
DuiLib::CWindowWnd* FrameUtil::ShowStudyInfoList() { return WindowOpeners(Current()).ShowStudyInfoList(); }
DuiLib::CWindowWnd* FrameUtil::OpenPracticeList(const CString& text) {
  return WindowOpeners(Current()).OpenPracticeList(text);
}
DuiLib::CWindowWnd* FrameUtil::OpenTextList(const CString& text) { return WindowOpeners(Current()).OpenTextList(text); }
DuiLib::CWindowWnd* FrameUtil::OpenPracticeItem(const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenPracticeItem(request);
}
DuiLib::CWindowWnd* FrameUtil::OpenSpecialItem(const CString& paper, const CString& text) {
  return WindowOpeners(Current()).OpenSpecialItem(paper, text);
}
DuiLib::CWindowWnd* FrameUtil::OpenListenList(const CString& text1, const CString& text2) {
  return WindowOpeners(Current()).OpenListenList(text1, text2);
}
DuiLib::CWindowWnd* FrameUtil::OpenListenItem(const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenListenItem(request);
}
DuiLib::CWindowWnd* FrameUtil::OpenExamineItem(const MainWndMsgParam& request, int examKind, bool resume) {
  return WindowOpeners(Current()).OpenExamineItem(request, examKind, resume);
}
DuiLib::CWindowWnd* FrameUtil::OpenVoiceTest(const CString& text1, const CString& text2, const CString& text3,
                                             const CString& text4) {
  return WindowOpeners(Current()).OpenVoiceTest(text1, text2, text3, text4);
}
DuiLib::CWindowWnd* FrameUtil::OpenFollowList(const CString& text1, const CString& text2) {
  return WindowOpeners(Current()).OpenFollowList(text1, text2);
}
DuiLib::CWindowWnd* FrameUtil::OpenFollowStudy(const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenFollowStudy(request);
}
DuiLib::CWindowWnd* FrameUtil::OpenFollowItem(const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenFollowItem(request);
}
DuiLib::CWindowWnd* FrameUtil::OpenFollowResult(const MainWndMsgParam& request, const CString& text, bool flagA,
                                                bool flagB) {
  return WindowOpeners(Current()).OpenFollowResult(request, text, flagA, flagB);
}
DuiLib::CWindowWnd* FrameUtil::OpenDubPractice(const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenDubPractice(request);
}
DuiLib::CWindowWnd* FrameUtil::OpenDubResult(const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenDubResult(request);
}
DuiLib::CWindowWnd* FrameUtil::OpenDubList() { return WindowOpeners(Current()).OpenDubList(); }
DuiLib::CWindowWnd* FrameUtil::OpenWordPrac(int first, const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenWordPrac(first, request);
}
DuiLib::CWindowWnd* FrameUtil::OpenWordDetail(int first, const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenWordDetail(first, request);
}
DuiLib::CWindowWnd* FrameUtil::OpenWordResult(int first, const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenWordResult(first, request);
}
DuiLib::CWindowWnd* FrameUtil::OpenWordList(int first, const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenWordList(first, request);
}
DuiLib::CWindowWnd* FrameUtil::OpenSymbolLearn(const CString& text1, const CString& text2) {
  return WindowOpeners(Current()).OpenSymbolLearn(text1, text2);
}
DuiLib::CWindowWnd* FrameUtil::OpenSymbolItem(const CString& text1, const CString& text2, bool flag) {
  return WindowOpeners(Current()).OpenSymbolItem(text1, text2, flag);
}
DuiLib::CWindowWnd* FrameUtil::OpenSymbolNavi(const MainWndMsgParam& request, int kind) {
  return WindowOpeners(Current()).OpenSymbolNavi(request, kind);
}
DuiLib::CWindowWnd* FrameUtil::OpenClassroom(const CString& lessonId) {
  return WindowOpeners(Current()).OpenClassroom(lessonId);
}
DuiLib::CWindowWnd* FrameUtil::OpenStudyPlan() { return WindowOpeners(Current()).OpenStudyPlan(); }
DuiLib::CWindowWnd* FrameUtil::OpenZxxlDetail(int module) { return WindowOpeners(Current()).OpenZxxlDetail(module); }
DuiLib::CWindowWnd* FrameUtil::OpenCcPaper(const CString& text) { return WindowOpeners(Current()).OpenCcPaper(text); }
DuiLib::CWindowWnd* FrameUtil::OpenCcPaperPrac(const CString& text) {
  return WindowOpeners(Current()).OpenCcPaperPrac(text);
}
void FrameUtil::ShowHomeworkFeedback(HWND owner, const CString& homeworkId, int value) {
  return WindowOpeners(Current()).ShowHomeworkFeedback(owner, homeworkId, value);
}
int FrameUtil::ShowHomeworkFail(HWND owner, const CString& homeworkId) {
  return WindowOpeners(Current()).ShowHomeworkFail(owner, homeworkId);
}
int FrameUtil::ShowHomeworkMultiPractiseTips(HWND owner, const CString& homeworkId) {
  return WindowOpeners(Current()).ShowHomeworkMultiPractiseTips(owner, homeworkId);
}
int FrameUtil::ShowCountDown(HWND owner, const CString& homeworkId, const CString& text, bool skipChecks, int a, int b,
                             DuiLib::CControlUI* anchor) {
  return WindowOpeners(Current()).ShowCountDown(owner, homeworkId, text, skipChecks, a, b, anchor);
}
int FrameUtil::ShowLimitTimeTip(HWND owner, const CString& text) {
  return WindowOpeners(Current()).ShowLimitTimeTip(owner, text);
}
HWND FrameUtil::CreateLoadingScoreWnd(HWND owner, const CString& setId, const CString& homeworkId, bool flag) {
  return WindowOpeners(Current()).CreateLoadingScoreWnd(owner, setId, homeworkId, flag);
}
HWND FrameUtil::GetLoadingScoreWnd() { return WindowOpeners(Current()).GetLoadingScoreWnd(); }
int FrameUtil::OpenReadWriteHomework(const CString& homeworkId, HWND owner) {
  return WindowOpeners(Current()).OpenReadWriteHomework(homeworkId, owner);
}
void FrameUtil::PrepareReadWriteHomework(const CString& homeworkId) {
  return WindowOpeners(Current()).PrepareReadWriteHomework(homeworkId);
}
bool FrameUtil::OpenHomeworkById(const CString& homeworkId, bool flag) {
  return WindowOpeners(Current()).OpenHomeworkById(homeworkId, flag);
}
DuiLib::CWindowWnd* FrameUtil::OpenHomeworkHomePage(const CString& text1, const CString& text2, bool flag) {
  return WindowOpeners(Current()).OpenHomeworkHomePage(text1, text2, flag);
}
DuiLib::CWindowWnd* FrameUtil::OpenEssayPractice(const CString& essayId, bool flag, DuiLib::CWindowWnd** window,
                                                 const CString& homeworkId, const CString& examId,
                                                 const CString& module) {
  return WindowOpeners(Current()).OpenEssayPractice(essayId, flag, window, homeworkId, examId, module);
}
DuiLib::CWindowWnd* FrameUtil::OpenEssayPage(const CString& essayId, bool flag, const CString& homeworkId,
                                             const CString& examId, const CString& module) {
  return WindowOpeners(Current()).OpenEssayPage(essayId, flag, homeworkId, examId, module);
}
DuiLib::CWindowWnd* FrameUtil::OpenEssayForExam(const CString& examId, const CString& essayId, bool flag,
                                                const CString& title) {
  return WindowOpeners(Current()).OpenEssayForExam(examId, essayId, flag, title);
}
DuiLib::CWindowWnd* FrameUtil::OpenWriteHomePage() { return WindowOpeners(Current()).OpenWriteHomePage(); }
DuiLib::CWindowWnd* FrameUtil::OpenWriteItem(int kind) { return WindowOpeners(Current()).OpenWriteItem(kind); }
DuiLib::CWindowWnd* FrameUtil::OpenWriteNavi(int kind) { return WindowOpeners(Current()).OpenWriteNavi(kind); }
DuiLib::CWindowWnd* FrameUtil::OpenWriteSelect(const MainWndMsgParam& request) {
  return WindowOpeners(Current()).OpenWriteSelect(request);
}
