#pragma once
// The scenes' signed-in account: its session and the resource rows over it, one each for the life
// of the scene program, the scenes' run configuration (whose signed requests' base each scene
// points at its service), and the services a scene's windows are handed: the signed request to the
// scenes' service (scene_service.h) with that session and configuration, the scenes' network test
// (up) and the rows.
#include "client/core/cc_paper_items.h"
#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/db/resource_rows.h"
#include "tests/client/server/testutil/signed_requests.h"

inline SignedInSessionRecord& SceneSession() {
  static auto* session = new SignedInSessionRecord;
  return *session;
}

inline ResourceRows& SceneRows() {
  static auto* rows = new ResourceRows(&SceneSession());
  return *rows;
}

// The scenes' run configuration: the defaults, and the service base a scene sets.
inline ProgramConfigRecord& SceneConfig() {
  static auto* config = new ProgramConfigRecord;
  return *config;
}

// The scenes' network test: up (the scenes' service answers on the loopback).
inline const NetworkTest& SceneNetwork() {
  static auto* network = new NetworkTest([] { return true; });
  return *network;
}

// Services that carry only the scenes' configuration (its data folder, where the scenes' pages are),
// for the windows that send no request.
inline JobServices SceneConfigServices() {
  JobServices services;
  services.requests.config = &SceneConfig();
  services.scores.requests.config = &SceneConfig();
  return services;
}

inline const JobServices& SceneServices() {
  static auto* services = [] {
    auto* s = new JobServices;
    SceneSession().SetToken("tok-scene");
    s->requests.sendRequest = servertest::SignedSendOf(s->requests);
    s->requests.session = &SceneSession();
    s->requests.config = &SceneConfig();
    s->requests.network = &SceneNetwork();
    s->requests.rows = &SceneRows();
    s->accounts.rows = &SceneRows();
    s->requests.ccPaper = new CcPaperItemList;  // the scenes' grade-and-unit practice data
    s->scores.requests = s->requests;  // as the start-up copies the requests in
    return s;
  }();
  return *services;
}
