#pragma once
// Real inputs of the search's tests and benchmark: the text module's paper of a text with the
// staged English dictionary's readings, the staged CI model, and espeak-ng speech at 16 kHz (the
// build's recordings, target espeak_fixtures).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"
#include "engine/text/textproc/module/tree_values.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace search_test {

inline const std::filesystem::path& staged_dir() {
  static const std::filesystem::path p = std::filesystem::path(VEK_ENGINE_HOME) / "data" / "en";
  return p;
}

inline std::map<std::string, std::vector<std::string>> read_dictionary(const std::vector<std::string>& wanted) {
  std::map<std::string, std::vector<std::string>> out;
  std::ifstream in(staged_dir() / "embed_dict.txt");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    const std::string word = line.substr(0, bar);
    if (std::find(wanted.begin(), wanted.end(), word) == wanted.end()) continue;
    std::stringstream rest(line.substr(bar + 1));
    std::string pron;
    while (std::getline(rest, pron, '|'))
      if (!pron.empty()) out[word].push_back(pron);
  }
  return out;
}

// The paper's vocabulary element of the words (lower case), "[vocabulary]" and one
// "word/reading|reading/" line a word with the staged dictionary's readings, as a compiled paper
// carries them; a word the dictionary lacks gets no line.
inline std::string vocabulary_element(const std::vector<std::string>& words) {
  const auto dict = read_dictionary(words);
  std::string out = "[vocabulary]\n";
  for (const auto& [word, readings] : dict) {
    out += word + "/";
    for (std::size_t i = 0; i < readings.size(); ++i) out += (i ? "|" : "") + readings[i];
    out += "/\n";
  }
  return out;
}

struct parsed_paper {
  explicit parsed_paper(const std::string& text) {
    textproc_test::world::set(w.own, "param", "parser_type", "pt_sentence");
    auto& m = w.make();
    if (m.init() == 0 && textproc_test::run_paper(w, m, text) == 0) tree = m.paper_info();
  }
  // Gives every word the dictionary's readings; false when a word has none.
  bool give_readings() {
    const textproc_test::paper_reader r(tree);
    std::vector<DOMElement*> words = r.below(r.root(), "word");
    std::vector<std::string> texts;
    for (DOMElement* e : words) {
      std::string t = textproc_test::text_of(e, "content");
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      texts.push_back(t);
    }
    const auto dict = read_dictionary(texts);
    for (std::size_t i = 0; i < words.size(); ++i) {
      auto it = dict.find(texts[i]);
      if (it == dict.end()) return false;
      seri::str_arr list;
      list.items = it->second;
      if (textproc::put_heap_str_arr(words[i], "symbol", list, &w.heap, 0x11) != 0) return false;
    }
    return true;
  }
  textproc_test::world w;
  paper_info_mgr_i* tree = nullptr;
};

// espeak-ng's "en" voice at 150 words a minute saying text, 16 kHz: the recording of the build's
// list (tools/espeakset/lists/<list>.tsv) with that text; empty when there is none.
inline std::vector<std::int16_t> speak(const std::string& list, const std::string& text) {
  return espeak_fixture::find(list, text).samples;
}

// The staged CI model, or null when it does not load.
inline std::unique_ptr<sres::hmm_res> staged_model(const char* file = "am_en_us_ci.hmm") {
  auto r = std::make_unique<sres::hmm_res>();
  sres::sr_res_cfg cfg;
  const std::string path = (staged_dir() / file).string();
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  if (r->load(&cfg) != 0) return nullptr;
  return r;
}

}  // namespace search_test
