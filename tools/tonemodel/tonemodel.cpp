// tonemodel: the tone set of package "zh-cn" (the tone evaluation's models), fitted at build time on
// espeak-ng Mandarin syllables of known tone (the espeak-ng list tonemodel: phrases of four
// syllables, a syllable a word event).
//
//   tonemodel --takes DIR --out DIR [--source TREE] [--cache DIR]
//
// Per take: the pitch tracker of the speech module over the samples (one value per 10 ms); each
// syllable's span (its word event to the next) cut and repaired by the pitch transforms as the tone
// evaluation cuts a final's tone range; the take's mean voiced pitch over its ranges removed, as
// the evaluation's arithmetic bias; delta and acceleration from the pitch transforms. Per centre tone (0 neutral, 1-4) one left-to-right model of three
// states, one Gaussian each over (pitch, delta, acceleration): a flat start from thirds of the
// ranges, then mean re-estimation from the occupations and observation sums of the adaptation
// engine's forward-backward alignment (the variances stay those of the flat start, floored).
//
// Writes into OUT: tone_hmm.txt (text form with shared states: every one of the 215 tone labels of
// the engine's tone table is a model whose states are its centre tone's "~s" macros) and
// tone_err.txt (each label with centre 1-4 and the labels of the same contexts with the other
// centre digits 1-4). No dictionary: a tone label is its model's own name, which the network
// manager finds by name (the engine's dictionaries map lower-case words to phone strings, which a
// tone label is not). With --cache, the two files are kept in
// DIR/<key>/ under a key of the takes, the tool and the engine code that makes its features;
// a run with the key already there copies them and fits nothing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/decode/adapt/adaptation.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/hmm_set.h"
#include "engine/res/acoustic/phone_ids.h"
#include "engine/res/res_cfg.h"
#include "engine/signal/pitch/pitch_transform.h"
#include "engine/speech/frontend/pitcher.h"

namespace fs = std::filesystem;

namespace {

constexpr int k_format = 1;
constexpr int k_states = 3;
constexpr int k_iterations = 6;
constexpr float k_self_loop = 0.8f;
constexpr float k_max_spread = 120.0f;
// Variance floors of pitch (Hz^2), delta and acceleration.
constexpr std::array<float, 3> k_var_floor = {25.0f, 0.05f, 0.02f};
const char* const k_files[] = {"tone_hmm.txt", "tone_err.txt"};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const fs::path& p, const std::string& text) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  const fs::path part = p.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary);
    out << text;
    if (!out) return false;
  }
  fs::rename(part, p, ec);
  return !ec;
}

