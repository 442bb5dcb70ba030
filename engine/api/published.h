#pragma once
// The main module of the engine interface ("main" in namespace "sr") and the objects it publishes
// for the engine's modules: "srconf", "cfg_holder", "SRes_Pack_Mngr", "LTS_helper", "tts_helper"
// and "tts_front_helper". Each name has one process-wide cache: a lookup fills it from the module
// ring while it is empty, publishing registers the object on the main module (when the name is
// not there yet) and acquires the name back into the cache, withdrawing takes the object out of
// the ring's interface maps and empties the cache.
//
// Also the interface foundries ("shmod_if_foundry") of the control module "pexactl" (cached) and of
// the text-processing module "textproc" (looked up at every use).
#include "engine/framework/module.h"

namespace pxe {

enum class published_name { srconf, cfg_holder, res_pack_mngr, lts_helper, tts_helper, tts_front_helper, count };

const char* name_of(published_name name);

// The main module, made and joined to the ring on first use.
scom::shdll_mod_base* main_module();

// True when the main module itself has an interface of that name.
bool main_has(const char* name);

// Cached lookup over the ring (may stay empty).
void* lookup(published_name name);
// Registers object (when the name is free on the main module) and returns the ring's object of
// the name.
void* publish(published_name name, void* object);
// Removes the published object from every interface map of the main module and the wrappers it
// owns (only the engine interface registers these objects), and empties the cache.
void withdraw(published_name name);

// The foundry of the module "pexactl" (cached) or "textproc" (looked up anew); null when absent.
scom::if_foundry* pexactl_foundry();
scom::if_foundry* textproc_foundry();
// Gives an interface back to a foundry: 0 when the foundry serves the name. Foundries hand out
// single instances that stay with the module, so nothing is destroyed.
int foundry_release(scom::if_foundry* foundry, const char* if_name);

// "user_hmm_helper_i" of the decoding modules, when published.
void* user_hmm_helper();

}  // namespace pxe
