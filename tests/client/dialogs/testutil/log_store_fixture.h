#pragma once
// The service dialogs' fixture with the object store the log uploads go to: an https fake store
// the client trusts, its dump policy at the configuration address ("configname" of
// config/apprt.cfg), and the client values the feedback carries.
#include <string>

#include "tests/client/dialogs/testutil/service_dialog_fixture.h"
#include "client/core/machine_facts.h"
#include "client/db/resource_rows.h"
#include "tests/client/server/testutil/tls_store.h"

namespace dialogtest {

class LogStoreDialogTest : public ServiceDialogTest {
 protected:
  void SetUp() override {
    ServiceDialogTest::SetUp();
    tls_.emplace();
    ASSERT_TRUE(tls_->Started());
    store_ = &tls_->Store();
    tls_->FillConfig(serviceConfig_);
    store_->RequireCredentials("AKID", "store-secret");
    win::CreateDirectories(dir_ + "/config");
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/config/apprt.cfg",
                                    "{\"configname\":\"" + server_.Url("/oss/config") + "\"}"));
    const std::string policy = "{\"dir\":\"dump/\",\"host\":\"" + tls_->UploadUrl() +
                               "\",\"accessid\":\"AKID\",\"policy\":\"cG9saWN5\",\"signature\":\"" +
                               store_->SignPolicy("cG9saWN5") + "\",\"callback\":\"Y2I=\"}";
    server_.AddRoute("GET", "/oss/config", [policy](const fake::Request&) { return fake::Reply::Json(200, policy); });
    session_.SetAccountName("stu01");
    config_.Update([](ProgramConfig& c) { c.version = "5.1.0"; });
    MachineFacts facts;
    facts.osDescription = "Debian 12";
    facts.deviceId = "P9";
    facts_.Set(facts);
    ResourceRow entry;
    entry.Name = "初中 英语";
    resourceRows_.SetCurrentUserInfo(entry);
    services_.requests.rows = &resourceRows_;  // the feedback request's account name
  }
  void TearDown() override {
    ServiceDialogTest::TearDown();
    tls_.reset();
  }

  std::optional<testutil::TlsObjectStore> tls_;
  // The run's resource rows the request services carry (their active item the session's).
  ResourceRows resourceRows_{&session_};
  fake::ObjectStore* store_ = nullptr;
  // The run's machine facts the dialogs are handed (the feedback's system name and device id).
  MachineFactsRecord facts_;
  // The run's configuration the dialogs are handed (the feedback's client version).
  ProgramConfigRecord config_;
};

}  // namespace dialogtest
