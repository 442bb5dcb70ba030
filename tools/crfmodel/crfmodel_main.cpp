// crfmodel: trains the part-of-speech and sentence-boundary CRF models of package "en" and writes
// them as binary-data resources (crf_pos.bin, crf_sent_boundary.bin) with the held-out figures
// (crfmodel_report.json).
//   crfmodel --lexicon FILE --trigrams FILE --wordnet DIR --out DIR [--cache DIR] [--key FILE ...]
//            [--kept DIR [--stale-note FILE]]
// With --cache the two model images and the report are kept in DIR/<key>, the key a hash of the
// lexicon, the tag trigrams, the WordNet files and the --key files (the tool's sources); a kept
// set is used instead of training again. The material is drawn with a fixed seed, so the same
// key gives the same bytes. --kept names a folder of the same form that is only read (the set of
// the current inputs kept in the tree, tools/crfmodel/kept): where the cache has no set of the key,
// that one's is used; where neither has it, the models are trained and, with --kept, a note says
// the kept set is stale (on stderr and appended to the --stale-note file).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/res/lexical/data_res.h"
#include "tools/crfmodel/crfmodel.h"
#include "tools/wordres/wordres.h"

namespace fs = std::filesystem;

namespace {

// Material sizes: sentences of 3 to 30 words; the part-of-speech model learns from definitions
// and examples, the boundary model from examples joined in runs of 2 to 5.
constexpr std::size_t k_pos_train = 9000, k_pos_held = 1000;
constexpr std::size_t k_bound_train = 12000, k_bound_held = 1500;  // sentences
constexpr unsigned k_seed = 20240611;

// Writes a model image as a binary-data resource: a text head naming the image, loaded and saved
// in binary form through the engine's own resource.
bool write_resource(const std::string& name, const std::string& image, const fs::path& out) {
  char dir[] = "/tmp/vek-crfmodel-XXXXXX";
  if (!::mkdtemp(dir)) return false;
  const fs::path d(dir);
  const fs::path data = d / (name + ".img"), head = d / (name + ".txt");
  bool ok = wordres::write_file(data, image) &&
            wordres::write_file(head, "Norvane Resource File\n[head]\nname = " + name +
                                "\nres_type = 21\ndescription = CRF model image (tools/crfmodel)\ndata_file = " +
                                data.string() + "\n[data]\n");
  if (ok) {
    sres::binary_data_res res;
    ok = res.LoadFromTextFile(head.c_str(), true) == 0 && res.size() == static_cast<std::int64_t>(image.size()) &&
         res.SaveToBinaryFile(out.c_str(), true, false) == 0;
  }
  std::error_code ec;
  fs::remove_all(d, ec);
  return ok;
}

std::string image_text(const alg::crf_model& m) {
  const std::vector<std::uint8_t> b = m.image();
  return std::string(b.begin(), b.end());
}

std::vector<crfmodel::sequence> pos_sequences(const crfmodel::poslex& lex,
                                              const std::vector<std::vector<std::string>>& sentences) {
  std::vector<crfmodel::sequence> out;
  for (const auto& tokens : sentences) {
    const std::vector<std::string> tags = crfmodel::reference_tags(lex, tokens);
    crfmodel::sequence s;
    for (std::size_t i = 0; i < tokens.size() && i < tags.size(); ++i) {
      if (crfmodel::is_punctuation(tokens[i])) continue;  // speech has none
      s.tokens.push_back({tokens[i]});
      s.labels.push_back(tags[i]);
    }
    if (!s.tokens.empty()) out.push_back(std::move(s));
  }
  return out;
}

std::size_t word_count(const std::vector<std::string>& tokens) {
  return static_cast<std::size_t>(
      std::count_if(tokens.begin(), tokens.end(), [](const std::string& t) { return !crfmodel::is_punctuation(t); }));
}

int usage() {
  std::cerr << "usage: crfmodel --lexicon FILE --trigrams FILE --wordnet DIR --out DIR [--cache DIR]"
               " [--key FILE ...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string lexicon, trigrams, wordnet_dir, out, cache, kept_dir, stale_note;
  std::vector<std::string> keys;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--lexicon") lexicon = v;
    else if (a == "--trigrams") trigrams = v;
    else if (a == "--wordnet") wordnet_dir = v;
    else if (a == "--out") out = v;
    else if (a == "--cache") cache = v;
    else if (a == "--key") keys.push_back(v);
    else if (a == "--kept") kept_dir = v;
    else if (a == "--stale-note") stale_note = v;
    else return usage();
  }
  if (argc % 2 == 0 || lexicon.empty() || trigrams.empty() || wordnet_dir.empty() || out.empty()) return usage();