std::uint64_t fnv(const std::string& text, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A syllable of a take: the tone it was spoken in (0 for the neutral digit 5), its span from its
// word event to the next, and the tone range cut out of it.
struct syllable {
  int tone = 0;
  int b = 0, e = 0, tb = 0, te = 0;
  bool usable = false;
};

// A take: the pitch track (three values a frame once the features are made) and its syllables.
struct take {
  std::string name;
  std::vector<float> pitch;
  std::vector<syllable> syllables;
};

// The takes of the list folder (index.tsv: name, samples, word events, the pinyin text with a tone
// digit on every syllable).
std::vector<take> read_takes(const fs::path& dir, std::string* digest) {
  std::vector<take> out;
  const std::string index = read_file(dir / "index.tsv");
  *digest = index;
  std::istringstream in(index);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() < 4) continue;
    take t;
    t.name = f[0];
    std::vector<int> starts;
    std::istringstream words(f[2]);
    for (std::string w; std::getline(words, w, ',');)
      if (!w.empty()) starts.push_back(std::atoi(w.c_str()) / 10);
    std::istringstream text(f[3]);
    for (std::string syl; text >> syl;) {
      syllable s;
      const char digit = syl.back();
      s.tone = digit == '5' ? 0 : digit - '0';
      if (digit < '1' || digit > '5') s.tone = -1;
      t.syllables.push_back(s);
    }
    const std::string wav = read_file(dir / (t.name + ".wav"));
    *digest += wav;
    if (wav.size() <= 44 || starts.size() != t.syllables.size()) continue;
    std::vector<std::int16_t> samples((wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    mfcc_ns::pitcher tracker;
    for (std::size_t i = 0; i + 160 <= samples.size(); i += 160) tracker.append_data(&samples[i], nullptr);
    tracker.append_finished();
    int n = 0;
    tracker.find_path(&n);
    std::vector<float> values(static_cast<std::size_t>(std::max(n, 0)));
    if (n <= 0 || tracker.get_pitch(0, n, values.data()) != 0) continue;
    for (std::size_t k = 0; k < t.syllables.size(); ++k) {
      t.syllables[k].b = std::min(starts[k], n);
      t.syllables[k].e = k + 1 < starts.size() ? std::min(starts[k + 1], n) : n;
    }
    t.pitch = std::move(values);
    out.push_back(std::move(t));
  }
  return out;
}

// The tone ranges of a take: each syllable's span cut and repaired by the pitch transforms as the
// tone evaluation does a final's frames. A range whose values spread over more than k_max_spread
// Hz holds a tracking error (an octave jump the repair left) and is not fitted on.
void cut_ranges(take* t, pitch::CTransform* transform) {
  for (syllable& s : t->syllables) {
    if (s.tone < 0 || s.e - s.b < k_states || !transform->pitch_buffer().alloc_frames(static_cast<std::size_t>(s.e - s.b)))
      continue;
    for (int f = s.b; f < s.e; ++f)
      transform->pitch_buffer().static_of(static_cast<std::size_t>(f - s.b))[0] = t->pitch[static_cast<std::size_t>(f)];
    int tb = s.b, te = s.e;
    s.usable = transform->process_segment(tb, te) && te - tb >= k_states;
    float lo = 1e9f, hi = 0.0f;
    for (int f = tb; f < te; ++f) {
      const float v = transform->pitch_buffer().static_of(static_cast<std::size_t>(f - s.b))[0];
      t->pitch[static_cast<std::size_t>(f)] = v;
      if (v > 0) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    if (hi - lo > k_max_spread) s.usable = false;
    s.tb = tb;
    s.te = te;
  }
}

// The take's mean voiced pitch over its ranges removed (the tone evaluation's arithmetic bias),
// then (pitch, delta, acceleration).
void make_features(take* t, pitch::CTransform* transform) {
  double sum = 0.0;
  int count = 0;
  for (const syllable& s : t->syllables)
    for (int f = s.tb; f < s.te; ++f)
      if (t->pitch[static_cast<std::size_t>(f)] > 0) {
        sum += t->pitch[static_cast<std::size_t>(f)];
        ++count;
      }
  const float bias = count ? static_cast<float>(sum / count) : 0.0f;
  std::vector<float> frames(t->pitch.size() * 3, 0.0f);
  for (std::size_t f = 0; f < t->pitch.size(); ++f) frames[3 * f] = t->pitch[f] > 0 ? t->pitch[f] - bias : 0.0f;
  if (!transform->calc_pitch_feature(frames.data(), t->pitch.size()))
    for (syllable& s : t->syllables) s.usable = false;
  t->pitch = std::move(frames);
}

struct gauss {
  std::array<double, 3> mean{}, var{};
};
using tone_model = std::array<gauss, k_states>;

std::string label_of(int tone) { return "TONEs-" + std::to_string(tone) + "+s"; }

// The centre digit of a tone label as the tone evaluation reads it, or -1.
int centre_of(const std::string& label) {
  if (label.size() == 9) return label[6] - '0';
  if (label.size() == 7) return label[5] == '-' ? label[6] - '0' : label[4] - '0';
  return label.size() == 5 ? label[4] - '0' : -1;
}

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6e", v);
  return b;
}

std::string state_text(const gauss& g) {
  double gconst = 3.0 * std::log(2.0 * M_PI);
  for (double v : g.var) gconst += std::log(v);
  std::string s = "<NUMMIXES> 1\n<MIXTURE> 1 1.000000e+00\n<MEAN> 3\n";
  for (int k = 0; k < 3; ++k) s += " " + num(g.mean[static_cast<std::size_t>(k)]);
  s += "\n<VARIANCE> 3\n";
  for (int k = 0; k < 3; ++k) s += " " + num(g.var[static_cast<std::size_t>(k)]);
  return s + "\n<GCONST> " + num(gconst) + "\n";
}

std::string transp_text() {
  const int n = k_states + 2;
  std::string s = "<TRANSP> " + std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double p = 0.0;
      if (i == 0) p = j == 1 ? 1.0 : 0.0;
      else if (i < n - 1) p = j == i ? k_self_loop : j == i + 1 ? 1.0 - k_self_loop : 0.0;
      s += " " + num(p);
    }
    s += "\n";
  }
  return s;
}

