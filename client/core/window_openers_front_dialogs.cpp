// WindowOpeners' dialog and small-frame openers: forwarded to the factory it was made over. The small
// frames without logic of their own go through one entry, named by the opener.
#include <cstdio>

#include "client/core/window_openers_front.h"

namespace {

// Runs `call` on the factory, or answers `fallback` when there is none, so the openers built on it
// need no null test of their own. R is deduced from the fallback alone, which therefore has to
// have the opener's return type. A plain nullptr would make R std::nullptr_t, so the openers that
// answer a pointer name R explicitly or pass HWND(nullptr).
template <class R, class F>
R Forward(IWindowOpeners* impl, R fallback, F&& call) {
  // The call runs before this returns, so the openers' lambdas may capture their parameters by
  // reference.
  return impl != nullptr ? call(*impl) : fallback;
}

// The three answers one ShowSimple call can give: its return value, a frame and a window handle.
// Each opener picks the one its own return type needs and drops the others.
struct Simple {
  // Stays -1 only without a factory; otherwise the return value of ShowSimple replaces it.
  int result = -1;
  DuiLib::CWindowWnd* frame = nullptr;
  HWND window = nullptr;
};

// The single entry for the simple frames. The name selects the frame, while texts and numbers
// carry the arguments by position only, so their order in each opener is an agreement with the
// factory: changing it on one side still compiles but swaps values. Flags travel as 1 or 0.
Simple Open(IWindowOpeners* impl, const char* opener, HWND owner, std::vector<std::string> texts = {},
            std::vector<int> numbers = {}, const std::shared_ptr<void>& object = nullptr) {
  Simple s;
  // The frame and the handle come back through pointers into `s`, which start out null and stay so
  // when the factory does not set them.
  if (impl != nullptr) s.result = impl->ShowSimple(opener, owner, texts, numbers, object, &s.frame, &s.window);
  return s;
}

}  // namespace

// Takes the same arguments in the same order as ShowInfoPadded and gives its answer, so a modal
// call ends in null here too.
DuiLib::CWindowWnd* WindowOpeners::ShowInfoEx(HWND parent, const std::string& message, const RECT& padding,
                                              const std::string& button, int width, int height, int page, bool centre,
                                              bool modal) const {
  return ShowInfoPadded(parent, message, padding, button, width, height, page, centre, modal);
}

// False without a factory, so the caller treats the paper as not ready.
bool WindowOpeners::AskRetryDownload(HWND owner, const std::string& paperId) const {
  return Forward(Factory(), false, [&](IWindowOpeners& f) { return f.AskRetryDownload(owner, paperId); });
}
// Without a factory this answers -1 and leaves `window` untouched, so a caller that reads the
// handle afterwards has to initialise it first.
int WindowOpeners::ShowImportProgress(const std::vector<std::string>& files, HWND* window) const {
  return Forward(Factory(), -1, [&](IWindowOpeners& f) { return f.ShowImportProgress(files, window); });
}
int WindowOpeners::ShowImportFailList(const std::vector<std::string>& list) const {
  return Forward(Factory(), -1, [&](IWindowOpeners& f) { return f.ShowImportFailList(list); });
}
std::string WindowOpeners::AskResumePractice(const std::string& paperId, int& mode,
                                             const std::string& homeworkId) const {
  // Set before the call so that no earlier value of the caller's variable survives. The lambda
  // hands over the same variable, so a mode the factory stores replaces the 3; without a factory
  // the caller gets "no" and 3.
  mode = 3;
  return Forward(Factory(), std::string("no"),
                 [&](IWindowOpeners& f) { return f.AskResumePractice(paperId, mode, homeworkId); });
}
HWND WindowOpeners::ShowMeInfo(HWND owner, DuiLib::CControlUI* anchor) const {
  return Forward(Factory(), HWND(nullptr), [&](IWindowOpeners& f) { return f.ShowMeInfo(owner, anchor); });
}
// Returns nothing, so it cannot go through Forward, which needs a value to fall back on; the
// factory is tested here instead.
void WindowOpeners::ShowWebViewFontConfig(HWND owner, DuiLib::CControlUI* anchor) const {
  if (IWindowOpeners* impl = Factory()) impl->ShowWebViewFontConfig(owner, anchor);
}
DuiLib::CWindowWnd* WindowOpeners::ShowWrongbookTip(HWND owner, const RECT& anchor) const {
  return Forward<DuiLib::CWindowWnd*>(Factory(), nullptr,
                                      [&](IWindowOpeners& f) { return f.ShowWrongbookTip(owner, anchor); });
}
DuiLib::CWindowWnd* WindowOpeners::ShowWrongbookFixResp(HWND owner, int flag) const {
  return Forward<DuiLib::CWindowWnd*>(Factory(), nullptr,
                                      [&](IWindowOpeners& f) { return f.ShowWrongbookFixResp(owner, flag); });
}
HWND WindowOpeners::OpenTransLayout(HWND owner) const {
  return Forward(Factory(), HWND(nullptr), [&](IWindowOpeners& f) { return f.OpenTransLayout(owner); });
}
void WindowOpeners::ShowPlayer(HWND owner, const std::string& media) const {
  if (IWindowOpeners* impl = Factory()) impl->ShowPlayer(owner, media);
}

