#pragma once
// The library's process-wide session in a test: a statistics endpoint fake on loopback, the
// upload settings pointing at it and the offline file in a scratch folder; the session is ended
// and the held state emptied after each test.
#include <gtest/gtest.h>

#include <json/json.h>

#include <memory>
#include <string>

#include "tests/platform/win/testutil/scratch.h"
#include "telemetry/tlm/session.h"
#include "telemetry/tlm/tlm.h"
#include "telemetry/tlm/upload.h"
#include "tools/fakeservice/stats_endpoint.h"

namespace tlm_test {

class TlmFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stats_.Start());
    settings_.endpoint = stats_.BaseUrl();
    settings_.mask = 0x5A;
    settings_.offlinePath = dir_.path() + "/tlm.log";
    settings_.cookiePath = dir_.path() + "/post.cookie";
    tlm::SetSettingsForTest(settings_);
    Reset();
  }
  void TearDown() override {
    if (StateNow().started) OnClose();
    Reset();
    stats_.Stop();
  }
  static void Reset() {
    vek::MutexLock g(tlm::StateLock());
    tlm::State() = tlm::SessionState();
  }
  // A copy of the session's state, read under its lock as the exports read it.
  static tlm::SessionState StateNow() {
    vek::MutexLock g(tlm::StateLock());
    return tlm::State();
  }
  void UseSettings(const tlm::UploadSettings& s) {
    settings_ = s;
    tlm::SetSettingsForTest(s);
  }
  std::string Offline() const { return testutil::ReadText(settings_.offlinePath); }
  bool OfflineExists() const { return std::filesystem::exists(settings_.offlinePath); }
  static Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
  }
  // The events of every accepted document, ids in order.
  std::vector<std::string> AcceptedEventIds() const {
    std::vector<std::string> ids;
    for (const std::string& d : stats_.Accepted()) {
      const Json::Value body = Parse(d)["body"];
      if (!body.isMember("event")) continue;
      for (const std::string& sid : body["event"][0].getMemberNames())
        for (const Json::Value& e : body["event"][0][sid]) ids.push_back(e["id"].asString());
    }
    return ids;
  }

  testutil::ScratchDir dir_{"/tmp/vek-tlm-XXXXXX"};
  fake::StatsEndpoint stats_;
  tlm::UploadSettings settings_;
};

inline const char kStart[] = "appid=a1f93c6e;gender=male;age=20;userid=U1;devid=D1;appname=A;channel=C;appver=2.0;sdkver=1.0.0.1100";

}  // namespace tlm_test
