#pragma once
// AppContext: the run's application context, the record of what the client's parts use from
// outside themselves: the services of the jobs and helpers (the signed service request, the
// local tables, the paper model, the neighbours that own scores and accounts; JobServices) and
// what the features feed the main window (MainFrameFeeds), the window openers and the program
// configuration (ProgramConfigRecord). The start-up (VekMain) makes one
// before the first window and keeps it to the program's end; the frame makers and the feature
// registrations get it by reference and hand each window, controller and job the part it uses
// at construction: a window made by a maker copies the services then, so what the start-up or a
// test set before the window opens is what its jobs use. Tests make their own, with fakes in it.
#include "client/core/homework_time.h"
#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/main_frame_feeds.h"

struct AppContext {
  JobServices services;
  MainFrameFeeds feeds;
  // The window openers over the run's window factory, set once the start-up installed it; the
  // main window and its parts get them at construction, and the frame makers (which keep them by
  // reference) hand each window they make a copy.
  WindowOpeners openers;

  // ---- the run's program configuration -----------------------------------------------------
  // Loaded by the start-up job (and again by an activation); the main window, its page router,
  // the factory's exam and voice-test openers, the menu and the windows that read it get it by
  // reference from their makers.
  ProgramConfigRecord config;

  // The run's own state that its windows, pages and jobs are handed at construction (each named
  // where it is handed; nothing here is reached through a process-wide accessor):
  // the homework use-time keeper, handed to the homework module's start and stop, the item
  // windows and homework pages (through their makers), the main window and the score recorder.
  CHomeworkTime homeworkTime;
};
