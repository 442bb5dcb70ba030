// reestimate: Viterbi re-estimation of a converted acoustic model on synthcorpus.py's corpus.
//   reestimate --model HMM --float FILE --corpus DIR --out FILE [--report FILE] [--iterations 4]
//              [--min-iterations 2] [--taus 5,10,20] [--min-frames 50] [--threads 4] [--limit N]
//              [--update all|means|means,weights]
// HMM is the converted decoder model (its structure), FILE its float mixtures (acmodel.py
// --float-out), DIR a corpus (labels.tsv and the features it names). The held-out utterances
// choose tau (among --taus, after the first pass) and the number of iterations (up to
// --iterations, at least --min-iterations; it stops when held-out log likelihood per frame stops
// rising and keeps the best). Writes the re-estimated float file and a JSON report of the
// iterations. --update means (or means,weights) makes it a MAP adaptation: the variances and
// self-loops stay the prior's (reestimator.h). Utterances are aligned by --threads threads, utterance i in shard i mod threads,
// shards summed in order: the same arguments give the same bytes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/acmodel/refalign/aligner.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/acmodel/reestimate/reestimator.h"

namespace {

using reestimate::FloatModel;
using reestimate::Stats;
using reestimate::Utterance;

// Borrows from main's utts: u and the pointers in prons point into that vector's elements. The
// vector must therefore outlive every Loaded and must not be resized or reordered once the first
// one is built.
struct Loaded {
  const Utterance* u;
  refalign::Frames frames;
  refalign::Pronunciations prons;
};

// Returns the exit status, so main can report and leave in one statement: return fail(...).
int fail(const std::string& what) {
  std::fprintf(stderr, "reestimate: %s\n", what.c_str());
  return 1;
}

// Aligns the utterances with the model as it stands and gathers statistics under `current`.
Stats pass(sres::hmm_res& model, const std::vector<Loaded>& utts, const FloatModel& current, int threads,
           bool gather) {
  // Each thread writes only to its own Stats, so the counters need no lock.
  std::vector<Stats> shard(threads);
  std::vector<std::thread> pool;
  for (int s = 0; s < threads; ++s) {
    pool.emplace_back([&, s] {
      // With 4 threads and 10 utterances, shard 1 takes 1, 5 and 9. The split is fixed rather than
      // taken from a queue, so each shard adds its floating-point values in the same order on
      // every run.
      for (std::size_t i = s; i < utts.size(); i += threads) {
        refalign::Alignment a;
        std::string error;
        if (!refalign::align_pronunciations(model, utts[i].prons, utts[i].u->words, utts[i].frames, &a, &error)) {
          // A failed utterance adds neither score nor frames here, so it counts in the failure
          // total without pulling the average down.
          shard[s].failed += 1;
          continue;
        }
        if (gather) {
          reestimate::accumulate(a, utts[i].frames, current, &shard[s]);
        } else {
          // Scoring alone needs just these totals; `current` is not read on this branch.
          shard[s].score += a.score;
          shard[s].frames += static_cast<double>(utts[i].frames.size());
          shard[s].aligned += 1;
        }
      }
    });
  }
  // Every shard must be finished before the sum below reads it.
  for (auto& t : pool) t.join();
  Stats all;
  for (const auto& s : shard) all.add(s);
  return all;
}

// Gives 0 when no frame was counted, which avoids a NaN from 0/0.
double per_frame(const Stats& s) { return s.frames > 0 ? s.score / s.frames : 0.0; }

// Fixed notation with six decimals for the JSON rows: -61.25 becomes -61.250000.
std::string fmt(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string model_path, float_path, corpus, out_path, report_path, taus_text = "5,10,20", update = "all";
  int iterations = 4, min_iterations = 2, threads = 4;
  long limit = 0;
  double min_frames = 50;
  // Options are read as name and value pairs; a repeated option takes its last value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--model") model_path = v;
    else if (k == "--float") float_path = v;
    else if (k == "--corpus") corpus = v;
    else if (k == "--out") out_path = v;
    else if (k == "--report") report_path = v;
    else if (k == "--iterations") iterations = std::atoi(v.c_str());
    else if (k == "--min-iterations") min_iterations = std::atoi(v.c_str());
    else if (k == "--taus") taus_text = v;
    else if (k == "--min-frames") min_frames = std::atof(v.c_str());
    else if (k == "--threads") threads = std::atoi(v.c_str());
    else if (k == "--limit") limit = std::atol(v.c_str());
    else if (k == "--update") update = v;
    else return fail("unknown option " + k);
  }
  // "5,10,20" becomes 5, 10 and 20 in that order, which later settles ties. An empty text gives no
  // entry and is refused below.
  std::vector<double> taus;
  {
    std::istringstream t(taus_text);
    for (std::string x; std::getline(t, x, ',');) taus.push_back(std::atof(x.c_str()));
  }
  // The test on taus is written !(t >= 0) so that it refuses NaN as well as negatives; t < 0 would
  // let NaN through.
  if (model_path.empty() || float_path.empty() || corpus.empty() || out_path.empty() || iterations < 1 ||
      min_iterations < 1 || min_iterations > iterations || threads < 1 || taus.empty() ||
      std::any_of(taus.begin(), taus.end(), [](double t) { return !(t >= 0); }))
    return fail("usage: reestimate --model HMM --float FILE --corpus DIR --out FILE [--report FILE] "
                "[--iterations N] [--min-iterations N] [--taus A,B] [--min-frames N] [--threads N] [--limit N] "
                "[--update all|means|means,weights]");
  const auto t0 = std::chrono::steady_clock::now();
  std::string error;
  FloatModel converted;
  if (!reestimate::read_float_model(float_path, &converted, &error)) return fail(error);
  sres::hmm_res model;
  sres::sr_res_cfg cfg;
  cfg.set_file(model_path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  if (model.load(&cfg) != 0) return fail("cannot load " + model_path);
  std::vector<Utterance> utts;
  if (!reestimate::read_labels(corpus, &utts, &error)) return fail(error);
  // Cuts the list before any Loaded points into it. The limit counts training and held-out
  // utterances together, in the order they were read, and 0 keeps them all.
  if (limit > 0 && static_cast<long>(utts.size()) > limit) utts.resize(static_cast<std::size_t>(limit));
  std::vector<Loaded> train, held;
  std::vector<double> mean(reestimate::k_dims, 0.0), sq(reestimate::k_dims, 0.0);
  double frames = 0;
  for (const auto& u : utts) {
    Loaded l{&u, {}, {}};
    if (!refalign::read_raw_frames(u.features, &l.frames, &error)) return fail(error);
    for (const auto& p : u.prons) l.prons.push_back(&p);
    // Only training frames enter the sums behind the variance floor; any split other than "train"
    // is treated as held out.
    if (u.split == "train") {
      for (const auto& f : l.frames)
        for (int d = 0; d < reestimate::k_dims; ++d) {
          mean[d] += f[d];
          // Widened before multiplying, so the square is not rounded to float.
          sq[d] += static_cast<double>(f[d]) * f[d];
        }
      frames += static_cast<double>(l.frames.size());
      train.push_back(std::move(l));
    } else {
      held.push_back(std::move(l));
    }
  }
  if (train.empty() || held.empty()) return fail("the corpus needs training and held-out utterances");
  reestimate::Settings settings;
  settings.min_frames = min_frames;
  if (!reestimate::parse_update(update, &settings.update)) return fail("--update is all, means or means,weights");
  // The floor is a thousandth of each dimension's variance over all training frames. A mean of 1
  // and a mean square of 5 give a variance of 4 and a floor of 0.004. The inner maximum keeps the
  // floor positive when a dimension is constant or rounding makes the difference negative.
  for (int d = 0; d < reestimate::k_dims; ++d) {
    const double m = mean[d] / frames;
    settings.var_floor[d] = 1e-3 * std::max(sq[d] / frames - m * m, 1e-12);
  }
  const double load_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr, "reestimate: %zu training and %zu held-out utterances (%.0f training frames) in %.1f s\n",
               train.size(), held.size(), frames, load_s);

