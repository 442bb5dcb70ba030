// Stand-in recorder module: the five exports of the recorder, a journal of the calls, and a
// wav of the bytes it handed to the callback written at Stop (FakeMicTapFeed hands more).
#include <cstdio>
#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_journal;
std::string g_path = "record.wav";
int g_channels = 0, g_bits = 0, g_rate = 0;
void (*g_callback)(const char*, int) = nullptr;
std::string g_taken;  // what the callback was handed since Start

void PutLe(char* at, unsigned value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (8 * i));
}

// A 16 kHz mono 16-bit PCM wav of what was taken.
void WriteWav() {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (f == nullptr) return;
  char header[44] = "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0data";
  PutLe(header + 4, static_cast<unsigned>(36 + g_taken.size()));
  PutLe(header + 40, static_cast<unsigned>(g_taken.size()));
  std::fwrite(header, 1, sizeof(header), f);
  std::fwrite(g_taken.data(), 1, g_taken.size(), f);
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
  g_taken.assign(data, 4);
  if (g_callback != nullptr) g_callback(data, 4);
}

// Hands `count` bytes of value `value` to the running recording's callback.
EXPORT void FakeMicTapFeed(char value, int count) {
  const std::string data(static_cast<std::size_t>(count), value);
  g_taken += data;
  if (g_callback != nullptr) g_callback(data.data(), count);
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
