/*
 * Registers under each dialog's class name a function that creates its frame from the opener's
 * arguments and the run's shared objects. An opener reaches a dialog through the name and a
 * FrameArgs, so names, argument positions and types form a contract that the compiler does not
 * check. The makers keep references to the shared objects and create a new frame on each call. The
 * last step registers the common dialogs as well, so one call covers both groups.
 */
#include "client/dialogs/dialog_frame_makers.h"

#include "client/dialogs/examine_resume_frame.h"
#include "client/dialogs/homework_mutil_practise_tips_frame.h"
#include "client/dialogs/loading_score_wnd.h"
#include "client/dialogs/sound_test_frame_wnd.h"
#include "client/dialogs/voice_test_mic_wnd.h"
#include "client/dialogs/voice_test_shenzhen_wnd.h"
#include "client/dialogs/voice_test_yunnan_wnd.h"
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/db/resource_rows.h"
#include "client/ui/frame_makers.h"

// The frames are allocated here and handed out in the MadeFrame together with their paint manager;
// no maker deletes or remembers one.
void RegisterDialogFrameMakers(FrameMakers& makers, const JobServices& services, const ProgramConfigRecord& config,
                               const MachineFactsRecord& facts, EngineChoiceRecord& engineChoice,
                               const WindowOpeners& openers, const std::function<void(HWND parent)>& updateWindow) {
  makers.Register("CExamineResumeFrame", [&openers](const FrameArgs& args) {
    auto* frame = new CExamineResumeFrame(openers);
    // The texts are set after construction but before the frame is handed out, so the receiver
    // gets it complete.
    frame->SetMessage(args.Get<CString>(0).str());
    frame->SetModeText(args.Get<CString>(1).str());
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CLoadingScoreWnd", [&openers, &services](const FrameArgs& args) {
    // The score services and the resource rows are taken from the services when the window is
    // made, so each opening works with their state at that moment.
    auto* frame = new CLoadingScoreWnd(args.Get<CString>(0), args.Get<CString>(1), args.Get<HWND>(2),
                                       args.Get<bool>(3), openers, services.scores,
                                       ResourceRows::Of(services));
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CHomeworkMutilPractiseTipsFrame", [&services](const FrameArgs& args) {
    auto* frame = new CHomeworkMutilPractiseTipsFrame(args.Get<CString>(0), services.requests.homeworkPractice);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CSoundTestFrameWnd", [&openers](const FrameArgs&) {
    auto* frame = new CSoundTestFrameWnd(openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CExamineVoiceTestShenzhenWnd", [&config, &openers](const FrameArgs& args) {
    // The four texts are passed on in the order received. All are CString, so a changed order
    // would compile unnoticed.
    auto* frame = new CExamineVoiceTestShenzhenWnd(args.Get<CString>(0), args.Get<CString>(1), args.Get<CString>(2),
                                                   args.Get<CString>(3), config, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CExamineVoiceTestYunnanWnd", [&config, &openers](const FrameArgs& args) {
    auto* frame = new CExamineVoiceTestYunnanWnd(args.Get<CString>(0), args.Get<CString>(1), args.Get<CString>(2),
                                                 args.Get<CString>(3), config, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CWndExamineVoiceTestHYT", [&openers](const FrameArgs& args) {
    // Same four texts, but this constructor and the next take no configuration.
    auto* frame = new CWndExamineVoiceTestHYT(args.Get<CString>(0), args.Get<CString>(1), args.Get<CString>(2),
                                              args.Get<CString>(3), openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CWndExamineVoiceTestUT", [&openers](const FrameArgs& args) {
    auto* frame = new CWndExamineVoiceTestUT(args.Get<CString>(0), args.Get<CString>(1), args.Get<CString>(2),
                                             args.Get<CString>(3), openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  // Passes the same references on, so the common makers depend on the same lifetimes as those
  // above.
  RegisterCommonDialogMakers(makers, services, config, facts, engineChoice, openers, updateWindow);
}
