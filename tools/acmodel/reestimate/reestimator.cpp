/*
 * Takes a text model of Gaussian mixtures through one round of re-estimation. read_float_model
 * parses it, apply copies its parameters into the decoder structures the aligner scores with,
 * accumulate turns aligned paths into soft counts, Stats::add merges partial counts, and m_step
 * builds a new model from them. The model passed to accumulate should be the one last applied, or
 * paths and posteriors come from different parameters. Mixtures and statistics are flat arrays
 * with Gaussian k, dimension d at k * k_dims + d, so the Gaussian order must stay the same
 * throughout.
 */
#include "tools/acmodel/reestimate/reestimator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace reestimate {

namespace {

constexpr double k_ln_2pi = 1.8378770664093453;

// Diagonal-covariance log density of Gaussian k, without the mixture weight, which the caller
// adds. Needs positive variances, since it divides by them and takes their log.
double log_gauss(const Mixture& m, int k, const std::vector<float>& x) {
  double quad = 0, logdet = 0;
  for (int d = 0; d < k_dims; ++d) {
    const double v = m.var[k * k_dims + d], diff = x[d] - m.mean[k * k_dims + d];
    quad += diff * diff / v;
    logdet += std::log(v);
  }
  return -0.5 * (quad + logdet + k_dims * k_ln_2pi);
}

// The centre phone of an HMM name ("l-c+r" or "c").
std::string centre_of(const char* name) {
  std::string s(name);
  // The left context goes first, then the right: "a-b+c" becomes "b+c", then "b". A name without
  // either sign passes through whole.
  const auto minus = s.find('-');
  if (minus != std::string::npos) s = s.substr(minus + 1);
  const auto plus = s.find('+');
  if (plus != std::string::npos) s = s.substr(0, plus);
  return s;
}

}  // namespace

void StateStats::add(const StateStats& o) {
  // An empty receiver, such as a map entry just created, takes a copy. Past this point both sides
  // need the same Gaussian count, because the loops index o by this object's sizes.
  if (n.empty()) {
    *this = o;
    return;
  }
  for (std::size_t i = 0; i < n.size(); ++i) n[i] += o.n[i];
  for (std::size_t i = 0; i < sx.size(); ++i) {
    sx[i] += o.sx[i];
    sxx[i] += o.sxx[i];
  }
  frames += o.frames;
}

void Stats::add(const Stats& o) {
  for (const auto& [id, s] : o.states) states[id].add(s);
  for (const auto& [key, c] : o.places) {
    places[key].frames += c.frames;
    places[key].exits += c.exits;
  }
  score += o.score;
  frames += o.frames;
  aligned += o.aligned;
  failed += o.failed;
}

