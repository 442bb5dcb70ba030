// FrameUtil's page and homework openers: each hands its values to the installed factory through
// one entry, named by the opener; without a factory (or one that does not know the opener) the
// opener answers as when no window could be made.
#include <utility>

#include "client/core/frame_state.h"
#include "client/core/frame_util.h"
#include "client/core/main_wnd_records.h"

using DuiLib::CWindowWnd;

namespace {

// Takes the call by value, lets the factory write its answer into that copy and returns it. Fields
// the factory does not write keep what they held on entry, which Result relies on for its
// fallback.
PageCall Run(const char* opener, PageCall call) {
  if (IWindowOpeners* impl = FrameUtil::Current()) impl->OpenPage(opener, call);
  return call;
}

// For openers that answer with a frame. Moving the call spares a second copy of its text and
// number lists.
CWindowWnd* Frame(const char* opener, PageCall call) { return Run(opener, std::move(call)).frame; }

// The opener's number; `fallback` when nothing answered.
int Result(const char* opener, PageCall call, int fallback) {
  // Must be set before Run: with no factory, or one that leaves the result alone, this value comes
  // back unchanged.
  call.result = fallback;
  return Run(opener, std::move(call)).result;
}

// Converts the texts to std::string in the order given, and the factory finds them by that
// position. The list holds pointers because an initializer_list of CString would copy each string
// first; every pointer is dereferenced, so none may be null.
std::vector<std::string> Texts(std::initializer_list<const CString*> texts) {
  std::vector<std::string> out;
  for (const CString* t : texts) out.push_back(t->str());
  return out;
}

}  // namespace

// ---- page windows --------------------------------------------------------------------------------

