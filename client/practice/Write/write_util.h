#pragma once
// WriteUtil: the read-write helpers the read-write windows stand on.
//
// The answers are judged by WriteJudge (client/core/write_judge.h), below the service requests.
//
// Page data (write_page_data.cpp): the navigation entries of the answer sheet and report, the
// count of what is still unanswered, and the JSON the read-write page receives for one
// combination.
//
// Exam loading (write_exam_loader.cpp): a read-write exam's structure, answers, scores and
// composition information loaded behind the loading window, then the exam's windows opened.
#include <functional>
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/db/read_write_table.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class WriteSharedData;

struct cJSON;
struct EssayRow;
struct WriteNaviEntry;

class WriteUtil {
 public:
  // ---- page data ----
  // Appends a composition entry holding a copy of the essay.
  static void AddEssayEntry(const EssayRow& essay, std::vector<WriteNaviEntry>& entries);
  // Appends one entry per combination: its answerable items (HasNext 0) with their points,
  // local scores and answered marks.
  static void BuildNaviEntries(const RwCombList& combinations, std::vector<WriteNaviEntry>& entries);
  // Compositions without a draft (of those with a homework or exam row) and unanswered items.
  static int CountUnanswered(const std::vector<WriteNaviEntry>& entries);
  // The page's JSON of the combination (compact); "{}" for an id not in the tree.
  static CString BuildCombinationJson(const RwCombList& combinations, const CString& combinationId,
                                      bool showUserAnswers);
  // The "info" array of a question's items, sub-questions under their parents; the caller owns it.
  static cJSON* BuildItemJson(const std::vector<std::shared_ptr<HomeworkStruct::Info>>& items, bool showUserAnswers,
                              unsigned char questionType);

  // ---- exam loading ----
  // Each opens its loading window and notices through the openers it is handed (the caller's
  // copy of the run's; the job keeps a copy of its own).
  // Runs work on the pool while the modal loading window waits over owner (UI thread); the
  // work's code closes the loading window, and publish (when given) runs first, on the pool,
  // only while the caller still waits: a job that outlasts the loading window publishes nothing
  // (logged with the label). The loading window's code (-1 when it gave up or the pool refused
  // the job), 0 when publish succeeded.
  static int RunBehindLoading(WindowOpeners openers, HWND owner, const CString& label,
                              std::function<int()> work, std::function<bool(int code)> publish = {});
  // Loads the exam behind the loading window over the main window (UI thread) and, when every
  // request succeeded, asks the main window to open it: 1252 for the module type "10", else 1227,
  // with the page text. Any failure shows "网络错误，请重试!". secondText is carried, not used.
  // The requests go through the request services handed (the job keeps a copy); the loaded exam
  // is published in the run's shared read-write record handed (which outlives the job).
  static void LoadWriteExam(WindowOpeners openers, const CString& moduleType, const CString& examId,
                            const CString& secondText, const CString& pageText, const JobServices::Requests& requests,
                            WriteSharedData& shared);
  // The score refresh of an exam (main-window message 1255), behind the loading window over the
  // active window: the stored answers rewritten from the service's score detail, the exam's
  // RW_Struct scores copied into the shared data, then the selection window asked for (1252).
  // The code; on a failure the shared data is unchanged and nothing is asked for.
  static int ReloadExamScores(WindowOpeners openers, const CString& examId, const JobServices::Requests& requests,
                              WriteSharedData& shared);
  // An exam practised on its own loaded again (on the pool): its stored answers cleared, then the
  // service's score details (those of the last complete attempt with viewLast) and the exam's
  // RW_Struct point, average, total, completion and name copied into the shared data. The score
  // request's code.
  static int ReloadOwnPractice(const JobServices::Requests& requests, WriteSharedData& shared, const CString& examId,
                               bool viewLast);
};
