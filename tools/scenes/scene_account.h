#pragma once
// The scenes' signed-in account: its session and the resource rows over it, one each for the life
// of the scene program (a scene's windows are handed them through their services or makers).
#include "client/core/signed_in_session.h"
#include "client/db/resource_rows.h"

inline SignedInSessionRecord& SceneSession() {
  static auto* session = new SignedInSessionRecord;
  return *session;
}

inline ResourceRows& SceneRows() {
  static auto* rows = new ResourceRows(&SceneSession());
  return *rows;
}
