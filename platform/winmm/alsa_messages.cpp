// The ALSA library's own messages: the first shown, every one counted.
#include "platform/winmm/alsa_messages.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace winmm {
namespace {

std::atomic<std::uint64_t> g_seen{0};

void Handler(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512] = {};
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt != nullptr ? fmt : "", args);
  va_end(args);
  ReportAlsaMessage(file, line, function, err, text);
}

// Installed when the layer loads, before any device is opened.
[[maybe_unused]] const bool g_installed = [] {
  snd_lib_error_set_handler(&Handler);
  return true;
}();

}  // namespace

void ReportAlsaMessage(const char* file, int line, const char* function, int err, const std::string& text) {
  if (g_seen.fetch_add(1) != 0) return;
  std::fprintf(stderr, "ALSA lib %s:%d:(%s) %s%s%s (later ALSA messages are counted, not shown)\n",
               file != nullptr ? file : "?", line, function != nullptr ? function : "?", text.c_str(),
               err != 0 ? ": " : "", err != 0 ? snd_strerror(err) : "");
}

std::uint64_t AlsaMessagesSeen() { return g_seen.load(); }

}  // namespace winmm
