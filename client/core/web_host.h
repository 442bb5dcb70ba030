#pragma once
// The base address of the service's web site: config.ini [Web] "TestBaseUrl" when the run's
// configuration has its test switch on, else "BaseUrl"; the default is the deployment's own
// service host when the configuration's service address names one
// (ClientConfig::DeploymentServiceHost), else the shipped hosts (https). The privacy pages and the
// help page live under it.
#include "client/core/client_config.h"
#include "client/core/program_config.h"
#include "platform/mfc/cstring.h"

CString ServiceWebBase(const ProgramConfig& config);

// The host of the essay result pages by the environment type: config.ini [Web]
// "EssayTestBaseUrl" (1), "EssaySecureBaseUrl" (2), "EssayPlainBaseUrl" (3); the defaults are the
// deployment's own service host when the configuration's service address names one, else the shipped hosts. Empty for any other type and for a setting that is not an http(s) address.
CString EssayResultBase(int envType, const ProgramConfig& config);
