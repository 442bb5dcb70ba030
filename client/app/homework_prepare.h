#pragma once
// The homework page's preparations before a homework opens, run on a worker while the loading
// window shows (each answers 0 on success), and the start-up wiring of the homework services into
// the pages that use them.
#include <functional>

#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

class DubData;
class WindowOpeners;
struct HomeworkSteps;
struct HomeworkStructFeeds;
struct ListenClassSteps;
struct ListenClassState;

struct WordStores;
class WriteSharedData;

namespace HomeworkPrepare {
// A new reading-writing shared object; the homework's structure, then its information, copied
// into the shared object with the homework's row. -1 when the structure failed, else the
// information request's answer. The structure and the information come through the homework
// module's steps handed (the run's, AppContext::homeworkSteps), as do the structures below; the
// shared object is the run's shared read-write record handed (AppContext::writeShared).
int ReadWrite(const CString& homeworkId, bool flag, const HomeworkSteps& steps, WriteSharedData& shared);
// The service's scores of the homework's paper (its set id) with their scoring resources.
// The homework paper's scores synchronised, the result files' word scores through the adjustment.
// The score requests of these three go through requests (the run's request services); the run's
// score tables in use (tables) become the homework's.
int Scores(const CString& homeworkId, bool flag, const std::function<CString(const CString&, const CString&)>& adjust,
           const JobServices::Requests& requests, const JobServices::Tables& tables);
// The structure; for a completed homework the current dub's score details into the run's dubbing
// data.
int Dubbing(const CString& homeworkId, bool flag, DubData& dubs, const JobServices::Requests& requests,
            const HomeworkSteps& steps);
// The structure (with the flag 1), then the word homework's score details into the run's word
// set and its store of score details (both emptied first; the store keeps only what a successful
// reply carried); 0 whenever the structure came.
int ScoreDetails(const CString& homeworkId, WordStores& words, const JobServices::Requests& requests,
                 const HomeworkSteps& steps);
// The reading-writing preparation under the openers' loading window over the main window (the
// steps and the shared record outlive the worker: they are the run's).
int ReadWriteUnderLoading(const CString& homeworkId, const WindowOpeners& openers, const HomeworkSteps& steps,
                          WriteSharedData& shared);
}  // namespace HomeworkPrepare

// Fills the homework slots of the pages: the list and count requests of the homework tab, the
// page loads and preparations of the homework page, the homework refresh, reading preparation and
// composition fetch of a notification's work item, the essay columns of the module entries, the
// use-time start of an opened module work and the openers' use-time end (the homework step
// setEnd, of the context's homework steps) on the context's keeper, and the homework badge's counts in the run's feeds (kept by reference: the context
// outlives the slots). Called once at start-up.
struct AppContext;
void InstallHomeworkServices(AppContext& context);
// The homework module's requests and rules (homework_services.cpp): the structure, information
// and below-average slots of the openers' steps (the run's, filled here; the structure's dubbing
// and word hand-overs go to the run's structure feeds, filled here too), the information source of the homework list and the
// run's use-time keeper's stop; a word homework's structure goes to the run's word set, which
// follows the run's word homework progress.
class CHomeworkTime;
// The lesson's prefetch sends through requests (the run's request services, copied).
void InstallHomeworkRequests(CHomeworkTime& keeper, DubData& dubs, WordStores& words,
                             const JobServices::Requests& requests, HomeworkSteps& steps,
                             ListenClassSteps& classroom, HomeworkStructFeeds& structFeeds,
                             ListenClassState& classroomRecord);
// The classroom's progress record in the lesson opener's steps (the lesson becomes the one used
// last, the progress is fetched again, the speaking tasks' resource ids are prefetched, each page
// asks whether it was shown; the run's steps, AppContext::listenClassSteps, filled here) and in
// the learning card's rates (called by InstallHomeworkRequests), all over the run's record in
// memory (AppContext::listenClass, kept by reference).
void InstallListenClassServices(const JobServices::Requests& requests, ListenClassState& classroom,
                                ListenClassSteps& steps);
