// Benchmark of the speech network (docs/performance.md): the model's load time (the weights
// staged and checked) and resident memory, and seconds of compute per second of audio on 1 and 2 threads
// over recorded prompts of the real-speech set's fitting part (asterisk-core-sounds-en-g722,
// decoded as the score fitter decodes them), each prompt as one answer and all of them joined
// into one long answer (the chunked path). --dump DIR writes each prompt's samples and
// log-posteriors (raw float32; the 8-bit pass's as .logp8) for the comparison runtimes
// (tools/w2vcompare/runtimes_compare.py).
// --stage DIR loads through a staged copy of the weights in DIR (written at the first such run,
// read and checked at the next), as the engine does; without it the weights are staged in memory
// from the source.
//
// --part held_out takes the prompts of the held-out part instead. The float pass and the 8-bit
// pass (oneDNN's integer products for the projections) are timed side by side, each round
// alternating them, with the 8-bit pass's agreement with the float one (frames whose best letter
// differs, the largest log-probability difference, greedy transcripts that differ).
//
// --float openblas|onednn names the float products' library (by default the engine's measured choice).
//
//   w2v_bench [--model DIR] [--prompts N] [--rounds R] [--dump DIR] [--stage DIR] [--part held_out|fitting]
//             [--float openblas|onednn]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/nn/w2v/int8_library.h"
#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/model_source.h"
#include "tests/engine/nn/w2v/testutil/bench_answers.h"
#include "tests/engine/nn/w2v/testutil/greedy_ctc.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tools/scorefit/real_set.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// FNV-1a 64 of the posteriors' bytes, folded into h (two builds compared bit for bit).
std::uint64_t fold_digest(std::uint64_t h, const w2v::letter_posteriors& p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p.logprob.data());
  for (std::size_t i = 0; i < p.logprob.size() * sizeof(float); ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}
constexpr std::uint64_t k_digest_start = 14695981039346656037ull;

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double status_mb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
  return 0.0;
}

using answer = w2v::testutil::bench_answer;

