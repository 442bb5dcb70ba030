// The library's exported functions: thin calls into its one engine object.
#include "livegrade/engine.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"

namespace {
// Internal linkage and static lifetime: every call below works on this single engine, so its state
// is shared by all users of the loaded library.
livegrade::CEngineStreamImpl g_engine;
}

namespace lgr {

int LoginStreamScore(bool test, const std::string& user_id, const std::string& version, const std::string& mac,
                     bool second) {
  return g_engine.Login(test, user_id, version, mac, second);
}

void LogoutStreamScore() { g_engine.Logout(); }

int StartStreamScore(const std::string& type, const std::string& ppr_path, const std::string& region,
                     const std::string& set_id, const std::string& entity_id, const std::string& other,
                     std::shared_ptr<IEngineStreamListener> listener) {
  // The listener arrives by value, so moving it lets the engine take over this reference without
  // another count change.
  return g_engine.Start(type, ppr_path, region, set_id, entity_id, other, std::move(listener));
}

int AppendStreamScore(bool last, unsigned char* const data, int length) { return g_engine.Append(last, data, length); }

int StopStreamScore() { return g_engine.Stop(); }

int SuspendStreamScore() { return g_engine.Suspend(); }

int IsStreamScoreBusy() { return g_engine.IsBusy(); }

}  // namespace lgr

namespace livegrade {
// Defined here because g_engine is visible only in this file; stream_settings.h declares the
// function in livegrade, not lgr.
void WakeStreamLoops() { g_engine.WakeLoops(); }
}  // namespace livegrade
