#pragma once
// The letter-to-sound library (spellsound), which the engine interface loads, starts and publishes
// as "LTS_helper" for the modules that convert words to sounds. Its record is one process-wide
// object; finishing it unloads the library and clears its started mark, so a later start-up loads
// it again.
#include <string>

#include "engine/control/ifaces/speech_helpers_if.h"

namespace pxe {

pexa::lts_helper_rec& lts_record();

// Loads the library ("spellsound.dll" for an empty path), binds its three entry points (a missing
// one stays null) and publishes the record: 0, or the system's error code.
int lts_load(const char* path);
// lts_init (American model, British model): its result, 0x80000000 when it is not bound. The
// record is marked started either way.
int lts_start(const std::string& us_model, const std::string& uk_model);
// lts_fini (its non-zero result is returned and the library stays), withdraws the record and
// unloads the library; the record is marked finished (also when unloading fails, whose system
// error is then returned).
int lts_finish();

}  // namespace pxe
