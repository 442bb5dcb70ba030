/*
 * Lets a test decide what each module slot returns and see afterwards which slots ran and in what
 * order. The scripts and the log are shared statics, and a module record holds only its script's
 * number, so a change made through scripts() also reaches modules already built. Install the
 * scripts before building a chain and uninstall them after destroying it, since slots look up
 * their script up to and including release.
 */
#pragma once
// Scripted check modules for the quality library's tests: up to eight scripts, each installed
// under a name with tonal_chain::install_module; every slot call is logged as "<name>.<slot>",
// can fail with a set code and can run a hook.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/quality/tonal_chain.h"
#include "engine/quality/tonal_pool.h"

namespace tonal_testutil {

struct Script {
  std::string name;
  bool null_create = false;
  int32_t fail_init = 0, fail_run = 0, fail_final = 0, fail_fini = 0, fail_reset = 0;
  std::function<int32_t(tonal::context*)> on_run, on_final, on_reset;
  int created = 0;
};

inline std::array<Script, 8>& scripts() {
  static std::array<Script, 8> all;
  return all;
}
inline std::vector<std::string>& script_log() {
  static std::vector<std::string> log;
  return log;
}

struct ScriptedModule {
  int id;
  tonal::module_block block;
};

// Slots are handed the embedded block, not the record around it, so this steps back by the block's
// offset to reach the id. It holds only for blocks made by make_scripted.
inline ScriptedModule* scripted_of(tonal::module_block* b) {
  return reinterpret_cast<ScriptedModule*>(reinterpret_cast<char*>(b) - offsetof(ScriptedModule, block));
}

// The call is logged before the failure code is looked at, so a failing slot still shows in the
// log. A nonzero code wins and the hook does not run.
inline int32_t scripted_step(tonal::module_block* b, const char* slot, int32_t Script::*fail,
                             std::function<int32_t(tonal::context*)> Script::*hook) {
  Script& s = scripts()[scripted_of(b)->id];
  script_log().push_back(s.name + "." + slot);
  if (s.*fail) return s.*fail;
  if (hook && s.*hook) return (s.*hook)(b->ctx);
  return 0;
}
inline int32_t scripted_init(tonal::module_block* b) { return scripted_step(b, "init", &Script::fail_init, nullptr); }
inline int32_t scripted_run(tonal::module_block* b) { return scripted_step(b, "run", &Script::fail_run, &Script::on_run); }
inline int32_t scripted_final(tonal::module_block* b) { return scripted_step(b, "final", &Script::fail_final, &Script::on_final); }
inline int32_t scripted_fini(tonal::module_block* b) { return scripted_step(b, "fini", &Script::fail_fini, nullptr); }
inline int32_t scripted_reset(tonal::module_block* b) { return scripted_step(b, "reset", &Script::fail_reset, &Script::on_reset); }
// Logs without a module name, so a call to either reserved slot breaks an exact log comparison.
inline int32_t scripted_never(tonal::module_block*) {
  script_log().push_back("reserved");
  return 0;
}
inline void scripted_release(tonal::module_block* b) {
  ScriptedModule* m = scripted_of(b);
  // Logged before the free because the id lies inside the record, as does the block itself.
  script_log().push_back(scripts()[m->id].name + ".release");
  tonal::pool_free(b->ctx->owner, m);
}

// A creator receives only the context, so the script number is fixed at compile time, one
// instantiation per script.
template <int Id>
tonal::module_block* make_scripted(tonal::context* c) {
  Script& s = scripts()[Id];
  // Returns before the count, so created covers only records really handed out.
  if (s.null_create) return nullptr;
  auto* m = static_cast<ScriptedModule*>(tonal::pool_calloc(c->owner, sizeof(ScriptedModule)));
  if (!m) return nullptr;
  ++s.created;
  m->id = Id;
  m->block.init = scripted_init;
  m->block.reserved1 = scripted_never;
  m->block.run = scripted_run;
  m->block.reserved2 = scripted_never;
  m->block.final = scripted_final;
  m->block.fini = scripted_fini;
  m->block.reset = scripted_reset;
  m->block.release = scripted_release;
  return &m->block;
}

inline tonal::module_creator scripted_creator(int id) {
  static const tonal::module_creator creators[8] = {
      make_scripted<0>, make_scripted<1>, make_scripted<2>, make_scripted<3>,
      make_scripted<4>, make_scripted<5>, make_scripted<6>, make_scripted<7>,
  };
  return creators[id];
}

// Installs script `id` under `name` (its script reset first).
inline Script& install_scripted(int id, const char* name) {
  Script& s = scripts()[id];
  s = Script{};
  s.name = name;
  tonal::tonal_chain::install_module(name, scripted_creator(id));
  return s;
}

// Removes every installed script and clears the log.
inline void uninstall_scripted() {
  for (Script& s : scripts()) {
    // An empty name marks a script that is not installed; the name must be used before the next
    // line wipes it.
    if (!s.name.empty()) tonal::tonal_chain::install_module(s.name.c_str(), nullptr);
    s = Script{};
  }
  script_log().clear();
}

}  // namespace tonal_testutil
