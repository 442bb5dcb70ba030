#include "client/popups/popup_frame_makers.h"

#include <string>
#include <vector>

#include "client/ui/frame_makers.h"
#include "client/popups/board_frame.h"
#include "client/popups/note_wnd.h"
#include "client/popups/player_frame.h"
#include "client/popups/remark_wnd.h"
#include "client/popups/score_rank_frames.h"
#include "client/popups/tips_popups.h"
#include "client/popups/webview_font_frame.h"

namespace {
template <class T>
MadeFrame Made(T* frame) {
  return MadeFrame{frame, &frame->PaintManager()};
}
}  // namespace

void RegisterPopupFrameMakers(FrameMakers& makers, const SPCache& studyPlans, const WindowOpeners& openers,
                              const JobServices::Requests& requests,
                              const SignedInSessionRecord& session) {
  makers.Register("CBoardFrame", [](const FrameArgs&) { return Made(new CBoardFrame); });
  // The picture and the text.
  makers.Register("CTipsFrame", [](const FrameArgs& args) {
    return Made(new CTipsFrame(args.Get<CString>(0).str(), args.Get<CString>(1).str()));
  });
  // The files to import: one step each.
  makers.Register("CWndProgreeBar", [](const FrameArgs& args) {
    const auto files = args.Get<std::vector<std::string>>(0);
    return Made(new CWndProgreeBar(static_cast<int>(files.size())));
  });
  makers.Register("CWrongbookTipFrame", [](const FrameArgs&) { return Made(new CWrongbookTipFrame); });
  makers.Register("CWrongbookFixRespFrame",
                  [](const FrameArgs& args) { return Made(new CWrongbookFixRespFrame(args.Get<int>(0) != 0)); });
  makers.Register("CRemarkWnd", [](const FrameArgs&) { return Made(new CRemarkWnd); });
  // (value, number, x, y, anchor window, layout name, text): the text is set, then the layout
  // shown, once the window exists.
  makers.Register("CNoteWnd", [](const FrameArgs& args) {
    auto* note = new CNoteWnd(args.Get<HWND>(4), args.Get<int>(2), args.Get<int>(3));
    note->SetPending(args.Get<CString>(6).str(), args.Get<CString>(5).str());
    return Made(note);
  });
  // The zoom memo of the run's configuration the request services carry.
  makers.Register("CWebViewFontConfigFrame", [&requests](const FrameArgs& args) {
    return Made(new CWebViewFontConfigFrame(args.Get<HWND>(0), requests.config));
  });
  makers.Register("CWndInfoList", [](const FrameArgs& args) {
    return Made(new CWndInfoList(args.Get<std::vector<std::string>>(0)));
  });
  // (owner, anchor or 0, score, better flag).
  makers.Register("CScoreBestTipsFrame", [](const FrameArgs& args) {
    return Made(new CScoreBestTipsFrame(args.Get<HWND>(0), nullptr, args.Get<double>(2), args.Get<bool>(3)));
  });
  // (homework id, plan id).
  makers.Register("CScoreRankFrame", [&studyPlans, &openers, &requests, &session](const FrameArgs& args) {
    return Made(
        
        new CScoreRankFrame(args.Get<CString>(0).str(), args.Get<CString>(1).str(), studyPlans, openers, requests, session));
  });
  makers.Register("CPlayerFrame",
                  [](const FrameArgs& args) { return Made(new CPlayerFrame(args.Get<CString>(0).str())); });
}
