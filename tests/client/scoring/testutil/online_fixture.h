#pragma once
// The online-file fixture: the score road's surroundings (database, account, web service,
// object store on TLS) plus the online scoring service's fake, its poll host, an asking window
// titled as the practice window, and a fast platform clock (pauses take no real time).
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "client/core/client_config.h"
#include "client/core/scoring_settings_record.h"
#include "client/core/paper_root_record.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/file_score_engine.h"
#include "tests/client/scoring/testutil/route_fixture.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "tools/fakeservice/online_score.h"

namespace route_test {

class OnlineFileTest : public ScoreFixture {
 protected:
  void SetUp() override {
    scoring_test::PrivateRuntime();
    ScoreFixture::SetUp();
    ServeStorePolicy();
    online_ = std::make_unique<fake::OnlineScoreService>(*service_, server_);
    const CString poll = online_->PollHost().c_str();  // the run's poll hosts, the fake service's
    config_.Update([&poll](ProgramConfig& c) { c.hosts.onlineScorePollTestHost = c.hosts.onlineScorePollHost = poll; });
    store_->Script({fake::Reply::Json(200, R"({"upload_file_id":"U7","cdn":"http://cdn.test/r/a.wav.ogg"})")});
    target_ = std::make_unique<evalhost_test::Peer>("Vek-练习模式");
    win::SetClock(&clock_);
    services_.scores.cloud = &cloud_;
    services_.scores.route = &scoreRoute_;
    services_.scores.paperRoot = &paperRoot_;
  }
  void TearDown() override {
    win::SetClock(nullptr);
    target_.reset();
    online_.reset();
    ScoreFixture::TearDown();
  }
  TaskResource Task(const std::string& wavBytes) {
    TaskResource t;
    t.id = "SCORE_1";
    t.wavPath = (dir_ + "/userdata/record/a.wav").c_str();
    EXPECT_TRUE(win::WriteFileBytes(t.wavPath.GetString(), wavBytes));
    t.category = "read_sentence";
    t.setId = "S1";
    t.entityId = "E5";
    t.order = 2;
    t.region = "beijing";
    return t;
  }
  void Finished() { online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 87.5, "")}); }
  bool Reply() {
    return PumpUntilReply([&] { return !target_->received.empty(); });
  }
  template <class P>
  bool PumpUntilReply(P pred) {
    for (int i = 0; i < 3000 && !pred(); ++i) {
      wintest::Pump();
      usleep(1000);
    }
    return pred();
  }
  void Settings(const std::string& json) {
    service_->Script("system/config", {fake::ServiceReply::Ok(json)});
    config_.systemSettings.Set("");
    ClientConfig::GetSystemConfig(services_);
  }

  FastClock clock_;
  // The test's cloud route facade over the fixture's rows (the route's scores reach it through
  // services_.scores.cloud).
  CAICloudEngine cloud_{resourceRows_};
  // The test's forced engine route (services_.scores.route).
  ScoreRouteRecord scoreRoute_;
  PaperRootRecord paperRoot_;  // the run's paper root folder, handed through the score services
  std::unique_ptr<fake::OnlineScoreService> online_;
  std::unique_ptr<evalhost_test::Peer> target_;
};

}  // namespace route_test
