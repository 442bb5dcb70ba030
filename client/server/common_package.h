#pragma once
// The common package of the practice pages: CommonPackage's download and unpacking of it
// (common_package.cpp).
#include <atomic>

#include "platform/mfc/cstring.h"

namespace CommonPackage {

// Asks the service where the current package is ("file/download") and fetches and unpacks
// it into "<data folder>\<folder>" when the local "<data folder>\<package>.zip" is missing or
// differs from the address's digest, or the folder is missing or empty. Sets
// commonPackageReady once the package is current and unpacked.
void DownloadFileFromBackEnd(const CString& packageName, const CString& folderName);
extern std::atomic<bool> commonPackageReady;

}  // namespace CommonPackage
