/*
 * Learns letter-to-sound decision trees from a pronouncing dictionary and writes them as the byte
 * code that the lts reader walks. The two readers load words and stresses, attach_stress joins
 * them, and training_samples aligns letters with phones to make one case per letter that has a
 * choice, plus one per vowel for the stress tree. train_model grows, prunes and encodes each tree,
 * packs the file and replays the cases through the reader to prove that both forms agree. held_out
 * keeps a fixed share of spellings out of training; evaluate scores whatever words it is given.
 */
#include "tools/ltstree/ltstree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>

namespace ltstree {

namespace {

// A trailing stress digit is the only mark of a vowel here: "ah0" is one, while "ah" without its
// digit counts as a consonant.
bool is_dict_vowel(const std::string& p) { return !p.empty() && std::isdigit(static_cast<unsigned char>(p.back())); }

std::string base_of(const std::string& p) { return is_dict_vowel(p) ? p.substr(0, p.size() - 1) : p; }

int digit_of(const std::string& p) { return is_dict_vowel(p) ? p.back() - '0' : -1; }

// Fails on a name without an id and on the silent phone. Stress gets an entry for vowels only, so
// it runs parallel to the vowels and not to the phones; a vowel without a digit counts as
// unstressed.
bool add_phone(reading& out, const std::string& name, int stress) {
  const std::uint8_t id = lts::phone_id(name);
  if (id == 0 || id == lts::silent) return false;
  out.phones.push_back(id);
  if (lts::is_vowel(id)) out.stress.push_back(stress < 0 ? 0 : stress);
  return true;
}

// Sums of c log c over class counts, the information measures' building block.
double clogc(double c) { return c > 0 ? c * std::log(c) : 0.0; }

// This is n times the entropy in nats. Two classes of 2 cases each give 4 ln 4 - 2 (2 ln 2) =
// 2.77, which is 4 ln 2; a pure node gives 0.
double info_of(const double* counts, int classes, double n) {
  double s = clogc(n);
  for (int c = 0; c < classes; ++c) s -= clogc(counts[c]);
  return s;
}

// C4.5's pessimistic estimate of the errors of a leaf holding n cases with e errors.
double added_errors(double n, double e, double cf) {
  static const double z = 0.6925;  // the normal deviate of cf = 0.25
  // Even a leaf without errors is charged something, and small leaves more per case: n = 4 with cf
  // = 0.25 gives 4 (1 - 0.25^(1/4)) = 1.17.
  if (e < 1e-6) return n * (1 - std::exp(std::log(cf) / n));
  // Between 0 and 1 errors the result is interpolated. The inner call passes exactly 1.0 and so
  // ends in one of the branches below.
  if (e < 0.9999) {
    const double v0 = n * (1 - std::exp(std::log(cf) / n));
    return v0 + e * (added_errors(n, 1.0, cf) - v0);
  }
  if (e + 0.5 >= n) return 0.67 * (n - e);
  // pr is the upper limit of the error rate; taking e off again leaves only the errors to add to
  // those already counted.
  const double pr = (e + 0.5 + z * z / 2 + z * std::sqrt(z * z / 4 + (e + 0.5) * (1 - (e + 0.5) / n))) / (n + z * z);
  return n * pr - e;
}

// Grows one tree by recursion. A node owns a range of index, and a split reorders just that range,
// so the samples themselves are never moved or copied.
struct trainer {
  const std::vector<sample>& samples;
  const std::vector<std::uint32_t>& counts;
  train_options options;
  int classes = 1;
  std::vector<std::uint32_t> index;

