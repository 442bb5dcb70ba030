// WindowOpeners' page and homework openers: each hands its values to the factory through one
// entry, named by the opener; without a factory (or one that does not know the opener) the
// opener answers as when no window could be made.
#include <utility>

#include "client/core/frame_state.h"
#include "client/core/main_wnd_records.h"
#include "client/core/window_openers_front.h"

using DuiLib::CWindowWnd;

namespace {

// Sends one call to the factory and returns it. The PageCall works in both directions: the opener
// fills in the inputs, OpenPage leaves its answers in the same object, and the opener then reads
// frame, window or result from it. It is taken by value, so each opener works on its own copy.
// Without a factory it comes back as it went in.
PageCall Run(IWindowOpeners* impl, const char* opener, PageCall call) {
  if (impl != nullptr) impl->OpenPage(opener, call);
  return call;
}

// For the openers that answer a frame; the call's other answers are dropped.
CWindowWnd* Frame(IWindowOpeners* impl, const char* opener, PageCall call) {
  return Run(impl, opener, std::move(call)).frame;
}

// The opener's number; `fallback` when nothing answered.
int Result(IWindowOpeners* impl, const char* opener, PageCall call, int fallback) {
  // Stored before the call, so it is also the answer when a factory leaves the result alone.
  // Setting it after Run would overwrite a real answer.
  call.result = fallback;
  return Run(impl, opener, std::move(call)).result;
}

// Turns the openers' strings into the call's text list, keeping their order and any empty ones, so
// an index always means the same parameter. It takes pointers because an initializer_list copies
// its elements, and this way no CString is copied just to be read. Each pointer is dereferenced
// without a test, so null is not allowed; the openers pass addresses of their own reference
// parameters.
std::vector<std::string> Texts(std::initializer_list<const CString*> texts) {
  std::vector<std::string> out;
  for (const CString* t : texts) out.push_back(t->str());
  return out;
}

}  // namespace

// ---- page windows --------------------------------------------------------------------------------

