#pragma once
// The page controllers of the main window's module pages register with the controller factory
// when the program starts. The main window calls this at its initialisation so that their files
// are always linked in; a class already registered is left as it is. The text list window's
// maker, when the start-up has not registered it, gets the main window's services and the run's
// study context and openers
// (as does the message window's).
class FrameMakers;
struct JobServices;
class CStudyContext;
class WindowOpeners;
void LinkPageControllers(FrameMakers& makers, const JobServices& services, const CStudyContext& study,
                         const WindowOpeners& openers);