  // Grows and prunes the tree over index[begin, end); est receives its estimated errors.
  std::unique_ptr<node> grow(std::size_t begin, std::size_t end, double& est) {
    const double n = static_cast<double>(end - begin);
    std::vector<double> total(classes, 0.0);
    for (std::size_t i = begin; i < end; ++i) total[samples[index[i]].cls] += 1;
    // A tie goes to the lowest class number, since only a larger count replaces the major class.
    int major = 0;
    for (int c = 1; c < classes; ++c)
      if (total[c] > total[major]) major = c;
    auto leaf = std::make_unique<node>();
    leaf->cls = major;
    const double leaf_errors = n - total[major];
    const double leaf_est = leaf_errors + added_errors(n, leaf_errors, options.cf);
    est = leaf_est;
    // A pure node has nothing to gain, and one with fewer than two leaves' worth of cases cannot
    // give both sides min_leaf.
    if (leaf_errors == 0 || n < 2.0 * options.min_leaf) return leaf;

    const double parent_info = info_of(total.data(), classes, n);
    struct candidate {
      int attr = -1;
      std::vector<std::uint8_t> values;
      double gain = 0, ratio = 0;
    };
    std::vector<candidate> found;
    const std::size_t attrs = counts.size();
    std::vector<double> table;
    for (std::size_t a = 0; a < attrs; ++a) {
      const std::uint32_t k = counts[a];
      // Row v, column c counts the cases with value v and class c. Sample values index it
      // directly, so each must lie below its attribute's count.
      table.assign(static_cast<std::size_t>(k) * classes, 0.0);
      std::vector<double> value_n(k, 0.0);
      for (std::size_t i = begin; i < end; ++i) {
        const sample& s = samples[index[i]];
        table[static_cast<std::size_t>(s.values[a]) * classes + s.cls] += 1;
        value_n[s.values[a]] += 1;
      }
      std::vector<std::uint8_t> present;
      for (std::uint32_t v = 0; v < k; ++v)
        if (value_n[v] > 0) present.push_back(static_cast<std::uint8_t>(v));
      if (present.size() < 2) continue;
      // Greedy subset: add the value that most raises the gain while it rises.
      std::vector<double> yes(classes, 0.0), no(classes, 0.0);
      std::vector<bool> chosen(k, false);
      double yes_n = 0, best_gain = 0;
      candidate best;
      // At most 16 values join the yes side, one per round; the search stops early once no further
      // value raises the gain.
      for (int round = 0; round < 16; ++round) {
        int pick = -1;
        double pick_gain = best_gain;
        for (std::uint8_t v : present) {
          if (chosen[v]) continue;
          const double y_n = yes_n + value_n[v];
          // Taking the last present value would leave the no side empty.
          if (y_n >= n) continue;
          // The class count must not exceed 64, the size of these scratch arrays.
          double y[64], o[64];
          for (int c = 0; c < classes; ++c) {
            y[c] = yes[c] + table[static_cast<std::size_t>(v) * classes + c];
            o[c] = total[c] - y[c];
          }
          const double gain = parent_info - info_of(y, classes, y_n) - info_of(o, classes, n - y_n);
          if (gain > pick_gain + 1e-9) {
            pick_gain = gain;
            pick = v;
          }
        }
        if (pick < 0) break;
        chosen[pick] = true;
        yes_n += value_n[pick];
        for (int c = 0; c < classes; ++c) yes[c] += table[static_cast<std::size_t>(pick) * classes + c];
        best_gain = pick_gain;
        // A set is recorded only when both sides hold min_leaf cases, but growth goes on either
        // way, so several rare values can reach the minimum together. A later valid set replaces
        // an earlier one, having the higher gain.
        if (yes_n >= options.min_leaf && n - yes_n >= options.min_leaf) {
          best.attr = static_cast<int>(a);
          best.values.clear();
          for (std::uint32_t v = 0; v < k; ++v)
            if (chosen[v]) best.values.push_back(static_cast<std::uint8_t>(v));
          best.gain = pick_gain;
          // The split's own information grows as its sides become more even; dividing by it gives
          // the gain ratio used to choose between attributes.
          const double split = clogc(n) - clogc(yes_n) - clogc(n - yes_n);
          best.ratio = split > 0 ? pick_gain / split : 0;
        }
      }
      if (best.attr >= 0 && best.gain > 1e-9) found.push_back(best);
    }
    if (found.empty()) return leaf;
    // Only attributes with at least the average gain compete on the ratio. This keeps out very
    // lopsided splits, whose tiny split information can make a poor gain look good. On equal
    // ratios the lower attribute stays.
    double mean = 0;
    for (const candidate& c : found) mean += c.gain;
    mean /= static_cast<double>(found.size());
    const candidate* pick = nullptr;
    for (const candidate& c : found)
      if (c.gain >= mean - 1e-9 && (!pick || c.ratio > pick->ratio + 1e-12)) pick = &c;

    // Partition: yes cases first.
    std::vector<bool> in(counts[pick->attr], false);
    for (std::uint8_t v : pick->values) in[v] = true;
    // After this, [begin, mid) holds the yes cases and [mid, end) the no cases, which are the
    // ranges the two recursive calls own.
    const auto mid_it = std::stable_partition(index.begin() + static_cast<std::ptrdiff_t>(begin),
                                              index.begin() + static_cast<std::ptrdiff_t>(end),
                                              [&](std::uint32_t i) { return in[samples[i].values[pick->attr]]; });
    const std::size_t mid = static_cast<std::size_t>(mid_it - index.begin());
    auto split = std::make_unique<node>();
    split->attr = pick->attr;
    split->yes_values = pick->values;
    split->cls = major;
    double yes_est = 0, no_est = 0;
    split->yes = grow(begin, mid, yes_est);
    split->no = grow(mid, end, no_est);
    const double subtree_est = yes_est + no_est;
    // Pruning works from the bottom up: both subtrees are already pruned when they are weighed
    // against one leaf. The leaf wins near-ties, for example 5.0 against 4.95, because 5.0 <=
    // 5.05, and the grown children are then dropped.
    if (leaf_est <= subtree_est + 0.1) {
      est = leaf_est;
      return leaf;
    }
    est = subtree_est;
    return split;
  }
};

// The byte code writer: positions count from the tree's start (the code starts at 8 + 4N).
struct code_writer {
  const std::vector<std::uint32_t>& counts;
  // Bytes already in front of the code within the tree. Without it here() would count from the
  // first code byte and jumps would land too early.
  std::size_t base;
  std::vector<std::uint8_t> bytes;
  bool too_big = false;

