#pragma once
// Test-only: the fake object store served over HTTPS at "localhost", trusted by the client for
// the object's life (its certificate as the CA file) and by the runs whose configuration it fills
// ("localhost" as the object-store domain).
#include <memory>
#include <string>

#include "client/core/program_config.h"
#include "client/server/curl_ex.h"
#include "platform/http/http_client.h"
#include "client/server/upload_policy.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/object_store.h"

namespace testutil {

class TlsObjectStore {
 public:
  TlsObjectStore() {
    server_.UseTls({"localhost"});
    started_ = server_.Start();
    store_ = std::make_unique<fake::ObjectStore>(server_);
    HttpClient::SetCaFile(server_.CertificateFile());
  }
  ~TlsObjectStore() {
    server_.Stop();
    store_.reset();
    HttpClient::SetCaFile("");
  }
  TlsObjectStore(const TlsObjectStore&) = delete;
  TlsObjectStore& operator=(const TlsObjectStore&) = delete;

  bool Started() const { return started_; }
  // The store's domain as the run's configuration (the one its uploads carry) holds it.
  static void FillConfig(ProgramConfigRecord& config) {
    config.Update([](ProgramConfig& c) { c.hosts.objectStoreDomain = "localhost"; });
  }
  fake::ObjectStore& Store() { return *store_; }
  fake::HttpServer& Server() { return server_; }
  // The upload address a policy names.
  std::string UploadUrl() const { return "https://localhost:" + std::to_string(server_.Port()) + "/oss"; }

 private:
  fake::HttpServer server_;
  std::unique_ptr<fake::ObjectStore> store_;
  bool started_ = false;
};

}  // namespace testutil