CWindowWnd* FrameUtil::OpenPracticeList(const CString& text) {
  // Designated initialisers leave the fields not named at PageCall's defaults. They must follow
  // the order in which PageCall declares its members, so a new field has to be placed accordingly
  // in these calls.
  return Frame("OpenPracticeList", {.texts = Texts({&text})});
}
CWindowWnd* FrameUtil::OpenTextList(const CString& text) { return Frame("OpenTextList", {.texts = Texts({&text})}); }
// The request is passed by address, not copied into the call. The pointer is good only while the
// caller's object lives, so anything needed after the opener returns has to be copied out of it.
CWindowWnd* FrameUtil::OpenPracticeItem(const MainWndMsgParam& request) {
  return Frame("OpenPracticeItem", {.request = &request});
}
CWindowWnd* FrameUtil::OpenSpecialItem(const CString& paper, const CString& text) {
  return Frame("OpenSpecialItem", {.texts = Texts({&paper, &text})});
}
CWindowWnd* FrameUtil::OpenListenList(const CString& text1, const CString& text2) {
  return Frame("OpenListenList", {.texts = Texts({&text1, &text2})});
}
CWindowWnd* FrameUtil::OpenListenItem(const MainWndMsgParam& request) {
  return Frame("OpenListenItem", {.request = &request});
}
// The numbers are the exam kind followed by the resume flag: kind 2 with resume set is sent as {2,
// 1}.
CWindowWnd* FrameUtil::OpenExamineItem(const MainWndMsgParam& request, int examKind, bool resume) {
  return Frame("OpenExamineItem", {.request = &request, .numbers = {examKind, resume ? 1 : 0}});
}
CWindowWnd* FrameUtil::OpenVoiceTest(const CString& text1, const CString& text2, const CString& text3,
                                     const CString& text4) {
  return Frame("OpenVoiceTest", {.texts = Texts({&text1, &text2, &text3, &text4})});
}
CWindowWnd* FrameUtil::OpenFollowList(const CString& text1, const CString& text2) {
  return Frame("OpenFollowList", {.texts = Texts({&text1, &text2})});
}
CWindowWnd* FrameUtil::OpenFollowStudy(const MainWndMsgParam& request) {
  return Frame("OpenFollowStudy", {.request = &request});
}
CWindowWnd* FrameUtil::OpenFollowItem(const MainWndMsgParam& request) {
  return Frame("OpenFollowItem", {.request = &request});
}
CWindowWnd* FrameUtil::OpenFollowResult(const MainWndMsgParam& request, const CString& text, bool flagA,
                                        bool flagB) {
  return Frame("OpenFollowResult",
               {.request = &request, .texts = Texts({&text}), .numbers = {flagA ? 1 : 0, flagB ? 1 : 0}});
}
CWindowWnd* FrameUtil::OpenDubPractice(const MainWndMsgParam& request) {
  return Frame("OpenDubPractice", {.request = &request});
}
CWindowWnd* FrameUtil::OpenDubResult(const MainWndMsgParam& request) {
  return Frame("OpenDubResult", {.request = &request});
}
CWindowWnd* FrameUtil::OpenDubList() { return Frame("OpenDubList", {}); }
// The leading number travels as the first entry of the number list, apart from the request.
// OpenWordDetail, OpenWordResult and OpenWordList pack their values the same way, so only the
// opener name tells the four calls apart.
CWindowWnd* FrameUtil::OpenWordPrac(int first, const MainWndMsgParam& request) {
  return Frame("OpenWordPrac", {.request = &request, .numbers = {first}});
}
CWindowWnd* FrameUtil::OpenWordDetail(int first, const MainWndMsgParam& request) {
  return Frame("OpenWordDetail", {.request = &request, .numbers = {first}});
}
CWindowWnd* FrameUtil::OpenWordResult(int first, const MainWndMsgParam& request) {
  return Frame("OpenWordResult", {.request = &request, .numbers = {first}});
}
CWindowWnd* FrameUtil::OpenWordList(int first, const MainWndMsgParam& request) {
  return Frame("OpenWordList", {.request = &request, .numbers = {first}});
}
CWindowWnd* FrameUtil::OpenSymbolLearn(const CString& text1, const CString& text2) {
  return Frame("OpenSymbolLearn", {.texts = Texts({&text1, &text2})});
}
CWindowWnd* FrameUtil::OpenSymbolItem(const CString& text1, const CString& text2, bool flag) {
  return Frame("OpenSymbolItem", {.texts = Texts({&text1, &text2}), .numbers = {flag ? 1 : 0}});
}
CWindowWnd* FrameUtil::OpenSymbolNavi(const MainWndMsgParam& request, int kind) {
  return Frame("OpenSymbolNavi", {.request = &request, .numbers = {kind}});
}
CWindowWnd* FrameUtil::OpenClassroom(const CString& lessonId) {
  return Frame("OpenClassroom", {.texts = Texts({&lessonId})});
}
CWindowWnd* FrameUtil::OpenStudyPlan() { return Frame("OpenStudyPlan", {}); }
CWindowWnd* FrameUtil::OpenZxxlDetail(int module) { return Frame("OpenZxxlDetail", {.numbers = {module}}); }
CWindowWnd* FrameUtil::OpenCcPaper(const CString& text) { return Frame("OpenCcPaper", {.texts = Texts({&text})}); }
CWindowWnd* FrameUtil::OpenCcPaperPrac(const CString& text) {
  return Frame("OpenCcPaperPrac", {.texts = Texts({&text})});
}

// ---- homework and reading-writing windows ------------------------------------------------------