  std::size_t here() const { return base + bytes.size(); }

  // A test of attr against values: a list node of up to 3 values or a value mask, whichever is
  // smaller, then the target's first byte t1 (and a second when t1 is a jump placeholder).
  // Answers the position of the target in bytes. A list node's leaf target below 0xE0 is taken on
  // a match and from 0xE0 on a mismatch; a mask's target is taken for values in the mask.
  std::size_t test(int attr, const std::vector<std::uint8_t>& values, bool mask_complement, std::uint8_t t1,
                   bool jump) {
    // m is the size of a full value mask: 4 bytes for 27 values, 7 for 49, 1 for 4.
    const std::uint32_t k = counts[attr];
    const std::size_t m = ((k - 1) >> 3) + 1;
    const bool list = !mask_complement && values.size() <= 3 && values.size() <= m;
    if (list) {
      // The list length takes bits 5 and 6 and the attribute the low five, so attributes must stay
      // below 32. Two values of attribute 9 give 0x49; the top bit stays clear and tells a list
      // from a mask.
      bytes.push_back(static_cast<std::uint8_t>((values.size() << 5) | attr));
      bytes.insert(bytes.end(), values.begin(), values.end());
    } else {
      bytes.push_back(static_cast<std::uint8_t>(0x80 | attr));
      std::vector<std::uint8_t> mask(m, 0);
      std::vector<bool> in(k, false);
      // With mask_complement the mask holds the values outside the set, including those no
      // training case had, so they still go to the no side as in predict.
      for (std::uint8_t v : values) in[v] = true;
      for (std::uint32_t v = 0; v < k; ++v)
        if (in[v] != mask_complement) mask[v >> 3] |= static_cast<std::uint8_t>(1u << (v & 7));
      bytes.insert(bytes.end(), mask.begin(), mask.end());
      // A mask's leaf target is taken when the value is in it: never the "mismatch" form.
      if (t1 >= 0xE0) t1 = static_cast<std::uint8_t>(0xC0 | (t1 & 0x1F));
    }
    const std::size_t at = bytes.size();
    bytes.push_back(t1);
    if (jump) bytes.push_back(0);
    return at;
  }
  // Whether a list node would hold these values (so a "no" leaf can use the mismatch form).
  bool fits_list(int attr, const std::vector<std::uint8_t>& values) const {
    // Must stay the same condition as the one in test: the mismatch form is valid only if test
    // really writes a list.
    const std::size_t m = ((counts[attr] - 1) >> 3) + 1;
    return values.size() <= 3 && values.size() <= m;
  }
  void patch(std::size_t at, std::size_t pos) {
    // A jump is stored high byte first, and a first byte from 0xC0 up means a leaf, so positions
    // end at 0xBFFF. Position 0x1234 becomes 0x12 0x34. On overflow the writer carries on, and
    // tree_bytes reports the flag at the end.
    if (pos >= 0xC000) {
      too_big = true;
      return;
    }
    bytes[at] = static_cast<std::uint8_t>(pos >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(pos & 0xFF);
  }
  void emit(const node& n) {
    // A class shares its byte with the three marker bits, so classes must stay below 32.
    if (n.attr < 0) {
      bytes.push_back(static_cast<std::uint8_t>(0xE0 | (n.cls & 0x1F)));
      return;
    }
    // With a leaf on the yes side no jump is needed: the test carries the class, and the no side
    // follows directly for a reader that falls through.
    if (n.yes->attr < 0) {
      test(n.attr, n.yes_values, false, static_cast<std::uint8_t>(0xC0 | n.yes->cls), false);
      emit(*n.no);
    } else if (n.no->attr < 0) {
      // Here the leaf is on the no side, so the test must fire when the value is not in the set. A
      // list does this through the 0xE0 form; a mask does it by storing the complement.
      if (fits_list(n.attr, n.yes_values)) {
        test(n.attr, n.yes_values, false, static_cast<std::uint8_t>(0xE0 | n.no->cls), false);
      } else {
        test(n.attr, n.yes_values, true, static_cast<std::uint8_t>(0xC0 | n.no->cls), false);
      }
      emit(*n.yes);
    } else {
      // With two subtrees the no side comes straight after the test. The yes side's start is known
      // only once that is written, hence the placeholder patched afterwards.
      const std::size_t at = test(n.attr, n.yes_values, false, 0, true);
      emit(*n.no);
      patch(at, here());
      emit(*n.yes);
    }
  }
};

// Writes the lowest byte first, whatever the machine's byte order.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace

// Levenshtein distance kept in a single row, with diag saving the upper-left cell before it is
// overwritten. {1,2} against {1,3,2} gives 1, for the inserted 3.
std::size_t edit_distance(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

bool read_cmudict(const std::string& path, std::vector<dict_word>& out, std::string& error) {
  out.clear();
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    dict_word w;
    if (!(ls >> w.word)) continue;
    // Words with any other character are skipped, which also drops CMUdict's alternative readings
    // such as "word(2)" and leaves the main one. The length limit matters later: training_samples
    // copies letters into arrays of max_letters.
    bool letters = w.word.size() <= lts::max_letters;
    for (char& c : w.word) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c < 'a' || c > 'z') letters = false;
    }
    if (!letters) continue;
    std::string p;
    while (ls >> p) {
      if (p[0] == '#') break;  // a comment after the reading
      for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      w.phones.push_back(p);
    }
    if (!w.phones.empty()) out.push_back(std::move(w));
  }
  return true;
}

bool read_stress_lexicon(const std::string& path, std::map<std::string, std::vector<std::string>>& out,
                         std::string& error) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  static const std::vector<std::string> vowels = {"aa", "ae", "ah", "ao", "aw", "ax", "ay", "eh",
                                                  "er", "ey", "ih", "iy", "ow", "oy", "uh", "uw"};
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 4 || line[0] != '(' || line[1] != '"') continue;
    const std::size_t end = line.find('"', 2);
    if (end == std::string::npos) continue;
    const std::string word = line.substr(2, end - 2);
    // The first usable entry of a word wins; an entry given up as malformed is not stored, so a
    // later one can still serve.
    if (out.count(word)) continue;
    std::vector<std::string> tokens;
    bool ok = true;
    // Syllables: "((" phones ")" space digit ")".
    for (std::size_t p = line.find("((", end); p != std::string::npos; p = line.find("((", p)) {
      while (p < line.size() && line[p] == '(') ++p;
      // For (((hh ax) 0) ((l ow) 1)) the first round reads "hh ax" with digit 0 and the second "l
      // ow" with digit 1, giving hh ah0 l ow1.
      const std::size_t close = line.find(')', p);
      if (close == std::string::npos || close + 2 >= line.size() || line[close + 1] != ' ' ||
          !std::isdigit(static_cast<unsigned char>(line[close + 2]))) {
        ok = false;
        break;
      }
      const char digit = line[close + 2];
      std::istringstream phones(line.substr(p, close - p));
      std::string ph;
      while (phones >> ph) {
        // Reduced vowels are renamed to the dictionary's "ah" so that attach_stress can compare
        // the bases; us_reading and uk_reading turn "ah0" back into "ax".
        if (ph == "ax") {
          tokens.push_back("ah0");
        } else if (std::find(vowels.begin(), vowels.end(), ph) != vowels.end()) {
          tokens.push_back(ph + digit);
        } else {
          tokens.push_back(ph);
        }
      }
      p = close + 3;
    }
    if (ok && !tokens.empty()) out.emplace(word, std::move(tokens));
  }
  return true;
}

