#pragma once
// Fixture of the writing tests (essays and read-write papers): the transport fixture with a
// logged-in student (token "tok-rw", account "u1" of resource "r1", parent account "p9"), the
// service's writing routes (fake::WriteRoutes) with the essay score poll on the same server (the
// scoring hosts of the run configuration), and the job services' requests (the mistake book's)
// sent as the program sends them.
#include <memory>

#include "client/core/job_services.h"
#include "client/core/vek_global.h"
#include "client/db/resource_tables.h"
#include "client/server/essay_req.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/write_routes.h"

class WriteFixture : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-rw");  // the request services' session, none installed
    ResourceRow account;
    account.ID = "u1";
    account.ResID = "r1";
    account.ParentID = "p9";
    resourceRows_.SetCurrentUserInfo(account);
    routes_ = std::make_unique<fake::WriteRoutes>(*service_, server_);
    const CString poll = routes_->PollHost().c_str();
    serviceConfig_.Update([&poll](ProgramConfig& c) { c.hosts.essayScoreTestHost = c.hosts.essayScoreHost = poll; });
  }
  void TearDown() override {
    server_.Stop();
    routes_.reset();
    NetFixture::TearDown();
  }

  std::unique_ptr<fake::WriteRoutes> routes_;
};
