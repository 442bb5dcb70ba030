#pragma once
// The chain of check modules of an instance, built from the names of `tonal_modules` at the
// instance's first start. Every module sees each written piece (run), the end of the recording
// (run then final, module by module), and resets; modules meet only through the shared context
// (signal state, result block, models).
#include <cstdint>

namespace tonal {

struct pool;
struct params;
struct signal_state;
struct result_block;
struct model_record;

// Shared by the modules of one instance; allocated from the pool when the instance is built.
struct context {
  pool* owner;
  params* parameters;
  signal_state* signal;
  result_block* results;
  model_record* models;
};

struct module_block;
using module_slot = int32_t (*)(module_block*);

// Each module record holds one block, after its private state; the chain points at the blocks.
struct module_block {
  context* ctx;
  module_slot init;
  module_slot reserved1;  // never called
  module_slot run;
  module_slot reserved2;  // never called
  module_slot final;
  module_slot fini;
  module_slot reset;
  void (*release)(module_block*);  // frees the module record
};

// Makes a module record from the pool; null when the pool is exhausted.
using module_creator = module_block* (*)(context*);

inline constexpr int module_name_bytes = 32;
inline constexpr int chain_max_modules = 7;
inline constexpr int chain_name_slots = 10;

struct module_row {
  char name[module_name_bytes];
  module_creator create;  // null: the name is skipped as unknown
};

// The chain record of one instance.
struct tonal_chain {
  context* ctx;
  int32_t count;
  module_block* modules[chain_name_slots];
  module_row* table;
  int32_t table_rows;
  void** resources;
  int32_t resource_count;

  // Splits `tonal_modules` at "#" and creates the named modules in order (unknown names skipped):
  // 332 for more than seven names or a name of 32 bytes or more, 7 when a module finds no room,
  // a failing init's code. On failure nothing stays built (the next start tries again).
  int32_t build(context* c, void** res, int32_t res_count);
  // Each module's run; with `final` each module's run and then its final before the next module.
  // The first nonzero status is returned at once.
  int32_t run(bool final);
  int32_t reset();
  // Each module's fini then its release; a failing fini stops the walk (the later modules stay).
  int32_t destroy();

  // Tests install scripted modules by name (a known name gets this creator, a new name is added
  // to the table); a null creator removes what was installed. Process-wide, for tests only.
  static void install_module(const char* name, module_creator create);
};

}  // namespace tonal
