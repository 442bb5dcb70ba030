#pragma once
// The client settings from the service ("system/config") and config.ini: lookups, service hosts and
// the deployment's own service.
#include "platform/mfc/cstring.h"

class ProgramConfigRecord;
struct JobServices;

namespace ClientConfig {

// The settings of "system/config" through the services' signed request (asked once, then kept
// in the run's configuration the request services carry, ProgramConfigRecord::systemSettings;
// without one, asked each time), applied to the client settings and handed to their consumers
// among the services.
void GetSystemConfig(const JobServices& services);

// The setting `key` of the run's kept "system/config" settings (`config`'s): a number as "%d", a
// string unchanged, anything else empty; -1 (value unchanged) when none are kept or none is given.
int GetJsonConfigValue(const ProgramConfigRecord* config, const CString& key, CString& value);

// The setting `key` of `section` in the config.ini of the data folder handed (the run's
// configuration's); `defaultValue` when the file or the key is missing.
CString ReadConfigIni(const CString& dataFolder, const CString& section, const CString& key,
                      const CString& defaultValue);

// A service host a deployment names in config.ini [Web] `key` (of the data folder handed): taken
// only when it is an http or https address, else `builtIn`; either ends in "/".
CString ReadConfigHost(const CString& dataFolder, const CString& key, const CString& builtIn);

// The scheme, host and port of the service the installation's address file names (the run's
// configuration's serverName, handed by the caller), followed by "/", when that is not the
// built-in service (a deployment of its own, such as the demo school on this machine); "" with
// the built-in service or an address that is not http(s).
CString DeploymentServiceHost(const CString& serverName);

// `host`, or the deployment's own service host (of `serverName`, as DeploymentServiceHost) in its
// place when `host` is the built-in one `builtIn` (a trailing "/" aside): a deployment with its
// own service has that endpoint there.
CString DeploymentHostFor(const CString& host, const CString& builtIn, const CString& serverName);

}  // namespace ClientConfig
