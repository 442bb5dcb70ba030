#pragma once
// The fake web service of the scenes that load their pages' data (and any routes a scene adds
// beside it on its server), on a loopback port for the life of the process.
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"

inline fake::HttpServer& SceneServer() {
  static auto* server = [] {
    auto* s = new fake::HttpServer;
    s->Start();
    return s;
  }();
  return *server;
}

inline fake::SignedService& SceneService() {
  static auto* service = new fake::SignedService(SceneServer());
  return *service;
}
