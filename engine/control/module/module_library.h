#pragma once
// The body of every engine module library's export shdll_get_mod (host, handle): on the first call
// the library's module object is made, joined to the ring right after the host in the host's
// namespace, and given the library's interface foundry under "shmod_if_foundry"; every call
// returns the module object.
#include "engine/framework/module.h"

namespace pexa {

template <class Tag, class Foundry>
scom::i_shdll_mod* library_get_mod(scom::i_shdll_mod* host, HMODULE handle, Foundry* foundry) {
  if (!scom::this_module()) {
    scom::shdll_mod_base* self = scom::get_module<Tag>(handle, Tag::name(), host, host ? host->ns_name() : nullptr);
    self->add_if(scom::k_foundry_name, foundry, 1);
  }
  return scom::this_module();
}

}  // namespace pexa
