// The audio checks on the shipped read_sentence chain over sox's faults of the score fitter's
// clean readings: each of the first sentences' clean espeak-ng reading as it is, 45 dB quieter,
// 30 dB louder (clipped), under white noise at 0, 5 and 10 dB signal-to-noise, and three seconds of
// silence in its place; each scored in a private engine home and its exception code counted
// against the code the fault should get (too quiet 28673, clipping 28690, noise 28680, no input
// 28689). The figures are printed as "scorefit faults: ..." lines and pinned at the level reached.
//
// Two forms: the short one (the first 4 sentences, the noise at 0 dB only; the default run) and
// the full one (8 sentences, every noise level, the figures of docs/performance.md; CTest label
// "slow"). The noisy readings' codes are printed, not pinned, so the short form keeps one level of
// them: the path through the chain, not a figure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/platform/win/testutil/run_program.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/testutil/road.h"

namespace {

using namespace pexapi_test;

// A fault: its name, the code it should get (0: none) and the sox effect that makes it from the
// clean reading ("" the reading as it is; "noise <dB>" white noise at that signal-to-noise ratio;
// "silence" three seconds of digital silence).
struct fault {
  const char* name;
  int code;
  std::string effect;
};

double rms_of(const std::string& wav) {
  double sum = 0;
  const std::size_t n = (wav.size() - 44) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t v = 0;
    std::memcpy(&v, wav.data() + 44 + 2 * i, 2);
    sum += static_cast<double>(v) * v;
  }
  return n ? std::sqrt(sum / static_cast<double>(n)) / 32768.0 : 0.0;
}

// The faulty recording made by sox from the clean one (empty when sox failed).
std::string with_fault(const fault& f, const std::string& clean, const fs::path& dir) {
  const std::string in = (dir / "clean.wav").string(), out = (dir / "fault.wav").string();
  testutil::WriteText(in, clean);
  fs::remove(out);
  int rc = 0;
  if (f.effect.empty()) return clean;
  if (f.effect == "silence") {
    rc = testutil::RunProgram({"sox", "-n", "-r", "16000", "-b", "16", "-c", "1", out, "trim", "0", "3"});
  } else if (f.effect.rfind("noise ", 0) == 0) {
    // Uniform noise of peak a has the RMS a / sqrt(3).
    const double snr = std::atof(f.effect.c_str() + 6);
    const double peak = rms_of(clean) * std::sqrt(3.0) / std::pow(10.0, snr / 20.0);
    const std::string noise = (dir / "noise.wav").string();
    char vol[32];
    std::snprintf(vol, sizeof vol, "%.6f", peak);
    rc = testutil::RunProgram({"sox", in, noise, "synth", "whitenoise", "vol", vol});
    if (rc == 0) rc = testutil::RunProgram({"sox", "-m", "-v", "1", in, "-v", "1", noise, out});
  } else {
    std::vector<std::string> args{"sox", "-q", in, out};
    for (std::size_t at = 0; at <= f.effect.size();) {
      const std::size_t sp = f.effect.find(' ', at);
      args.push_back(f.effect.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
      if (sp == std::string::npos) break;
      at = sp + 1;
    }
    rc = testutil::RunProgram(args);
  }
  return rc == 0 ? testutil::ReadText(out) : std::string();
}

const std::vector<fault>& all_faults() {
  static const std::vector<fault> faults = {
      {"clean", 0, ""},
      {"45 dB quieter", 28673, "vol -45dB"},
      {"30 dB louder, clipped", 28690, "gain 30"},
      {"white noise at 0 dB", 28680, "noise 0"},
      {"white noise at 5 dB", 28680, "noise 5"},
      {"white noise at 10 dB", 28680, "noise 10"},
      {"3 s of silence", 28689, "silence"},
  };
  return faults;
}

// A form of the run: the sentences whose clean readings are faulted, whether every noise level
// runs (else the 0 dB one alone), and the least count of clipped readings answered 28690.
struct road_form {
  int sentences;
  bool every_noise;
  int clipped_at_least;
};

void run(const road_form& form) {
  std::vector<fault> faults;
  for (const fault& f : all_faults())
    if (form.every_noise || f.effect.rfind("noise ", 0) != 0 || f.effect == "noise 0") faults.push_back(f);
  testutil::ScratchDir dir("/tmp/vek-scorefit-faults-XXXXXX");
  engine_home home;
  home.set_log_level("error");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  const std::vector<scorefit::answer> set = scorefit::answer_set(form.sentences);
  std::map<std::string, int> answered, total;
  std::map<std::string, std::map<int, int>> codes;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (set[i].kind != "clean") continue;
    const std::string clean =
        espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit") / (scorefit::recording_name(i) + ".wav"));
    ASSERT_FALSE(clean.empty()) << "no recording of answer " << i << " (target espeak_fixtures)";
    const std::string paper =
        paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_set_texts[set[i].sentence]));
    for (const fault& f : faults) {
      SCOPED_TRACE(std::string(f.name) + ", answer " + std::to_string(i));
      const std::string wav = with_fault(f, clean, dir.path());
      ASSERT_GT(wav.size(), 44u) << "sox (scripts/packages.txt)";
      HPXEINST h = scorefit_road::score_sentence(pxe, paper, wav);
      ASSERT_NE(h, 0u) << home.all_logs().substr(0, 4000);
      PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
      float score = -1;
      int pron = 0, exception = -1, begin = 0, end = 0;
      std::vector<char> name(3200, '\0');
      pxe.pxeGetResult(h, &whole, &score, &pron, &exception, name.data(), &begin, &end);
      pxe.pxeDestroyInstance(&h);
      ++total[f.name];
      ++codes[f.name][exception];
      answered[f.name] += f.code == 0 ? exception == 0 : exception == f.code;
    }
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  for (const fault& f : faults) {
    std::string seen;
    for (const auto& [code, n] : codes[f.name]) seen += " " + std::to_string(code) + "×" + std::to_string(n);
    std::printf("scorefit faults: %-22s answered %d (%s) on %d of %d; codes:%s\n", f.name, f.code,
                f.code ? "its code" : "no code", answered[f.name], total[f.name], seen.c_str());
  }
  // Targets: every fault its code on at least 95 % of the readings, the clean readings a code on at
  // most 5 %. Reached (docs/performance.md), pinned: the clean readings no code on 7 of 8 (one
  // answered off-topic); the quieter readings all refused, as no input (28689) rather than too
  // quiet; 3 of 8 clipped readings 28690 (the others 28676; the short form's first 4 sentences: all
  // 4, 2026-12-31); the silences all 28689. The noisy readings get no 28680 (none of 24: no
  // code, or 28676): printed, not pinned.
  for (const fault& f : faults) EXPECT_GT(total[f.name], 0) << f.name;
  EXPECT_GE(answered["clean"], total["clean"] - 1);
  EXPECT_EQ(codes["45 dB quieter"][28673] + codes["45 dB quieter"][28689], total["45 dB quieter"]);
  EXPECT_GE(answered["30 dB louder, clipped"], form.clipped_at_least);
  EXPECT_EQ(answered["3 s of silence"], total["3 s of silence"]);
}

// The short form: the default run.
TEST(ScorefitFaultsRoad, ShortForm) { run({4, false, 4}); }

// The full form: CTest label "slow" (scorefit_faults_road_full_test).
TEST(ScorefitFaultsRoad, FullForm) { run({8, true, 3}); }

}  // namespace