// Phone and state lines may come in any order, since references between them are checked only
// after the last line. *out is reset first and may hold a partial model after a failure.
bool read_float_model(const std::string& path, FloatModel* out, std::string* error) {
  *out = FloatModel{};
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream t(line);
    std::string kind;
    if (!(t >> kind) || kind[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (kind == "phone") {
      FloatModel::Phone p;
      int id;
      double prob;
      t >> p.name;
      while (t >> id >> prob) {
        // The strict bounds keep both log(p) and log(1 - p) finite when apply stores them.
        if (!(prob > 0 && prob < 1)) {
          *error = where + "a self-loop probability outside (0, 1)";
          return false;
        }
        p.ids.push_back(id);
        p.self.push_back(prob);
      }
      if (p.name.empty() || p.ids.empty()) {
        *error = where + "a phone without states";
        return false;
      }
      out->phones.push_back(std::move(p));
    } else if (kind == "state") {
      int id;
      if (!(t >> id)) {
        *error = where + "a state without its id";
        return false;
      }
      std::vector<double> v;
      for (double x; t >> x;) v.push_back(x);
      // One Gaussian takes 79 values, so 158 values make two components and 80 are refused.
      if (v.empty() || v.size() % (1 + 2 * k_dims) != 0) {
        *error = where + "a state needs whole Gaussians of 1 + 39 + 39 values";
        return false;
      }
      Mixture m;
      // For the second Gaussian at is 79: its weight is v[79], its means v[80] to v[118], its
      // variances v[119] to v[157].
      for (std::size_t at = 0; at < v.size(); at += 1 + 2 * k_dims) {
        if (!(v[at] > 0)) {
          *error = where + "a Gaussian without weight";
          return false;
        }
        m.w.push_back(v[at]);
        m.mean.insert(m.mean.end(), v.begin() + at + 1, v.begin() + at + 1 + k_dims);
        for (int d = 0; d < k_dims; ++d) {
          if (!(v[at + 1 + k_dims + d] > 0)) {
            *error = where + "a Gaussian without variance";
            return false;
          }
          m.var.push_back(v[at + 1 + k_dims + d]);
        }
      }
      // emplace leaves an existing entry alone and reports false, which is how a repeated id is
      // noticed.
      if (!out->states.emplace(id, std::move(m)).second) {
        *error = where + "state " + std::to_string(id) + " given twice";
        return false;
      }
    } else {
      *error = where + "unknown line \"" + kind + "\"";
      return false;
    }
  }
  for (const auto& p : out->phones)
    for (int id : p.ids)
      if (!out->states.count(id)) {
        *error = path + ": phone " + p.name + " names state " + std::to_string(id) + ", which has no mixture";
        return false;
      }
  if (out->states.empty()) {
    *error = path + ": no states";
    return false;
  }
  return true;
}

bool write_float_model(const std::string& path, const FloatModel& model, std::string* error) {
  // The text goes to a side file first, so a failed write does not leave a half-written model
  // under the final name.
  const std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "w");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  std::fprintf(f, "# float mixtures re-estimated by tools/acmodel/reestimate (engine order and scale)\n");
  for (const auto& p : model.phones) {
    std::fprintf(f, "phone %s", p.name.c_str());
    for (std::size_t i = 0; i < p.ids.size(); ++i) std::fprintf(f, " %d %.9g", p.ids[i], p.self[i]);
    std::fprintf(f, "\n");
  }
  for (const auto& [id, m] : model.states) {
    std::fprintf(f, "state %d", id);
    for (int k = 0; k < m.components(); ++k) {
      std::fprintf(f, " %.9g", m.w[k]);
      for (int d = 0; d < k_dims; ++d) std::fprintf(f, " %.9g", m.mean[k * k_dims + d]);
      for (int d = 0; d < k_dims; ++d) std::fprintf(f, " %.9g", m.var[k * k_dims + d]);
    }
    std::fprintf(f, "\n");
  }
  // fclose flushes the buffered text and can itself fail, so the rename is tried only once it has
  // succeeded.
  if (std::fclose(f) != 0 || std::rename(part.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

void accumulate(const refalign::Alignment& a, const refalign::Frames& frames, const FloatModel& current, Stats* out) {
  const int T = static_cast<int>(std::min(a.path.size(), frames.size()));
  std::vector<double> ll;
  for (int t = 0; t < T; ++t) {
    const refalign::PathFrame& p = a.path[t];
    // Counted before the mixture lookup, so frames in a state without a mixture still inform the
    // self-loop of their place.
    auto& place = out->places[{p.phone, p.position}];
    place.frames += 1;
    // A change of step marks a new pass through an HMM even if the state record is the same. The
    // last frame counts as an exit too, so every visit has exactly one.
    if (t + 1 == T || a.path[t + 1].state != p.state || a.path[t + 1].step != p.step) place.exits += 1;
    auto it = current.states.find(p.state->id);
    if (it == current.states.end()) continue;
    const Mixture& m = it->second;
    const int K = m.components();
    StateStats& s = out->states[p.state->id];
    // The first frame of a state sizes its sums; later calls on the same Stats must bring the same
    // number of Gaussians.
    if (s.n.empty()) {
      s.n.assign(K, 0.0);
      s.sx.assign(K * k_dims, 0.0);
      s.sxx.assign(K * k_dims, 0.0);
    }
    ll.assign(K, 0.0);
    double best = -1e300;
    // Subtracting the best log before exp avoids underflow. Logs of -1000 and -1001 become 1 and
    // 0.368, giving posteriors 0.731 and 0.269, where exp(-1000) would be 0 in a double.
    for (int k = 0; k < K; ++k) best = std::max(best, ll[k] = std::log(m.w[k]) + log_gauss(m, k, frames[t]));
    double sum = 0;
    for (int k = 0; k < K; ++k) sum += ll[k] = std::exp(ll[k] - best);
    for (int k = 0; k < K; ++k) {
      const double g = ll[k] / sum;
      s.n[k] += g;
      for (int d = 0; d < k_dims; ++d) {
        const double x = frames[t][d];
        s.sx[k * k_dims + d] += g * x;
        s.sxx[k * k_dims + d] += g * x * x;
      }
    }
    s.frames += 1;
  }
  out->score += a.score;
  out->frames += T;
  out->aligned += 1;
}

bool parse_update(const std::string& text, Update* out) {
  if (text == "all") *out = Update::all;
  else if (text == "means") *out = Update::means;
  else if (text == "means,weights") *out = Update::means_weights;
  else return false;
  return true;
}

FloatModel m_step(const FloatModel& prior, const Stats& stats, const Settings& settings, int* updated) {
  // Starting from a copy of the prior means that whatever is skipped below keeps the prior's
  // values.
  FloatModel out = prior;
  int count = 0;
  for (auto& [id, m] : out.states) {
    auto it = stats.states.find(id);
    if (it == stats.states.end() || it->second.frames < settings.min_frames) continue;
    const StateStats& s = it->second;
    const int K = m.components();
    // Statistics with another Gaussian count cannot be matched by index, so the state stays at the
    // prior.
    if (static_cast<int>(s.n.size()) != K) continue;
    double total = 0;
    for (int k = 0; k < K; ++k) total += s.n[k];
    if (!(total > 0)) continue;
    const Mixture& m0 = prior.states.at(id);
    for (int k = 0; k < K; ++k) {
      const double g = s.n[k];
      for (int d = 0; d < k_dims; ++d) {
        const int i = k * k_dims + d;
        // With tau 10, a prior mean of 2, g = 30 and sx = 120 this gives (20 + 120) / 40 = 3.5,
        // between the prior and the data mean of 4. When g is 0 the prior mean remains, provided
        // tau is positive.
        const double mu = (settings.tau * m0.mean[i] + s.sx[i]) / (settings.tau + g);
        m.mean[i] = mu;
        // Maximum likelihood around the new mean; a Gaussian with less than a frame's weight keeps
        // the converted variance (its estimate would be noise). An adaptation keeps the prior's.
        if (settings.update != Update::all) {
          m.var[i] = m0.var[i];
        } else if (g >= 1.0) {
          // This is the sum of g (x - mu)^2 over g, expanded so that the stored sums suffice.
          // Continuing the example with sxx = 510: (510 - 840 + 367.5) / 30 = 1.25, that is the
          // data variance 1 plus 0.25 for the shift of the mean.
          const double v = (s.sxx[i] - 2 * mu * s.sx[i] + g * mu * mu) / g;
          m.var[i] = std::max(v, settings.var_floor[d]);
        } else {
          m.var[i] = std::max(m0.var[i], settings.var_floor[d]);
        }
      }
      // With tau 10, a prior weight of 0.5, g = 30 and total = 40, the adapted weight is (5 + 30)
      // / 50 = 0.7. A positive floor keeps a Gaussian without counts from getting weight 0, whose
      // log apply could not use.
      if (settings.update == Update::means)
        m.w[k] = m0.w[k];
      else if (settings.update == Update::means_weights)
        m.w[k] = std::max((settings.tau * m0.w[k] + g) / (settings.tau + total), settings.weight_floor);
      else
        m.w[k] = std::max(g / total, settings.weight_floor);
    }
    // Flooring can push the sum above 1, so the weights are scaled back; a floored one may then
    // end slightly under the floor.
    double wsum = 0;
    for (double w : m.w) wsum += w;
    for (double& w : m.w) w /= wsum;
    ++count;
  }
  for (auto& p : out.phones) {
    if (settings.update != Update::all) break;  // an adaptation keeps the prior's self-loops
    for (std::size_t i = 0; i < p.ids.size(); ++i) {
      // The index into ids must mean the same as the path's position, which accumulate used as the
      // key.
      auto it = stats.places.find({p.name, static_cast<int>(i)});
      if (it == stats.places.end() || it->second.frames < settings.min_frames) continue;
      // 200 frames with 40 exits give 1 - 0.2 = 0.8. If every frame is an exit the estimate is 0,
      // and the clamp raises it to 0.01 so that its log stays finite.
      const double self = 1.0 - it->second.exits / it->second.frames;
      p.self[i] = std::min(0.99, std::max(0.01, self));
    }
  }
  if (updated) *updated = count;
  return out;
}

// Writes in place, state by state, so after a count mismatch the states already visited hold the
// new values.
bool apply(const FloatModel& model, sres::hmm_res* target, std::string* error) {
  const sres::hmm_set_head* set = target->GetHMMSet();
  if (!set) {
    *error = "the model has no HMM set";
    return false;
  }
  std::unordered_map<std::string, const FloatModel::Phone*> phones;
  // The map points into model.phones, which outlives it; for a repeated name the last phone wins.
  for (const auto& p : model.phones) phones[p.name] = &p;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    sres::hmm_def* hmm = set->hmms[h];
    if (!hmm) continue;
    const auto phone = phones.find(centre_of(hmm->name));
    // Covers indices 0 to state_count - 3, the range the aligner's graph uses. Adding 2 to i
    // avoids the unsigned wrap that state_count - 2 would have on small counts.
    for (std::uint32_t i = 0; i + 2 < hmm->state_count; ++i) {
      sres::hmm_state* s = hmm->states[i];
      auto it = model.states.find(s->id);
      if (it == model.states.end()) continue;
      const Mixture& m = it->second;
      if (static_cast<int>(s->mix_count) != m.components()) {
        *error = "state " + std::to_string(s->id) + " has " + std::to_string(s->mix_count) +
                 " Gaussians in the model, " + std::to_string(m.components()) + " in the float file";
        return false;
      }
      for (int k = 0; k < m.components(); ++k) {
        sres::hmm_mix* x = s->mixes[k];
        double logdet = 0;
        for (int d = 0; d < k_dims; ++d) {
          x->mean[d] = static_cast<float>(m.mean[k * k_dims + d]);
          x->ivar[d] = static_cast<float>(1.0 / m.var[k * k_dims + d]);
          logdet += std::log(m.var[k * k_dims + d]);
        }
        x->term = static_cast<float>(std::log(m.w[k]));
        // The factor -0.5 is left out because state_log_density applies it to gconst and the
        // quadratic term together; term holds the log weight outside it.
        x->gconst = static_cast<float>(k_dims * k_ln_2pi + logdet);
      }
      // An HMM whose centre phone is not listed, or has fewer places, keeps its transitions.
      if (phone != phones.end() && i < phone->second->self.size()) {
        const double p = phone->second->self[i];
        s->self_loop = static_cast<float>(std::log(p));
        s->forward = static_cast<float>(std::log(1.0 - p));
      }
    }
  }
  return true;
}

bool read_labels(const std::string& folder, std::vector<Utterance>* out, std::string* error) {
  out->clear();
  const std::string path = folder + "/labels.tsv";
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::istringstream t(line);
    for (std::string x; std::getline(t, x, '\t');) f.push_back(x);
    // The feature path must be relative and free of "..", as it is appended to folder. An empty
    // last field is not produced by getline, so such a line has three fields and is refused.
    if (f.size() != 4 || (f[1] != "train" && f[1] != "held_out") || f[2].find("..") != std::string::npos ||
        f[2].empty() || f[2][0] == '/') {
      *error = path + ":" + std::to_string(number) + ": not id, split, feature file, groups";
      return false;
    }
    Utterance u{f[0], f[1], folder + "/" + f[2], {}, {}};
    std::istringstream groups(f[3]);
    // "the dh ah;cat k ae t" yields the words "the" and "cat" with phones dh ah and k ae t.
    for (std::string g; std::getline(groups, g, ';');) {
      std::istringstream w(g);
      std::string word, phone;
      std::vector<std::string> phones;
      w >> word;
      while (w >> phone) phones.push_back(phone);
      if (word.empty() || phones.empty()) {
        *error = path + ":" + std::to_string(number) + ": a word group without phones";
        return false;
      }
      u.words.push_back(word);
      // The braces wrap the phones as a list of one pronunciation, keeping prons parallel to
      // words.
      u.prons.push_back({std::move(phones)});
    }
    if (u.words.empty()) {
      *error = path + ":" + std::to_string(number) + ": no words";
      return false;
    }
    out->push_back(std::move(u));
  }
  return true;
}

}  // namespace reestimate
