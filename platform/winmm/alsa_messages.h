#pragma once
// What the ALSA library reports on its own (a card it cannot find, an unknown device) reaches
// the process's error stream once: the first message, with a note that later ones are counted
// and not shown, and then nothing. A machine without a sound card otherwise gets eight lines at
// every open of a device, by the recorder or the media player's audio output, which share the
// library in the process. The handler is installed when the layer loads.
#include <cstdint>
#include <string>

#include "platform/base/export.h"

namespace winmm {

// One message of the library (its source file and line, function, error code and text).
VEK_EXPORT void ReportAlsaMessage(const char* file, int line, const char* function, int err, const std::string& text);
// The messages reported in this process so far, shown or not.
VEK_EXPORT std::uint64_t AlsaMessagesSeen();

}  // namespace winmm
