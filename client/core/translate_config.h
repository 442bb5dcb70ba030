#pragma once
// The translation file that the common package's pages read.
#include "platform/mfc/cstring.h"

namespace TranslateConfig {

// Writes "<data folder handed>\common\config" as the single line trans = {"translate":"1"} (or
// "0"), without a line end; the common package's pages read it as a script. A file that
// cannot be written is skipped silently.
void WriteTranslateConfig(const CString& dataFolder, bool on);

}  // namespace TranslateConfig
