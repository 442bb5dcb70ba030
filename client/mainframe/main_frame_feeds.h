#pragma once
// The main window's shared feeds: the record of what other features feed the window's rows. The record is one of the run's application context
// (client/app), handed by reference to the main window and to the features that fill it, so that
// the window's parts and the features read and write it without the window's header.
#include <atomic>
#include <functional>
#include <memory>

#include "client/core/dub_data.h"
#include "client/core/study_context.h"
#include "client/paper/controller_mgr.h"
#include "client/server/advert_store.h"
#include "client/server/study_plan.h"
#include "client/ui/current_study_plan.h"
#include "client/ui/module_table.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CWndController;
class CStudyInfoHandler;
class ThreadRequest;

// What other features feed the main window's rows, each written by its feature (a feature's
// maker registration gets the run's record):
// the exam-entry flag that 1159 shows "Main_ExamineBtn" by, and the resource check of the module
// entries (a module type code accepted?) that 1137 consults for modules it does not name.
struct MainFrameFeeds {
  // The registry of the window's living page controllers: the window hands it to the controllers
  // it makes (ControllerInputs::controllers), and they to the jobs that ask it before calling back
  // into them. It outlives the window, its pages and their jobs, as the record does.
  CControllerMgr controllers;
  // The run's study plan cache (the plan lists and details that came last): the start-up's list
  // fills it, the window hands it to the pages that ask it (ControllerInputs::studyPlans: the study
  // centre's unfinished count, the skill advance's reload), and the study plan window and the rank
  // window get it from their makers. It outlives the windows and their jobs, as the record does.
  SPCache studyPlans;
  // The run's way to the current study plan: the study plan window's registration installs its
  // reader (over the cache above); the window hands it to the home page's tiles and the
  // synchronised-learning card (ControllerInputs::currentStudyPlan).
  CurrentStudyPlan currentStudyPlan;
  // The run's module list: the settings' read rebuilds it (JobServices::Settings::loadStudyItemInfo,
  // which the job services' install binds to it); the window's start-up notice reads it, and the
  // read-write home page gets it from its maker.
  ModuleTable modules;
  // The run's dubbing works (the open dub, its material ids, the dub lists): the window hands it to
  // the skill page (ControllerInputs::dubs) and its handler; the dubbing windows, the exam dub
  // list, the homework home page, the homework feed and the start-up's homework scores get it from
  // the start-up. It outlives the windows and their jobs, as the record does.
  DubData dubs;
  // The counts of the homework-list loader that the homework badge (1154) shows: new homework and
  // the second count. The homework feature writes them; 0 until it does.
  std::atomic<int> homeworkNewCount{0};
  std::atomic<int> homeworkSecondCount{0};
  // Makes the study information handler the window keeps for its life (the study information
  // feature installs it); null: the pages make their own.
  std::function<std::shared_ptr<CStudyInfoHandler>()> makeStudyInfoHandler;
  std::atomic<bool> examineEntry{false};
  std::function<bool(const CString&)> checkResource;
  // The advert job of timer 1011 (jump), 1012 (icon) or 1013 (logo), made by the program's
  // advert feature; null (no job) while it is not installed.
  std::function<ThreadRequest*(UINT_PTR timer)> advertJob;
  // Ends the program at once (the privacy refusal, a forced announcement, an offline log-out);
  // ForcedEnd::ForceCloseProgram unless replaced (tests).
  std::function<void()> forceClose;
  void ForceClose() const;
  // The service's real-name authentication address (its reply code; the program installs the
  // policy request); none: the real-name notice is not shown.
  std::function<int(CString&)> policyAuthUrl;
  // Opens the update prompt over the owner while the updater has no window of its own to bring
  // forward (the program's prompt follows the run's test switch): "Main_NewUpdate" and the update
  // window of the drop-down menu and the configuration dialog hand it to ShowUpdaterWindow; none:
  // no prompt opens.
  std::function<void(HWND owner)> updatePrompt;
  // The wrongbook page's answer to a paper download's end (its controller, the publish number,
  // the result), installed by that page; none: the end is dropped while that page is current.
  std::function<void(CWndController*, const CString&, int)> wrongbookPaperDownloaded;
  // The wrongbook page's answers to 1270 (reload the tab) and 1287 (a correction ended: the next
  // mistake; the message's text): the current controller; installed by that page, none: the
  // messages are dropped.
  std::function<void(CWndController*)> wrongbookRefresh;
  std::function<void(CWndController*, const CString&)> wrongbookNext;
  // The phonetic-symbol tab's answer to 1185 (a paper clicked: open it) and 1195 (an answer card
  // closed: the paper's stars on the map): the current controller, the message and the publish
  // number; installed by that tab, none: nothing happens.
  std::function<bool(CWndController*, UINT, const CString&)> symbolPaper;
  // The essay page's answer to 1199 (score refreshed) and 1200 (draft changed) of an essay: the
  // current controller, the message, the essay id and the text; installed by the essay page,
  // none: the messages are dropped.
  std::function<void(CWndController*, UINT, const CString&, const CString&)> essayRecord;
  // The classroom tab's answer to 1272 (a lesson window closed): the current controller;
  // installed by the classroom tab, none: the message is dropped.
  std::function<void(CWndController*)> classroomRefresh;
  // A page's answer to 1268 (the wrongbook's count refreshed, after the badges): the current
  // controller; installed by the pages that show the count, none: only the badges follow.
  std::function<void(CWndController*)> wrongbookCount;
  // The read-write exam's score refresh of 1255 (the exam id), installed by the read-write tab;
  // none: the message is dropped.
  std::function<void(const CString&)> reloadExamScores;

  // ---- the run's study context ---------------------------------------------------------------
  // The catalogue the student works in and the current selections (client/core/study_context.h):
  // the window hands it to its pages (ControllerInputs::study: the study centre, the skill page,
  // the teacher page, which fill it through the catalogue requests they are handed it for) and
  // reads it itself for the last-opened section; the special-training window gets it from its
  // maker; the request services carry it (JobServices::Requests::study) for the requests' resource
  // id. It outlives the windows and their jobs, as the record does.
  CStudyContext study;

  // ---- the run's adverts ---------------------------------------------------------------------
  // The study pages' advert lists and the recommended adverts (client/server/advert_store.h): the
  // start-up's steps fetch and load them and release the recommended ones at the end; the window's
  // adverts (MainAdverts) and the jobs their timers post read them, and the window hands them to
  // the study centre's and skill advance's banners (ControllerInputs::adverts).
  AdvertStore adverts;
};