// ---- small frames ------------------------------------------------------------------------------

int WindowOpeners::ShowAnnouncement(bool flag, const std::string& text1, const std::string& text2, HWND owner) const {
  // The flag becomes numbers[0], so true is sent as {1}. Without a factory the answer is -1.
  return Open(Factory(), "ShowAnnouncement", owner, {text1, text2}, {flag ? 1 : 0}).result;
}
// The result is dropped, so the caller cannot learn whether a frame was made.
void WindowOpeners::ShowScoreTip(HWND owner) const { Open(Factory(), "ShowScoreTip", owner); }
void WindowOpeners::ShowScoreRank(HWND owner, const std::string& text1, const std::string& text2) const {
  Open(Factory(), "ShowScoreRank", owner, {text1, text2});
}
DuiLib::CWindowWnd* WindowOpeners::ShowScoreResult(HWND owner, int left, int top, int right, int bottom,
                                                   bool good) const {
  // The rectangle comes first and the face flag last: (10, 20, 110, 60, true) is sent as {10, 20,
  // 110, 60, 1}.
  return Open(Factory(), "ShowScoreResult", owner, {}, {left, top, right, bottom, good ? 1 : 0}).frame;
}
int WindowOpeners::ShowUploadLog(HWND owner) const { return Open(Factory(), "ShowUploadLog", owner).result; }
// There is no owner to pass, so the factory gets null for it.
int WindowOpeners::ShowAppConfig() const { return Open(Factory(), "ShowAppConfig", nullptr).result; }
int WindowOpeners::ShowTransGuide(HWND owner) const { return Open(Factory(), "ShowTransGuide", owner).result; }
int WindowOpeners::ShowEngineConfig() const { return Open(Factory(), "ShowEngineConfig", nullptr).result; }
int WindowOpeners::ShowDifficultyRate(HWND owner) const { return Open(Factory(), "ShowDifficultyRate", owner).result; }
DuiLib::CWindowWnd* WindowOpeners::ShowWordSetting(HWND owner) const {
  return Open(Factory(), "ShowWordSetting", owner).frame;
}
DuiLib::CWindowWnd* WindowOpeners::ShowWordPracSetting(HWND owner, int a, int b) const {
  return Open(Factory(), "ShowWordPracSetting", owner, {}, {a, b}).frame;
}
int WindowOpeners::ShowWordSel(HWND owner) const { return Open(Factory(), "ShowWordSel", owner).result; }
// The shared pointer travels as the call's object with its type erased to void; the factory has to
// cast it back to the type the caller put in.
DuiLib::CWindowWnd* WindowOpeners::ShowWordTip(HWND owner, const std::shared_ptr<void>& word) const {
  return Open(Factory(), "ShowWordTip", owner, {}, {}, word).frame;
}
int WindowOpeners::ShowItemSelect(HWND owner, const std::shared_ptr<void>& item) const {
  return Open(Factory(), "ShowItemSelect", owner, {}, {}, item).result;
}
HWND WindowOpeners::ShowTips(HWND owner, int x, int y, const std::string& imageOrText, const std::string& text) const {
  // Answers the window handle, not the frame, so it relies on the factory filling the last out
  // pointer of ShowSimple.
  return Open(Factory(), "ShowTips", owner, {imageOrText, text}, {x, y}).window;
}
DuiLib::CWindowWnd* WindowOpeners::ShowNote(HWND owner, const std::string& text1, const std::string& text2, int x,
                                            int y, int value, int number) const {
  // The numbers are not in parameter order: value and number go before the position. With x 5, y
  // 6, value 1 and number 2 the factory receives {1, 2, 5, 6}.
  return Open(Factory(), "ShowNote", owner, {text1, text2}, {value, number, x, y}).frame;
}
DuiLib::CWindowWnd* WindowOpeners::CreateBoardFrame(HWND owner) const {
  return Open(Factory(), "CreateBoardFrame", owner).frame;
}
DuiLib::CWindowWnd* WindowOpeners::ShowDistrictSelect(HWND owner, CDistrictSelectCallBack* callback,
                                                      const std::string& text1, const std::string& text2) const {
  // The callback object is the caller's; it is handed over without being owned.
  std::shared_ptr<void> unowned(static_cast<void*>(callback), [](void*) {});
  // The deleter does nothing, so copies of this pointer do not prolong the callback's life; the
  // caller has to keep it alive for as long as the frame may use it. The receiver has to cast the
  // void pointer back to CDistrictSelectCallBack*, the type it was made from.
  return Open(Factory(), "ShowDistrictSelect", owner, {text1, text2}, {}, unowned).frame;
}
HWND WindowOpeners::OpenEduExtLogin(HWND owner, const std::string& text1, const std::string& text2) const {
  return Open(Factory(), "OpenEduExtLogin", owner, {text1, text2}).window;
}
DuiLib::CWindowWnd* WindowOpeners::ShowUpgradeStuInfo(HWND owner, const std::string& classText,
                                                      const std::string& teacherText,
                                                      const std::string& resourceId) const {
  // Read by position: class text, teacher text, resource id. An empty text still takes its place,
  // so the later ones do not shift.
  return Open(Factory(), "ShowUpgradeStuInfo", owner, {classText, teacherText, resourceId}).frame;
}
DuiLib::CWindowWnd* WindowOpeners::ShowPrivacy(HWND owner, const std::string& text, int number) const {
  return Open(Factory(), "ShowPrivacy", owner, {text}, {number}).frame;
}
DuiLib::CWindowWnd* WindowOpeners::ShowComplain(HWND owner, const std::string& text) const {
  return Open(Factory(), "ShowComplain", owner, {text}).frame;
}
DuiLib::CWindowWnd* WindowOpeners::ShowIdentify(HWND owner, const std::string& text) const {
  return Open(Factory(), "ShowIdentify", owner, {text}).frame;
}
DuiLib::CWindowWnd* WindowOpeners::ShowComment(HWND owner, const std::string& text) const {
  return Open(Factory(), "ShowComment", owner, {text}).frame;
}
DuiLib::CWindowWnd* WindowOpeners::ShowCustomerService() const {
  return Open(Factory(), "ShowCustomerService", nullptr).frame;
}
// The window handle is left unnamed because it is not used: the factory gets a null owner whatever
// the caller passes.
DuiLib::CWindowWnd* WindowOpeners::ShowJKReport(HWND, int value) const {
  return Open(Factory(), "ShowJKReport", nullptr, {}, {value}).frame;
}
void WindowOpeners::ShowStudyInfoItem(HWND owner, const std::string& text1, const std::string& text2) const {
  Open(Factory(), "ShowStudyInfoItem", owner, {text1, text2});
}
DuiLib::CWindowWnd* WindowOpeners::CreateMessageFrame(HWND owner) const {
  return Open(Factory(), "CreateMessageFrame", owner).frame;
}
DuiLib::CWindowWnd* WindowOpeners::CreateRemarkWnd(HWND owner) const {
  return Open(Factory(), "CreateRemarkWnd", owner).frame;
}
DuiLib::CWindowWnd* WindowOpeners::ShowLimitReached(HWND owner) const {
  return Open(Factory(), "ShowLimitReached", owner).frame;
}
// Without a factory the answer is -1, in the same range as the close codes.
int WindowOpeners::ShowLevelTips(HWND owner) const { return Open(Factory(), "ShowLevelTips", owner).result; }
DuiLib::CWindowWnd* WindowOpeners::ShowStudyInfoList() const { return Open(Factory(), "ShowStudyInfoList", nullptr).frame; }
