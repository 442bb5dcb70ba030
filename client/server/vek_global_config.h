#pragma once
// VekGlobal's program configuration and the start-up's service checks (vek_global_config.cpp).
#include "client/core/job_services.h"
#include "client/core/score_route_record.h"
#include "client/core/vek_global.h"

class ProgramConfigRecord;
class SignedInSessionRecord;
struct RunState;

namespace VekGlobal {

// Loads the configuration from the Config table, config.ini and test.ini in order, with its
// log lines, into the run's record; hands PostToServer_Flag to the request transport. Clears the
// run's item-window flag and its switch of the homework's score tables. The forced engine route (config.ini Engine/Route) goes into the run's
// route record.
void GetAllConfig(ProgramConfigRecord& record, RunState& run, ScoreRouteRecord& route);
// The test flag: Config "System"/"IsTestVersion" is "1". Logs "IsTestVersion ture|false". The
// caller writes it into the run's record (GetAllConfig does).
bool ReadTestVersion();
// The signed-in account's token (the request services' session's row) is accepted by the service
// ("m/resource/list", sent through the request services, answers neither 20004 nor 10000). False
// for an empty token or a failed request.
bool CheckAutoLoginToken(const JobServices::Requests& requests);
// Unless test.ini [test] skip_announcement is "1": the urgent announcement file (from the host of
// the test switch given), else the service's announcement list (through the request services).
// True when either found an announcement.
bool CheckUrgentAnnouncement(const JobServices::Requests& requests, bool testVersion);

}  // namespace VekGlobal
