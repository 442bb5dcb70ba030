#pragma once
// The common package of the practice pages: CommonPackage's download and unpacking of it
// (common_package.cpp).
#include <atomic>

#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

namespace CommonPackage {

// Asks the service where the current package is ("file/download") and fetches and unpacks
// it into "<data folder>\<folder>" when the local "<data folder>\<package>.zip" is missing or
// differs from the address's digest, or the folder is missing or empty. Sets
// commonPackageReady once the package is current and unpacked. The address is asked for through
// the request services handed (their session's token).
void DownloadFileFromBackEnd(const JobServices::Requests& requests, const CString& packageName,
                             const CString& folderName);
extern std::atomic<bool> commonPackageReady;

}  // namespace CommonPackage
