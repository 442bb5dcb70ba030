// noisegen: writes the engine's white-noise samples, the content of the binary data resource
// "white_noise" of package "zh-cn" that the MFCC front end adds when ADDNOISE is set; and the
// client's two short answer sounds.
//
//   vek_noisegen <output file> [seconds]
//   vek_noisegen --tone <output wav> <note ms> <hz>[,<hz>...]
//
// Output: seconds (default 10) of 16 kHz Gaussian white noise, 16-bit little-endian, standard
// deviation 4096 (clipped to the 16-bit range), from a fixed seed: every run writes the same bytes.
// With --tone: a 16 kHz mono 16-bit wav file of the notes one after the other, each a sine of the
// given length at a third of full scale with 10 ms fades at both ends.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// xorshift64*: a small generator whose sequence does not depend on the standard library.
struct generator {
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  double uniform() {  // in (0, 1)
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return ((s * 0x2545F4914F6CDD1Dull >> 11) + 0.5) / 9007199254740992.0;
  }
};

bool WriteBytes(const char* path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::perror(path);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "vek_noisegen: cannot write %s\n", path);
    return false;
  }
  return true;
}

void PutLe(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

int WriteTones(const char* path, const char* noteMs, const char* notes) {
  constexpr int kRate = 16000;
  const int ms = std::atoi(noteMs);
  if (ms < 20 || ms > 5000) {
    std::fprintf(stderr, "vek_noisegen: note length must be 20 to 5000 ms\n");
    return 2;
  }
  std::vector<double> hz;
  for (const char* p = notes; *p != '\0';) {
    char* end = nullptr;
    const double f = std::strtod(p, &end);
    if (end == p || f < 20 || f > 7900) {
      std::fprintf(stderr, "vek_noisegen: notes are 20 to 7900 Hz, separated by commas\n");
      return 2;
    }
    hz.push_back(f);
    p = *end == ',' ? end + 1 : end;
    if (*end != ',' && *end != '\0') {
      std::fprintf(stderr, "vek_noisegen: notes are 20 to 7900 Hz, separated by commas\n");
      return 2;
    }
  }
  if (hz.empty() || hz.size() > 16) {
    std::fprintf(stderr, "vek_noisegen: one to sixteen notes\n");
    return 2;
  }
  const int perNote = kRate * ms / 1000;
  const int fade = kRate / 100;
  std::vector<unsigned char> pcm;
  for (double f : hz) {
    for (int i = 0; i < perNote; ++i) {
      const double edge = std::fmin(1.0, std::fmin(i, perNote - 1 - i) / static_cast<double>(fade));
      const double v = 10922.0 * edge * std::sin(2.0 * M_PI * f * i / kRate);
      PutLe(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))), 2);
    }
  }
  std::vector<unsigned char> wav;
  const std::uint32_t data = static_cast<std::uint32_t>(pcm.size());
  for (char c : {'R', 'I', 'F', 'F'}) wav.push_back(static_cast<unsigned char>(c));
  PutLe(wav, 36 + data, 4);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) wav.push_back(static_cast<unsigned char>(c));
  PutLe(wav, 16, 4);
  PutLe(wav, 1, 2);  // PCM
  PutLe(wav, 1, 2);  // mono
  PutLe(wav, kRate, 4);
  PutLe(wav, kRate * 2, 4);
  PutLe(wav, 2, 2);
  PutLe(wav, 16, 2);
  for (char c : {'d', 'a', 't', 'a'}) wav.push_back(static_cast<unsigned char>(c));
  PutLe(wav, data, 4);
  wav.insert(wav.end(), pcm.begin(), pcm.end());
  return WriteBytes(path, wav) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--tone") {
    if (argc != 5) {
      std::fprintf(stderr, "usage: vek_noisegen --tone <output wav> <note ms> <hz>[,<hz>...]\n");
      return 2;
    }
    return WriteTones(argv[2], argv[3], argv[4]);
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: vek_noisegen <output file> [seconds]\n");
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if (seconds < 1 || seconds > 600) {
    std::fprintf(stderr, "vek_noisegen: seconds must be 1 to 600\n");
    return 2;
  }
  const std::size_t n = static_cast<std::size_t>(seconds) * 16000;
  std::vector<unsigned char> bytes;
  bytes.reserve(n * 2);
  generator g;
  constexpr double sigma = 4096.0;
  for (std::size_t i = 0; i < n; i += 2) {
    // Box-Muller: two samples per pair of uniforms.
    const double r = std::sqrt(-2.0 * std::log(g.uniform()));
    const double a = 2.0 * M_PI * g.uniform();
    for (double v : {r * std::cos(a), r * std::sin(a)}) {
      const long s = std::lround(std::fmax(-32768.0, std::fmin(32767.0, sigma * v)));
      const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
      bytes.push_back(static_cast<unsigned char>(u & 0xFF));
      bytes.push_back(static_cast<unsigned char>(u >> 8));
    }
  }
  bytes.resize(n * 2);
  return WriteBytes(argv[1], bytes) ? 0 : 1;
}
