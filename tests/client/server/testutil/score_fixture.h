#pragma once
// Fixture of the score road tests: the transport fixture plus the UI-thread task window (made on
// the test thread), an active account and resource item, a token and version, the userdata
// folders of the program folder, a small paper in the tables, and the object store on TLS behind
// a policy address (uploadtest::UploadStore). Queued UI tasks run when the test pumps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/core/service_hosts.h"
#include "client/core/vek_global.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/upload_store.h"
#include "client/server/upload_cycles.h"
#include "client/server/upload_policy.h"
#include "platform/win/file.h"
#include "platform/win/window.h"
#include "tools/fakeservice/object_store.h"

class ScoreFixture : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    CMessageWindow::Instance();
    ResourceRow resource;
    resource.ID = "item-1";
    resource.ResID = "R9";
    resource.Account = "20001";
    resourceRows_.SetCurrentUserInfo(resource);  // the rows the services hand
    services_.accounts.rows = &resourceRows_;
    services_.requests.rows = &resourceRows_;
    win::CreateDirectories(dir_ + "/userdata/xml");
    win::CreateDirectories(dir_ + "/userdata/record");
    services_.requests.sendRequest = servertest::SignedSendOf(services_.requests);
    // The run's signed-in session the request services carry (the score requests' token).
    session_.SetToken("tok-1");
    services_.requests.session = &session_;
    // The run's configuration: the version of the score details and the object store's policy
    // address.
    config_.Update([](ProgramConfig& c) { c.version = "5.1.0.3"; });
    config_.requestBase.Set(service_->BaseUrl().c_str());  // and its base address, the fake service
    services_.requests.config = &config_;

    ASSERT_TRUE(upload_.Start(server_));
    upload_.FillConfig(config_);
    services_.scores.requests = services_.requests;  // as the start-up copies them in
    store_ = upload_.store.get();
    uploadUrl_ = upload_.url;
  }
  void TearDown() override {
    PumpUntilSettled();
    upload_.Stop();
    store_ = nullptr;
    NetFixture::TearDown();
  }

  // Runs the queued UI tasks until no queue row waits for its changes (bounded).
  void PumpUntilSettled() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG msg;
    do {
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      if (UploadRowsInFlight().empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }

  void ServePolicy(const std::string& json) { upload_.ServePolicy(json); }
  void ServeStorePolicy() { upload_.ServeStorePolicy(); }

  // A paper (level-1 name lev1) with one section "朗读" and items of the categories given;
  // item n has PublishID "E<n>_1", Publish_no "E<n>", Publish_xh "1" and full score 10.
  void AddPaper(int paperId, const char* pubNo, const char* lev1, std::vector<const char*> categories,
                const char* itemMc = "item") {
    PaperRow paper;
    paper.PaperID = paperId;
    paper.Publish_no = pubNo;
    paper.Lev1_mc = lev1;
    ASSERT_EQ(CPaperTable::insertPaper(paper), 1);
    SectionRow section;
    section.SecID = paperId * 10;
    section.PaperID = paperId;
    section.Sec_mc = "朗读";
    ASSERT_EQ(CSectionTable::insertSection(section), 1);
    int n = 1;
    for (const char* category : categories) {
      ItemRow item;
      item.ItemID = paperId * 100 + n;
      item.PaperID = paperId;
      item.SecID = section.SecID;
      item.Item_mc = itemMc;
      item.PublishID.Format("E%d_1", item.ItemID);
      item.Publish_no.Format("E%d", item.ItemID);
      item.Publish_xh = "1";
      item.Category = category;
      item.Score_max = 10;
      ASSERT_EQ(CItemTable::insertItem(item), 1);
      ++n;
    }
  }

  std::string Param(const fake::ServiceCall& call, const std::string& name) const { return call.Param(name); }

  uploadtest::UploadStore upload_;
  fake::ObjectStore* store_ = nullptr;
  std::string uploadUrl_;
  // The run's signed-in session (token "tok-1") and services: the signed request to the fake
  // service, carrying the session.
  SignedInSessionRecord session_;
  ProgramConfigRecord config_;
  JobServices services_;
  // The run's closing flag the upload and mark-log cycles are handed (the run is not closing).
  std::atomic<bool> closing_{false};
};
