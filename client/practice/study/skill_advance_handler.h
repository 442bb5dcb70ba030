#pragma once
// CSkillAdvanceHandler: the skill-advance page's service requests, one at a time on the
// handler's own worker; each callback runs on the UI thread only while the page controller that
// owns the handler (by its name) is still active.
#include <functional>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/thread_worker.h"
#include "client/mainframe/study_info.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CControllerMgr;
class DubData;
class SPCache;

class CSkillAdvanceHandler {
 public:
  using Callback = std::function<void()>;
  using CountsCallback = std::function<void(int completed, int total)>;
  using CountCallback = std::function<void(int count)>;

  // The dubbing works of the skill-advance page's module.
  static constexpr int kDubModule = 5;

  // The main window (the answers' guard), the run's registry of living controllers and its study
  // plan cache, which outlive the handler and its answers.
  // dubs: the run's dubbing data, where the dub list goes (it outlives the handler's worker);
  // requests: the run's request services the study information is asked with (a copy).
  // requests: the page's request services (copied) its set-list refresh, study information and dub
  // list requests send through.
  CSkillAdvanceHandler(HWND mainWindow, CControllerMgr& controllers, SPCache& studyPlans, DubData& dubs,
                       const JobServices::Requests& requests);
  ~CSkillAdvanceHandler();
  CSkillAdvanceHandler(const CSkillAdvanceHandler&) = delete;
  CSkillAdvanceHandler& operator=(const CSkillAdvanceHandler&) = delete;

  void SetOwnerName(const CString& name) { m_ownerName = name; }

  // "m/info/list" (15 from offset 0) into the handler's group.
  void RequestStudyInfo(Callback callback);
  // The phonetic-symbol sets of the resource ("g/set/list", column "6"), then the student's
  // completed and total symbol sets of the local table.
  void RequestSymbolMission(CountsCallback callback);
  // The current study plan from the service, then its homework still to do.
  void RequestStudyPlan(CountCallback callback);
  // The dubbing works of module 5 into the process's dub data.
  void RequestDubList(Callback callback);
  const std::shared_ptr<StudyInfoGroup>& GetStudyInfoGroup() const { return m_studyInfo; }

  // The two counts of RequestSymbolMission from the local table alone.
  static void CountSymbolSets(const CString& resId, int* completed, int* total);
  // Waits until the requests queued so far have run (tests).
  bool WaitIdleForTest(int timeoutMs);

 private:
  void Post(std::function<std::function<void()>()> request);

  HWND m_mainWindow = nullptr;
  CControllerMgr& m_controllers;
  SPCache& m_studyPlans;
  DubData& m_dubs;
  const JobServices::Requests m_requests;
  std::shared_ptr<StudyInfoGroup> m_studyInfo = std::make_shared<StudyInfoGroup>();
  CString m_ownerName;
  CThreadWorker m_worker{1024};
};