  // Alignment uses the parameters held in `model`, so each set must be applied before the pass
  // that scores it. Applying the converted set first measures the baseline by the same route as
  // the later sets.
  if (!reestimate::apply(converted, &model, &error)) return fail(error);
  const double held0 = per_frame(pass(model, held, converted, threads, false));
  std::fprintf(stderr, "reestimate: held-out log likelihood per frame, converted: %.4f\n", held0);
  std::string rows = "{\"iteration\": 0, \"held_out_ll\": " + fmt(held0) + "}";
  std::string tau_rows;
  // Starting `best` at the converted set means that, if no iteration beats the baseline, that set
  // is written out and the report's kept_iteration is 0.
  FloatModel current = converted, best = converted;
  double best_ll = held0, tau = taus.front();
  int best_iteration = 0, updated = 0;
  for (int it = 1; it <= iterations; ++it) {
    // `model` holds `current` at this point, at first from the apply above and later from the end
    // of the previous iteration. The likelihood gathered is therefore the one before this
    // iteration's update, hence training_ll_before.
    const Stats stats = pass(model, train, current, threads, true);
    if (it == 1) {
      double tau_ll = -1e300;
      // All taus share the one set of training statistics, so each extra tau costs an M-step and a
      // held-out pass, not another training pass.
      for (double t : taus) {
        settings.tau = t;
        const FloatModel candidate = reestimate::m_step(converted, stats, settings);
        if (!reestimate::apply(candidate, &model, &error)) return fail(error);
        const double ll = per_frame(pass(model, held, candidate, threads, false));
        tau_rows += std::string(tau_rows.empty() ? "" : ", ") + "{\"tau\": " + fmt(t) + ", \"held_out_ll\": " + fmt(ll) + "}";
        std::fprintf(stderr, "reestimate: tau %g: held-out %.4f\n", t, ll);
        // Strictly greater, so on a tie the tau listed first stays.
        if (ll > tau_ll) {
          tau_ll = ll;
          tau = t;
        }
      }
      // The loop leaves the last tau tried in settings; the winner has to be put back before the
      // M-step below.
      settings.tau = tau;
    }
    // The prior is the converted set in every iteration, not `current`, so tau keeps pulling
    // toward the same point. With tau 10, a prior mean of 0 and 90 frames at 2.0, the new mean is
    // 180 / 100 = 1.8.
    current = reestimate::m_step(converted, stats, settings, &updated);
    // Also replaces the last tau candidate, which the first iteration leaves in `model`.
    if (!reestimate::apply(current, &model, &error)) return fail(error);
    const Stats h = pass(model, held, current, threads, false);
    const double ll = per_frame(h);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr,
                 "reestimate: iteration %d: training %.4f a frame (%d aligned, %d failed), %d states re-estimated, "
                 "held-out %.4f, %.0f s\n",
                 it, per_frame(stats), stats.aligned, stats.failed, updated, ll, seconds);
    rows += ", {\"iteration\": " + std::to_string(it) + ", \"training_ll_before\": " + fmt(per_frame(stats)) +
            ", \"aligned\": " + std::to_string(stats.aligned) + ", \"failed\": " + std::to_string(stats.failed) +
            ", \"states_reestimated\": " + std::to_string(updated) + ", \"held_out_ll\": " + fmt(ll) +
            ", \"seconds\": " + fmt(seconds) + "}";
    // Compares with the best so far, not with the previous iteration. With a baseline of -60, then
    // -58 and -58.5, the second iteration ends the loop by default and the first is kept. Before
    // min_iterations a drop does not stop the run, and the next iteration continues from
    // `current`, not from `best`.
    if (ll > best_ll) {
      best_ll = ll;
      best = current;
      best_iteration = it;
    } else if (it >= min_iterations) {
      break;
    }
  }
  // The model is written before the report, so a report that cannot be opened still leaves the
  // model file in place, though the exit status is 1.
  if (!reestimate::write_float_model(out_path, best, &error)) return fail(error);
  if (!report_path.empty()) {
    std::FILE* f = std::fopen(report_path.c_str(), "w");
    if (!f) return fail("cannot write " + report_path);
    std::fprintf(f,
                 "{\"training_utterances\": %zu, \"held_out_utterances\": %zu, \"training_frames\": %.0f, "
                 "\"threads\": %d, \"min_frames\": %g, \"tau\": %g, \"taus\": [%s], \"kept_iteration\": %d, "
                 "\"iterations\": [%s], \"seconds\": %.1f}\n",
                 train.size(), held.size(), frames, threads, min_frames, tau, tau_rows.c_str(), best_iteration,
                 rows.c_str(), std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    std::fclose(f);
  }
  return 0;
}