void FrameUtil::ShowHomeworkFeedback(HWND owner, const CString& homeworkId, int value) {
  // The answer is dropped, so the caller does not learn whether anything was shown.
  Run("ShowHomeworkFeedback", {.owner = owner, .texts = Texts({&homeworkId}), .numbers = {value}});
}
int FrameUtil::ShowHomeworkFail(HWND owner, const CString& homeworkId) {
  return Result("ShowHomeworkFail", {.owner = owner, .texts = Texts({&homeworkId})}, -1);
}
int FrameUtil::ShowHomeworkMultiPractiseTips(HWND owner, const CString& homeworkId) {
  return Result("ShowHomeworkMultiPractiseTips", {.owner = owner, .texts = Texts({&homeworkId})}, -1);
}
// Position decides the meaning of the numbers: skipChecks set, a 5 and b 0 are sent as {1, 5, 0}.
// The checks themselves are not made here; the flag is only passed on. When nothing answers, the
// result is -1.
int FrameUtil::ShowCountDown(HWND owner, const CString& homeworkId, const CString& text, bool skipChecks, int a,
                             int b, DuiLib::CControlUI* anchor) {
  return Result("ShowCountDown",
                {.owner = owner,
                 .texts = Texts({&homeworkId, &text}),
                 .numbers = {skipChecks ? 1 : 0, a, b},
                 .anchor = anchor},
                -1);
}
// Falls back to 0, unlike the -1 of the neighbouring openers, so a caller cannot use -1 here to
// detect that nothing answered.
int FrameUtil::ShowLimitTimeTip(HWND owner, const CString& text) {
  return Result("ShowLimitTimeTip", {.owner = owner, .texts = Texts({&text})}, 0);
}
// Returns the handle from the factory's answer and does not store it in FrameState itself,
// although GetLoadingScoreWnd reads it from there.
HWND FrameUtil::CreateLoadingScoreWnd(HWND owner, const CString& setId, const CString& homeworkId, bool flag) {
  return Run("CreateLoadingScoreWnd",
             {.owner = owner, .texts = Texts({&setId, &homeworkId}), .numbers = {flag ? 1 : 0}})
      .window;
}
// The handle may belong to a window that has since closed, so a non-null value does not prove that
// the window still exists; test it with IsWindow before use.
HWND FrameUtil::GetLoadingScoreWnd() { return FrameState::loadingScoreWnd.load(); }
int FrameUtil::OpenReadWriteHomework(const CString& homeworkId, HWND owner) {
  return Result("OpenReadWriteHomework", {.owner = owner, .texts = Texts({&homeworkId})}, -1);
}
void FrameUtil::PrepareReadWriteHomework(const CString& homeworkId) {
  Run("PrepareReadWriteHomework", {.texts = Texts({&homeworkId})});
}
bool FrameUtil::OpenHomeworkById(const CString& homeworkId, bool flag) {
  // Only an answer of exactly 1 counts as opened. The fallback 0 gives false, and so would -1 or
  // 2.
  return Result("OpenHomeworkById", {.texts = Texts({&homeworkId}), .numbers = {flag ? 1 : 0}}, 0) == 1;
}
CWindowWnd* FrameUtil::OpenHomeworkHomePage(const CString& text1, const CString& text2, bool flag) {
  return Frame("OpenHomeworkHomePage", {.texts = Texts({&text1, &text2}), .numbers = {flag ? 1 : 0}});
}
// The texts are sent as essay, homework, exam, module, which differs from the parameter list,
// where the flag and the window pointer stand between the first two. The caller's window pointer
// is handed on as windowOut and is not written here.
CWindowWnd* FrameUtil::OpenEssayPractice(const CString& essayId, bool flag, CWindowWnd** window,
                                         const CString& homeworkId, const CString& examId, const CString& module) {
  return Frame("OpenEssayPractice", {.texts = Texts({&essayId, &homeworkId, &examId, &module}),
                                     .numbers = {flag ? 1 : 0},
                                     .windowOut = window});
}
// Shares the OpenEssayPractice entry, so the factory sees that name and not this one. The null
// window argument means that the caller receives the frame only through the return value.
CWindowWnd* FrameUtil::OpenEssayPage(const CString& essayId, bool flag, const CString& homeworkId,
                                     const CString& examId, const CString& module) {
  return OpenEssayPractice(essayId, flag, nullptr, homeworkId, examId, module);
}
// Here the exam comes first and the essay second, while OpenEssayPractice sends the essay first
// and the exam third. The factory must therefore read the positions by opener name.
CWindowWnd* FrameUtil::OpenEssayForExam(const CString& examId, const CString& essayId, bool flag,
                                        const CString& title) {
  return Frame("OpenEssayForExam", {.texts = Texts({&examId, &essayId, &title}), .numbers = {flag ? 1 : 0}});
}
CWindowWnd* FrameUtil::OpenWriteHomePage() { return Frame("OpenWriteHomePage", {}); }
CWindowWnd* FrameUtil::OpenWriteItem(int kind) { return Frame("OpenWriteItem", {.numbers = {kind}}); }
CWindowWnd* FrameUtil::OpenWriteNavi(int kind) { return Frame("OpenWriteNavi", {.numbers = {kind}}); }
CWindowWnd* FrameUtil::OpenWriteSelect(const MainWndMsgParam& request) {
  return Frame("OpenWriteSelect", {.request = &request});
}
