#pragma once
// The object store the client uploads recordings to, for tests: a fake store on TLS (for
// "localhost"), credentials required, trusted through its certificate, its domain the upload
// policy's, and its policy served at "/oss/config" of the test's service server (the address a
// test's configuration record takes with FillConfig).
#include <memory>
#include <string>

#include "client/core/program_config.h"
#include "client/server/curl_ex.h"
#include "platform/http/http_client.h"
#include "client/server/upload_policy.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/object_store.h"

namespace uploadtest {

class UploadStore {
 public:
  // Starts the store; false when its server does not start.
  bool Start(fake::HttpServer& policyServer) {
    policy_ = &policyServer;
    server.UseTls({"localhost"});
    if (!server.Start()) return false;
    store = std::make_unique<fake::ObjectStore>(server);
    store->RequireCredentials("id-1", "store-secret");
    HttpClient::SetCaFile(server.CertificateFile());
    policyUrl = policyServer.Url("/oss/config");
    url = "https://localhost:" + std::to_string(server.Port()) + "/oss";
    return true;
  }
  // Serves the policy reply at "/oss/config".
  void ServePolicy(const std::string& json) {
    policy_->AddRoute("GET", "/oss/config", [json](const fake::Request&) { return fake::Reply::Json(200, json); });
  }
  // The store's own policy: uploads under `dir` go to the store.
  void ServeStorePolicy(const std::string& dir = "rec/") { ServePolicy(store->PolicyJson(dir, url)); }
  // The policy address and the store's domain as the run's configuration holds them
  // (ProgramConfig::ossName, ServiceHosts::objectStoreDomain).
  void FillConfig(ProgramConfigRecord& config) const {
    const CString address(policyUrl.c_str());
    config.Update([&address](ProgramConfig& c) {
      c.ossName = address;
      c.hosts.objectStoreDomain = "localhost";
    });
  }
  void Stop() {
    server.Stop();
    store.reset();
  }

  fake::HttpServer server;
  std::unique_ptr<fake::ObjectStore> store;
  std::string url;        // the store's upload address
  std::string policyUrl;  // the policy's address (the configuration's object-store address)

 private:
  fake::HttpServer* policy_ = nullptr;
};

}  // namespace uploadtest
