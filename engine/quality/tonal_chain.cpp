/*
 * Builds a chain of modules from a "#"-separated list in the parameters and drives them in the
 * order named. Each build copies the known and the installed creators into its own table, so a
 * later install affects only chains built after it. The installed table is shared by the whole
 * process and guarded by its lock. A module joins the chain only once its init succeeded, so run,
 * reset and destroy meet initialised modules only.
 */
#include "engine/quality/tonal_chain.h"

#include <cstring>

#include "engine/quality/modules/tonal_exp_dtct_mod.h"
#include "engine/quality/modules/tonal_mlp_fea_mod.h"
#include "engine/quality/modules/tonal_prop_calc_mod.h"
#include "engine/quality/modules/tonal_rate_mod.h"
#include "engine/quality/modules/tonal_speech_eva_mod.h"
#include "engine/quality/modules/tonal_vad_mod.h"
#include "engine/quality/modules/tonal_vad_pro_mod.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"
#include "platform/base/mutex.h"

namespace tonal {
namespace {

// The modules a chain may name, in the table's order, with their creators; a name without one is
// skipped as unknown.
const char* const chain_known_names[chain_max_modules] = {
    "TonalVadMod", "TonalVadProMod", "TonalPropCalcMod", "TonalSpeechEvaMod",
    "TonalRateMod", "TonalMlpFeaModEx", "TonalExpDtctMod",
};
// Paired with the names by index, so both arrays must keep the same order.
const module_creator chain_known_creators[chain_max_modules] = {
    vad_mod_create, vad_pro_mod_create, prop_calc_mod_create, speech_eva_mod_create, rate_mod_create, mlp_fea_mod_create,
    exp_dtct_mod_create,
};

// Modules installed by tests.
constexpr int chain_installed_rows = 16;
struct chain_installed {
  vek::Mutex lock;
  module_row rows[chain_installed_rows] GUARDED_BY(lock) = {};
};
// Built on first use, so modules can be installed during static initialisation too.
chain_installed& chain_installed_table() {
  static chain_installed table;
  return table;
}

// Fills the table: the known names, then the names installed beyond them.
int32_t chain_fill_table(module_row* rows, int32_t capacity) {
  int32_t n = 0;
  for (int32_t k = 0; k < chain_max_modules; ++k) {
    // The table comes zeroed from the pool, so copying one byte less than the field leaves the
    // name terminated.
    std::strncpy(rows[n].name, chain_known_names[k], module_name_bytes - 1);
    rows[n].create = chain_known_creators[k];
    ++n;
  }
  chain_installed& inst = chain_installed_table();
  vek::MutexLock g(inst.lock);
  for (const module_row& r : inst.rows) {
    if (!r.name[0]) continue;
    int32_t i = 0;
    while (i < n && std::strcmp(rows[i].name, r.name) != 0) ++i;
    // A name not yet in the table gets a new row; a known name keeps its row and only has its
    // creator replaced, which lets an installed module stand in for a built-in one.
    if (i == n) {
      if (n >= capacity) continue;
      std::memcpy(rows[n].name, r.name, module_name_bytes);
      ++n;
    }
    rows[i].create = r.create;
  }
  return n;
}

// Splits a "#" list into at most ten names: the number of names (past ten still counted), or -1
// for a name of 32 bytes or more.
int32_t chain_split(const char* text, char (*names)[module_name_bytes]) {
  if (!text) return 0;
  int32_t count = 0;
  const char* c = text;
  while (*c) {
    const char* end = std::strchr(c, '#');
    const size_t len = end ? static_cast<size_t>(end - c) : std::strlen(c);
    if (len >= module_name_bytes) return -1;
    // Names past the slots are counted but not stored, so the caller can refuse the list. "A##B"
    // counts 3 with an empty middle name, which matches no row and is skipped later.
    if (count < chain_name_slots) {
      std::memcpy(names[count], c, len);
      names[count][len] = '\0';
    }
    ++count;
    if (!end) break;
    c = end + 1;  // a trailing "#" adds no empty name
  }
  return count;
}

// Unlike destroy, ignores the status of fini and always empties the chain, since build is already
// returning an error of its own.
void chain_tear_down(tonal_chain* ch, pool* owner) {
  for (int32_t i = 0; i < ch->count; ++i) {
    module_block* m = ch->modules[i];
    if (m->fini) m->fini(m);
    if (m->release) m->release(m);
    ch->modules[i] = nullptr;
  }
  ch->count = 0;
  pool_free(owner, ch->table);
  ch->table = nullptr;
  ch->table_rows = 0;
}

}  // namespace

// A null creator removes the name and an existing name takes the new creator; with all rows taken,
// a new name is silently ignored.
void tonal_chain::install_module(const char* name, module_creator create) {
  if (!name || std::strlen(name) >= module_name_bytes) return;
  chain_installed& inst = chain_installed_table();
  vek::MutexLock g(inst.lock);
  module_row* free_row = nullptr;
  for (module_row& r : inst.rows) {
    if (std::strcmp(r.name, name) == 0) {
      if (create) {
        r.create = create;
      } else {
        r = module_row{};
      }
      return;
    }
    // The first free row is only remembered, because the same name may still follow in a later
    // row.
    if (!r.name[0] && !free_row) free_row = &r;
  }
  if (create && free_row) {
    std::strncpy(free_row->name, name, module_name_bytes - 1);
    free_row->create = create;
  }
}

int32_t tonal_chain::build(context* c, void** res, int32_t res_count) {
  ctx = c;
  resources = res;
  resource_count = res_count;
  count = 0;
  const int32_t capacity = chain_max_modules + chain_installed_rows;
  table = static_cast<module_row*>(pool_calloc(c->owner, sizeof(module_row) * capacity));
  if (!table) return TONAL_E_NOMEM;
  table_rows = chain_fill_table(table, capacity);

  char names[chain_name_slots][module_name_bytes] = {};
  const int32_t n = chain_split(c->parameters ? c->parameters->modules : nullptr, names);
  // Also bounds the loop below: only stored names are read, and no more modules than the maximum
  // are added.
  if (n < 0 || n > chain_max_modules) {
    chain_tear_down(this, c->owner);
    return TONAL_E_PARAM;
  }
  for (int32_t i = 0; i < n; ++i) {
    const module_row* row = nullptr;
    for (int32_t r = 0; r < table_rows; ++r)
      if (std::strncmp(table[r].name, names[i], module_name_bytes) == 0) row = &table[r];
    if (!row || !row->create) continue;
    module_block* m = row->create(c);
    if (!m) {
      chain_tear_down(this, c->owner);
      return TONAL_E_NOMEM;
    }
    // Set before init, which reaches the signal, pool and models through it.
    m->ctx = c;
    const int32_t rc = m->init ? m->init(m) : TONAL_OK;
    if (rc != TONAL_OK) {
      // The failed module is not yet counted, so tear-down will not see it. It gets release
      // without fini, and whatever its init had taken must be freed by that hook.
      if (m->release) m->release(m);
      chain_tear_down(this, c->owner);
      return rc;
    }
    modules[count++] = m;
  }
  return TONAL_OK;
}

// On the last pass each module's final step comes straight after its own run, so the modules
// behind it already find its flushed output. The first error stops the pass, and the later modules
// are not run.
int32_t tonal_chain::run(bool final) {
  for (int32_t i = 0; i < count; ++i) {
    module_block* m = modules[i];
    int32_t rc = m->run ? m->run(m) : TONAL_OK;
    if (rc != TONAL_OK) return rc;
    if (final) {
      rc = m->final ? m->final(m) : TONAL_OK;
      if (rc != TONAL_OK) return rc;
    }
  }
  return TONAL_OK;
}

// An error leaves the earlier modules reset and the later ones untouched.
int32_t tonal_chain::reset() {
  for (int32_t i = 0; i < count; ++i) {
    module_block* m = modules[i];
    const int32_t rc = m->reset ? m->reset(m) : TONAL_OK;
    if (rc != TONAL_OK) return rc;
  }
  return TONAL_OK;
}

// Stops at the first fini that fails and can be called again to continue from that module; the
// table and the context stay until all are gone.
int32_t tonal_chain::destroy() {
  for (int32_t i = 0; i < count; ++i) {
    module_block* m = modules[i];
    const int32_t rc = m->fini ? m->fini(m) : TONAL_OK;
    if (rc != TONAL_OK) {
      // The modules released so far leave the chain; this one and the later ones stay.
      std::memmove(modules, modules + i, sizeof(module_block*) * static_cast<size_t>(count - i));
      // With five modules and a failure at index 2, modules 2 to 4 move to places 0 to 2 and the
      // count becomes 3.
      count -= i;
      return rc;
    }
    if (m->release) m->release(m);
  }
  count = 0;
  // The context is null if the chain was never built, and then there is no pool to return the
  // table to.
  if (ctx) pool_free(ctx->owner, table);
  table = nullptr;
  table_rows = 0;
  return TONAL_OK;
}

}  // namespace tonal