// Replaces a word's phones by the lexicon's stressed ones when both agree phone for phone, and
// drops the word otherwise. The words must come without stress digits, because only the lexicon's
// side is stripped before comparing. Returns how many were dropped.
std::size_t attach_stress(std::vector<dict_word>& words, const std::map<std::string, std::vector<std::string>>& lexicon) {
  std::vector<dict_word> kept;
  for (dict_word& w : words) {
    const auto it = lexicon.find(w.word);
    if (it == lexicon.end() || it->second.size() != w.phones.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < w.phones.size() && same; ++i) same = base_of(it->second[i]) == w.phones[i];
    if (!same) continue;
    w.phones = it->second;
    kept.push_back(std::move(w));
  }
  const std::size_t left = words.size() - kept.size();
  words = std::move(kept);
  return left;
}

// Picks roughly one word in ten by its spelling alone, so the choice does not depend on the order
// or size of the dictionary.
bool held_out(const std::string& word) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : word) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h % 10 == 0;
}

bool us_reading(const std::vector<std::string>& phones, reading& out) {
  out = reading{};
  for (const std::string& p : phones) {
    const std::string base = base_of(p);
    const int d = digit_of(p);
    if (!add_phone(out, base == "ah" && d == 0 ? "ax" : base, d)) return false;
  }
  return !out.phones.empty();
}

