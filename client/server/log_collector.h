#pragma once
// LogCollector: the log collector, the receiver the run's event reports (EventReports) are bound
// to, and log uploads to the collection service (log_collector.cpp). Before InstallLogCollector
// runs, a report is dropped.
//
// Its hosts and its count of reports in flight are the process's, not a run's: its reports are
// jobs of the program's executor that may still run while the program ends, after the run's
// context is gone, and they read the hosts then.
#include <string>

#include "client/core/machine_facts.h"
#include "client/core/network_test.h"
#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/db/resource_tables.h"
#include "platform/mfc/cstring.h"

class EventReports;
class ResourceRows;

namespace LogCollector {

// One event report as its task keeps it.
struct ReportRecord {
  CString errorInfo;
  CString type;
  CString setId;
  CString linkType;
};
// Binds the run's event reports to the log collector: each report then runs as a job of the
// program's executor (at most kMaxReportsInFlight at once; a report beyond that is dropped with a
// WARNING line). The caller never waits, nor does the process exit. Each report carries the
// machine's facts, the program's configuration (its version; its test switch picks the host), the
// signed-in session's account name and the rows' active item as the records hold them when it is
// made; the records must live as long as the reports stay bound (the run's context holds both).
// Each report asks (a copy of) the run's network test given before it posts.
void InstallLogCollector(EventReports& reports, const MachineFactsRecord& facts, const ProgramConfigRecord& config,
                         const SignedInSessionRecord& session, const ResourceRows& rows, const NetworkTest& network);
constexpr int kMaxReportsInFlight = 4;
// Reports started and not yet finished (TrackEvent and UploadLogCollectorAsync together).
int ReportsInFlight();
// Builds the standard query of the record and posts it once to the log collector; false
// (nothing sent, nothing logged) without a network connection (the network test given; null: the
// system's). The query's system name, width,
// memory and product id are the machine's facts given, its version the configuration's (whose
// test switch picks the host), its account the name given and its area and resource id those of
// the active item's row given.
bool CollectUploadLog(const ReportRecord& record, const MachineFacts& facts, const ProgramConfig& config,
                      const std::string& account, const ResourceRow& active, const NetworkTest* network);
// Posts a query the caller built to the host of the test switch given: UploadLogCollector on a
// detached thread.
void UploadLogCollectorAsync(const CString& query, bool test);
void UploadLogCollector(const CString& query, bool test);
// The log collector's hosts (scheme and host, no path): the test web host while the
// test-version flag is set, else the log-collection host. Settings with built-in defaults.
void SetLogCollectorHosts(const CString& testHost, const CString& productionHost);
// The host in use for the test-version flag's state (test) or for production.
CString GetLogCollectorHost(bool test);
// The host of the test switch given + "/log_collector".
CString GetLogCollectorUrl(bool test);

}  // namespace LogCollector
