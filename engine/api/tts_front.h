#pragma once
// The text front end of the engine interface and its two published objects: "tts_helper" (the
// process's front-end lock) and "tts_front_helper" (the front end set up over its resource file
// "data/tts/kvOdrin_TxtFE_EE.irf" below the engine home). The front end's functions are bound at
// start-up (the paper-text front end's, engine/text/txtfe); while none are bound, loading answers 6.
#include "engine/control/ifaces/speech_helpers_if.h"

namespace pxe {

// Binds the front end's functions (null unbinds). Takes effect at the next load.
void bind_front_end(const pexa::tts_front_end_api* api);

class tts_front_helper final : public pexa::ctts_front_helper_imp {
 public:
  static tts_front_helper& instance();
  ~tts_front_helper() override;

  // Opens the resource below home, sets the front end up in a 60000-byte work area and applies its
  // language settings: 0, or 6 when any of it fails (nothing is kept then).
  int load(const char* home) override;
  // Finishes a front end that is set up (its result), frees the work area, closes the file; 0
  // when none is set up.
  int release() override;

 private:
  void drop();
};

pexa::ctts_helper_imp& tts_helper();

}  // namespace pxe
