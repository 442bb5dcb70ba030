#pragma once
// The scoring steps the item windows share around one recording: the task a recording step
// makes (and the stream scoring it starts), finding a section's task, and the send step that
// hands a finished recording to the scoring route chosen by the route switches.
#include <memory>

#include "client/core/job_services.h"
#include "client/db/practice_item_info.h"
#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

class CPaperV2Reader;
struct ItemCtrlInfo;
struct TaskResource;

struct SendStepContext {
  HWND window = nullptr;     // the window the replies go to
  CString senderTitle;       // "sender" of the "domark"
  CString setId;             // the paper's publish number
  CString homeworkId = "0";
  CString paperRoot;         // the resource root of the papers
  CString userDataDir;       // recordings go to "<user data>\record"
  CPaperV2Reader* reader = nullptr;  // set for a second-format paper
  // The simulated test scores a "read_chapter" recording on the engine host's own engine.
  bool chapterOnRidiruVI = false;
  // The special training: the task gets its id when it is sent, and no stream scoring starts.
  bool hostOnly = false;
  // The symbol window: on every route the engine type is the category's
  // (EngineUtil::CategoryEngineType) and the region that engine's. The exam windows instead take
  // the engine area's engine for a stream and the engine type passed to the send step (or the
  // paper's) for the others.
  bool categoryEngine = false;
  // The retry of a recording whose engine host ended before it answered: it goes to the host
  // started again for it (EngineHostWatch), on whatever route the other answers go.
  bool toEngineHost = false;
  // The run's job services (the item table the scoring resource is found by).
  JobServices services;
};

// The section's task of the item: the one in the map, or a new one put there (the log says why
// one was made).
std::shared_ptr<TaskResource> SectionRecordTask(PracticeItemInfo& section, int itemId);

// The task of a recording step in the section's task map (made when the map lacks it): a new
// record file, the ppr path, category and ids, a fresh task id of the section number. With
// StreamScoreOn the stream scoring of the task starts (EngineUtil::StartItemStream, under the
// paper and the step's publish id; the exam windows score the category of the step's paper
// resource when it has one). The task is returned.
std::shared_ptr<TaskResource> PrepareRecordTask(const SendStepContext& ctx, PracticeItemInfo& section,
                                                int sectionNumber, const ItemCtrlInfo& step);

// The task of the item in the section's task map; null (with the log line) when the map is
// empty, lacks the item or holds no record for it.
std::shared_ptr<TaskResource> FindSectionTask(PracticeItemInfo& section, int itemId, const CString& setId);

// What the send step did.
enum class SendResult { Sent, StreamStopped, FileJob, NoHost };

// Hands the task to its route: the engine type is the task's for a second-format paper,
// EngineRoute 1/2 force "RidiruVI"/"EnginePEXA"; a busy stream is stopped, an idle one scores
// the file on a background job; the cloud finishes or starts a file task; otherwise "domark"
// to the engine host ("read_chapter_special" sent as "read_chapter" with an empty region). The
// task's error code is cleared: a task sent again answers afresh.
SendResult SendScoringTask(const SendStepContext& ctx, PracticeItemInfo& section, const std::shared_ptr<TaskResource>& task,
                           int itemId, CString engineType);