std::string head(const char* name, int type_ex, std::size_t count) {
  return "Norvane Resource File\n[head]\nname = " + std::string(name) + "\nres_type = 1\nres_type_ex = " +
         std::to_string(type_ex) + "\ndata_size = " + std::to_string(count) +
         "\npacked_vector_size = 4\nvector_size = 3\n[data]\n~o\n<STREAMINFO> 1 3\n<VECSIZE> 3<NULLD><USER><DIAGC>\n";
}

// The five centre models written out, one per label (the fitting set).
std::string plain_set(const std::array<tone_model, 5>& models) {
  std::string s = head("tone_fit", 1, 5);
  for (int c = 0; c < 5; ++c) {
    s += "~h \"" + label_of(c) + "\"\n<BEGINHMM>\n<NUMSTATES> " + std::to_string(k_states + 2) + "\n";
    for (int k = 0; k < k_states; ++k)
      s += "<STATE> " + std::to_string(k + 2) + "\n" + state_text(models[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)]);
    s += transp_text() + "<ENDHMM>\n";
  }
  return s;
}

std::vector<std::string> table_labels() {
  std::vector<std::string> out;
  for (int id = 0; id < sres::phone_ids::k_tone_count; ++id) out.emplace_back(sres::phone_ids::tone_name(id));
  return out;
}

// The shipped set: the centre models as shared states, every label of the table a model over them.
std::string shared_set(const std::array<tone_model, 5>& models) {
  const std::vector<std::string> labels = table_labels();
  std::string s = head("tone_hmm", 3, labels.size()) + "~t \"T_tone\"\n" + transp_text();
  for (int c = 0; c < 5; ++c)
    for (int k = 0; k < k_states; ++k)
      s += "~s \"TONE" + std::to_string(c) + "_s" + std::to_string(k + 2) + "\"\n" +
           state_text(models[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)]);
  for (const std::string& l : labels) {
    const int c = centre_of(l);
    s += "~h \"" + l + "\"\n<BEGINHMM>\n<NUMSTATES> " + std::to_string(k_states + 2) + "\n";
    for (int k = 0; k < k_states; ++k)
      s += "<STATE> " + std::to_string(k + 2) + "\n~s \"TONE" + std::to_string(c) + "_s" + std::to_string(k + 2) + "\"\n";
    s += "~t \"T_tone\"\n<ENDHMM>\n";
  }
  return s;
}

std::string error_list() {
  const std::vector<std::string> labels = table_labels();
  std::string lines;
  int count = 0;
  for (const std::string& l : labels) {
    const int c = centre_of(l);
    if (c < 1 || c > 4) continue;
    const std::size_t at = l.size() == 9 ? 6 : l.size() == 7 && l[5] == '-' ? 6 : 4;
    std::string line = l;
    for (int o = 1; o <= 4; ++o) {
      if (o == c) continue;
      std::string alt = l;
      alt[at] = static_cast<char>('0' + o);
      if (std::find(labels.begin(), labels.end(), alt) != labels.end()) line += "|" + alt;
    }
    if (line != l) {
      lines += line + "\n";
      ++count;
    }
  }
  return "Norvane Resource File\n[head]\nname = tone_err\nres_type = 5\ndata_size = " + std::to_string(count) + "\n[data]\n" +
         lines;
}

