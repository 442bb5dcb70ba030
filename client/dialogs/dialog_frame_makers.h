#pragma once
// The makers of the common dialogs for the window factory (FrameMakers), with what their
// openers hand over, in order:
//  - "CExamineResumeFrame": question, mode text;
//  - "CExamineVoiceTestShenzhenWnd", "CExamineVoiceTestYunnanWnd", "CWndExamineVoiceTestHYT",
//    "CWndExamineVoiceTestUT": the four texts of OpenVoiceTest, in its order;
//  - "CHomeworkMutilPractiseTipsFrame": homework id;
//  - "CLoadingScoreWnd": set id, homework id, owner window, upload-check flag;
//  - "CSoundTestFrameWnd": nothing (the opener places it over the layer, titled "SoundTestWnd").
// The services (the run's, kept by reference: they outlive the makers) go to the windows that
// start jobs and, their practice state, to the multiple-practice tip, the run's configuration (kept the same way) to the Shenzhen and Yunnan voice tests
// and the menu, the run's machine facts (kept the same way) to the menu and the feedback dialog,
// its engine choice (kept the same way) to the practice-mode and application-configuration dialogs, the run's window openers (kept the same way) to every window that opens a notice,
// a question or another window, and the update window's opener (a copy each) to the application
// configuration dialog and the menu.
#include <functional>

#include "platform/win/types.h"

class FrameMakers;
struct JobServices;
class ProgramConfigRecord;
class MachineFactsRecord;
class EngineChoiceRecord;
class WindowOpeners;
void RegisterDialogFrameMakers(FrameMakers& makers, const JobServices& services, const ProgramConfigRecord& config,
                               const MachineFactsRecord& facts, EngineChoiceRecord& engineChoice,
                               const WindowOpeners& openers, const std::function<void(HWND parent)>& updateWindow);

// The makers of the settings, application configuration, page, information, score and pop-up
// dialogs and of the main window's drop-down menu ("CDropDownMenu", nothing handed over)
// (common_dialog_makers.cpp), by their frame class names; the download window gets the services,
// the menu the configuration, the menu and the feedback dialog ("CUploadLogFrameWnd") the
// machine facts, the practice-mode ("CEngineConfigFrame") and application-configuration
// ("CAppConfigFrame") dialogs the engine choice, the windows that open others the openers, the
// application-configuration dialog and the menu the update window's opener.
void RegisterCommonDialogMakers(FrameMakers& makers, const JobServices& services, const ProgramConfigRecord& config,
                                const MachineFactsRecord& facts, EngineChoiceRecord& engineChoice,
                                const WindowOpeners& openers, const std::function<void(HWND parent)>& updateWindow);
