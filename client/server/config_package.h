#pragma once
// CResourceUtil's configuration package of the active item (config_package.cpp).
#include "client/db/resource_util.h"

struct TransferInputs;

namespace CResourceUtil {

// Installs the configuration package of the rows' active item ("config_url", named by the
// archive's MD5): "<program folder>\temp\config.zip" is fetched unless it is current, unpacked
// (through the checked unzip) into a rebuilt "temp\config", and "Grading.html", "config.ini",
// "Bg_Startup_2.png" and "Bg_Assist_Copyright_Frame.png" are installed (verified copies; a
// missing "Grading.html" removes the installed one). The package is fetched with the transfer
// inputs given (the run's request services'). Reports nothing.
void DownloadConfig(const ResourceRows& rows, const TransferInputs& transfer);

}  // namespace CResourceUtil
