// EvalHost: the engine host program the client starts with "<engine type> <caller title>
// <show console> <show dialog>".
#include <string>
#include <vector>

#include "evalhost/eval_host_app.h"

int main(int argc, char** argv) {
  CEvalHostApp app;
  return app.InitInstance(std::vector<std::string>(argv, argv + argc));
}
