// The paper-text front end's English lexicon on sections from the input: a u32 main section
// length, its bytes, a u16 extra section length, its bytes, then words separated by blanks. Every
// word is looked up and every match's entry, class and weight read. A damaged trie, leaf block or
// record must drop the status word (the next word starts afresh), never read outside its section
// or give more than 16 matches or 16 phones.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/txtfe/lexicon.h"
#include "tests/engine/text/txtfe/testutil/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace txtfe;
  if (size < 6 || size > 65536) return 0;
  const std::size_t main_length = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::size_t>(data[3]) << 24;
  if (main_length > size - 6) return 0;
  const std::uint8_t* extra_at = data + 4 + main_length;
  const std::size_t extra_length = extra_at[0] | extra_at[1] << 8;
  if (extra_length > size - 6 - main_length) return 0;
  const std::vector<std::uint8_t> main(data + 4, data + 4 + main_length);
  const std::vector<std::uint8_t> extra(extra_at + 2, extra_at + 2 + extra_length);
  std::string words(reinterpret_cast<const char*>(extra_at + 2 + extra_length), size - 6 - main_length - extra_length);
  std::vector<txtfe_testutil::section> sections = {txtfe_testutil::section{fe_lexicon_id, main}};
  if (extra_length != 0) sections.push_back(txtfe_testutil::section{fe_lexicon_extra_id, extra});
  txtfe_testutil::recording_world world(txtfe_testutil::front_resource_bytes(false, sections), true);
  if (world.created != fe_ok) __builtin_trap();
  fe_context* c = world.context();
  fe_lexicon lex{};
  if (!fe_lex_open(c, &lex, world.instance->streams)) {
    c->status = 1;
    return 0;
  }
  fe_lts_res lts{};
  fe_lts_load(c, &lts, world.instance->streams);
  words.push_back('\0');
  for (std::size_t at = 0; at < words.size();) {
    const auto* word = reinterpret_cast<const std::uint8_t*>(words.c_str() + at);
    fe_lex_match m[fe_lex_max_matches];
    const int n = fe_lex_lookup(c, &lex, word, m);
    if (n < 0 || n > fe_lex_max_matches) __builtin_trap();
    int letters = 0;
    while (word[letters] != 0 && word[letters] != ' ') ++letters;
    for (int i = 0; i < n && c->status != 0; ++i) {
      fe_pron p{};
      fe_lex_entry(&lex, c, m[i].ref, &p, word, letters, &lts);
      if (p.count > fe_lex_max_phones) __builtin_trap();
      fe_lex_class(c, &lex, m[i].ref);
      fe_lex_weight(c, &lex, m[i].ref);
    }
    c->status = 1;
    at += static_cast<std::size_t>(letters) + 1;
  }
  fe_lts_free(c, &lts);
  fe_lex_close(c, &lex);
  return 0;
}
