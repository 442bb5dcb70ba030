#pragma once
// The launcher VEKGuide: starts the client "Vek" that lies beside the launcher's own executable,
// by argument vector with that folder as its working folder, and ends without waiting for it. A
// missing client gives no message; the launcher writes one line on standard error either way.
#include <string>

// Starts "<folder>/Vek" (the system's "Vek.exe"); the client's process id, 0 when it could not
// be started.
unsigned long LaunchClient(const std::string& folder);
