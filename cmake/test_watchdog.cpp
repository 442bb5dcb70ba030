// Linked into every test program: when a test runs out its time, the stacks of all its threads
// are written to its output before CTest ends it, so a test that hangs on a loaded machine (CI's,
// say) shows where it waited.
//
// VEK_TEST_WATCHDOG=<seconds> (set by vek_test and vek_test_run a little below the test's
// TIMEOUT) arms a one-shot timer of the process on the monotonic clock. Its signal is a real-time
// one, so a test's own alarm() and SIGALRM keep their meaning; the timer is not inherited by
// forked children and ends with an exec. When it fires, the handler starts gdb on this process
// ("thread apply all bt"), waits for it and returns: the test goes on until CTest's time-out. The
// handler only makes system calls (the command line is built when the timer is armed), as a
// signal may arrive while any thread holds any lock of the C library or the sanitizers' runtime.
// Without gdb the handler says so and returns. Without the variable nothing is armed.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* kGdb = "/usr/bin/gdb";

char g_pid[24];
char g_message[160];
const char* g_argv[16];
int g_signal = 0;

void Say(const char* text) {
  const std::size_t n = std::strlen(text);
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, n);
}

void OnWatchdog(int) {
  Say(g_message);
  const long child = ::syscall(SYS_fork);
  if (child == 0) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::syscall(SYS_execve, kGdb, const_cast<char* const*>(g_argv), environ);
    ::_exit(127);
  }
  if (child < 0) {
    Say("watchdog: could not start gdb\n");
    return;
  }
  int status = 0;
  while (::syscall(SYS_wait4, child, &status, 0, nullptr) < 0) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) Say("watchdog: no gdb at /usr/bin/gdb: no stacks\n");
  Say("watchdog: end of the stacks\n");
}

__attribute__((constructor)) void ArmWatchdog() {
  const char* text = std::getenv("VEK_TEST_WATCHDOG");
  if (text == nullptr) return;
  const long seconds = std::strtol(text, nullptr, 10);
  if (seconds <= 0) return;
  std::snprintf(g_pid, sizeof g_pid, "%ld", static_cast<long>(::getpid()));
  std::snprintf(g_message, sizeof g_message,
                "\nwatchdog: the test still runs after %ld s (its time-out is near); the stacks of its threads:\n",
                seconds);
  int i = 0;
  for (const char* arg : {"gdb", "-nx", "-batch", "-p", static_cast<const char*>(g_pid), "-ex", "set pagination off",
                          "-ex", "thread apply all bt 40"})
    g_argv[i++] = arg;
  g_argv[i] = nullptr;
  // The debugger is a child of this process: allow it to attach where the kernel asks for that.
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  g_signal = SIGRTMAX - 2;
  struct sigaction action {};
  action.sa_handler = OnWatchdog;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(g_signal, &action, nullptr) != 0) return;
  struct sigevent event {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = g_signal;
  timer_t timer;
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return;
  struct itimerspec when {};
  when.it_value.tv_sec = seconds;
  ::timer_settime(timer, 0, &when, nullptr);
}

}  // namespace
