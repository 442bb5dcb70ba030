#pragma once
// Loading the homework list from the service ("g/homework/list") into the homeworklist table and
// the run's page in view (the HomeworkContext of the request services). The entry points most
// callers use are HomeworkList's (PostLoad, RefreshHomework, LoadChildHomework;
// client/db/homework_list.h); the worker and the single request are here for the callers that
// run a load on their own thread.
#include <atomic>
#include <functional>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"

// One page load. Status 1 to do, 2 completed, 3 expired, 4 to be resubmitted, 0 no filter.
class CHomeworkList : public ThreadRequest {
 public:
  // The run's to-do count (RunState::homeworkToDo) that a first to-do page sets; it outlives the
  // worker. The loading window it closes is the openers' (a copy); the page request goes through
  // the request services (a copy), whose session's token it carries and whose account owns the rows.
  CHomeworkList(std::atomic<int>& homeworkToDo, const WindowOpeners& openers, const JobServices::Requests& requests)
      : homeworkToDo_(homeworkToDo), openers_(openers), requests_(requests) {}
  ~CHomeworkList() override = default;

  // On the pool: loads the page when the account has a class (or had one), closes the loading
  // window with 0 and deletes the worker.
  int Execute() override;
  // Loads one page: empties homeworklist, requests the page, stores it and publishes it in the
  // run's page in view (requests.homeworkPage, when filled). 0, or the service code of the
  // failed request (the table then stays empty and the page in view unchanged).
  int GetHomeworkList();

  bool checkSpecial = false;
  int offset = 0;
  int status = 1;
  int limit = 10;
  CString maxEndTime;
  CString minEndTime;  // seconds since the epoch in decimal, or ""
  CString maxHomeworkId;
  CString minHomeworkId;

 private:
  std::atomic<int>& homeworkToDo_;
  const WindowOpeners openers_;
  const JobServices::Requests requests_;
};

// One "g/homework/list" request into the context, sent through the request services with their
// session's token; the service code (0 on success, the request's code when it failed).
// homeworkIds goes as "homework_ids" when it holds "[", else as "homework_id", and is left out
// when empty.
int GetHomeworkListFromServerV2(const JobServices::Requests& requests, int offset, int status, int limit,
                                const CString& maxEndTime, const CString& minEndTime, const CString& maxHomeworkId,
                                const CString& minHomeworkId, const CString& parentHomeworkId,
                                const CString& homeworkIds, HomeworkContext& context);
// Writes the records into homeworklist in one transaction (with the essay links and paper rows
// they need), each row the account userNo's; 0, or -1 for an empty list.
int SaveHomeworkList(const std::vector<tag_HomeworkItem>& items, bool replace, const CString& userNo);
// Logs the homework to do whose paper has no ResourceDetail row; 0, or -1 for an empty list.
int CheckSpecHW(const std::vector<tag_HomeworkItem>& items);
// The requests below go through the request services handed first (their session's token; the
// rows stored are its account's).
// The list request of the homework tab: the first page to do, loaded on the calling thread (the
// run's to-do count set from it).
bool RequestHomeworkListNow(const JobServices::Requests& requests, std::atomic<int>& homeworkToDo);
// The count request of the homework tab: the counters of the to-do list (one record asked for),
// the run's to-do count updated. True when the service answered with code 0.
bool RequestHomeworkCountsNow(const JobServices::Requests& requests, std::atomic<int>& homeworkToDo);

namespace HomeworkList {

// Queues a CHomeworkList worker (check-special set) on the process-wide pool; it loads the
// page and closes the openers' loading window with 0. 0 when queued, -1 when the pool refused it.
// The run's to-do count outlives the worker; the worker keeps a copy of the request services.
int PostLoad(const JobServices::Requests& requests, int offset, int status, int limit, const CString& maxEndTime,
             const CString& minEndTime, const CString& maxHomeworkId, const CString& minHomeworkId,
             std::atomic<int>& homeworkToDo, const WindowOpeners& openers);
// Fetches one homework, or several as "[a,b]", into the context and stores them with replace;
// the service code (0 on success).
int RefreshHomework(const JobServices::Requests& requests, HomeworkContext& context, const CString& homeworkIds);
// Fetches the children of a parent homework and stores them without replace.
int LoadChildHomework(const JobServices::Requests& requests, HomeworkContext& context,
                      const CString& parentHomeworkId);
// Reads the counters and the five homework arrays of a reply object into the context (a
// value that is not an object reads as an empty page); touches no table.
void ParseListReply(const cJSON* reply, HomeworkContext& context);
// The order of a page: status 1 by End ascending, other statuses by End descending; equal
// End by Begin descending. True when a goes before b.
bool CompareByDeadline(const tag_HomeworkItem& a, const tag_HomeworkItem& b, int status);
// "Delete From HomeworkList": the statement's result.
int DeleteAll();
// Whether the service reports done or expired homework, and a current class.
bool HasDoneOrExpiredHomework(const JobServices::Requests& requests);
bool HasCurrentClass(const JobServices::Requests& requests);

}  // namespace HomeworkList
