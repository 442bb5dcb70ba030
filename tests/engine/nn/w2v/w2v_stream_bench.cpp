// Benchmark of the speech network's streamed pass (docs/performance.md, "The network while the
// student speaks"): answers of the real-speech set's prompts (asterisk-core-sounds-en-g722,
// decoded as the score fitter decodes them), each prompt alone and consecutive prompts joined
// into answers of about 15, 30, 60, 120 and 180 s, appended in pieces of 100 ms as a recording
// arrives, against the whole pass of the same samples (model::forward_with). For each window
// layout (kept frames, context) the stream runs twice, its early windows kept whatever their
// statistics' drift and run again at the end every one, and the drift bounds in between are made
// from the two window by window (a window run again is the second run's, one kept the first's):
// frames whose best letter differs from the whole pass's, the largest log-probability difference,
// greedy readings that differ and their word edits from the texts, the early windows run again,
// and the time left at the end (the finish) against the whole pass's time. The front end runs as
// the audio comes (--features on, its drift bound --feature-drift) or at the end (off, the
// default).
//
//   w2v_stream_bench [--model DIR] [--part held_out|fitting] [--prompts N] [--threads T]
//                    [--layouts C:X,C:X...] [--drifts D,D...] [--long S,S...]
//                    [--features on|off] [--feature-drift D]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/stream_pass.h"
#include "tests/engine/nn/w2v/testutil/bench_answers.h"
#include "tests/engine/nn/w2v/testutil/greedy_ctc.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tools/scorefit/real_set.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) { return std::chrono::duration<double>(clock_type::now() - t0).count(); }

using answer = w2v::testutil::bench_answer;

std::vector<double> numbers(const std::string& list) {
  std::vector<double> out;
  std::stringstream in(list);
  for (std::string x; std::getline(in, x, ',');) out.push_back(std::atof(x.c_str()));
  return out;
}

struct streamed {
  w2v::letter_posteriors out;
  w2v::stream_figures figures;
  double finish_seconds = 0;
};

bool stream_once(const w2v::model& m, const answer& a, const w2v::pass_options& how, const w2v::stream_options& cut,
                 streamed* s) {
  std::string error;
  std::unique_ptr<w2v::stream_pass> p = m.open_stream(how, cut);
  const std::size_t piece = 1600;
  for (std::size_t at = 0; at < a.samples.size(); at += piece)
    if (p->append(a.samples.data() + at, std::min(piece, a.samples.size() - at), &error) != 0) {
      std::fprintf(stderr, "%s: %s\n", a.name.c_str(), error.c_str());
      return false;
    }
  const auto t = clock_type::now();
  if (p->finish(&s->out, &error) != 0) {
    std::fprintf(stderr, "%s: %s\n", a.name.c_str(), error.c_str());
    return false;
  }
  s->finish_seconds = seconds_since(t);
  s->figures = p->figures();
  return true;
}

