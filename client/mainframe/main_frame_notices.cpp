// The start-up notices of the main window: the privacy check (a newer policy version must be
// accepted before the client can be used) and the real-name notice (shown at most once per
// student when the service asks for it and offers an authentication address).
#include <cstdlib>
#include <ctime>
#include <memory>

#include "client/core/client_config.h"
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/tips_records.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

constexpr const char* kRecordType = "policy_view_text";

// The leading whole number of a trimmed text (0 when it starts with none).
long long LeadingInteger(const CString& text) { return std::strtoll(text.GetString(), nullptr, 10); }
// The leading decimal number of a trimmed text (0 when it starts with none).
double LeadingNumber(const CString& text) { return std::strtod(text.GetString(), nullptr); }

// What the notice task fills; shared, so a loading window that ends early leaves the task
// writing into memory that still lives.
struct NoticeContext {
  CString reminder;
  CString authUrl;
  CString acknowledgement;
};

class NoticeTaskJob final : public ThreadRequest {
 public:
  // The real-name address request is the window's feed, copied in; the record's request goes
  // through the window's request services (copied).
  NoticeTaskJob(std::shared_ptr<NoticeContext> context, HWND busy, std::function<int(CString&)> authUrl,
                const JobServices::Requests& requests)
      : context_(std::move(context)), busy_(busy), authUrl_(std::move(authUrl)), requests_(requests) {}
  int Execute() override {
    int result = 0;
    if (ClientConfig::GetJsonConfigValue(requests_.config, "edu_real_name_remind_text", context_->reminder) != 0) result = -1;
    if (!authUrl_ || authUrl_(context_->authUrl) != 0) result = -1;
    TipsRecords::UserRecord record;
    if (TipsRecords::GetUserRecord(requests_, record, kRecordType, true, "0") != 0) result = -1;
    context_->acknowledgement = record.content;
    SetFinished(1);
    if (::IsWindow(busy_)) ::PostMessage(busy_, WM_CLOSE, static_cast<WPARAM>(result), 0);
    delete this;
    return 0;
  }

 private:
  std::shared_ptr<NoticeContext> context_;
  HWND busy_;
  std::function<int(CString&)> authUrl_;
  const JobServices::Requests requests_;
};

}  // namespace

bool CMainFrameWnd::CheckPrivacyVersion() {
  const CString account = m_session.Account().Account;
  CString stored = "0";
  stored = CUserTable::getPrivacyVersion(account);
  CString service = m_config.clientSettings.Get().pc_privacy_version;
  service.Trim();
  stored.Trim();
  const long long serviceVersion = LeadingInteger(service);
  const double storedVersion = LeadingNumber(stored);
  if (static_cast<double>(serviceVersion) <= storedVersion) return true;

  CWindowWnd* privacy = m_openers.ShowPrivacy(m_hWnd, "PrivacyInfoWnd.xml", 1);
  if (privacy == nullptr) {
    VEK_LOG(LOG_ERROR, "the privacy window could not be opened");
    return false;
  }
  privacy->CenterWindow();
  auto alive = m_pm.AliveToken();
  const int result = static_cast<int>(privacy->ShowModal());
  if (result != 1 || !*alive) return false;
  CUserTable::setPrivacyVersion(account, service);
  return true;
}

bool CMainFrameWnd::ShowRealNameNotice() {
  if (!m_config.clientSettings.Get().pc_real_name_validation_remind) return false;
  auto context = std::make_shared<NoticeContext>();
  bool started = false;
  auto alive = m_pm.AliveToken();
  const int result = m_openers.ShowLoadingFor(m_hWnd, [&](HWND busy) {
    started = true;
    auto* job = new NoticeTaskJob(context, busy, m_feeds.policyAuthUrl, m_services.requests);
    if (!VekGlobal::GetThreadPool().PostRequest(job) && !win::JobExecutor::Program().Run([job] { job->Execute(); })) {
      // The program ends: no notice.
      delete job;
      ::PostMessage(busy, WM_CLOSE, static_cast<WPARAM>(-1), 0);
    }
  });
  if (!started || result != 0 || !*alive) return false;
  if (context->authUrl.IsEmpty() || !context->acknowledgement.IsEmpty()) return false;

  const CString text =
      "<q 1><l 5><f 2>" + CStringUtil::Utf8ToAnsiString(context->reminder.GetString()) + "</f></l></q>";
  m_openers.ShowInfo(m_hWnd, text.GetString(), "我知道了", 424, 300, 2, false, true);
  CString content;
  content.Format("{\"time\":%lld}", static_cast<long long>(std::time(nullptr)));
  TipsRecords::SetUserRecord(m_services.requests, content, kRecordType, true, "0");
  return true;
}