std::string file_name(std::string name) {
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string folder, dump, stage, part = "fitting", float_library;
  int prompts = 12, rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--model") folder = argv[i + 1];
    else if (a == "--prompts") prompts = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--dump") dump = argv[i + 1];
    else if (a == "--stage") stage = argv[i + 1];
    else if (a == "--part") part = argv[i + 1];
    else if (a == "--float") float_library = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: w2v_bench [--model DIR] [--prompts N] [--rounds R] [--dump DIR] [--stage DIR] "
                           "[--part held_out|fitting] [--float openblas|onednn]\n");
      return 2;
    }
  }
  std::string error;
  folder = w2v::testutil::bench_model_folder(folder);
  if (folder.empty()) return 1;
  // The answers: the part's prompts of four words or more, in name order.
  std::vector<answer> answers = w2v::testutil::bench_answers(part, 4, prompts, "w2v_bench");
  if (answers.empty()) return 1;
  double audio = 0;
  std::vector<float> joined;
  for (const answer& a : answers) {
    audio += a.samples.size() / 16000.0;
    joined.insert(joined.end(), a.samples.begin(), a.samples.end());
  }

  const double rss0 = status_mb("VmRSS:");
  const auto t0 = clock_type::now();
  w2v::load_options options;
  options.stage_folder = stage;
  if (float_library == "openblas") options.float_library = w2v::float_products::openblas;
  if (float_library == "onednn") options.float_library = w2v::float_products::onednn;
  auto model = w2v::model::load(folder, options, &error);
  const double load = seconds_since(t0);
  if (!model) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double rss1 = status_mb("VmRSS:"), hwm1 = status_mb("VmHWM:");
  std::printf("matrix library: %s (its own threads held at one; the pass's threads split the products)\n",
              w2v::matrix_library_note().c_str());
  std::printf("%s\n", model->products_note().c_str());
  std::printf("model %s\nload %.1f ms (files read and checked, weights in memory%s%s); resident %.0f MB before, %.0f MB after (peak %.0f MB)\n",
              folder.c_str(), load * 1e3, model->load_note().empty() ? "" : ": ", model->load_note().c_str(), rss0, rss1,
              hwm1);
  std::printf("%zu prompts, %.1f s of audio (%.1f s the longest)\n", answers.size(), audio,
              std::max_element(answers.begin(), answers.end(), [](const answer& a, const answer& b) {
                return a.samples.size() < b.samples.size();
              })->samples.size() / 16000.0);

  // What the first answer after the load costs beyond a later one (the pass's state: its workers
  // and buffers, the matrix library's own buffers), at the shipped two threads.
  {
    w2v::letter_posteriors first;
    double ms[2];
    for (double& m : ms) {
      const auto t1 = clock_type::now();
      if (model->forward(answers[0].samples.data(), answers[0].samples.size(), 2, &first, &error) != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      m = seconds_since(t1) * 1e3;
    }
    std::printf("first pass of a %.1f s answer on 2 threads %.1f ms, the same again %.1f ms; resident %.0f MB after it\n",
                answers[0].samples.size() / 16000.0, ms[0], ms[1], status_mb("VmRSS:"));
  }

  std::vector<w2v::letter_posteriors> out(answers.size()), out8(answers.size());
  std::string error8;
  const bool eight_bit = w2v::int8_library_ready(&error8);
  std::printf("8-bit products: %s\n", eight_bit ? w2v::int8_library_note().c_str() : error8.c_str());
  for (int threads : {1, 2}) {
    double best = 1e300, best8 = 1e300;
    for (int r = 0; r < rounds; ++r)
      for (bool q : {false, true}) {
        if (q && !eight_bit) continue;
        std::vector<w2v::letter_posteriors>& o = q ? out8 : out;
        const auto t1 = clock_type::now();
        for (std::size_t i = 0; i < answers.size(); ++i)
          if (model->forward_with(answers[i].samples.data(), answers[i].samples.size(), {threads, q}, &o[i], &error) != 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
          }
        (q ? best8 : best) = std::min(q ? best8 : best, seconds_since(t1));
      }
    std::printf("threads %d: %.3f s for %.1f s of audio, %.4f s of compute per second of audio (best of %d)", threads,
                best, audio, best / audio, rounds);
    if (eight_bit) std::printf("; 8-bit %.3f s, %.4f s per second", best8, best8 / audio);
    std::printf("\n");
  }
  if (eight_bit) {
    long frames = 0, differs = 0;
    double largest = 0;
    int transcripts = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      for (int t = 0; t < out[i].frames; ++t) {
        const float* a = out[i].row(t);
        const float* b = out8[i].row(t);
        differs += std::max_element(a, a + out[i].tokens) - a != std::max_element(b, b + out[i].tokens) - b;
        for (int k = 0; k < out[i].tokens; ++k) largest = std::max(largest, static_cast<double>(std::abs(a[k] - b[k])));
      }
      frames += out[i].frames;
      transcripts += w2v::testutil::greedy_transcript(out[i], model->letters()) !=
                     w2v::testutil::greedy_transcript(out8[i], model->letters());
    }
    std::printf("8-bit against float: best letter differs in %ld of %ld frames (%.2f %%), largest log-probability "
                "difference %.3f, %d of %zu greedy transcripts differ\n",
                differs, frames, 100.0 * differs / std::max(1L, frames), largest, transcripts, answers.size());
  }
  const double rss2 = status_mb("VmRSS:"), hwm2 = status_mb("VmHWM:");
  w2v::letter_posteriors long_out;
  for (int threads : {1, 2}) {
    const auto t1 = clock_type::now();
    if (model->forward(joined.data(), joined.size(), threads, &long_out, &error) != 0) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const double s = seconds_since(t1);
    std::printf("joined answer of %.1f s (%d frames, windows of 20 s + 3 s context), threads %d: %.4f s per second\n",
                joined.size() / 16000.0, long_out.frames, threads, s / (joined.size() / 16000.0));
  }
  std::printf("resident after the answers %.0f MB (peak %.0f MB); after the joined answer peak %.0f MB\n", rss2, hwm2,
              status_mb("VmHWM:"));

  {
    // The joined answer in one window (attention over all of it) beside its windows.
    w2v::load_options one;
    one.chunk_frames = 1 << 24;
    auto whole_model = w2v::model::load(folder, one, &error);
    w2v::letter_posteriors whole;
    if (!whole_model || whole_model->forward(joined.data(), joined.size(), 2, &whole, &error) != 0) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    int differs = 0;
    double sum = 0;
    for (int t = 0; t < whole.frames; ++t) {
      const float* a = whole.row(t);
      const float* b = long_out.row(t);
      differs += std::max_element(a, a + whole.tokens) - a != std::max_element(b, b + whole.tokens) - b;
      for (int k = 0; k < whole.tokens; ++k) sum += std::abs(std::exp(a[k]) - std::exp(b[k]));
    }
    std::uint64_t answers_digest = k_digest_start;
    for (const w2v::letter_posteriors& p : out) answers_digest = fold_digest(answers_digest, p);
    std::printf("posteriors' digests: the answers %016llx, the joined answer in windows %016llx, in one window %016llx\n",
                static_cast<unsigned long long>(answers_digest),
                static_cast<unsigned long long>(fold_digest(k_digest_start, long_out)),
                static_cast<unsigned long long>(fold_digest(k_digest_start, whole)));
    const std::string ta = w2v::testutil::greedy_transcript(whole, model->letters());
    const std::string tb = w2v::testutil::greedy_transcript(long_out, model->letters());
    std::string text;
    for (const answer& a : answers) text += (text.empty() ? "" : " ") + a.text;
    std::printf("joined answer windowed against one window: best letter differs in %d of %d frames, mean probability "
                "difference %.2g, %d word edits between the readings; against the texts (%zu words) %d word edits "
                "windowed, %d in one window\n",
                differs, whole.frames, sum / (static_cast<double>(whole.frames) * whole.tokens),
                w2v::testutil::word_edits(ta, tb), static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ') + 1),
                w2v::testutil::word_edits(tb, text), w2v::testutil::word_edits(ta, text));
  }
  int exact = 0, edits = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const std::string got = w2v::testutil::greedy_transcript(out[i], model->letters());
    const int e = w2v::testutil::word_edits(got, answers[i].text);
    exact += e == 0;
    edits += e;
    std::printf("  %-28s %s%s\n", answers[i].name.c_str(), got.c_str(), e ? ("   [text: " + answers[i].text + "]").c_str() : "");
  }
  std::printf("greedy transcripts: %d of %zu exact, %d word edits in all\n", exact, answers.size(), edits);

  if (!dump.empty()) {
    std::filesystem::create_directories(dump);
    std::ofstream list(dump + "/list.txt");
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const std::string base = dump + "/" + file_name(answers[i].name);
      std::ofstream(base + ".f32", std::ios::binary)
          .write(reinterpret_cast<const char*>(answers[i].samples.data()), answers[i].samples.size() * 4);
      std::ofstream(base + ".logp", std::ios::binary)
          .write(reinterpret_cast<const char*>(out[i].logprob.data()), out[i].logprob.size() * 4);
      if (eight_bit)
        std::ofstream(base + ".logp8", std::ios::binary)
            .write(reinterpret_cast<const char*>(out8[i].logprob.data()), out8[i].logprob.size() * 4);
      list << file_name(answers[i].name) << ' ' << answers[i].samples.size() << ' ' << out[i].frames << ' '
           << out[i].tokens << '\n';
    }
    // The times of the engine's pass per answer, for the comparison's table.
    std::printf("dumped %zu answers to %s\n", answers.size(), dump.c_str());
  }
  return 0;
}
