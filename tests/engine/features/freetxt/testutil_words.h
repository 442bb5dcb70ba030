#pragma once
// Tests only: small word resources for the filter and free-text tests: dictionaries loaded from
// "word|entry" lines and a decoder dictionary of given words.
#include <memory>
#include <string>
#include <vector>

#include "engine/features/freetxt/filters.h"
#include "engine/res/lexical/dict_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace freetxt_test {

// A dictionary of the given "word|entry" lines (loaded through a text file in dir).
inline std::unique_ptr<sres::dict_res> make_dict(const sres::test::temp_folder& dir, const std::string& name,
                                                 const std::vector<std::string>& lines) {
  std::string text = "[head]\nname = " + name + "\ndata_size = " + std::to_string(lines.size()) + "\n[data]\n";
  for (const std::string& l : lines) text += l + "\n";
  const std::string path = dir.file(name + ".txt");
  sres::test::write_file(path, text);
  auto d = std::make_unique<sres::dict_res>();
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  if (d->load(&cfg) != 0) return nullptr;
  return d;
}

// The word resources of the filter tests: stop words, rejection stop words, frequent words,
// morphology, synonyms, stems and a decoder dictionary whose first five entries are special.
struct word_world {
  sres::test::temp_folder dir;
  std::unique_ptr<sres::dict_res> stop, stop_rej, fre, morph, syn, styma;
  fake_res::trvd_dict trvd;

  word_world() {
    stop = make_dict(dir, "stopwords", {"the|the", "a|a", "of|of"});
    stop_rej = make_dict(dir, "stopwords_rej", {"um|um", "uh|uh"});
    fre = make_dict(dir, "frewords", {"good|good"});
    morph = make_dict(dir, "morph", {"children|child", "ran|run", "running|run", "runs|run", "larger|large"});
    syn = make_dict(dir, "synonym", {"big|large|huge", "child|kid", "quick|", "happy| glad |"});
    styma = make_dict(dir, "styma", {"running|run", "runs|run", "played|play", "playing|play"});
    for (const char* w : {"<s>", "</s>", "sil", "<unk>", "sp", "children", "running", "played"})
      trvd.add_word(w, "ah");
  }
  eftr::filter_resources resources() {
    return {&trvd, stop.get(), stop_rej.get(), syn.get(), morph.get(), styma.get(), fre.get()};
  }
};

}  // namespace freetxt_test