CWindowWnd* WindowOpeners::OpenPracticeList(const CString& text) const {
  // Members of PageCall not named in the braces keep their defaults, so each opener lists only
  // what it has to say.
  return Frame(Factory(), "OpenPracticeList", {.texts = Texts({&text})});
}
CWindowWnd* WindowOpeners::OpenTextList(const CString& text) const {
  return Frame(Factory(), "OpenTextList", {.texts = Texts({&text})});
}
CWindowWnd* WindowOpeners::OpenPracticeItem(const MainWndMsgParam& request) const {
  // Only the address of the request is passed, so it points at the caller's object. That is enough
  // while OpenPage runs; a factory that needs the values later has to copy them.
  return Frame(Factory(), "OpenPracticeItem", {.request = &request});
}
CWindowWnd* WindowOpeners::OpenSpecialItem(const CString& paper, const CString& text) const {
  return Frame(Factory(), "OpenSpecialItem", {.texts = Texts({&paper, &text})});
}
CWindowWnd* WindowOpeners::OpenListenList(const CString& text1, const CString& text2) const {
  return Frame(Factory(), "OpenListenList", {.texts = Texts({&text1, &text2})});
}
CWindowWnd* WindowOpeners::OpenListenItem(const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenListenItem", {.request = &request});
}
CWindowWnd* WindowOpeners::OpenExamineItem(const MainWndMsgParam& request, int examKind, bool resume) const {
  // The kind is numbers[0] and the resume flag numbers[1]: resuming a mock exam, kind 2, sends {2,
  // 1}.
  return Frame(Factory(), "OpenExamineItem", {.request = &request, .numbers = {examKind, resume ? 1 : 0}});
}
CWindowWnd* WindowOpeners::OpenVoiceTest(const CString& text1, const CString& text2, const CString& text3,
                                         const CString& text4) const {
  return Frame(Factory(), "OpenVoiceTest", {.texts = Texts({&text1, &text2, &text3, &text4})});
}
CWindowWnd* WindowOpeners::OpenFollowList(const CString& text1, const CString& text2) const {
  return Frame(Factory(), "OpenFollowList", {.texts = Texts({&text1, &text2})});
}
CWindowWnd* WindowOpeners::OpenFollowStudy(const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenFollowStudy", {.request = &request});
}
CWindowWnd* WindowOpeners::OpenFollowItem(const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenFollowItem", {.request = &request});
}
CWindowWnd* WindowOpeners::OpenFollowResult(const MainWndMsgParam& request, const CString& text, bool flagA,
                                            bool flagB) const {
  // Designated initialisers have to follow the order in which PageCall declares its members, here
  // request, texts, numbers; C++ rejects another order. The two flags keep their parameter order,
  // so flagA true and flagB false give {1, 0}.
  return Frame(Factory(), "OpenFollowResult",
               {.request = &request, .texts = Texts({&text}), .numbers = {flagA ? 1 : 0, flagB ? 1 : 0}});
}
CWindowWnd* WindowOpeners::OpenDubPractice(const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenDubPractice", {.request = &request});
}
CWindowWnd* WindowOpeners::OpenDubResult(const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenDubResult", {.request = &request});
}
// An empty call: the opener's name alone tells the factory what to make.
CWindowWnd* WindowOpeners::OpenDubList() const { return Frame(Factory(), "OpenDubList", {}); }
CWindowWnd* WindowOpeners::OpenWordPrac(int first, const MainWndMsgParam& request) const {
  // The first value is still sent as numbers[0], as in the other three word openers, so the four
  // calls have the same shape.
  return Frame(Factory(), "OpenWordPrac", {.request = &request, .numbers = {first}});
}
CWindowWnd* WindowOpeners::OpenWordDetail(int first, const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenWordDetail", {.request = &request, .numbers = {first}});
}
CWindowWnd* WindowOpeners::OpenWordResult(int first, const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenWordResult", {.request = &request, .numbers = {first}});
}
CWindowWnd* WindowOpeners::OpenWordList(int first, const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenWordList", {.request = &request, .numbers = {first}});
}
CWindowWnd* WindowOpeners::OpenSymbolLearn(const CString& text1, const CString& text2) const {
  return Frame(Factory(), "OpenSymbolLearn", {.texts = Texts({&text1, &text2})});
}
CWindowWnd* WindowOpeners::OpenSymbolItem(const CString& text1, const CString& text2, bool flag) const {
  return Frame(Factory(), "OpenSymbolItem", {.texts = Texts({&text1, &text2}), .numbers = {flag ? 1 : 0}});
}
CWindowWnd* WindowOpeners::OpenSymbolNavi(const MainWndMsgParam& request, int kind) const {
  // The kind is passed on unchecked; its meaning is left to the factory.
  return Frame(Factory(), "OpenSymbolNavi", {.request = &request, .numbers = {kind}});
}
CWindowWnd* WindowOpeners::OpenClassroom(const CString& lessonId) const {
  return Frame(Factory(), "OpenClassroom", {.texts = Texts({&lessonId})});
}
CWindowWnd* WindowOpeners::OpenStudyPlan() const { return Frame(Factory(), "OpenStudyPlan", {}); }
CWindowWnd* WindowOpeners::OpenZxxlDetail(int module) const {
  return Frame(Factory(), "OpenZxxlDetail", {.numbers = {module}});
}
CWindowWnd* WindowOpeners::OpenCcPaper(const CString& text) const {
  return Frame(Factory(), "OpenCcPaper", {.texts = Texts({&text})});
}
CWindowWnd* WindowOpeners::OpenCcPaperPrac(const CString& text) const {
  return Frame(Factory(), "OpenCcPaperPrac", {.texts = Texts({&text})});
}

// ---- homework and reading-writing windows ------------------------------------------------------

