#pragma once
// The paper-text front end's functions in the form the engine interface's front-end holder binds
// (`pxe::bind_front_end`): set-up over the holder's resource reader, language, finish, and the two
// text operations.
#include "engine/control/ifaces/speech_helpers_if.h"

namespace txtfe {

const pexa::tts_front_end_api* fe_front_end_api();

}  // namespace txtfe
