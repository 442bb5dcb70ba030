// The library's three exports, as the engine interface binds them by name.
#include "engine/spellsound/spellsound.h"
#include "platform/base/export.h"

VEK_EXTERN_C int lts_init(const char* us_model, const char* uk_model) { return lts::init(us_model, uk_model); }

VEK_EXTERN_C int lts_fini() { return lts::fini(); }

VEK_EXTERN_C char* lts_get(const char* word, char* output, const char* accent) {
  return lts::get(word, output, lts::caller_output, accent);
}
