// The engine's start and stop in a host that then exits, each time in a child process under
// LeakSanitizer (the test build's exit check): no child reports a leak and none ends in the
// checker's own fault ("Tracer caught signal 11"). Where the thread-local storage blocks of the
// libraries the host loaded lie in the heap decided whether the check misread one
// (cmake/sanitizer_options.cpp), so each child first takes a different number of small blocks from
// the heap, and the engine's blocks fall on other places of their pages in each. A hundred
// children in the full form (CTest label "slow"); the default run's short form starts four, each
// start seconds of the test build's processor time. Without the setting the engine's own start
// and stop in engine_api_lib_test ended in the tracer's fault every time on one machine, and with
// only the suite's own libraries' storage kept off those places, one child in a hundred still did
// (a block of gnutls, which xerces-c's curl brings in).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"

namespace {

using namespace pexapi_test;

// The children of this run: VEK_EXIT_CHECK_CHILDREN (100 in the full form), else 4.
int children() {
  const char* n = std::getenv("VEK_EXIT_CHECK_CHILDREN");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 4;
}

// Small blocks the child holds until it exits (reachable: no leak of the test's own).
std::vector<char*>* g_held = nullptr;

// The child: `shift` small blocks, the engine started and stopped, then exit (the check runs
// there). Its error output goes to `errors`.
[[noreturn]] void child(const engine_home& home, int shift, const std::string& errors) {
  const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::_Exit(90);
  ::dup2(fd, 2);
  ::close(fd);
  g_held = new std::vector<char*>;
  g_held->reserve(static_cast<std::size_t>(shift));
  for (int i = 0; i < shift; ++i) g_held->push_back(new char[8]);
  int code = 0;
  {
    pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
    if (!pxe.handle) code = 91;
    else if (pxe.pxeInitialize(nullptr) != 0) code = 92;
    else if (pxe.pxeUninitialize() != 0) code = 93;
  }
  std::exit(code);
}

TEST(ExitCheck, EveryStartAndStopEndsWithACleanExitCheck) {
  engine_home home;
  const std::string errors = (home.root / "log" / "child.err").string();
  int failed = 0;
  const int n = children();
  for (int shift = 0; shift < n && failed < 3; ++shift) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) child(home, shift, errors);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string said = testutil::ReadText(errors);
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                       said.find("LeakSanitizer") == std::string::npos && said.find("Tracer caught") == std::string::npos;
    if (!clean) ++failed;
    EXPECT_TRUE(clean) << "child " << shift << ": "
                       << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                             : "signal " + std::to_string(WTERMSIG(status)))
                       << "\n" << said;
  }
}

}  // namespace
