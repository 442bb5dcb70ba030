#pragma once
// The signed fake service on a loopback port as the item windows' wrongbook: the client is pointed
// at it while the object lives, and set back afterwards; the request services it fills count the
// network as up.
#include <gtest/gtest.h>

#include <string>

#include "client/core/program_config.h"
#include "client/server/srv_interface.h"
#include "tools/fakeservice/signed_service.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace itemtest {

class WrongbookService {
 public:
  // The service answers "m/mistake/check" with checkReply.
  explicit WrongbookService(const std::string& checkReply) {
    EXPECT_TRUE(started_);
    service_.Script("m/mistake/check", {fake::ServiceReply::Ok(checkReply)});
    config_.requestBase.Set(service_.BaseUrl().c_str());
  }
  WrongbookService(const WrongbookService&) = delete;
  WrongbookService& operator=(const WrongbookService&) = delete;

  // The window's request services sending its signed requests here (the base address of this
  // service's run configuration), with the session they carry (none: the token "") and a network
  // test that finds the network up.
  void Fill(JobServices::Requests& requests) const {
    servertest::FillSignedRequests(requests, requests.session, &config_, nullptr, &network_);
  }

  // The data folder of this service's run configuration (where the window's papers are).
  void UseDataFolder(const std::string& folder) {
    config_.Update([&folder](ProgramConfig& c) { c.dataFolder = folder.c_str(); });
  }

  int Checks() const { return service_.CallCount("m/mistake/check"); }
  // The "entity_id" the last check sent.
  std::string LastEntities() const { return service_.Calls("m/mistake/check").back().Param("entity_id"); }

 private:
  fake::HttpServer web_;
  bool started_ = web_.Start();  // before the service is mounted, as the service expects
  const NetworkTest network_{[] { return true; }};
  fake::SignedService service_{web_};
  ProgramConfigRecord config_;  // the requests' run configuration: its base is this service
};

}  // namespace itemtest
