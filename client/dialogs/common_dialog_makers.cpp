// The makers of the common dialogs the menu and the window factory open: settings, application
// configuration, the service's pages, about, copyright, translation guide, score result and tip,
// the pop-ups, and the main window's drop-down menu.
#include <memory>

#include "client/dialogs/app_config_frame.h"
#include "client/dialogs/download_frame.h"
#include "client/dialogs/dialog_frame_makers.h"
#include "client/dialogs/drop_down_menu.h"
#include "client/dialogs/info_frames.h"
#include "client/dialogs/popup_frames.h"
#include "client/dialogs/score_frames.h"
#include "client/dialogs/settings_frames.h"
#include "client/dialogs/upload_log_frame.h"
#include "client/ui/frame_makers.h"

namespace {

// Allocates the frame and returns it with its paint manager; nothing here deletes it, so it passes
// to whoever receives the MadeFrame. Perfect forwarding matters: an lvalue such as engineChoice
// arrives at the constructor as a reference, so CAppConfigFrame, which stores a reference, is
// bound to the run's own record and not to a copy.
template <class Frame, class... A>
MadeFrame Made(A&&... args) {
  auto* frame = new Frame(std::forward<A>(args)...);
  return MadeFrame{frame, &frame->PaintManager()};
}

}  // namespace

// The makers run long after this function has returned. Their reference captures bind to the
// caller's objects, not to the parameters, so they stay usable exactly as long as those objects
// live. updateWindow is captured by value because the caller may pass a temporary function object.
void RegisterCommonDialogMakers(FrameMakers& makers, const JobServices& services, const ProgramConfigRecord& config,
                                const MachineFactsRecord& facts, EngineChoiceRecord& engineChoice,
                                const WindowOpeners& openers, const std::function<void(HWND parent)>& updateWindow) {
  makers.Register("CEngineConfigFrame",
                  [&engineChoice, &services](const FrameArgs&) {
                    return Made<CEngineConfigFrame>(engineChoice, services.scores.route);
                  });
  makers.Register("CSettingFrameWnd", [](const FrameArgs&) { return Made<CSettingFrameWnd>(); });
  makers.Register("CAppConfigFrame",
                  [&engineChoice, &services, &openers, updateWindow](const FrameArgs&) {
                    // The route is read from the services each time the dialog is made, not at
                    // registration, so the dialog gets the value current at its opening.
                    return Made<CAppConfigFrame>(engineChoice, services.scores.route, openers, services.requests,
                                                 updateWindow);
                  });
  // The three page windows take a single text at position 0. Position and type in Get must match
  // what the opener hands over; the compiler cannot check this, as the arguments travel in a
  // FrameArgs.
  makers.Register("CComplainFrameWnd",
                  [](const FrameArgs& a) { return Made<CComplainFrameWnd>(a.Get<CString>(0)); });
  makers.Register("CCommentFrameWnd", [](const FrameArgs& a) { return Made<CCommentFrameWnd>(a.Get<CString>(0)); });
  makers.Register("CIdentifyFrameWnd",
                  [](const FrameArgs& a) { return Made<CIdentifyFrameWnd>(a.Get<CString>(0)); });
  makers.Register("CAboutVekFrameWnd",
                  [&openers, &config](const FrameArgs&) { return Made<CAboutVekFrameWnd>(openers, config); });
  makers.Register("CCopyrightFrame", [](const FrameArgs&) { return Made<CCopyrightFrame>(); });
  makers.Register("CTransGuideFrame", [](const FrameArgs&) { return Made<CTransGuideFrame>(); });
  makers.Register("CScoreTipFrameWnd", [](const FrameArgs&) { return Made<CScoreTipFrameWnd>(); });
  makers.Register("CScoreResultFrame", [](const FrameArgs& a) {
    // The owner's HWND comes first and is followed by five ints. They share one type, so a swapped
    // pair would compile and only show up in the window.
    return Made<CScoreResultFrame>(a.Get<HWND>(0), a.Get<int>(1), a.Get<int>(2), a.Get<int>(3), a.Get<int>(4),
                                   a.Get<int>(5));
  });
  makers.Register("CUploadLogFrameWnd",
                  [&facts, &openers, &config, &services](const FrameArgs&) {
                    return Made<CUploadLogFrameWnd>(facts, openers, config, services.requests);
                  });
  makers.Register("CDownloadFrame",
                  [&services, &openers](const FrameArgs& a) {
                    // The publish number comes from the opener. The whole services are passed
                    // because the frame's constructor builds its download, unpack and import steps
                    // from them.
                    return Made<CDownloadFrame>(a.Get<CString>(0), services, openers);
                  });
  makers.Register("CCountDownFrame", [](const FrameArgs& a) {
    return Made<CCountDownFrame>(a.Get<CString>(0), a.Get<int>(1, 3), a.Get<int>(2));
  });
  makers.Register("CCustomerServiceFrame",
                  [&openers, &facts, &config](const FrameArgs&) {
                    return Made<CCustomerServiceFrame>(openers, facts, config);
                  });
  makers.Register("CDifficultRateFrame", [](const FrameArgs&) { return Made<CDifficultRateFrame>(); });
  makers.Register("CJKReportFrame", [&config, &services](const FrameArgs&) {
    // Of the request services only the session is handed on.
    return Made<CJKReportFrame>(nullptr, config, services.requests.session);
  });
  // The main window creates the menu's window itself (owned by it, kept until it closes).
  makers.Register("CDropDownMenu",
                  [&config, &facts, &openers, &services, &makers, updateWindow](const FrameArgs&) {
                    // The menu receives the registry that also holds this maker. It is captured by
                    // reference, so there is no copy of the registry inside itself and makers
                    // registered later are visible to the menu too.
                    return Made<CDropDownMenu>(config, facts, openers, services.requests, makers, updateWindow);
                  });
  makers.Register("CAnnouncementFrame", [](const FrameArgs& a) {
    // The flag comes first, then the two texts.
    return Made<CAnnouncementFrame>(a.Get<bool>(0), a.Get<CString>(1), a.Get<CString>(2));
  });
}
