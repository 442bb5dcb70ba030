/*
 * Cuts single trees out of a letter-to-sound model file and trains a separate stress tree for the
 * front end. Training maps the lexicon words that are not held out, turns each usable reading into
 * one sample per vowel, grows a tree and writes it as bytes. The value counts from
 * txtfe_stress_counts have to cover what txtfe_stress_samples stores, as training and writing both
 * take them. The bytes are then loaded and walked over the same samples before the result is
 * accepted.
 */
#include "tools/ltstree/txtfe_trees.h"

#include "engine/spellsound/lts_model.h"
#include "engine/text/txtfe/lts.h"

namespace ltstree {

namespace {

// Reads four bytes, lowest first. The top byte is cast before its shift, since 128 or more shifted
// by 24 would not fit an int.
std::uint32_t trees_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

bool model_tree_section(const std::vector<std::uint8_t>& file, int t, std::vector<std::uint8_t>& out,
                        std::string& error) {
  lts::model m;
  if (!lts::load_model(file.data(), file.size(), m, &error)) return false;
  if (t < 0 || t >= lts::tree_count) {
    error = "no tree " + std::to_string(t);
    return false;
  }
  // Trees lie one after another: tree t ends where the next one starting after it begins.
  const std::uint32_t start = trees_u32(file, lts::model_offsets_at + 4 * static_cast<std::size_t>(t));
  // The end of the file serves the tree that lies last. With offsets 200, 500 and 350, the tree at
  // 200 ends at 350, whatever its number.
  std::uint32_t end = static_cast<std::uint32_t>(file.size());
  for (int k = 0; k < lts::tree_count; ++k) {
    const std::uint32_t o = trees_u32(file, lts::model_offsets_at + 4 * static_cast<std::size_t>(k));
    if (o > start && o < end) end = o;
  }
  out.assign(file.begin() + start, file.begin() + end);
  return true;
}

std::vector<std::uint32_t> txtfe_stress_counts() {
  std::vector<std::uint32_t> c(txtfe::fe_tree_max_features, 1);
  c[0] = txtfe::fe_last_vowel - txtfe::fe_first_vowel + 1;
  for (int k = 1; k <= 18; ++k) c[k] = 51;  // phone codes 1-50, 0 outside the word
  // Stress 0 to 2 of an earlier syllable, or 3 where the word has no such syllable.
  c[19] = 4;
  c[20] = 4;
  c[21] = 64;  // syllables
  c[22] = 64;  // phones
  return c;
}

void txtfe_stress_samples(const reading& r, std::vector<sample>& out) {
  const std::vector<std::size_t> vowels = lts::syllable_vowels(r.phones.data(), r.phones.size());
  // Stresses are paired with vowels by position, so a reading whose two counts differ adds no
  // samples.
  if (vowels.size() < 2 || vowels.size() != r.stress.size()) return;
  for (std::size_t k = 0; k < vowels.size(); ++k) {
    sample s;
    // With stresses 1 and 0, the first vowel gets 3 and 3 with class 1, the second gets 1 and 3
    // with class 0.
    const std::uint8_t previous = k >= 1 ? static_cast<std::uint8_t>(r.stress[k - 1]) : 3;
    const std::uint8_t before = k >= 2 ? static_cast<std::uint8_t>(r.stress[k - 2]) : 3;
    txtfe::fe_stress_features(r.phones.data(), static_cast<std::uint32_t>(r.phones.size()),
                              static_cast<std::uint32_t>(vowels[k]), previous, before,
                              static_cast<std::uint32_t>(vowels.size()), s.values);
    // Counts and lengths past the features' value counts share their last value.
    if (s.values[21] > 63) s.values[21] = 63;
    if (s.values[22] > 63) s.values[22] = 63;
    s.cls = static_cast<std::uint8_t>(r.stress[k]);
    out.push_back(s);
  }
}

bool train_txtfe_stress(const std::map<std::string, std::vector<std::string>>& lexicon, const phone_map& map,
                        txtfe_stress_result& out, std::string& error) {
  out = txtfe_stress_result{};
  std::vector<sample> samples;
  for (const auto& [word, phones] : lexicon) {
    if (held_out(word)) continue;
    reading r;
    if (!map_reading(map, phones, r)) continue;
    const std::size_t before = samples.size();
    txtfe_stress_samples(r, samples);
    if (samples.size() != before) ++out.words;
  }
  out.samples = samples.size();
  const std::vector<std::uint32_t> counts = txtfe_stress_counts();
  train_options options;
  std::unique_ptr<node> root;
  // A tree that cannot be written is trained again with min_leaf doubled, which asks for larger
  // leaves. Once a try with min_leaf above 4096 fails too, the writer's reason is reported.
  for (;;) {
    root = train_tree(samples, counts, options);
    std::string why;
    if (tree_bytes(*root, counts, out.section, why)) break;
    if (options.min_leaf > 4096) {
      error = "stress tree: " + why;
      return false;
    }
    options.min_leaf *= 2;
  }
  out.leaves = leaf_count(*root);
  // Self-check: the reader's walk of every case reaches the trained tree's decision.
  const std::vector<std::vector<std::uint8_t>> trees(lts::tree_count, out.section);
  // The same section fills every slot of the model, but only the stress slot is walked below.
  const std::vector<std::uint8_t> file = model_file(trees);
  lts::model m;
  if (!lts::load_model(file.data(), file.size(), m, &error)) return false;
  for (const sample& s : samples) {
    const lts::walk_result r = lts::walk_tree(m, lts::stress_tree, s.values, txtfe::fe_tree_max_features);
    if (r.fault || r.cls != predict(*root, s.values)) {
      error = "stress tree: the written code does not reproduce the trained tree";
      return false;
    }
  }
  return true;
}

}  // namespace ltstree
