#pragma once
// The study plan window's operations that its handler (CStudyPlanHandler, client/server) runs:
// opening a plan's homework through the main window and the remark window. The plan window sets
// them on the handler it owns.
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_list.h"
#include "client/server/study_plan.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class StudyPlanOpen {
 public:
  // Opens the homework for practice (viewResult false) or its result through the main window
  // (1177), its windows over the owner (through the openers). False, with the refusal shown, when
  // it does not open.
  static bool OpenHomework(HWND owner, tag_HomeworkItem homework, bool viewResult, const JobServices& services,
                           const WindowOpeners& openers);
  // The remark window, modal, centred over the parent.
  static void ShowRemark(HWND parent, const CString& text);
  // Both, for CStudyPlanHandler::SetWindowOperations; a homework's paper is prepared with the
  // services, its windows opened through the openers.
  static CStudyPlanHandler::WindowOperations Operations(const JobServices& services, const WindowOpeners& openers);
};
