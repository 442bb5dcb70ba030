// FrameUtil's dialog and small-frame openers: forwarded to the installed factory. The small
// frames without logic of their own go through one entry, named by the opener.
#include <cstdio>

#include "client/core/frame_util.h"

namespace {

// Reads the factory pointer once, so the pointer tested is the pointer used even if Install runs
// meanwhile. R is deduced from the fallback, which therefore must already have the opener's return
// type; the call's answer is converted to it.
template <class R, class F>
R Forward(R fallback, F&& call) {
  IWindowOpeners* impl = FrameUtil::Current();
  return impl != nullptr ? call(*impl) : fallback;
}

// The three kinds of answer a small frame can give. Each opener below picks the one it returns,
// and the initial values are what its caller gets without a factory: -1, or a null pointer or
// handle.
struct Simple {
  int result = -1;
  DuiLib::CWindowWnd* frame = nullptr;
  HWND window = nullptr;
};

// Sends a small frame through the factory's single ShowSimple entry. The opener string selects the
// frame, and texts and numbers carry no names, so their positions are the contract: changing the
// order in a call below means changing the factory's reading of it too.
Simple Open(const char* opener, HWND owner, std::vector<std::string> texts = {}, std::vector<int> numbers = {},
            const std::shared_ptr<void>& object = nullptr) {
  Simple s;
  IWindowOpeners* impl = FrameUtil::Current();
  if (impl != nullptr) s.result = impl->ShowSimple(opener, owner, texts, numbers, object, &s.frame, &s.window);
  return s;
}

}  // namespace

DuiLib::CWindowWnd* FrameUtil::ShowInfoEx(HWND parent, const std::string& message, const RECT& padding,
                                          const std::string& button, int width, int height, int page, bool centre,
                                          bool modal) {
  return ShowInfoPadded(parent, message, padding, button, width, height, page, centre, modal);
}

bool FrameUtil::AskRetryDownload(HWND owner, const std::string& paperId) {
  return Forward(false, [&](IWindowOpeners& f) { return f.AskRetryDownload(owner, paperId); });
}
// Without a factory the result is -1 and *window is not written, so a caller that reads the handle
// afterwards has to initialise it first.
int FrameUtil::ShowImportProgress(const std::vector<std::string>& files, HWND* window) {
  return Forward(-1, [&](IWindowOpeners& f) { return f.ShowImportProgress(files, window); });
}
int FrameUtil::ShowImportFailList(const std::vector<std::string>& list) {
  return Forward(-1, [&](IWindowOpeners& f) { return f.ShowImportFailList(list); });
}
std::string FrameUtil::AskResumePractice(const std::string& paperId, int& mode, const std::string& homeworkId) {
  // Set before forwarding, so that a caller without a factory gets a defined pair: mode 3 together
  // with the answer "no".
  mode = 3;
  // The fallback is a std::string on purpose: a bare literal would deduce R as const char*, to
  // which the factory's string answer cannot be converted.
  return Forward(std::string("no"), [&](IWindowOpeners& f) { return f.AskResumePractice(paperId, mode, homeworkId); });
}
HWND FrameUtil::ShowMeInfo(HWND owner, DuiLib::CControlUI* anchor) {
  return Forward(HWND(nullptr), [&](IWindowOpeners& f) { return f.ShowMeInfo(owner, anchor); });
}
void FrameUtil::ShowWebViewFontConfig(HWND owner, DuiLib::CControlUI* anchor) {
  // Forward needs a fallback value to return, which a void opener does not have, so the null test
  // is written out here.
  if (IWindowOpeners* impl = Current()) impl->ShowWebViewFontConfig(owner, anchor);
}
DuiLib::CWindowWnd* FrameUtil::ShowWrongbookTip(HWND owner, const RECT& anchor) {
  // The return type is spelled out because a plain nullptr would deduce R as std::nullptr_t, and a
  // window pointer does not convert to that.
  return Forward<DuiLib::CWindowWnd*>(nullptr, [&](IWindowOpeners& f) { return f.ShowWrongbookTip(owner, anchor); });
}
DuiLib::CWindowWnd* FrameUtil::ShowWrongbookFixResp(HWND owner, int flag) {
  return Forward<DuiLib::CWindowWnd*>(nullptr, [&](IWindowOpeners& f) { return f.ShowWrongbookFixResp(owner, flag); });
}
HWND FrameUtil::OpenTransLayout(HWND owner) {
  return Forward(HWND(nullptr), [&](IWindowOpeners& f) { return f.OpenTransLayout(owner); });
}
void FrameUtil::ShowPlayer(HWND owner, const std::string& media) {
  if (IWindowOpeners* impl = Current()) impl->ShowPlayer(owner, media);
}

// ---- small frames ------------------------------------------------------------------------------

