/*
 * Builds a handle that owns its dictionary, language model and tree but only borrows ac and
 * phones; deletion drops the model before the dictionary it points to.
 */
#include "engine/trellis/res_inst.h"

#include <new>

namespace trellisres {

ResInst* res_inst_new(const trvd::AcModel* ac, const trvd::AcPhoneTable* phones) {
  auto* h = new (std::nothrow) ResInst;
  if (!h) return nullptr;
  h->dict = std::make_unique<LmDict>(phones);
  h->lm = std::make_unique<LmMode>();
  h->tree = std::make_unique<LexNet>();
  h->ac = ac;
  h->phones = phones;
  return h;
}

void res_inst_delete(ResInst* h) {
  h->tree.reset();
  h->lm.reset();
  h->dict.reset();
  delete h;
}

}  // namespace trellisres