// Derives a British reading from the American phones. An r survives only before a vowel, and a
// dropped one colours the vowel before it: k aa1 r becomes k ar, while hh aa1 t becomes hh oo t.
// The phones need their stress digits, since these decide what counts as a vowel.
bool uk_reading(const std::vector<std::string>& phones, reading& out) {
  out = reading{};
  for (std::size_t i = 0; i < phones.size(); ++i) {
    const std::string base = base_of(phones[i]);
    const int d = digit_of(phones[i]);
    const bool next_r = i + 1 < phones.size() && phones[i + 1] == "r";
    const bool r_kept = next_r && i + 2 < phones.size() && is_dict_vowel(phones[i + 2]);
    const bool r_dropped = next_r && !r_kept;
    std::string name = base;
    if (base == "r") {
      const bool kept = i + 1 < phones.size() && is_dict_vowel(phones[i + 1]);
      if (!kept) continue;  // before a consonant or at the end: no r
    } else if (base == "er") {
      name = d == 0 ? "ax" : "er";
    } else if (base == "ah" && d == 0) {
      name = "ax";
    } else if (base == "aa") {
      name = r_dropped ? "ar" : "oo";
    } else if ((base == "ih" || base == "iy") && r_dropped) {
      name = "ir";
    } else if ((base == "uh" || base == "uw") && r_dropped) {
      name = "ur";
    }
    if (!add_phone(out, name, d)) return false;
  }
  return !out.phones.empty();
}

