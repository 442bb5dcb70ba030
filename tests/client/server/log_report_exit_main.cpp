// Test helper: starts event reports against a log collector that never answers, then ends the
// program once stdin closes. Exit code 0 when the reports were still in flight at the end.
#include <unistd.h>

#include "client/core/event_reports.h"
#include "client/core/log.h"
#include "client/db/resource_rows.h"
#include "client/server/log_collector.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  SetLogFolder(argv[2]);
  LogCollector::SetLogCollectorHosts(argv[1], argv[1]);
  static MachineFactsRecord facts;  // the receiver keeps them to the program's end
  static ProgramConfigRecord config;
  static SignedInSessionRecord session;
  static ResourceRows rows(&session);
  static EventReports reports;
  static const NetworkTest network([] { return true; });  // the collector answers on the loopback
  LogCollector::InstallLogCollector(reports, facts, config, session, rows, network);
  reports.TrackEvent("Event_Exit", "pending", "", "");
  reports.TrackEvent("Event_Exit", "pending", "", "");
  char byte;
  while (read(0, &byte, 1) > 0) {
  }
  return LogCollector::ReportsInFlight() > 0 ? 0 : 3;
}
