/*
 * Finds the foundry of the data-manager module through a cached cell and makes or returns objects
 * through it, turning every failure into null or -1.
 */
#include "engine/data/heap/data_mngr_lookup.h"

#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/module.h"

namespace scom {

void** data_mngr_foundry() {
  static void* cell = nullptr;
  return module_foundry(&cell, pexa::k_data_mngr_module);
}

void* data_mngr_create(const char* if_name) {
  // The cell is read afresh on each call, because it is emptied when the module leaves.
  auto* foundry = static_cast<data_mngr_foundry_i*>(*data_mngr_foundry());
  void* out = nullptr;
  if (!foundry || !if_name || foundry->create(if_name, &out) != 0) return nullptr;
  return out;
}

int data_mngr_release(const char* if_name, void* object) {
  auto* foundry = static_cast<data_mngr_foundry_i*>(*data_mngr_foundry());
  if (!foundry || !if_name || !object || foundry->release(if_name, object) != 0) return -1;
  return 0;
}

}  // namespace scom
