#pragma once
// CZxxlHandler: the work of the special-training detail window that leaves the UI thread. Its
// first field is the window of the frame that owns it; what it posts back is tagged with that
// window and dropped once the window is gone.
#include <functional>

#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CZxxlHandler {
 public:
  using Callback = std::function<void()>;

  // The run's study context (whose current resource the refresh asks for) outlives the handler
  // and its jobs; the refresh sends through the request services handed.
  CZxxlHandler(const CStudyContext& study, const JobServices::Requests& requests, HWND owner = nullptr)
      : m_study(study), m_requests(requests), m_owner(owner) {}
  void SetOwnerWindow(HWND owner) { m_owner = owner; }
  HWND GetOwnerWindow() const { return m_owner; }

  // Returns at once. A thread of its own asks the service for the run's study context's current
  // resource's sets of the column ("g/set/list", unit 0, book 0, empty columns too) and stores
  // them; then the callback runs on the UI thread while the owner window exists, whether or not
  // the request succeeded. Several refreshes may run at once: their callbacks run in the order
  // the requests finish.
  void RefreshSetListAsync(const CString& columnId, Callback callback);

 private:
  const CStudyContext& m_study;
  const JobServices::Requests m_requests;
  HWND m_owner = nullptr;
};
