#pragma once
// RunState: the flags of one run that its windows, pages and jobs share across threads. The run's
// application context (client/app/app_context.h) owns the one record; each part that reads or
// writes a flag is handed the record (or the flag) at construction or as an argument, and a test
// makes a record of its own. Every flag is atomic: the UI thread writes what pool jobs and the
// upload workers read; the item window's kind is a text behind its own lock.
#include <atomic>
#include <cstdint>

#include "client/core/item_window_kind_record.h"

struct RunState {
  // Set once the student has confirmed the exit (the main window's exit sequence); never cleared.
  // While it is set the score upload loop submits no more rows, the mark-log timer posts no job
  // and the choice confirmation stops waiting.
  std::atomic<bool> closing{false};
  // Set while an item window of a homework runs: coming back to the homework page then does not
  // end the homework's use time. Each load of the program configuration clears it.
  std::atomic<bool> itemWindowRunning{false};
  // Set by the main window's two upload loops when they have ended (the score rows' loop, the
  // audio and result files' loop); the release waits for both. A run whose main window never
  // started them (the login window's exit) sets both.
  std::atomic<bool> scoreUploadEnded{false};
  std::atomic<bool> fileUploadEnded{false};
  // The class's homework still to do, as the last first to-do page or count request gave it (an
  // activation resets it to 0); the main window's homework dot shows while it is 1 or more.
  std::atomic<int> homeworkToDo{0};
  // The wrongbook's mistakes still to correct: set by an activation, by the item windows' refresh
  // job when one closes and by the wrongbook tab's summary; the main window's wrongbook mark and
  // the study centre's card show it.
  std::atomic<int> mistakesToCorrect{0};
  // The service-time anchor of the homework pages, in seconds: 0 until the service's time is first
  // known, then set once per run by the homework rows' query (CTblOpr::getHomeworkResourceRows,
  // which its caller hands this field) from the service clock.
  std::atomic<std::int64_t> serviceTimeAnchor{0};

  // Set while a homework's results are being reviewed (set when they show: the exam window's result
  // of a homework, a completed practice homework's result): the item windows then hide the use-time
  // label and the history-score buttons and show the bottom panel with the redo button. Cleared
  // when a practice or a redo starts. The item windows read and write it on the UI thread.
  std::atomic<bool> homeworkReview{false};

  // True when the run starts; taken (exchanged for false) by the homework tab when it first shows
  // the late-submission hint, so the hint shows at most once per run, however often the tab is
  // opened (each opening makes a new controller, which its maker hands this flag).
  std::atomic<bool> repayHintDue{true};

  // A sign-in at the login window of this run (a login, a registration or a device rebinding):
  // set by the login window (which its maker hands this record), taken (exchanged for false) by
  // the start-up, which then activates the signed-in account's item. An automatic sign-in at
  // start continues the account whose data the client keeps.
  std::atomic<bool> signedIn{false};

  // Whether the score tips page is shown (the program folder's "load\Grading.html" was found): noted
  // by the score tips' refresh (ScoreTips::RefreshScoreTips, at start-up and after an activation)
  // through the account services it is handed (JobServices::Accounts::scoreTipsPage).
  std::atomic<bool> scoreTipsPage{false};

  // The kind of the item window open now, written by the item windows and read by their exit and
  // the browser's page-call routing (ItemWindowKindRecord).
  ItemWindowKindRecord itemWindowKind;

  // ---- the score tables in use ----
  // Set while a homework is practised: a homework's score synchronisation and the follow text's
  // completion of a homework set it, the main window's work items, the wrongbook tab, an ordinary
  // follow text's completion and each load of the program configuration clear it. While it is set
  // the score statements that name no homework read and write the homework's tables ("_HW"); it
  // outlives the call that sets it. Written through the job services' tables
  // (JobServices::Tables::UseHomeworkTables), read by the score tables' statements.
  std::atomic<bool> homeworkScoreTables{false};
};
