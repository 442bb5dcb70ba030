#pragma once
// A voice-activity decider for tests: a script gives each frame's status and boundary (frames
// counted from 1); notifications are recorded. Tests set it in place of a started session's
// decider (its ops and state), keeping the real ones to put back before the session goes.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/quality/vad/tonal_vad_engine.h"

namespace tonal_testutil {

using DeciderScript = std::function<std::pair<int32_t, int32_t>(int32_t n)>;

struct ScriptedDecider {
  DeciderScript script;
  int32_t n = 0;
  std::vector<int32_t> notified;

  static int32_t create(const tonal::vad_params&, tonal::pool*, void**) { return 0; }
  static int32_t reset(void* s) {
    static_cast<ScriptedDecider*>(s)->n = 0;
    return 0;
  }
  static int32_t process(void* s, int32_t* status, int32_t* boundary, const int16_t*, int32_t) {
    auto* d = static_cast<ScriptedDecider*>(s);
    const auto r = d->script(++d->n);
    *status = r.first, *boundary = r.second;
    return 0;
  }
  static int32_t destroy(void*) { return 0; }
  static int32_t notify(void* s, int32_t status) {
    static_cast<ScriptedDecider*>(s)->notified.push_back(status);
    return 0;
  }
  static const tonal::vad_decider_ops* ops() {
    static const tonal::vad_decider_ops o = {create, reset, reset, process, destroy, notify};
    return &o;
  }
};

// Puts a scripted decider into a session (and, when asked, takes its model check out of the
// way); the real ones come back with restore.
struct DeciderSwap {
  tonal::vad_session* s = nullptr;
  const tonal::vad_decider_ops* real_ops = nullptr;
  void* real = nullptr;
  tonal::vad_check* check = nullptr;
  void put(tonal::vad_session* session, ScriptedDecider* d, DeciderScript script, bool without_check = false) {
    s = session;
    d->script = std::move(script);
    real_ops = s->ops, real = s->decider, check = s->check;
    s->ops = ScriptedDecider::ops(), s->decider = d;
    if (without_check) s->check = nullptr;
  }
  void restore() {
    if (s) s->ops = real_ops, s->decider = real, s->check = check;
    s = nullptr;
  }
};

}  // namespace tonal_testutil
