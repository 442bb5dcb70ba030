#pragma once
// CUploadLogFrameWnd: the feedback dialog. A program-error report zips the client's and the
// updater's logs of the chosen day and sends them to customer service; a suggestion files the
// text. The dialog is its own job on the worker pool: while the job runs the dialog is neither
// deleted (a window closed meanwhile leaves the frame to the job, which frees it at its end) nor
// posts the job again.
#include <atomic>
#include <string>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/core/machine_facts.h"
#include "client/core/program_config.h"
#include "client/core/thread_pool.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

class CUploadLogFrameWnd : public FrameSkeleton, public ThreadRequest {
 public:
  static constexpr const char* kDatePlaceholder = "请选择程序错误的发生日期";
  enum class Kind { kNone, kReport, kSuggestion };

  // The run's machine facts (the feedback's system name), which outlive the dialog, its window
  // openers (the notices and the loading window of the submission) and its configuration (the
  // feedback's client version), which outlives the dialog too, and its request services (the
  // suggestion's, with the session's token and account name; a copy).
  CUploadLogFrameWnd(const MachineFactsRecord& facts, const WindowOpeners& openers, const ProgramConfigRecord& config,
                     const JobServices::Requests& requests)
      : m_facts(facts), m_openers(openers), m_config(config), m_requests(requests) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekUploadLogWnd"; }
  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnFinalMessage(HWND hWnd) override;

  // The job (worker pool): the report or the suggestion taken at Submit; closes the loading
  // window with 0 or -1; always 0.
  int Execute() override;
  // "m/feedback/submit" with the suggestion and the machine's system name and device id; true when
  // the service accepted it.
  static bool SubmitSuggestion(const CString& feedback, const CString& contact, const MachineFacts& facts,
                               const std::string& version, const JobServices::Requests& requests);

  bool JobRunning() const { return m_jobRunning.load(); }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_UploadLog.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void UpdateSubmitState();
  void Submit();
  CString TextOf(const char* name) const;
  CString DateText() const;
  bool IsSelected(const char* name) const;

  const MachineFactsRecord& m_facts;
  // Taken at Submit for the job.
  const WindowOpeners m_openers;
  const ProgramConfigRecord& m_config;
  const JobServices::Requests m_requests;
  Kind m_kind = Kind::kNone;
  CString m_feedback, m_contact, m_date;
  vek::Mutex m_lifeLock;
  std::atomic<bool> m_jobRunning{false};
  bool m_deleteAfterJob GUARDED_BY(m_lifeLock) = false;
};
