// The five exports and the process-wide format, path and recorder.
#include "audio/mictap/mictap.h"

#include <mutex>
#include <string>
#include <vector>

#include "audio/mictap/pipe.h"

namespace {

WAVEFORMATEX* g_format = nullptr;
char16_t* g_path = nullptr;
mictap::CPipe* g_pipe = nullptr;
// Recorders whose device could not be closed: the device may still call them, so they live on.
std::vector<mictap::CPipe*>* g_parked = nullptr;

mictap::CPipe* Pipe() {
  if (!g_pipe) g_pipe = new mictap::CPipe();
  return g_pipe;
}

// Strict UTF-8 to UTF-16; false on malformed input.
bool Utf8ToUtf16(const char* s, std::u16string* out) {
  out->clear();
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    char32_t c;
    int extra;
    if (*p < 0x80) {
      c = *p;
      extra = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      c = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      c = *p & 0x0F;
      extra = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      c = *p & 0x07;
      extra = 3;
    } else {
      return false;
    }
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
      c = (c << 6) | (*p & 0x3F);
    }
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

}  // namespace

int SetFormat(int channels, int bitsPerSample, int samplesPerSec) {
  if (!g_format) g_format = new WAVEFORMATEX{};
  WAVEFORMATEX& f = *g_format;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(samplesPerSec);
  f.wBitsPerSample = static_cast<WORD>(bitsPerSample);
  f.nBlockAlign = static_cast<WORD>(channels * (bitsPerSample / 8));
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
  return static_cast<int>(f.nAvgBytesPerSec);
}

int SetMediaFilePath(const char* path) {
  delete[] g_path;
  g_path = nullptr;
  std::u16string wide;
  if (!path || !Utf8ToUtf16(path, &wide)) return 0;
  g_path = new char16_t[wide.size() + 1]();
  wide.copy(g_path, wide.size());
  return static_cast<int>(wide.size() + 1);
}

int Start(MicTapDataCallback callback) { return Pipe()->Start(callback, g_format, g_path); }

void Stop() { Pipe()->Stop(); }

void Releae() {
  if (g_pipe) {
    if (g_pipe->CloseLeftoverDevice()) {
      delete g_pipe;
    } else {
      if (!g_parked) g_parked = new std::vector<mictap::CPipe*>();
      g_parked->push_back(g_pipe);
    }
    g_pipe = nullptr;
  }
  delete g_format;
  g_format = nullptr;
  delete[] g_path;
  g_path = nullptr;
}