// Finds the cheapest way to give each letter one of its listed choices so that together they spell
// out the reading exactly. classes receives the choice numbers, which later serve as the tree
// classes. Letters must be a to z. Without counts each letter costs about 1, and the 0.001 steps
// favour choices listed early.
bool align(const std::string& word, const reading& r, int accent, const choice_counts* counts,
           std::vector<int>& classes) {
  const std::size_t n = word.size(), m = r.phones.size();
  const double inf = 1e300;
  // cost[i][j]: best cost of letters [0, i) giving phones [0, j); back: the choice taken.
  std::vector<double> cost((n + 1) * (m + 1), inf);
  std::vector<int> back((n + 1) * (m + 1), -1);
  cost[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int letter = word[i] - 'a';
    const std::vector<lts::choice>& list = lts::letter_choices(accent, letter);
    // With counts a choice costs minus the log of its share, and the added 0.01 keeps unseen ones
    // possible. Counts 3 and 0 give costs of about 0.003 and 5.7.
    double total = 0;
    if (counts) total = std::accumulate((*counts)[letter].begin(), (*counts)[letter].end(), 0.0);
    for (std::size_t j = 0; j <= m; ++j) {
      const double here = cost[i * (m + 1) + j];
      // No choice of the earlier letters gives exactly j phones, so nothing can be extended from
      // here.
      if (here >= inf) continue;
      for (std::size_t c = 0; c < list.size(); ++c) {
        const lts::choice& ch = list[c];
        std::size_t take = 0;
        if (ch.phones[0] != lts::silent) {
          take = static_cast<std::size_t>(ch.count);
          if (j + take > m) continue;
          bool same = true;
          for (std::size_t k = 0; k < take; ++k) same = same && r.phones[j + k] == ch.phones[k];
          if (!same) continue;
        }
        // A single-choice letter always yields its phone: the library never asks its tree.
        const double step = counts ? -std::log(((*counts)[letter][c] + 0.01) / (total + 0.01 * list.size()))
                                   : 1.0 + 0.001 * static_cast<double>(c);
        const std::size_t to = (i + 1) * (m + 1) + j + take;
        if (here + step < cost[to] - 1e-12) {
          cost[to] = here + step;
          back[to] = static_cast<int>(c);
        }
      }
    }
  }
  // The last cell stands for all letters used and all phones given; if it was never reached, the
  // word cannot be aligned.
  if (cost[n * (m + 1) + m] >= inf) return false;
  classes.assign(n, 0);
  std::size_t j = m;
  // Walks back from the last cell, undoing each choice's phone count; silent choices took none, so
  // j stays put for them.
  for (std::size_t i = n; i > 0; --i) {
    const int c = back[i * (m + 1) + j];
    classes[i - 1] = c;
    const lts::choice& ch = lts::letter_choices(accent, word[i - 1] - 'a')[c];
    j -= ch.phones[0] == lts::silent ? 0 : static_cast<std::size_t>(ch.count);
  }
  return true;
}

std::unique_ptr<node> train_tree(const std::vector<sample>& samples, const std::vector<std::uint32_t>& counts,
                                 const train_options& options) {
  trainer t{samples, counts, options};
  for (const sample& s : samples) t.classes = std::max(t.classes, s.cls + 1);
  t.index.resize(samples.size());
  std::iota(t.index.begin(), t.index.end(), 0u);
  double est = 0;
  // A letter without cases still gets a tree of one leaf, so the file has a tree in every slot.
  if (samples.empty()) return std::make_unique<node>();
  return t.grow(0, samples.size(), est);
}

// Follows the tree in memory; train_model compares the written code with this. A value missing
// from yes_values, even one never met in training, takes the no side.
int predict(const node& root, const std::uint8_t* values) {
  const node* n = &root;
  while (n->attr >= 0) {
    const std::uint8_t v = values[n->attr];
    const bool yes = std::find(n->yes_values.begin(), n->yes_values.end(), v) != n->yes_values.end();
    n = yes ? n->yes.get() : n->no.get();
  }
  return n->cls;
}

std::size_t leaf_count(const node& root) {
  return root.attr < 0 ? 1 : leaf_count(*root.yes) + leaf_count(*root.no);
}

bool tree_bytes(const node& root, const std::vector<std::uint32_t>& counts, std::vector<std::uint8_t>& out,
                std::string& error) {
  out.clear();
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(counts.size()));
  for (std::uint32_t c : counts) put_u32(out, c);
  // The header is complete at this point, so its size is the code's start: 8 + 4 * 12 = 56 for the
  // letter trees.
  code_writer w{counts, out.size()};
  w.emit(root);
  if (w.too_big) {
    error = "tree too big for 16-bit jump targets";
    return false;
  }
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
  return true;
}

