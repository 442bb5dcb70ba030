#pragma once
// The base address of the service's web site: config.ini [Web] "TestBaseUrl" for a test version,
// else "BaseUrl"; the defaults are the shipped hosts (https). The privacy pages and the help page
// live under it.
#include "platform/mfc/cstring.h"

CString ServiceWebBase();
