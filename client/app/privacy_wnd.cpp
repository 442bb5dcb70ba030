#include "client/app/privacy_wnd.h"

#include "client/ui/frame_makers.h"

void CPrivacyWnd::RegisterMaker() {
  FrameMakers::Register("CPrivacyWnd", [](const FrameArgs& args) {
    auto* frame = new CPrivacyWnd(args.Get<CString>(0).str(), args.Get<int>(1));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}