std::vector<std::uint8_t> model_file(const std::vector<std::vector<std::uint8_t>>& trees) {
  std::vector<std::uint8_t> file(lts::model_head_size, 0);
  const char tag[] = "letter-to-sound model";
  // The copy includes the terminating zero of the tag.
  std::memcpy(file.data(), tag, sizeof tag);
  for (std::size_t i = 0; i < trees.size() && i < static_cast<std::size_t>(lts::tree_count); ++i) {
    // Offsets count from the start of the file and are taken before the tree is appended.
    const std::uint32_t offset = static_cast<std::uint32_t>(file.size());
    for (int k = 0; k < 4; ++k) file[lts::model_offsets_at + 4 * i + k] = static_cast<std::uint8_t>(offset >> (8 * k));
    file.insert(file.end(), trees[i].begin(), trees[i].end());
  }
  return file;
}

// One entry per attribute, in the order of the sample values. The counts fix the mask widths and
// are written into the tree's header.
std::vector<std::uint32_t> letter_counts() { return {27, 27, 27, 27, 27, 27, 27, 27, 49, 49, 49, 49}; }

std::vector<std::uint32_t> stress_counts() {
  std::vector<std::uint32_t> c(lts::stress_attributes, 49);
  c[0] = lts::last_vowel - lts::first_vowel + 1;
  c[19] = 4;
  c[20] = 4;
  return c;
}

// Aligns twice: the first pass counts choices under the plain cost, the second uses those counts
// to settle ambiguous words. Counts change costs but not what can be aligned, so failures are
// counted in the second pass alone. Held-out words are passed over without being counted.
training_set training_samples(const std::vector<dict_word>& words, int accent) {
  training_set set;
  struct aligned_word {
    const dict_word* w;
    reading r;
  };
  std::vector<aligned_word> usable;
  for (const dict_word& w : words) {
    if (held_out(w.word)) continue;
    reading r;
    if (!(accent == lts::accent_us ? us_reading(w.phones, r) : uk_reading(w.phones, r))) {
      ++set.unaligned;
      continue;
    }
    usable.push_back({&w, std::move(r)});
  }
  // First pass: earliest choices; its counts weight the second.
  choice_counts counts(26);
  for (int l = 0; l < 26; ++l) counts[l].assign(lts::letter_choices(accent, l).size(), 0.0);
  std::vector<int> classes;
  for (const aligned_word& a : usable) {
    if (!align(a.w->word, a.r, accent, nullptr, classes)) continue;
    for (std::size_t i = 0; i < classes.size(); ++i) counts[a.w->word[i] - 'a'][classes[i]] += 1;
  }
  for (const aligned_word& a : usable) {
    if (!align(a.w->word, a.r, accent, &counts, classes)) {
      ++set.unaligned;
      continue;
    }
    ++set.words;
    const std::string& word = a.w->word;
    std::uint8_t letters[lts::max_letters];
    for (std::size_t i = 0; i < word.size(); ++i) letters[i] = static_cast<std::uint8_t>(word[i] - 'a');
    std::uint8_t out[2 * lts::max_letters];
    std::size_t p = 0;
    for (std::size_t b = 0; b < word.size(); ++b) {
      const std::vector<lts::choice>& list = lts::letter_choices(accent, letters[b]);
      const lts::choice& ch = list[classes[b]];
      if (list.size() > 1) {
        sample s;
        // The attributes see the phones of the letters before b, so the sample must be taken
        // before this letter's own phones are appended.
        lts::letter_attribute_values(letters, word.size(), b, out, p, s.values);
        s.cls = static_cast<std::uint8_t>(classes[b]);
        set.trees[letters[b]].push_back(s);
        for (int k = 0; k < ch.count; ++k) out[p++] = ch.phones[k];
      } else {
        out[p++] = ch.phones[0];
      }
    }
    const std::vector<std::size_t> vowels = lts::syllable_vowels(a.r.phones.data(), a.r.phones.size());
    // Words with fewer than two vowels give no stress cases, and neither do words whose vowel
    // positions and stress entries differ in number.
    if (vowels.size() < 2 || vowels.size() != a.r.stress.size()) continue;
    for (std::size_t k = 0; k < vowels.size(); ++k) {
      sample s;
      // The value 3 means there is no such earlier vowel. For stresses 0 1 the first case sees 3
      // and 3, the second sees 0 and 3.
      const std::uint8_t prev1 = k >= 1 ? static_cast<std::uint8_t>(a.r.stress[k - 1]) : 3;
      const std::uint8_t prev2 = k >= 2 ? static_cast<std::uint8_t>(a.r.stress[k - 2]) : 3;
      lts::stress_attribute_values(a.r.phones.data(), a.r.phones.size(), vowels[k], prev1, prev2, s.values);
      s.cls = static_cast<std::uint8_t>(a.r.stress[k]);
      set.trees[lts::stress_tree].push_back(s);
    }
  }
  return set;
}

