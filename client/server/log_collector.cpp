// Event reports to the service's log collector: one URL-encoded POST per event, fire and forget.
// Each report is a job of the program's executor, so the caller never waits for it and the
// program's end waits only its bound (then ends at once, no exit handler freeing what a report
// still reads); at most LogCollector::kMaxReportsInFlight run at once and a report beyond that is
// dropped.
#include "client/core/event_reports.h"
#include "client/core/machine_info.h"
#include "client/server/log_collector.h"

#include <atomic>
#include <functional>

#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/db/resource_rows.h"
#include "client/server/curl_ex.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "platform/base/mutex.h"
#include "platform/win/job_executor.h"

namespace {

constexpr const char* kCollectorPath = "/log_collector";
constexpr const char* kDefaultTestCollectorHost = "https://web-test.norvanevek.cn";
constexpr const char* kDefaultCollectorHost = "https://log.norvanevek.cn";

// Made once and never destroyed: a report may still read them while the program ends.
vek::Mutex& g_settingsLock = *new vek::Mutex;
CString& g_testHost GUARDED_BY(g_settingsLock) = *new CString(kDefaultTestCollectorHost);
CString& g_productionHost GUARDED_BY(g_settingsLock) = *new CString(kDefaultCollectorHost);

std::atomic<int> g_inFlight{0};

// Runs the task as a job of the program when a slot is free; otherwise drops it with a line.
void RunReport(const char* what, const CString& label, std::function<void()> task) {
  if (g_inFlight.fetch_add(1) >= LogCollector::kMaxReportsInFlight) {
    g_inFlight.fetch_sub(1);
    VEK_LOG(LOG_WARNING, "%s dropped, %d reports in flight: %s", what, LogCollector::kMaxReportsInFlight,
            label.GetString());
    return;
  }
  const bool started = win::JobExecutor::Program().Run([task = std::move(task)] {
    try {
      task();
    } catch (...) {
      VEK_LOG(LOG_ERROR, "log collector report failed");
    }
    g_inFlight.fetch_sub(1);
  });
  if (!started) {
    g_inFlight.fetch_sub(1);
    VEK_LOG(LOG_ERROR, "%s dropped, no worker (the program ends): %s", what, label.GetString());
  }
}

CString Encode(const CString& text) { return CStringUtil::UrlEncode(text, true); }

CString CpuType() {
  if (MachineInfo::IsCpuIntel()) return "Intel";
  if (MachineInfo::IsCpuAmd()) return "AMD";
  return "Others";
}

}  // namespace

void LogCollector::InstallLogCollector(EventReports& reports, const MachineFactsRecord& facts,
                                       const ProgramConfigRecord& config, const SignedInSessionRecord& session,
                                       const ResourceRows& rows, const NetworkTest& network) {
  reports.Bind([&facts, &config, &session, &rows, &network](const CString& type, const CString& error,
                                                            const CString& setId, const CString& linkType,
                                                            const CString&) {
    ReportRecord record{error, type, setId, linkType};
    // The job keeps its own copy of the test: it may run after the run's context is gone.
    RunReport("TrackEvent", type,
              [record, machine = facts.Get(), program = config.Get(), account = session.AccountName(),
               active = rows.GetCurrentUserInfo(), test = network] {
                LogCollector::CollectUploadLog(record, machine, program, account, active, &test);
              });
  });
}

int LogCollector::ReportsInFlight() { return g_inFlight.load(); }

void LogCollector::SetLogCollectorHosts(const CString& testHost, const CString& productionHost) {
  vek::MutexLock lock(g_settingsLock);
  g_testHost = testHost;
  g_productionHost = productionHost;
}

CString LogCollector::GetLogCollectorHost(bool test) {
  CString host;
  {
    vek::MutexLock lock(g_settingsLock);
    host = test ? g_testHost : g_productionHost;
  }
  // An installation's own log collection (its address file) takes the production host's place.
  if (!test) host = CSrvInterface::ConfiguredHost("logname", host);
  if (!host.IsEmpty() && host[host.GetLength() - 1] == '/') host = host.Left(host.GetLength() - 1);
  return host;
}

CString LogCollector::GetLogCollectorUrl(bool test) { return LogCollector::GetLogCollectorHost(test) + kCollectorPath; }

bool LogCollector::CollectUploadLog(const ReportRecord& record, const MachineFacts& facts, const ProgramConfig& config,
                                    const std::string& account, const ResourceRow& entry,
                                    const NetworkTest* network) {
  if (!CNetCheck::IsNetworkAvailable(network)) return false;
  CString link = LogCollector::GetLogCollectorUrl(config.testVersion);
  CString query;
  query.Format(
      "area=%s&resourceid=%s&error_info=%s&type=%s&version=%s&system=%s&account_id=%s&date_time=%s&set_id=%s"
      "&location=4&productid=%s&download_link_type=%s&cpu_type=%s&cpu_desc=%s&system_bits=%d&phy_mem=%.2lf",
      Encode(entry.EngineArea), Encode(entry.ResID), Encode(record.errorInfo), Encode(record.type),
      Encode(config.version.c_str()), Encode(facts.osDescription.c_str()), Encode(account.c_str()),
      Encode(CTimeUtil::Now()), Encode(record.setId), Encode(facts.deviceId.c_str()), Encode(record.linkType),
      Encode(CpuType()), Encode(MachineInfo::GetCpuBrand()), facts.osBits, facts.physicalMemoryGiB);
  CString reply;
  CCurlEx().Post_curl(link, query, reply);
  VEK_LOG(LOG_INFO, "UploadLogCollector, link:%s, param:%s, resp:%s", link.GetString(), query.GetString(),
          reply.GetString());
  return true;
}

void LogCollector::UploadLogCollectorAsync(const CString& query, bool test) {
  RunReport("UploadLogCollectorAsync", query, [query, test] { LogCollector::UploadLogCollector(query, test); });
}

void LogCollector::UploadLogCollector(const CString& query, bool test) {
  CString link = LogCollector::GetLogCollectorUrl(test);
  CString reply;
  bool ok = CCurlEx().Post_curl(link, query, reply);
  VEK_LOG(LOG_INFO, "UploadLogCollector, link:%s, param:%s, resp:%s, success=%s", link.GetString(),
          query.GetString(), reply.GetString(), ok ? "true" : "false");
}
