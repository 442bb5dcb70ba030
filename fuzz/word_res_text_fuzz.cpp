// The free-text features' word dictionaries (synonym, morph, styma) as text resource files, read
// and then asked through the synonym and stemmer filters for the words they hold. The input is
// three files separated by a byte 0; the first byte picks which file each part becomes.
#include <memory>
#include <string>
#include <vector>

#include "engine/features/freetxt/filters.h"
#include "engine/res/lexical/dict_res.h"
#include "fuzz/fuzz_util.h"

namespace {

std::unique_ptr<sres::dict_res> word_res_load(const std::string& name, const std::string& bytes) {
  const std::string path = vekfuzz::WriteInput(name, bytes);
  auto d = std::make_unique<sres::dict_res>();
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  if (d->load(&cfg) != 0) return nullptr;
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t order = in.byte();
  const std::string text = in.rest();
  std::vector<std::string> parts(3);
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t cut = text.find('\0', from);
    parts[static_cast<std::size_t>(i)] = text.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  const int shift = order % 3;
  auto morph = word_res_load("morph.txt", parts[static_cast<std::size_t>(shift)]);
  auto synonym = word_res_load("synonym.txt", parts[static_cast<std::size_t>((shift + 1) % 3)]);
  auto styma = word_res_load("styma.txt", parts[static_cast<std::size_t>((shift + 2) % 3)]);

  eftr::eftr_filter_factory filters;
  if (filters.produce("synonym|stemmer|stemmer-synonym") != 0) __builtin_trap();
  eftr::filter_resources r;
  r.morph = morph.get();
  r.synonym = synonym.get();
  r.styma = styma.get();
  filters.set_context(r);
  filters.warm_data();
  // Every word and entry the tables hold, matched against each other.
  std::vector<std::string> words;
  for (sres::dict_res* d : {morph.get(), synonym.get(), styma.get()}) {
    if (!d) continue;
    for (int i = 0; i < d->entry_count() && words.size() < 64; ++i) {
      std::string w, p;
      if (d->GetEntry(i, &w, &p)) {
        words.push_back(w);
        words.push_back(p);
      }
    }
  }
  eftr::filter_i* group = filters.find("stemmer-synonym");
  for (std::size_t i = 0; i < words.size(); ++i) {
    group->normalise(words[i]);
    if (i > 0) group->match(words[i - 1], words[i]);
    filters.find("synonym")->match(words[i], words[words.size() - 1 - i]);
  }
  return 0;
}
