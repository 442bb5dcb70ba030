/*
 * Connects the engine interface to the module ring by name: objects are registered on the main
 * module, found again through the ring and kept in one cache slot per name. Publishing and looking
 * up both fill the slot, and withdrawing works from the pointer held there. The foundry and helper
 * lookups at the end use the same ring but keep their own static pointer or none.
 */
#include "engine/api/published.h"

#include <cstring>

namespace pxe {
namespace {

struct cache {
  void* holder = nullptr;
  bool looked = false;
};

// The enumerator count is the array's size, so it has to stay last and must not be passed as a
// name.
cache& cache_of(published_name name) {
  static cache caches[static_cast<int>(published_name::count)];
  return caches[static_cast<int>(name)];
}

}  // namespace

const char* name_of(published_name name) {
  switch (name) {
    case published_name::srconf: return "srconf";
    case published_name::cfg_holder: return "cfg_holder";
    case published_name::res_pack_mngr: return "SRes_Pack_Mngr";
    case published_name::lts_helper: return "LTS_helper";
    case published_name::tts_helper: return "tts_helper";
    case published_name::tts_front_helper: return "tts_front_helper";
    case published_name::count: break;
  }
  return "";
}

scom::shdll_mod_base* main_module() { return scom::main_module(); }

bool main_has(const char* name) { return main_module()->query_if(name, false) != nullptr; }

// A miss is not final: while the slot is empty each call searches again, so a lookup made before
// the modules are loaded does no lasting harm.
void* lookup(published_name name) {
  cache& c = cache_of(name);
  if (!c.looked) {
    c.holder = nullptr;
    c.looked = true;
  }
  if (!c.holder) scom::acquire_if_by_name(name_of(name), &c.holder, main_module(), nullptr);
  return c.holder;
}

void* publish(published_name name, void* object) {
  cache& c = cache_of(name);
  c.looked = true;
  scom::shdll_mod_base* self = main_module();
  self->add_if(name_of(name), object, 1);
  scom::acquire_if_by_name(name_of(name), &c.holder, self, nullptr);
  return c.holder;
}

// Does nothing when the slot is empty, even if the ring has the object; call lookup first to fill
// it.
void withdraw(published_name name) {
  cache& c = cache_of(name);
  void* object = c.holder;
  c.holder = nullptr;
  if (!object) return;
  scom::shdll_mod_base* self = main_module();
  scom::i_shdll_mod* m = self;
  // Walks backwards from the main module until it comes round again; the step limit ends the walk
  // if the links never lead back.
  for (int steps = 0; m && steps <= scom::k_ring_max_steps; ++steps) {
    if (m == self) self->remove_if_ptr(object);
    else if (scom::shdll_mod_base* own = self->find_wrapper(m)) own->remove_if_ptr(object);
    m = m->prev();
    if (m == self) break;
  }
}

scom::if_foundry* pexactl_foundry() {
  static void* holder = nullptr;
  if (!holder) scom::acquire_if_by_name(scom::k_foundry_name, &holder, main_module(), "pexactl");
  return static_cast<scom::if_foundry*>(holder);
}

scom::if_foundry* textproc_foundry() {
  return static_cast<scom::if_foundry*>(scom::acquire_if_by_name(scom::k_foundry_name, nullptr, main_module(), "textproc"));
}

int foundry_release(scom::if_foundry* foundry, const char* if_name) {
  if (!foundry || !if_name) return -1;
  return foundry->supports(if_name);
}

void* user_hmm_helper() {
  static void* holder = nullptr;
  if (!holder) scom::acquire_if_by_name("user_hmm_helper_i", &holder, main_module(), nullptr);
  return holder;
}

}  // namespace pxe
