// noisegen: writes the engine's white-noise samples, the content of the binary data resource
// "white_noise" of package "zh-cn" that the MFCC front end adds when ADDNOISE is set.
//
//   vek_noisegen <output file> [seconds]
//
// Output: seconds (default 10) of 16 kHz Gaussian white noise, 16-bit little-endian, standard
// deviation 4096 (clipped to the 16-bit range), from a fixed seed: every run writes the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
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
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "vek_noisegen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
