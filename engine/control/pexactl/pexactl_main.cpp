// The control module library: its one export joins the module ring and publishes the engine
// controller "pexactlr" through the module's interface foundry.
#include "engine/control/pexactl/pexactlr.h"
#include "platform/export.h"

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::pexactl_get_mod(host, handle);
}