  std::uint64_t h = 1469598103934665603ull;
  wordres::fnv(&h, "crfmodel 1");
  wordres::fnv(&h, wordres::read_file(lexicon));
  wordres::fnv(&h, wordres::read_file(trigrams));
  for (const std::string& pos : wordres::parts_of_speech())
    wordres::fnv(&h, wordres::read_file(wordnet_dir + "/data." + pos));
  for (const std::string& k : keys) wordres::fnv(&h, wordres::read_file(k));
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(h));
  const fs::path cached = cache.empty() ? fs::path() : fs::path(cache) / key;
  const char* files[] = {"crf_pos.img", "crf_sent_boundary.img", "crfmodel_report.json"};
  std::error_code ec;
  fs::create_directories(out, ec);

  auto complete = [&](const fs::path& entry) {
    return !entry.empty() && fs::exists(entry / files[0]) && fs::exists(entry / files[1]) && fs::exists(entry / files[2]);
  };
  const fs::path in_tree = kept_dir.empty() ? fs::path() : fs::path(kept_dir) / key;
  const fs::path found = complete(cached) ? cached : complete(in_tree) ? in_tree : fs::path();
  std::string pos_image, bound_image, report;
  if (!found.empty()) {
    pos_image = wordres::read_file(found / files[0]);
    bound_image = wordres::read_file(found / files[1]);
    report = wordres::read_file(found / files[2]);
    std::cout << "crfmodel: the models of key " << key << " from " << (found == cached ? "the cache" : kept_dir) << "\n";
  } else {
    if (!kept_dir.empty()) {
      const std::string note = "crfmodel: " + kept_dir + " has no models of key " + std::string(key) +
                               " (their inputs changed): training them; copy the cache's " + std::string(key) +
                               " folder into it to keep fresh builds quick (tools/crfmodel/CMakeLists.txt)";
      std::cerr << note << "\n";
      if (!stale_note.empty()) std::ofstream(stale_note, std::ios::app) << note << "\n";
    }
    crfmodel::poslex lex;
    std::string why;
    if (!crfmodel::read_trigrams(wordres::read_file(trigrams), &lex, &why) ||
        !crfmodel::read_lexicon(wordres::read_file(lexicon), &lex, &why)) {
      std::cerr << "crfmodel: " << why << "\n";
      return 1;
    }
    wordres::wordnet wn;
    if (!wordres::read_wordnet(wordnet_dir, &wn, &why)) {
      std::cerr << "crfmodel: " << why << "\n";
      return 1;
    }
    std::vector<std::vector<std::string>> sentences, examples;
    for (const std::string& g : wn.glosses) {
      crfmodel::gloss_parts parts = crfmodel::split_gloss(g);
      for (auto& d : parts.definitions)
        if (word_count(d) >= 3 && word_count(d) <= 30) sentences.push_back(d);
      for (auto& e : parts.examples) {
        const std::size_t n = word_count(e);
        if (n >= 3 && n <= 30) {
          sentences.push_back(e);
          examples.push_back(e);
        }
      }
    }
    std::mt19937 rng(k_seed);
    std::shuffle(sentences.begin(), sentences.end(), rng);
    std::shuffle(examples.begin(), examples.end(), rng);
    if (sentences.size() < k_pos_train + k_pos_held || examples.size() < k_bound_train + k_bound_held) {
      std::cerr << "crfmodel: too few gloss sentences (" << sentences.size() << ", " << examples.size() << ")\n";
      return 1;
    }
    // Part of speech.
    const auto pos_train = pos_sequences(lex, {sentences.begin(), sentences.begin() + k_pos_train});
    const auto pos_held =
        pos_sequences(lex, {sentences.begin() + k_pos_train, sentences.begin() + k_pos_train + k_pos_held});
    crfmodel::train_options po;
    po.templates = crfmodel::pos_templates();
    po.columns = 1;
    po.max_iterations = 60;
    po.min_count = 3;
    alg::crf_model pos;
    crfmodel::train_result pr;
    if (!crfmodel::train(pos_train, po, &pos, &pr, &why)) {
      std::cerr << "crfmodel: part of speech: " << why << "\n";
      return 1;
    }
    const double accuracy = crfmodel::tag_accuracy(pos, pos_held);
    std::cout << "crfmodel: part of speech: " << pos.features.size() << " features, " << pr.iterations
              << " iterations, held-out accuracy " << accuracy << "\n";
    // Sentence boundaries: examples without punctuation.
    std::vector<std::vector<std::string>> plain;
    for (const auto& e : examples) {
      std::vector<std::string> w;
      for (const std::string& t : e)
        if (!crfmodel::is_punctuation(t)) w.push_back(t);
      plain.push_back(std::move(w));
    }
    const auto bound_train = crfmodel::boundary_sequences({plain.begin(), plain.begin() + k_bound_train}, pos, &rng);
    const auto bound_held = crfmodel::boundary_sequences(
        {plain.begin() + k_bound_train, plain.begin() + k_bound_train + k_bound_held}, pos, &rng);
    crfmodel::train_options bo;
    bo.templates = crfmodel::boundary_templates();
    bo.columns = 2;
    bo.max_iterations = 100;
    bo.min_count = 3;
    alg::crf_model bound;
    crfmodel::train_result br;
    if (!crfmodel::train(bound_train, bo, &bound, &br, &why)) {
      std::cerr << "crfmodel: sentence boundaries: " << why << "\n";
      return 1;
    }
    const crfmodel::boundary_score f = crfmodel::boundary_f1(bound, bound_held, 0.5);
    std::cout << "crfmodel: sentence boundaries: " << bound.features.size() << " features, " << br.iterations
              << " iterations, held-out F1 " << f.f1 << "\n";
    std::ostringstream r;
    r << "{\n  \"pos\": {\"train_sentences\": " << pos_train.size() << ", \"held_out_sentences\": " << pos_held.size()
      << ", \"labels\": " << pos.labels.size() << ", \"features\": " << pos.features.size()
      << ", \"iterations\": " << pr.iterations << ", \"accuracy\": " << accuracy << "},\n"
      << "  \"sent_boundary\": {\"train_sequences\": " << bound_train.size()
      << ", \"held_out_sequences\": " << bound_held.size() << ", \"features\": " << bound.features.size()
      << ", \"iterations\": " << br.iterations << ", \"precision\": " << f.precision << ", \"recall\": " << f.recall
      << ", \"f1\": " << f.f1 << "}\n}\n";
    report = r.str();
    pos_image = image_text(pos);
    bound_image = image_text(bound);
    if (!cached.empty()) {
      fs::create_directories(cached, ec);
      const fs::path part = cached.string() + ".part";
      fs::create_directories(part, ec);
      if (wordres::write_file(part / files[0], pos_image) && wordres::write_file(part / files[1], bound_image) &&
          wordres::write_file(part / files[2], report)) {
        fs::remove_all(cached, ec);
        fs::rename(part, cached, ec);
      }
      fs::remove_all(part, ec);
    }
  }
  if (!write_resource("crf_pos", pos_image, fs::path(out) / "crf_pos.bin") ||
      !write_resource("crf_sent_boundary", bound_image, fs::path(out) / "crf_sent_boundary.bin") ||
      !wordres::write_file(fs::path(out) / files[2], report)) {
    std::cerr << "crfmodel: the resources are not written into " << out << "\n";
    return 1;
  }
  return 0;
}