// The flat start: each range cut in thirds, per tone and state the mean and variance.
std::array<tone_model, 5> flat_start(const std::vector<take>& takes) {
  std::array<tone_model, 5> models{};
  std::array<std::array<std::array<double, 7>, k_states>, 5> acc{};  // n, sum x3, sum x^2 x3
  for (const take& t : takes)
    for (const syllable& y : t.syllables) {
    if (!y.usable) continue;
    const int len = y.te - y.tb;
    for (int f = y.tb; f < y.te; ++f) {
      const int st = std::min(k_states - 1, (f - y.tb) * k_states / len);
      auto& a = acc[static_cast<std::size_t>(y.tone)][static_cast<std::size_t>(st)];
      a[0] += 1;
      for (int k = 0; k < 3; ++k) {
        const double x = t.pitch[3 * static_cast<std::size_t>(f) + static_cast<std::size_t>(k)];
        a[1 + static_cast<std::size_t>(k)] += x;
        a[4 + static_cast<std::size_t>(k)] += x * x;
      }
    }
    }
  for (std::size_t c = 0; c < 5; ++c)
    for (std::size_t st = 0; st < k_states; ++st) {
      const auto& a = acc[c][st];
      for (std::size_t k = 0; k < 3; ++k) {
        const double m = a[0] > 0 ? a[1 + k] / a[0] : 0.0;
        const double v = a[0] > 1 ? a[4 + k] / a[0] - m * m : 0.0;
        models[c][st].mean[k] = m;
        models[c][st].var[k] = std::max(v, static_cast<double>(k_var_floor[k]));
      }
    }
  return models;
}

bool load_set(sres::hmm_res* set, const fs::path& path) {
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  return set->load(&cfg) == 0;
}

// A syllable's frames (copied: the alignment may shift them) as an alignment record of one label.
adapt::adapt_data record_of(const take& t, const syllable& y, const std::string& label, std::vector<float>* frames) {
  frames->assign(t.pitch.begin() + 3 * y.tb, t.pitch.begin() + 3 * y.te);
  adapt::adapt_unit u;
  std::snprintf(u.label, sizeof u.label, "%s", label.c_str());
  for (int f = 0; f < y.te - y.tb; ++f) u.frames.push_back({frames->data() + 3 * static_cast<std::size_t>(f), 3, 1});
  adapt::adapt_data d;
  d.append(u);
  return d;
}

// One re-estimation of the means from the forward-backward statistics; the mean log likelihood
// per frame of the pass, or NaN when the set cannot be aligned.
double reestimate(const std::vector<take>& takes, const fs::path& work, std::array<tone_model, 5>* models) {
  const fs::path path = work / "tone_fit.txt";
  sres::hmm_res set;
  if (!write_file(path, plain_set(*models)) || !load_set(&set, path)) return std::nan("");
  adapt::adaptation a;
  if (a.SetModel(&set, 0, 0) != 0 || a.Initialize(false, 1, 1, true) != 0) return std::nan("");
  double ll = 0.0;
  long frames = 0;
  std::vector<float> copy;
  for (const take& t : takes)
    for (const syllable& y : t.syllables) {
      if (!y.usable || a.DoAdaptation(record_of(t, y, label_of(y.tone), &copy)) != 0) continue;
      if (a.last_frames() > 0 && a.last_log_likelihood() > adapt::adaptation::k_log_zero) {
        ll += a.last_log_likelihood();
        frames += a.last_frames();
      }
    }
  for (int c = 0; c < 5; ++c) {
    const sres::hmm_def* h = a.model()->GetHMMByName(label_of(c).c_str());
    if (!h) continue;
    for (std::size_t st = 0; st < k_states && st + 2 < h->state_count + 0u; ++st) {
      const adapt::gaussian_stats* g = a.stats_of(h->states[st]->mixes[0]);
      if (!g || g->occupation < 1.0f) continue;
      for (std::size_t k = 0; k < 3; ++k) (*models)[static_cast<std::size_t>(c)][st].mean[k] = g->obs[k] / g->occupation;
    }
  }
  a.Release();
  return frames ? ll / static_cast<double>(frames) : std::nan("");
}

// How many usable takes the fitted centre models tell apart (tones 1-4, the best log likelihood).
std::pair<int, int> classify(const std::vector<take>& takes, const fs::path& work, const std::array<tone_model, 5>& models) {
  const fs::path path = work / "tone_fit.txt";
  sres::hmm_res set;
  if (!write_file(path, plain_set(models)) || !load_set(&set, path)) return {0, 0};
  adapt::adaptation a;
  if (a.SetModel(&set, 0, 0) != 0 || a.Initialize(false, 1, 1, true) != 0) return {0, 0};
  int right = 0, all = 0;
  std::vector<float> copy;
  for (const take& t : takes)
    for (const syllable& y : t.syllables) {
      if (!y.usable || y.tone == 0) continue;
      int best = 0;
      double best_ll = adapt::adaptation::k_log_zero;
      for (int c = 1; c <= 4; ++c)
        if (a.DoAdaptation(record_of(t, y, label_of(c), &copy)) == 0 && a.last_log_likelihood() > best_ll) {
          best_ll = a.last_log_likelihood();
          best = c;
        }
      ++all;
      right += best == y.tone;
    }
  a.Release();
  return {right, all};
}

