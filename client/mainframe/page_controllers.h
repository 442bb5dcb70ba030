#pragma once
// The page controllers of the main window's own pages, registered in the run's registry of
// controller makers by the start-up. The main window calls this at its initialisation with the
// registry it was handed; a class already registered is left as it is. The text list window's
// maker, when the start-up has not registered it, gets the main window's services and the run's
// study context and openers
// (as does the message window's).
class FrameMakers;
class ControllerMakers;
struct JobServices;
class CStudyContext;
class WindowOpeners;
// Registers the main window's own pages' controllers in the registry handed (the start-up's): the
// homework tab, the text, prediction, home and message pages, the training and mock-exam cards
// and the examine page.
void RegisterMainWindowControllers(ControllerMakers& makers);
void LinkPageControllers(FrameMakers& makers, ControllerMakers& controllerMakers, const JobServices& services, const CStudyContext& study,
                         const WindowOpeners& openers);
