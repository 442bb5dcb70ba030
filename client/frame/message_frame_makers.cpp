/*
 * Registers a maker for each message frame class with the window factory. A maker allocates its
 * frame, feeds it the opener's arguments by position and returns the frame together with the
 * address of its paint manager. The index and the type given to Get are the whole contract with
 * the openers, so moving an argument here means moving it in the calls that open that class as
 * well.
 */
#include "client/frame/message_frame_makers.h"

#include "client/frame/confirm_frame.h"
#include "client/frame/info_frame.h"
#include "client/frame/loading_frame_wnd.h"
#include "client/frame/warning_frame_wnd.h"
#include "client/ui/frame_makers.h"

void RegisterMessageFrameMakers(FrameMakers& makers) {
  makers.Register("CLoadingFrameWnd", [](const FrameArgs& args) {
    auto* frame = new CLoadingFrameWnd;
    frame->SetAutoCloseTime(args.Get<int>(0));
    frame->SetShowDelay(args.Get<int>(1));
    frame->SetText(args.Get<int>(2), args.Get<int>(3), args.Get<CString>(4).str());
    // A negative period counts as 0 here: SetQuit is not called at all.
    if (int quit = args.Get<int>(5); quit > 0) frame->SetQuit(quit);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CWarningFrameWnd", [](const FrameArgs& args) {
    auto* frame = new CWarningFrameWnd(args.Get<CString>(0).str(), args.Get<int>(1), args.Get<int>(2));
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CInfoFrame", [](const FrameArgs& args) {
    auto* frame = new CInfoFrame(args.Get<int>(0));
    frame->SetTexts(args.Get<CString>(1).str(), args.Get<CString>(2).str());
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CConfirmFrame", [](const FrameArgs& args) {
    auto* frame = new CConfirmFrame;
    frame->SetMessage(args.Get<CString>(0).str());
    frame->SetOkText(args.Get<CString>(1).str());
    frame->SetCancelText(args.Get<CString>(2).str());
    frame->SetOkLook(args.Get<int>(3));
    frame->SetCancelLook(args.Get<int>(4));
    frame->SetMode(args.Get<int>(5));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}
