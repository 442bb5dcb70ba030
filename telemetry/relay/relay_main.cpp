// TLM: the telemetry relay the client starts with its telemetry start string.
#include <string>
#include <vector>

#include "telemetry/relay/tlm_app.h"

int main(int argc, char** argv) {
  CTLMApp app;
  return app.InitInstance(std::vector<std::string>(argv, argv + argc));
}