void WindowOpeners::ShowHomeworkFeedback(HWND owner, const CString& homeworkId, int value) const {
  // The returned call is dropped, so the caller is not told whether the notice appeared.
  Run(Factory(), "ShowHomeworkFeedback", {.owner = owner, .texts = Texts({&homeworkId}), .numbers = {value}});
}
int WindowOpeners::ShowHomeworkFail(HWND owner, const CString& homeworkId) const {
  // The fallback -1 is the opener's own "not shown" code, so a caller needs no separate case for
  // running without a factory.
  return Result(Factory(), "ShowHomeworkFail", {.owner = owner, .texts = Texts({&homeworkId})}, -1);
}
int WindowOpeners::ShowHomeworkMultiPractiseTips(HWND owner, const CString& homeworkId) const {
  return Result(Factory(), "ShowHomeworkMultiPractiseTips", {.owner = owner, .texts = Texts({&homeworkId})}, -1);
}
int WindowOpeners::ShowCountDown(HWND owner, const CString& homeworkId, const CString& text, bool skipChecks, int a,
                                 int b, DuiLib::CControlUI* anchor) const {
  // Texts are the homework id and then the text; numbers are the skip flag, a and b. With
  // skipChecks true, a 5 and b 10 the factory receives {1, 5, 10}. The anchor control is passed as
  // a bare pointer.
  return Result(
      Factory(), "ShowCountDown",
      {.owner = owner, .texts = Texts({&homeworkId, &text}), .numbers = {skipChecks ? 1 : 0, a, b}, .anchor = anchor},
      -1);
}
int WindowOpeners::ShowLimitTimeTip(HWND owner, const CString& text) const {
  // Falls back to 0, unlike the -1 of the notices above, so 0 is also what a caller sees when no
  // window was made.
  return Result(Factory(), "ShowLimitTimeTip", {.owner = owner, .texts = Texts({&text})}, 0);
}
HWND WindowOpeners::CreateLoadingScoreWnd(HWND owner, const CString& setId, const CString& homeworkId,
                                          bool flag) const {
  // Run is used directly because the answer wanted is the window handle, which neither Frame nor
  // Result returns.
  return Run(Factory(), "CreateLoadingScoreWnd",
             {.owner = owner, .texts = Texts({&setId, &homeworkId}), .numbers = {flag ? 1 : 0}})
      .window;
}
// Does not ask the factory: the handle is read from FrameState, which all openers share, so even
// one without a factory sees it. A handle that is not null does not prove that the window still
// exists.
HWND WindowOpeners::GetLoadingScoreWnd() const { return FrameState::loadingScoreWnd.load(); }
int WindowOpeners::OpenReadWriteHomework(const CString& homeworkId, HWND owner) const {
  // Without a factory the answer is -1, the same number as for an essay homework without essay.
  return Result(Factory(), "OpenReadWriteHomework", {.owner = owner, .texts = Texts({&homeworkId})}, -1);
}
void WindowOpeners::PrepareReadWriteHomework(const CString& homeworkId) const {
  Run(Factory(), "PrepareReadWriteHomework", {.texts = Texts({&homeworkId})});
}
bool WindowOpeners::OpenHomeworkById(const CString& homeworkId, bool flag) const {
  // The factory answers with a number and only 1 counts as opened; 0, a negative code or any other
  // value gives false.
  return Result(Factory(), "OpenHomeworkById", {.texts = Texts({&homeworkId}), .numbers = {flag ? 1 : 0}}, 0) == 1;
}
CWindowWnd* WindowOpeners::OpenHomeworkHomePage(const CString& text1, const CString& text2, bool flag) const {
  return Frame(Factory(), "OpenHomeworkHomePage", {.texts = Texts({&text1, &text2}), .numbers = {flag ? 1 : 0}});
}
CWindowWnd* WindowOpeners::OpenEssayPractice(const CString& essayId, bool flag, CWindowWnd** window,
                                             const CString& homeworkId, const CString& examId,
                                             const CString& module) const {
  // The flag stands second among the parameters but travels in numbers, so the texts close up to
  // essay, homework, exam, module. `window` goes along as windowOut for the factory to fill;
  // nothing is written to it here, so without a factory it keeps the caller's value.
  return Frame(
      Factory(), "OpenEssayPractice",
      {.texts = Texts({&essayId, &homeworkId, &examId, &module}), .numbers = {flag ? 1 : 0}, .windowOut = window});
}
CWindowWnd* WindowOpeners::OpenEssayPage(const CString& essayId, bool flag, const CString& homeworkId,
                                         const CString& examId, const CString& module) const {
  // Goes out under the name "OpenEssayPractice" as well; the null windowOut says that nobody wants
  // the frame early.
  return OpenEssayPractice(essayId, flag, nullptr, homeworkId, examId, module);
}
CWindowWnd* WindowOpeners::OpenEssayForExam(const CString& examId, const CString& essayId, bool flag,
                                            const CString& title) const {
  // The exam id comes before the essay id here, the reverse of their order in OpenEssayPractice,
  // and the title is third. All are plain strings, so a mix-up would not show at compile time.
  return Frame(Factory(), "OpenEssayForExam", {.texts = Texts({&examId, &essayId, &title}), .numbers = {flag ? 1 : 0}});
}
CWindowWnd* WindowOpeners::OpenWriteHomePage() const { return Frame(Factory(), "OpenWriteHomePage", {}); }
// The kind is not checked here or in OpenWriteNavi; a value other than 0 or 1 reaches the factory
// as it is.
CWindowWnd* WindowOpeners::OpenWriteItem(int kind) const { return Frame(Factory(), "OpenWriteItem", {.numbers = {kind}}); }
CWindowWnd* WindowOpeners::OpenWriteNavi(int kind) const { return Frame(Factory(), "OpenWriteNavi", {.numbers = {kind}}); }
CWindowWnd* WindowOpeners::OpenWriteSelect(const MainWndMsgParam& request) const {
  return Frame(Factory(), "OpenWriteSelect", {.request = &request});
}
