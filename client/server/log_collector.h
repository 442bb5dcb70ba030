#pragma once
// LogCollector: the log collector, the receiver of EventReports' event reports, and log uploads to
// the collection service (log_collector.cpp). Before InstallLogCollector runs, a report is
// dropped.
#include "client/core/machine_facts.h"
#include "platform/mfc/cstring.h"

namespace LogCollector {

// One event report as its task keeps it.
struct ReportRecord {
  CString errorInfo;
  CString type;
  CString setId;
  CString linkType;
};
// Installs the log collector as the receiver of TrackEvent: each report then runs on a
// detached thread of its own (at most kMaxReportsInFlight at once; a report beyond that is
// dropped with a WARNING line). The caller never waits, nor does the process exit. Each report
// carries the machine's facts as the record holds them when it is made; the record must outlive
// the installation (the run's context's does).
void InstallLogCollector(const MachineFactsRecord& facts);
constexpr int kMaxReportsInFlight = 4;
// Reports started and not yet finished (TrackEvent and UploadLogCollectorAsync together).
int ReportsInFlight();
// Builds the standard query of the record and posts it once to the log collector; false
// (nothing sent, nothing logged) without a network connection. The query's system name, width,
// memory and product id are the machine's facts given.
bool CollectUploadLog(const ReportRecord& record, const MachineFacts& facts);
// Posts a query the caller built: UploadLogCollector on a detached thread.
void UploadLogCollectorAsync(const CString& query);
void UploadLogCollector(const CString& query);
// The log collector's hosts (scheme and host, no path): the test web host while the
// test-version flag is set, else the log-collection host. Settings with built-in defaults.
void SetLogCollectorHosts(const CString& testHost, const CString& productionHost);
// The host in use for the test-version flag's state (test) or for production.
CString GetLogCollectorHost(bool test);
// The chosen host + "/log_collector".
CString GetLogCollectorUrl();

}  // namespace LogCollector
