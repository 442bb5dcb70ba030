// vek_ltstree: trains the letter-to-sound library's American and British models from cmudict (the
// words and phones of --dict, the stress of --stress, festlex-cmu's syllabified cmudict) and writes lts.us, lts.uk and lts_report.txt (the figures on held-out words) into --out. With
// --map MAP --txtfe DIR it also trains the paper-text front end's stress tree on the words of
// --stress mapped by MAP and writes it into DIR as txtfe_stress.tree (a section of that front
// end's resource file) with txtfe_stress_report.txt. With --cache DIR, a DIR holding the files
// from an earlier run is copied instead of training.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/ltstree/ltstree.h"
#include "tools/ltstree/txtfe_trees.h"

namespace fs = std::filesystem;

namespace {

// Cache check and copying both go by these names, while main writes the same three files under
// literal names; a renamed file has to change in both places or the cache is never found complete.
const char* const ltstree_files[3] = {"lts.us", "lts.uk", "lts_report.txt"};
// main writes by position: the tree is entry 0 and its report entry 1.
const char* const txtfe_files[2] = {"txtfe_stress.tree", "txtfe_stress_report.txt"};

// Writes under a temporary name and renames at the end, so a run that stops midway leaves any
// earlier file under the final name as it was. The inner scope closes the stream before the
// rename.
bool write_file(const fs::path& path, const std::string& bytes) {
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  return !ec;
}

bool copy_files(const fs::path& from, const fs::path& to, const char* const* names, int count) {
  std::error_code ec;
  // The error code isn't looked at here: if the directory is missing after this, write_file can't
  // open its file and the copy fails there.
  fs::create_directories(to, ec);
  for (int i = 0; i < count; ++i) {
    std::ifstream in(from / names[i], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Reading through rdbuf() leaves the state of in as opening set it, so this catches a file
    // that can't be opened, while an empty one is copied as empty. Files copied before a failure
    // stay in place.
    if (!in || !write_file(to / names[i], ss.str())) return false;
  }
  return true;
}

// Looks only at whether the names exist, not at what the files were trained from. A cache has to
// be emptied when the dictionary, lexicon, map or trainer changes, or the earlier results are
// copied again.
bool cached_all(const fs::path& cache, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (!fs::exists(cache / names[i])) return false;
  return true;
}

// Returns 2 so that a wrong command line can be told from a failed run, which exits with 1.
int usage() {
  std::fprintf(stderr,
               "usage: vek_ltstree --dict CMUDICT --stress LEXICON --out DIR [--map MAP --txtfe DIR] [--cache DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dict, stress, out, cache, map_path, txtfe;
  // Options are read as key and value pairs, and a repeated key keeps its last value. A trailing
  // key without a value is not read here; it makes argc even, which the check below turns down.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--dict") {
      dict = argv[i + 1];
    } else if (key == "--out") {
      out = argv[i + 1];
    } else if (key == "--stress") {
      stress = argv[i + 1];
    } else if (key == "--cache") {
      cache = argv[i + 1];
    } else if (key == "--map") {
      map_path = argv[i + 1];
    } else if (key == "--txtfe") {
      txtfe = argv[i + 1];
    } else {
      return usage();
    }
  }
  // --map and --txtfe go together: one without the other is a usage error. The dictionary and
  // lexicon paths are required even when the cache will answer.
  if (dict.empty() || stress.empty() || out.empty() || argc % 2 == 0 || map_path.empty() != txtfe.empty())
    return usage();
  const bool with_txtfe = !txtfe.empty();
  // With --txtfe the cache must hold both sets. One filled by a run without it has only the first
  // three files, so everything is trained again.
  if (!cache.empty() && cached_all(cache, ltstree_files, 3) && (!with_txtfe || cached_all(cache, txtfe_files, 2))) {
    if (copy_files(cache, out, ltstree_files, 3) && (!with_txtfe || copy_files(cache, txtfe, txtfe_files, 2))) return 0;
    std::fprintf(stderr, "vek_ltstree: the cache %s could not be copied; training\n", cache.c_str());
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<ltstree::dict_word> words;
  std::string error;
  if (!ltstree::read_cmudict(dict, words, error)) {
    std::fprintf(stderr, "vek_ltstree: %s\n", error.c_str());
    return 1;
  }
  std::map<std::string, std::vector<std::string>> lexicon;
  if (!ltstree::read_stress_lexicon(stress, lexicon, error)) {
    std::fprintf(stderr, "vek_ltstree: %s\n", error.c_str());
    return 1;
  }
  // Taken before attach_stress shrinks the list, so the report gives the full count beside the
  // number left out: 100 words read with 10 dropped are reported as 100 and 10.
  const std::size_t dictionary_words = words.size();
  const std::size_t without_stress = ltstree::attach_stress(words, lexicon);
  std::vector<ltstree::dict_word> held;
  for (const ltstree::dict_word& w : words)
    if (ltstree::held_out(w.word)) held.push_back(w);
  std::ostringstream report;
  report << "dictionary_words " << dictionary_words << "\nwords_without_stress " << without_stress
         << "\nheld_out_words " << held.size() << "\n";
  // Indexed by accent, so American must be 0 and British 1. Both models are held in memory and
  // nothing is written until all training has succeeded.
  std::string files[2];
  for (int accent : {lts::accent_us, lts::accent_uk}) {
    const char* tag = accent == lts::accent_us ? "us" : "uk";
    ltstree::model_result model;
    if (!ltstree::train_model(words, accent, model, error)) {
      std::fprintf(stderr, "vek_ltstree: %s model: %s\n", tag, error.c_str());
      return 1;
    }
    lts::model m;
    // The bytes go back through the library's own loader, so the figures are measured on what will
    // be written and a model the library rejects ends the run.
    if (!lts::load_model(model.file.data(), model.file.size(), m, &error)) {
      std::fprintf(stderr, "vek_ltstree: %s model does not load: %s\n", tag, error.c_str());
      return 1;
    }
    const ltstree::figures f = ltstree::evaluate(m, accent, held);
    std::size_t leaves = 0;
    for (std::size_t l : model.leaves) leaves += l;
    report << tag << "_training_words " << model.words << "\n"
           << tag << "_unaligned_words " << model.unaligned << "\n"
           << tag << "_model_bytes " << model.file.size() << "\n"
           << tag << "_leaves " << leaves << "\n"
           << tag << "_evaluated_words " << f.words << "\n"
           << tag << "_phones_correct " << f.phone_rate() << "\n"
           << tag << "_words_correct " << f.word_rate() << "\n"
           << tag << "_stress_correct " << f.stress_rate() << "\n";
    // Only trees trained with a minimum leaf size other than 3, the default in train_options, get
    // a line.
    for (int t = 0; t < lts::tree_count; ++t)
      if (model.min_leaf[t] != 3) report << tag << "_min_leaf_tree_" << t << " " << model.min_leaf[t] << "\n";
    files[accent].assign(model.file.begin(), model.file.end());
  }
  std::string txtfe_tree, txtfe_report;
  if (with_txtfe) {
    ltstree::phone_map map;
    ltstree::txtfe_stress_result stress_tree;
    // Trains on the whole stress lexicon, not on words, so entries that cmudict lacks or reads
    // differently count here too.
    if (!ltstree::read_phone_map(map_path, map, error) || !ltstree::train_txtfe_stress(lexicon, map, stress_tree, error)) {
      std::fprintf(stderr, "vek_ltstree: the paper-text front end's stress tree: %s\n", error.c_str());
      return 1;
    }
    txtfe_tree.assign(stress_tree.section.begin(), stress_tree.section.end());
    std::ostringstream r;
    r << "training_words " << stress_tree.words << "\ntraining_syllables " << stress_tree.samples << "\nleaves "
      << stress_tree.leaves << "\nbytes " << stress_tree.section.size() << "\n";
    txtfe_report = r.str();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // (The time goes to the build's output, not the report, so the report's bytes stay the same.)
  std::printf("vek_ltstree: trained in %.1f s\n", seconds);

  // With a cache the results go there first and are copied to the output directories at the end,
  // so the next run finds them. If writing stops partway into a new cache, the missing names make
  // the next run train again.
  const fs::path target = cache.empty() ? fs::path(out) : fs::path(cache);
  std::error_code ec;
  fs::create_directories(target, ec);
  if (!write_file(target / "lts.us", files[0]) || !write_file(target / "lts.uk", files[1]) ||
      !write_file(target / "lts_report.txt", report.str())) {
    std::fprintf(stderr, "vek_ltstree: cannot write into %s\n", target.c_str());
    return 1;
  }
  if (with_txtfe) {
    const fs::path place = cache.empty() ? fs::path(txtfe) : fs::path(cache);
    fs::create_directories(place, ec);
    if (!write_file(place / txtfe_files[0], txtfe_tree) || !write_file(place / txtfe_files[1], txtfe_report)) {
      std::fprintf(stderr, "vek_ltstree: cannot write into %s\n", place.c_str());
      return 1;
    }
  }
  // Without a cache the files are already in their final directories and nothing is left to copy.
  if (!cache.empty() && (!copy_files(cache, out, ltstree_files, 3) ||
                         (with_txtfe && !copy_files(cache, txtfe, txtfe_files, 2)))) {
    std::fprintf(stderr, "vek_ltstree: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
