// Benchmark of the toolkit on a large model: its ARPA text read (time, resident size), written in
// the single-file binary form and read back (time), pruned by relative entropy to about a tenth
// of its bigrams (the threshold found by bisection), and its normalisation checked afterwards on
// sampled contexts. Run it pinned to one core:
//   taskset -c 7 build/tests/ngram_scale_bench MODEL.arpa WORK_FOLDER
// The binary file goes into WORK_FOLDER (removed by the caller).
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/lm/ngram_lm.h"

namespace {

using namespace ngramkit;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

bool readFile(Ngram& lm, const std::string& path) {
  try {
    File in(path.c_str(), "r");
    return lm.read(in);
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ngram_scale_bench MODEL.arpa WORK_FOLDER\n");
    return 2;
  }
  const std::string arpa = argv[1], binary = std::string(argv[2]) + "/scale.lm.bin";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  Vocab vocab;
  auto lm = std::make_unique<Ngram>(vocab, Ngram::kMaxOrder);
  Clock::time_point start = Clock::now();
  if (!readFile(*lm, arpa)) return 1;
  const double arpaSeconds = secondsSince(start);
  const unsigned order = lm->getOrder();
  std::printf("ARPA read: %.2f s, peak %.0f MiB, order %u", arpaSeconds, peakMiB(), order);
  for (unsigned n = 1; n <= order; ++n) std::printf(", %u %u-grams", lm->countNgrams(n), n);
  std::printf("\n");

  start = Clock::now();
  {
    File out(binary.c_str(), "wb");
    if (!lm->writeBinaryModel(out) || !out.close()) return 1;
  }
  std::printf("binary write: %.2f s\n", secondsSince(start));
  const unsigned bigrams = lm->countNgrams(2);
  lm.reset();

  Vocab binaryVocab;
  start = Clock::now();
  Ngram again(binaryVocab, order);
  if (!readFile(again, binary)) return 1;
  const double binarySeconds = secondsSince(start);
  std::printf("binary read: %.2f s (%.2f of the ARPA read), peak %.0f MiB\n", binarySeconds,
              binarySeconds / arpaSeconds, peakMiB());

  // Bisection on the threshold's logarithm for a tenth of the bigrams, each trial on a fresh copy.
  const double target = bigrams / 10.0;
  double low = -12.0, high = 0.0, best = 0.0, bestDistance = 1e300, bestSeconds = 0.0;
  unsigned bestKept = 0;
  for (int trial = 0; trial < 8; ++trial) {
    const double exponent = (low + high) / 2;
    Vocab trialVocab;
    Ngram pruned(trialVocab, order);
    if (!readFile(pruned, binary)) return 1;
    start = Clock::now();
    pruned.pruneByEntropy(std::pow(10.0, exponent), 2);
    const double seconds = secondsSince(start);
    const unsigned kept = pruned.countNgrams(2);
    std::printf("  threshold 1e%+.2f: %u bigrams kept (%.1f %%), %.2f s\n", exponent, kept, 100.0 * kept / bigrams,
                seconds);
    if (std::fabs(kept - target) < bestDistance) {
      bestDistance = std::fabs(kept - target);
      best = exponent;
      bestKept = kept;
      bestSeconds = seconds;
    }
    if (kept > target)
      low = exponent;
    else
      high = exponent;
  }
  std::printf("entropy pruning: threshold 1e%+.2f keeps %u of %u bigrams in %.2f s\n", best, bestKept, bigrams,
              bestSeconds);

  // Normalisation of the pruned model on every 1,000th context of each length.
  Vocab checkVocab;
  Ngram pruned(checkVocab, order);
  if (!readFile(pruned, binary)) return 1;
  pruned.pruneByEntropy(std::pow(10.0, best), 2);
  double worst = 0.0;
  unsigned sampled = 0;
  for (unsigned level = 0; level < order; ++level) {
    std::vector<WordIndex> keys(level + 1);
    TrieLevelIter<WordIndex, ContextNode> iter(pruned.contextTree(), keys.data(), level);
    unsigned index = 0;
    while (iter.next())
      if (index++ % 1000 == 0) {
        worst = std::max(worst, std::fabs(pruned.sumContextProbs(keys.data()) - 1.0));
        ++sampled;
      }
  }
  std::printf("pruned model: %u contexts sampled, largest distance of a sum from 1: %.2g\n", sampled, worst);
  return worst < 1e-5 ? 0 : 1;
}
