#pragma once
// The cloud route's login and download addresses, each the built-in default
// (client/core/service_hosts.h) until the run sets its own. A member of the run's configuration
// (ProgramConfig::cloud), read as a copy by the cloud route's handler it is handed to.
#include "client/core/service_hosts.h"
#include "platform/mfc/cstring.h"

struct CloudSettings {
  CString CloudAppId = kDefaultCloudAppId;
  CString CloudServerUrl = kDefaultCloudServerUrl;
  CString CloudDownloadUrlFormat = kDefaultCloudDownloadUrlFormat;  // "...%s...download?key=%s%s": key prefix, key, suffix
};
