// The control module library: its one export joins the module ring and publishes the engine
// controller "pexactlr" through the module's interface foundry.
#include "engine/control/orvoinst/orvoinst.h"
#include "engine/control/pexactl/inst_table.h"
#include "engine/control/named/named.h"
#include "engine/control/pexactl/pexactlr.h"
#include "engine/lm/ngram.h"
#include "engine/lm/ngram_train.h"
#include "engine/text/paper/paper_driver.h"
#include "platform/base/export.h"

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  pexa::set_instance_type<pexa::orvoinst>();  // the slots of the instance table hold evaluation instances
  pxe_utility::set_paper_parser(pxe_utility::parse_paper);  // papers parse through the paper driver
  bind_ngram_toolkit(ngramkit::toolkit());                   // and train their language models here
  return pexa::pexactl_get_mod(host, handle);
}
