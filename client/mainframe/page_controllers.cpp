/*
 * Fills the registries of controller and frame makers in two ways: one function registers its
 * classes unconditionally, the other first asks the registry and adds what is absent. Their lists
 * differ: the calls for homework and Zxxl are just in the first, those for Me and Teacher just in
 * the second. A maker put in before the second function runs therefore survives it.
 */
#include "client/mainframe/page_controllers.h"

#include "client/mainframe/controller_factory.h"
#include "client/ui/frame_makers.h"
#include "client/mainframe/examine_wnd_controller.h"
#include "client/mainframe/homepage_wnd_controller.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/me_wnd_controller.h"
#include "client/mainframe/teacher_wnd_controller.h"
#include "client/mainframe/message_wnd_controller.h"
#include "client/mainframe/module_cards.h"
#include "client/mainframe/prediction_controller.h"
#include "client/mainframe/text_list_frame.h"
#include "client/mainframe/text_wnd_controller.h"

void RegisterMainWindowControllers(ControllerMakers& makers) {
  RegisterHomeworkController(makers);
  RegisterTextController(makers);
  RegisterPredictionController(makers);
  RegisterHomepageController(makers);
  RegisterMessageController(makers);
  RegisterTbxlController(makers);
  RegisterMnksController(makers);
  RegisterZxxlController(makers);
  RegisterExamineController(makers);
}

void LinkPageControllers(FrameMakers& makers, ControllerMakers& controllerMakers, const JobServices& services, const CStudyContext& study,
                         const WindowOpeners& openers) {
  // Each classKey must be the name under which its function registers; with a different key the
  // check below would look at the wrong class.
  const struct {
    const char* classKey;
    void (*registerClass)(ControllerMakers&);
  } kControllers[] = {
      {"CExamineWndController", RegisterExamineController},
      {"CHomepageWndController", RegisterHomepageController},
      {"CMessageWndController", RegisterMessageController},
      {"CTbxlWndController", RegisterTbxlController},
      {"CMnksWndController", RegisterMnksController},
      {"CTextWndController", RegisterTextController},
      {"CMeWndController", RegisterMeController},
      {"CTeacherWndController", RegisterTeacherController},
      {"CPredictionController", RegisterPredictionController},
  };
  for (const auto& c : kControllers) {
    if (!controllerMakers.IsRegistered(c.classKey)) c.registerClass(controllerMakers);
  }
  // The frame makers follow the same rule, so a maker registered earlier keeps the services and
  // openers it was given.
  if (!makers.IsRegistered("CMessageFrame")) RegisterMessageFrameMaker(makers, openers, services);
  if (!makers.IsRegistered("CTextListFrame")) RegisterTextListFrameMaker(makers, services, study, openers);
}