int best_of(const float* row, int n) { return static_cast<int>(std::max_element(row, row + n) - row); }

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string folder, part = "held_out", layouts = "300:150,500:150,1000:150", drifts = "0.02,0.05,0.1,0.2,0.5",
                      lengths = "15,30,60,120,180";
  int prompts = 1000, threads = 2;
  bool early_features = w2v::stream_options().early_features;
  double feature_drift = w2v::stream_options().feature_drift;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--model") folder = argv[i + 1];
    else if (a == "--part") part = argv[i + 1];
    else if (a == "--prompts") prompts = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--layouts") layouts = argv[i + 1];
    else if (a == "--drifts") drifts = argv[i + 1];
    else if (a == "--long") lengths = argv[i + 1];
    else if (a == "--features") early_features = std::string(argv[i + 1]) != "off";
    else if (a == "--feature-drift") feature_drift = std::atof(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: w2v_stream_bench [--model DIR] [--part held_out|fitting] [--prompts N] [--threads T] "
                           "[--layouts C:X,...] [--drifts D,...] [--long S,...] [--features on|off] "
                           "[--feature-drift D]\n");
      return 2;
    }
  }
  std::string error;
  folder = w2v::testutil::bench_model_folder(folder);
  if (folder.empty()) return 1;
  std::vector<answer> singles = w2v::testutil::bench_answers(part, 1, prompts, "w2v_stream_bench");
  if (singles.empty()) return 1;
  // Long answers: consecutive prompts joined, each long answer from the next prompts on.
  std::vector<answer> answers = singles;
  std::size_t from = 0;
  for (double len : numbers(lengths)) {
    answer a{"joined " + std::to_string(static_cast<int>(len)) + " s", "", {}};
    for (std::size_t k = 0; k < singles.size() && a.samples.size() < len * 16000; ++k) {
      const answer& s = singles[(from + k) % singles.size()];
      a.samples.insert(a.samples.end(), s.samples.begin(), s.samples.end());
      a.text += (a.text.empty() ? "" : " ") + s.text;
      from = (from + k + 1) % singles.size();
    }
    answers.push_back(std::move(a));
  }
  // An answer begun after a long pause and one that ends in one (a quiet room's faint noise):
  // the early windows' statistics lie furthest from the whole answer's.
  if (answers.size() > singles.size()) {
    const answer& base = answers[singles.size() + std::min<std::size_t>(1, answers.size() - singles.size() - 1)];
    std::uint32_t seed = 1;
    auto quiet = [&](double seconds) {
      std::vector<float> q(static_cast<std::size_t>(seconds * 16000));
      for (float& v : q) {
        seed = seed * 1664525u + 1013904223u;
        v = ((seed >> 8) / 16777216.0f - 0.5f) * 0.002f;
      }
      return q;
    };
    answer first{"pause first", base.text, quiet(14)};
    first.samples.insert(first.samples.end(), base.samples.begin(), base.samples.end());
    answer last{"pause last", base.text, base.samples};
    const std::vector<float> tail = quiet(25);
    last.samples.insert(last.samples.end(), tail.begin(), tail.end());
    answers.push_back(std::move(first));
    answers.push_back(std::move(last));
  }

  auto model = w2v::model::load(folder, w2v::load_options(), &error);
  if (!model) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("matrix library: %s\n", w2v::matrix_library_note().c_str());
  double audio = 0, longest = 0;
  for (const answer& a : singles) {
    audio += a.samples.size() / 16000.0;
    longest = std::max(longest, a.samples.size() / 16000.0);
  }
  std::printf("%s part: %zu prompts, %.1f s of audio (the longest %.1f s), and %zu joined answers; %d threads, pieces of "
              "100 ms\n",
              part.c_str(), singles.size(), audio, longest, answers.size() - singles.size(), threads);
  const w2v::pass_options how{threads, false, 0};
  std::vector<w2v::letter_posteriors> whole(answers.size());
  std::vector<double> whole_seconds(answers.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const auto t = clock_type::now();
    if (model->forward_with(answers[i].samples.data(), answers[i].samples.size(), how, &whole[i], &error) != 0) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    whole_seconds[i] = seconds_since(t);
  }

  std::stringstream layout_list(layouts);
  for (std::string item; std::getline(layout_list, item, ',');) {
    w2v::stream_options cut;
    cut.chunk_frames = std::atoi(item.c_str());
    cut.context_frames = std::atoi(item.substr(item.find(':') + 1).c_str());
    cut.early_features = early_features;
    cut.feature_drift = feature_drift;
    std::printf("\nwindows of %d frames kept, %d of context each side (answers over %.1f s stream); the front end %s\n",
                cut.chunk_frames, cut.context_frames, (cut.chunk_frames + 2 * cut.context_frames) * 0.02,
                early_features ? ("as the audio comes, drift bound " + std::to_string(feature_drift)).c_str() : "at the end");
    std::vector<streamed> kept(answers.size()), again(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
      cut.drift = std::numeric_limits<double>::infinity();
      if (!stream_once(*model, answers[i], how, cut, &kept[i])) return 1;
      cut.drift = 0;
      if (!stream_once(*model, answers[i], how, cut, &again[i])) return 1;
    }
    std::vector<double> bounds = numbers(drifts);
    bounds.insert(bounds.begin(), 0.0);
    bounds.push_back(std::numeric_limits<double>::infinity());
    std::printf("%-9s %-16s %8s %8s %10s %8s %8s %9s %9s %s\n", "drift", "answers", "frames", "differ", "largest", "readings",
                "edits", "again", "of early", "text edits whole/streamed");
    for (double bound : bounds) {
      // Short (one window, whole) and long answers apart; the joined ones by themselves.
      for (int group = 0; group < 3; ++group) {
        long frames = 0, differs = 0;
        double largest = 0;
        int readings = 0, edits = 0, runs_again = 0, early = 0, count = 0, text_whole = 0, text_stream = 0;
        for (std::size_t i = 0; i < answers.size(); ++i) {
          const bool joined = i >= singles.size();
          const bool streams = kept[i].figures.early > 0;
          if ((group == 0 && (joined || streams)) || (group == 1 && (joined || !streams)) || (group == 2 && !joined)) continue;
          ++count;
          const w2v::letter_posteriors& w = whole[i];
          w2v::letter_posteriors mixed = kept[i].out;
          const std::vector<double>& d = again[i].figures.drifts;
          for (std::size_t k = 0; k < d.size(); ++k) {
            early++;
            if (d[k] <= bound) continue;
            ++runs_again;
            const std::size_t r0 = k * cut.chunk_frames * w.tokens, r1 = (k + 1) * cut.chunk_frames * w.tokens;
            std::copy(again[i].out.logprob.begin() + r0, again[i].out.logprob.begin() + r1, mixed.logprob.begin() + r0);
          }
          for (int t = 0; t < w.frames; ++t) {
            differs += best_of(w.row(t), w.tokens) != best_of(mixed.row(t), w.tokens);
            for (int v = 0; v < w.tokens; ++v)
              largest = std::max(largest, static_cast<double>(std::fabs(w.row(t)[v] - mixed.row(t)[v])));
          }
          frames += w.frames;
          const std::string a = w2v::testutil::greedy_transcript(w, model->letters());
          const std::string b = w2v::testutil::greedy_transcript(mixed, model->letters());
          readings += a != b;
          edits += w2v::testutil::word_edits(a, b);
          if (!answers[i].text.empty()) {
            text_whole += w2v::testutil::word_edits(a, answers[i].text);
            text_stream += w2v::testutil::word_edits(b, answers[i].text);
          }
        }
        if (!count) continue;
        const char* names[] = {"one window", "longer", "joined"};
        char label[32];
        std::snprintf(label, sizeof label, "%s (%d)", names[group], count);
        std::printf("%-9.3g %-16s %8ld %7.2f%% %10.4f %8d %8d %9d %9d %6d/%d\n", bound, label, frames,
                    100.0 * differs / std::max(1L, frames), largest, readings, edits, runs_again, early, text_whole,
                    text_stream);
      }
    }
    std::printf("%-16s %8s %8s %8s %10s %10s %10s %10s %8s %8s %8s %8s\n", "answer", "seconds", "early", "drift", "whole s",
                "end s (kept)", "end s (again)", "early s", "fe steps", "redone", "at end", "fe s");
    for (std::size_t i = singles.size(); i < answers.size(); ++i)
      std::printf("%-16s %8.1f %8d %8.3f %10.3f %10.3f %10.3f %10.3f %8d %8ld %8ld %8.3f\n", answers[i].name.c_str(),
                  answers[i].samples.size() / 16000.0, kept[i].figures.early, again[i].figures.largest_drift,
                  whole_seconds[i], kept[i].finish_seconds, again[i].finish_seconds, kept[i].figures.early_seconds,
                  kept[i].figures.feature_steps, kept[i].figures.features_redone, kept[i].figures.features_at_end,
                  kept[i].figures.feature_seconds);
    // The end of the single answers (each one whole pass at the end when the front end waits for it).
    double single_end = 0, single_whole = 0, single_audio = 0, single_fe = 0;
    long single_frames = 0, single_redone = 0, single_at_end = 0;
    for (std::size_t i = 0; i < singles.size(); ++i) {
      single_end += kept[i].finish_seconds;
      single_whole += whole_seconds[i];
      single_audio += answers[i].samples.size() / 16000.0;
      single_fe += kept[i].figures.feature_seconds;
      single_frames += whole[i].frames;
      single_redone += kept[i].figures.features_redone;
      single_at_end += kept[i].figures.features_at_end;
    }
    std::printf("single answers: %.1f s of audio (%ld frames), the whole pass %.3f s, the stream's end %.3f s in all; the "
                "front end's steps %.3f s, %ld frames redone as the audio came, %ld run at the end\n",
                single_audio, single_frames, single_whole, single_end, single_fe, single_redone, single_at_end);
    // The drifts of the longer single answers' windows.
    std::vector<double> all_drifts;
    for (std::size_t i = 0; i < answers.size(); ++i)
      all_drifts.insert(all_drifts.end(), again[i].figures.drifts.begin(), again[i].figures.drifts.end());
    std::sort(all_drifts.begin(), all_drifts.end());
    if (!all_drifts.empty())
      std::printf("early windows' drift: %zu windows, median %.3f, 90th percentile %.3f, largest %.3f\n", all_drifts.size(),
                  all_drifts[all_drifts.size() / 2], all_drifts[all_drifts.size() * 9 / 10], all_drifts.back());
  }
  return 0;
}
