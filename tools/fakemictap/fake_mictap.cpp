// Stand-in recorder module: the five exports of the recorder, a journal of the calls, and a
// short wav written at Stop.
#include <cstdio>
#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_journal;
std::string g_path = "record.wav";
int g_channels = 0, g_bits = 0, g_rate = 0;
void (*g_callback)(const char*, int) = nullptr;

void WriteWav() {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (f == nullptr) return;
  const char header[44] = "RIFF$\0\0\0WAVEfmt ";
  std::fwrite(header, 1, sizeof(header), f);
  std::fclose(f);
}

}  // namespace

EXPORT void SetFormat(int channels, int bits, int rate) {
  g_channels = channels;
  g_bits = bits;
  g_rate = rate;
  g_journal += "SetFormat(" + std::to_string(channels) + "," + std::to_string(bits) + "," + std::to_string(rate) + ");";
}

EXPORT void SetMediaFilePath(const char* path) {
  g_path = path != nullptr ? path : "";
  g_journal += "SetMediaFilePath(" + g_path + ");";
}

EXPORT void Start(void (*callback)(const char*, int)) {
  g_callback = callback;
  g_journal += "Start;";
  static const char data[4] = {1, 2, 3, 4};
  if (g_callback != nullptr) g_callback(data, 4);
}

EXPORT void Stop() {
  g_journal += "Stop;";
  WriteWav();
  g_callback = nullptr;
}

#ifndef FAKE_MICTAP_WITHOUT_RELEASE
EXPORT void Releae() { g_journal += "Releae;"; }
#endif

EXPORT const char* FakeMicTapJournal() { return g_journal.c_str(); }
EXPORT void FakeMicTapClear() { g_journal.clear(); }
