/*
 * Fills the window factory with one maker per account window name. A maker reads its arguments
 * from FrameArgs by position, allocates the frame and returns it in a MadeFrame together with the
 * address of the frame's own paint manager. The indices and types read here have to match what an
 * opener packs for that name, since only the position links the two. The session, openers, request
 * services and lists are captured by reference and used when a maker runs, not at registration.
 */
#include "client/account/account_frame_makers.h"

#include "client/account/chg_student_info_frame.h"
#include "client/account/disclaimer_frame.h"
#include "client/account/district_select_frame.h"
#include "client/account/edu_ext_login_frame.h"
#include "client/account/me_info_frame.h"
#include "client/account/me_unregister_wnd.h"
#include "client/account/upgrade_stu_info_frame.h"
#include "client/core/district_select_callback.h"
#include "client/ui/frame_makers.h"

void RegisterAccountFrameMakers(FrameMakers& makers, SignedInSessionRecord& session, const WindowOpeners& openers,
                                const JobServices::Requests& requests,
                                const JobServices& services) {
  makers.Register("CChgStudentInfoFrame", [&openers, &requests](const FrameArgs& args) {
    auto* frame = new CChgStudentInfoFrame(args.Get<ResourceRow*>(0), openers, requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CUpgradeStuInfoFrame", [&openers, &requests, &session](const FrameArgs& args) {
    auto* frame = new CUpgradeStuInfoFrame(args.Get<CString>(0).str(), args.Get<CString>(1).str(),
                                           args.Get<CString>(2).str(), openers, requests, session);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CMeUnRegisterWnd", [&session, &openers, &services](const FrameArgs&) {
    auto* frame = new CMeUnRegisterWnd(session, openers, services.requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CDisclaimerFrame", [](const FrameArgs& args) {
    auto* frame = new CDisclaimerFrame(args.Get<CString>(0).str(), args.Get<int>(1));
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CEduExtLoginFrame", [](const FrameArgs& args) {
    auto* frame = new CEduExtLoginFrame(args.Get<HWND>(0), args.Get<CString>(1).str(), args.Get<CString>(2).str());
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CMeInfoFrame", [&session, &openers](const FrameArgs&) {
    auto* frame = new CMeInfoFrame(session, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void RegisterDistrictSelectMaker(FrameMakers& makers, const ReferenceLists& lists) {
  makers.Register("CDistrictSelectFrame", [&lists](const FrameArgs& args) {
    auto* frame = new CDistrictSelectFrame(lists, args.Get<CString>(0), args.Get<CString>(1));
    // This local shared pointer goes away when the maker returns and the frame is given only the
    // raw pointer, so the opener has to keep the callback alive for as long as the frame may call
    // it. A cast from void* adjusts no address: what was stored must have been a
    // CDistrictSelectCallBack* itself.
    auto callback = args.Get<std::shared_ptr<void>>(2);
    frame->SetCallback(static_cast<CDistrictSelectCallBack*>(callback.get()));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}