int FrameUtil::ShowAnnouncement(bool flag, const std::string& text1, const std::string& text2, HWND owner) {
  // Flags travel in the number list as 1 or 0, here and in ShowScoreResult.
  return Open("ShowAnnouncement", owner, {text1, text2}, {flag ? 1 : 0}).result;
}
void FrameUtil::ShowScoreTip(HWND owner) { Open("ShowScoreTip", owner); }
void FrameUtil::ShowScoreRank(HWND owner, const std::string& text1, const std::string& text2) {
  Open("ShowScoreRank", owner, {text1, text2});
}
// The rectangle comes first and the flag last: 10, 20, 110, 60 and true are sent as {10, 20, 110,
// 60, 1}.
DuiLib::CWindowWnd* FrameUtil::ShowScoreResult(HWND owner, int left, int top, int right, int bottom, bool good) {
  return Open("ShowScoreResult", owner, {}, {left, top, right, bottom, good ? 1 : 0}).frame;
}
int FrameUtil::ShowUploadLog(HWND owner) { return Open("ShowUploadLog", owner).result; }
int FrameUtil::ShowAppConfig() { return Open("ShowAppConfig", nullptr).result; }
int FrameUtil::ShowTransGuide(HWND owner) { return Open("ShowTransGuide", owner).result; }
int FrameUtil::ShowEngineConfig() { return Open("ShowEngineConfig", nullptr).result; }
int FrameUtil::ShowDifficultyRate(HWND owner) { return Open("ShowDifficultyRate", owner).result; }
DuiLib::CWindowWnd* FrameUtil::ShowWordSetting(HWND owner) { return Open("ShowWordSetting", owner).frame; }
DuiLib::CWindowWnd* FrameUtil::ShowWordPracSetting(HWND owner, int a, int b) {
  return Open("ShowWordPracSetting", owner, {}, {a, b}).frame;
}
int FrameUtil::ShowWordSel(HWND owner) { return Open("ShowWordSel", owner).result; }
// The word crosses the factory interface as shared_ptr<void>, which keeps the object alive but
// drops its static type. The receiver has to cast it back to exactly the type the caller stored.
DuiLib::CWindowWnd* FrameUtil::ShowWordTip(HWND owner, const std::shared_ptr<void>& word) {
  return Open("ShowWordTip", owner, {}, {}, word).frame;
}
int FrameUtil::ShowItemSelect(HWND owner, const std::shared_ptr<void>& item) {
  return Open("ShowItemSelect", owner, {}, {}, item).result;
}
HWND FrameUtil::ShowTips(HWND owner, int x, int y, const std::string& imageOrText, const std::string& text) {
  return Open("ShowTips", owner, {imageOrText, text}, {x, y}).window;
}
// The numbers are not sent in parameter order: value and number go before the position. With x 10,
// y 20, value 3 and number 7 the factory receives {3, 7, 10, 20}.
DuiLib::CWindowWnd* FrameUtil::ShowNote(HWND owner, const std::string& text1, const std::string& text2, int x, int y,
                                        int value, int number) {
  return Open("ShowNote", owner, {text1, text2}, {value, number, x, y}).frame;
}
DuiLib::CWindowWnd* FrameUtil::CreateBoardFrame(HWND owner) { return Open("CreateBoardFrame", owner).frame; }
// The empty deleter means that copies of the shared pointer do not extend the callback's life, so
// the caller must keep the object alive for as long as the frame may use it. The pointer is stored
// as void* made from CDistrictSelectCallBack*, and has to be cast back to that same type.
DuiLib::CWindowWnd* FrameUtil::ShowDistrictSelect(HWND owner, CDistrictSelectCallBack* callback,
                                                  const std::string& text1, const std::string& text2) {
  // The callback object is the caller's; it is handed over without being owned.
  std::shared_ptr<void> unowned(static_cast<void*>(callback), [](void*) {});
  return Open("ShowDistrictSelect", owner, {text1, text2}, {}, unowned).frame;
}
HWND FrameUtil::OpenEduExtLogin(HWND owner, const std::string& text1, const std::string& text2) {
  return Open("OpenEduExtLogin", owner, {text1, text2}).window;
}
DuiLib::CWindowWnd* FrameUtil::ShowUpgradeStuInfo(HWND owner, const std::string& classText,
                                                  const std::string& teacherText, const std::string& resourceId) {
  return Open("ShowUpgradeStuInfo", owner, {classText, teacherText, resourceId}).frame;
}
DuiLib::CWindowWnd* FrameUtil::ShowPrivacy(HWND owner, const std::string& text, int number) {
  return Open("ShowPrivacy", owner, {text}, {number}).frame;
}
DuiLib::CWindowWnd* FrameUtil::ShowComplain(HWND owner, const std::string& text) {
  return Open("ShowComplain", owner, {text}).frame;
}
DuiLib::CWindowWnd* FrameUtil::ShowIdentify(HWND owner, const std::string& text) {
  return Open("ShowIdentify", owner, {text}).frame;
}
DuiLib::CWindowWnd* FrameUtil::ShowComment(HWND owner, const std::string& text) {
  return Open("ShowComment", owner, {text}).frame;
}
DuiLib::CWindowWnd* FrameUtil::ShowCustomerService() { return Open("ShowCustomerService", nullptr).frame; }
// The window passed in is ignored: the frame is requested with a null owner whatever the caller
// gives.
DuiLib::CWindowWnd* FrameUtil::ShowJKReport(HWND, int value) {
  return Open("ShowJKReport", nullptr, {}, {value}).frame;
}
void FrameUtil::ShowStudyInfoItem(HWND owner, const std::string& text1, const std::string& text2) {
  Open("ShowStudyInfoItem", owner, {text1, text2});
}
DuiLib::CWindowWnd* FrameUtil::CreateMessageFrame(HWND owner) { return Open("CreateMessageFrame", owner).frame; }
DuiLib::CWindowWnd* FrameUtil::CreateRemarkWnd(HWND owner) { return Open("CreateRemarkWnd", owner).frame; }
DuiLib::CWindowWnd* FrameUtil::ShowLimitReached(HWND owner) { return Open("ShowLimitReached", owner).frame; }
int FrameUtil::ShowLevelTips(HWND owner) { return Open("ShowLevelTips", owner).result; }
DuiLib::CWindowWnd* FrameUtil::ShowStudyInfoList() { return Open("ShowStudyInfoList", nullptr).frame; }
