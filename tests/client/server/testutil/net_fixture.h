#pragma once
// Fixture of the transport tests: a program folder with the shipped database (environment type
// 1, the test environment), a fake service on a loopback port as the service base address (the
// one the program folder's address file names, as a deployment's would, so every requester a test
// makes reaches it; the fixture's request services carry a run configuration holding it), the
// network test answering "up", the run's look-ups of a download's host (the system's resolver, the
// service asked for a host it does not find) and the process-wide switches put back afterwards.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/core/event_reports.h"
#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/core/service_texts_record.h"
#include "client/core/signed_in_session.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "tests/platform/win/testutil/scratch.h"
#include "client/db/resource_rows.h"
#include "client/db/user_tables.h"
#include "client/server/curl_ex.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "platform/http/http_client.h"
#include "tools/fakeservice/signed_service.h"

struct TrackedEvent {
  std::string type, error, setId, linkType;
};

class NetFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    testutil::WriteText(dir_ + "/config/apprt.cfg", "{\"servername\":\"" + service_->BaseUrl() + "\"}");
    serviceConfig_.requestBase.Set(service_->BaseUrl().c_str());
    requests_.lookups = &lookups_;
    // The test's own event reports, which its request services carry, go to events_.
    CaptureEvents(reports_);
    requests_.events = &reports_;
    requests_.texts = &texts_;  // the test's own tips and announcements
  }
  // The reports given (the test's own, a context's) go to events_ from now on.
  void CaptureEvents(EventReports& reports) {
    reports.Bind([this](const CString& type, const CString& error, const CString& setId, const CString& linkType,
                        const CString&) {
      events_.push_back({type.GetString(), error.GetString(), setId.GetString(), linkType.GetString()});
    });
  }
  void TearDown() override {
    server_.Stop();
    service_.reset();
    CSrvInterface::shuttingDown = false;
    CSrvInterface::startupWndCreated = false;
    CSrvInterface::accountClosed = false;
    HttpClient::SetCaFile("");
    DownloadState::cancel = false;
    DownloadState::inProgress = false;
    DbFixture::TearDown();
  }
  std::string TempPath(const std::string& name) const { return dir_ + "/" + name; }
  // The test's look-ups with the resolver given in place of the system's; the service is still
  // asked for a host the resolver does not find.
  void UseResolver(TransferLookups::HostResolver resolver) {
    lookups_ = TransferLookups(std::move(resolver), ServiceLookup());
  }
  // The look-up of a host through the fixture's request services, as the run's asks through its own.
  TransferLookups::ServiceHostLookup ServiceLookup() {
    return [this](const CString& host) { return CNetCheck::ResolveHostByService(requests_, host); };
  }
  // The last call of the route (an empty one when there was none).
  fake::ServiceCall Last(const std::string& route) {
    auto calls = service_->Calls(route);
    return calls.empty() ? fake::ServiceCall{} : calls.back();
  }
  // The JSON kind of a parameter of the route's last call: "number", "string" or "none".
  std::string Kind(const std::string& route, const char* name) {
    cJSON* params = cJSON_Parse(Last(route).paramsJson.c_str());
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(params, name);
    const std::string kind = cJSON_IsNumber(item) ? "number" : cJSON_IsString(item) ? "string" : "none";
    cJSON_Delete(params);
    return kind;
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::vector<TrackedEvent> events_;
  EventReports reports_;

  // ---- the request services the builders are handed ----------------------------------------
  // The test's network test, up (the fake service answers on the loopback); the request services
  // carry it.
  NetworkTest network_{[] { return true; }};
  // The signed request over the fake service (the base of the test's run configuration), carrying
  // the test's own session (none signed in until a test sets its token or row) and network test.
  SignedInSessionRecord session_;
  ProgramConfigRecord serviceConfig_;
  // The test's own resource rows (their active item the session's), which the request services
  // carry for the builders that read them.
  ResourceRows resourceRows_{&session_};
  // The test's own tips table and announcements, which the request services carry.
  ServiceTextsRecord texts_;
  JobServices::Requests requests_ =
      servertest::SignedRequests(&session_, &resourceRows_, &serviceConfig_, &network_);
  // The test's look-ups of a download's host, which the request services carry (their transfer
  // inputs copy them): a host the system's resolver does not find is asked of the fake service.
  TransferLookups lookups_{{}, ServiceLookup()};
};