bool train_model(const std::vector<dict_word>& words, int accent, model_result& out, std::string& error) {
  out = model_result{};
  const training_set set = training_samples(words, accent);
  out.words = set.words;
  out.unaligned = set.unaligned;
  std::vector<std::vector<std::uint8_t>> trees(lts::tree_count);
  std::vector<std::unique_ptr<node>> roots(lts::tree_count);
  for (int t = 0; t < lts::tree_count; ++t) {
    const std::vector<std::uint32_t> counts = t == lts::stress_tree ? stress_counts() : letter_counts();
    // Fresh options for each tree, so larger leaves forced on one do not coarsen the next.
    train_options options;
    // A tree too big for its jump targets is grown again with larger leaves.
    for (;;) {
      roots[t] = train_tree(set.trees[t], counts, options);
      std::string why;
      if (tree_bytes(*roots[t], counts, trees[t], why)) break;
      // As the size doubles after each failure, the last attempt uses the first size above 4096.
      if (options.min_leaf > 4096) {
        error = "tree " + std::to_string(t) + ": " + why;
        return false;
      }
      options.min_leaf *= 2;
    }
    out.leaves[t] = leaf_count(*roots[t]);
    out.min_leaf[t] = options.min_leaf;
  }
  out.file = model_file(trees);
  // Self-check: the reader's walk of every sample reaches the trained tree's decision.
  lts::model m;
  // The finished file is loaded again, so the check below covers the header and offsets as well as
  // the code.
  if (!lts::load_model(out.file.data(), out.file.size(), m, &error)) return false;
  for (int t = 0; t < lts::tree_count; ++t) {
    const std::size_t attrs = t == lts::stress_tree ? lts::stress_attributes : lts::letter_attributes;
    for (const sample& s : set.trees[t]) {
      const lts::walk_result r = lts::walk_tree(m, t, s.values, attrs);
      if (r.fault || r.cls != predict(*roots[t], s.values)) {
        error = "tree " + std::to_string(t) + ": the written code does not reproduce the trained tree";
        return false;
      }
    }
  }
  return true;
}

// Scores a model against the readings derived from the dictionary. Words that have no such reading
// are left out of all figures.
figures evaluate(const lts::model& m, int accent, const std::vector<dict_word>& words) {
  figures f;
  const lts::model* us = accent == lts::accent_us ? &m : nullptr;
  const lts::model* uk = accent == lts::accent_uk ? &m : nullptr;
  // The converter takes a model for both accents; the one not under test gets an empty model and
  // is not asked.
  const lts::model empty;
  lts::CLts converter(us ? us : &empty, uk ? uk : &empty);
  char text[lts::max_output];
  for (const dict_word& w : words) {
    reading ref;
    if (!(accent == lts::accent_us ? us_reading(w.phones, ref) : uk_reading(w.phones, ref))) continue;
    std::vector<std::uint8_t> phones;
    converter.word_phones(w.word, accent, phones);
    ++f.words;
    f.phones += ref.phones.size();
    // Capped at the reference length, so one badly overlong answer cannot count more than the
    // whole word.
    f.phone_errors += std::min(edit_distance(phones, ref.phones), ref.phones.size());
    if (phones != ref.phones) continue;
    ++f.correct_words;
    // Stress is judged only on words whose phones are all right and that have at least two vowels.
    if (ref.stress.size() < 2) continue;
    converter.convert(w.word.c_str(), text, sizeof text, accent);
    std::vector<int> digits;
    // A digit right after a closing bracket is a syllable's stress, so ")0" followed later by ")1"
    // gives {0, 1}.
    for (const char* p = text; (p = std::strchr(p, ')')) != nullptr; ++p)
      if (p[1] >= '0' && p[1] <= '9') digits.push_back(p[1] - '0');
    ++f.stress_words;
    if (digits == ref.stress) ++f.stress_correct;
  }
  return f;
}

}  // namespace ltstree
