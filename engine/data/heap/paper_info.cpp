// Paper information objects from the data-manager module's interface foundry.
#include "engine/data/heap/data_mngr_if.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/heap/data_mngr_lookup.h"

namespace scom {
namespace {
data_mngr_foundry_i* foundry() { return static_cast<data_mngr_foundry_i*>(*data_mngr_foundry()); }
}  // namespace

// The pointer is passed on even when create returns an error, so a caller has to test the object
// as well as the code.
int acquire_if(paper_info_mgr_i** out) {
  if (!out) return -1;
  *out = nullptr;
  data_mngr_foundry_i* dm_foundry = foundry();
  if (!dm_foundry) return -1;
  void* made = nullptr;
  const int rc = dm_foundry->create(paper_info_mgr_i::if_name(), &made);
  *out = static_cast<paper_info_mgr_i*>(made);
  return rc;
}

int release_if(paper_info_mgr_i** object) {
  if (!object) return -1;
  data_mngr_foundry_i* dm_foundry = foundry();
  if (!dm_foundry) return -1;
  // The caller's pointer is cleared only after the foundry has accepted the object; on a -1 it
  // keeps its value.
  if (dm_foundry->release(paper_info_mgr_i::if_name(), *object) != 0) return -1;
  *object = nullptr;
  return 0;
}

}  // namespace scom