std::uint64_t cache_key(const fs::path& tree, const std::string& takes) {
  std::uint64_t h = fnv(std::to_string(k_format));
  h = fnv(takes, h);
  if (tree.empty()) return h;
  std::vector<std::pair<std::string, fs::path>> files;
  for (const char* folder : {"tools/tonemodel", "engine/speech/frontend", "engine/signal/pitch", "engine/decode/adapt",
                             "engine/res/acoustic"}) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(tree / folder, ec)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name.find("_test.") != std::string::npos || name.find("_bench.") != std::string::npos)
        continue;
      files.emplace_back(fs::relative(e.path(), tree).string(), e.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& [name, f] : files) h = fnv(read_file(f), fnv(name, h));
  return h;
}

int usage() {
  std::fprintf(stderr, "usage: tonemodel --takes DIR --out DIR [--source TREE] [--cache DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path takes_dir, out, source, cache;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--takes") takes_dir = argv[i + 1];
    else if (k == "--out") out = argv[i + 1];
    else if (k == "--source") source = argv[i + 1];
    else if (k == "--cache") cache = argv[i + 1];
    else return usage();
  }
  if (takes_dir.empty() || out.empty() || argc % 2 == 0) return usage();
  std::string digest;
  std::vector<take> takes = read_takes(takes_dir, &digest);
  if (takes.empty()) {
    std::fprintf(stderr, "tonemodel: no takes in %s\n", takes_dir.c_str());
    return 1;
  }
  char key[32];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(cache_key(source, digest)));
  if (!cache.empty()) {
    bool all = true;
    for (const char* f : k_files) all = all && fs::is_regular_file(cache / key / f);
    if (all) {
      for (const char* f : k_files)
        if (!write_file(out / f, read_file(cache / key / f))) return 1;
      std::printf("tonemodel: the set of key %s from the cache\n", key);
      return 0;
    }
  }
  pitch::CTransform transform;
  std::array<int, 5> per_tone{};
  int usable = 0, syllables = 0;
  for (take& t : takes) {
    cut_ranges(&t, &transform);
    make_features(&t, &transform);
    for (const syllable& y : t.syllables) {
      ++syllables;
      if (!y.usable) continue;
      ++usable;
      ++per_tone[static_cast<std::size_t>(y.tone)];
    }
  }
  std::printf("tonemodel: %zu takes, %d syllables, %d usable (tones 0-4: %d %d %d %d %d)\n", takes.size(), syllables, usable,
              per_tone[0], per_tone[1], per_tone[2], per_tone[3], per_tone[4]);
  std::array<tone_model, 5> models = flat_start(takes);
  const fs::path work = out / "tonemodel.work";
  for (int i = 0; i < k_iterations; ++i) {
    const double ll = reestimate(takes, work, &models);
    if (std::isnan(ll)) {
      std::fprintf(stderr, "tonemodel: the fitting set cannot be aligned\n");
      return 1;
    }
    std::printf("tonemodel: pass %d, log likelihood per frame %.4f\n", i + 1, ll);
  }
  const auto [right, all] = classify(takes, work, models);
  std::printf("tonemodel: training syllables (tones 1-4) told right %d of %d\n", right, all);
  std::error_code ec;
  fs::remove_all(work, ec);
  const std::string texts[] = {shared_set(models), error_list()};
  for (int i = 0; i < 2; ++i)
    if (!write_file(out / k_files[i], texts[i])) {
      std::fprintf(stderr, "tonemodel: cannot write %s\n", (out / k_files[i]).c_str());
      return 1;
    }
  // The set written must load as the engine loads it.
  sres::hmm_res check;
  if (!load_set(&check, out / k_files[0]) || !check.GetHMMByName("TONE1-2+3")) {
    std::fprintf(stderr, "tonemodel: the written set does not load\n");
    return 1;
  }
  if (!cache.empty())
    for (int i = 0; i < 2; ++i) write_file(cache / key / k_files[i], texts[i]);
  return 0;
}
