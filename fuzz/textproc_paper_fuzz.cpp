// Fuzz target: a paper as the text-processing module receives it on NODE_PAPER. The first byte
// picks a binary paper (digest, head and text offset checked) or a plain one (mark or GBK checked),
// the engine language, the paper type and whether the level-1 maps (pronunciations, replacements,
// number readings, video times) hold entries; the rest is the paper's bytes, which go through the
// encoding checks, the conversion, the element splitting, the element parsers (content, choice,
// topic, key words, answers, questions with their part, sentence and word splitters, the word
// writer and the linking pass; vocabularies, number readings, video times and word lists; Chinese
// content, whose study papers are read here and whose other texts stop at the missing front-end
// lock) and the category check into the paper tree. The package holds the vocabulary's exception
// lists and a small pinyin resource.
#include <cstdint>
#include <memory>
#include <string>

#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"
#include "engine/text/textproc/utf8togbk.h"
#include "fuzz/fuzz_util.h"

namespace {

constexpr const char* k_types[] = {"pt_sentence", "pt_content", "pt_word",  "pt_topic",
                                   "pt_choice",   "pt_select",  "pt_words", "pt_auto"};

// Entries of the maps the level-1 elements fill, for words the seeds use.
void fill_maps(textproc::parser_base& c) {
  c.symbol_map = {{"what", {"w ah t", "hh w ah t"}}, {"you", {"y uw"}}, {"far", {"f aa"}}, {"away", {"ax w ey"}},
                  {"well", {"w eh l", "w ax l"}}, {"known", {"n ow n"}}, {"good", {"g uh d"}}, {"day", {"d ey"}}};
  c.replace_symbol_map = {{"known", {"n ow"}}, {"well", {"w ey l"}}};
  c.num_replace_map = {{"12", {"twelve"}}};
  c.video_time_list = {{0, 100, "what"}, {100, 200, "you"}};
}

textproc_test::world& shared_world() {
  static textproc_test::world w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::string paper = in.rest();
  textproc_test::world& w = shared_world();
  textproc_test::world::set(w.own, "param", "is_md5_check", (choice & 1) ? "true" : "false");
  textproc_test::world::set(w.own, "param", "engine_type", (choice & 2) ? "CN" : "EN");
  textproc_test::world::set(w.own, "param", "parser_type", k_types[(choice >> 2) & 7]);
  textproc::text_proc& m = w.make();
  if (m.init() != 0) return 0;
  static const auto lists = std::make_unique<textproc_test::package_dictionary>(m, "not_combine_lst", "outset|outset\n");
  static const auto envoiced =
      std::make_unique<textproc_test::package_dictionary>(m, "not_envoiced_lst", "mistake|mistake\n");
  static const auto pinyin = std::make_unique<textproc_test::package_pinyin>(
      m, "pinyin_cn", "ni\tn\ti\nhao\th\tao\nhua\th\tua\ner\tXX\ter\nma\tm\ta\n");
  if (choice & 0x20) fill_maps(m.context());
  if (!paper.empty()) {
    w.put_paper(paper);
    if (m.ready() == 0) m.first_run(0);
  }
  m.fini();
  // The conversions the module and its readers use, on the same bytes.
  std::string out;
  gbk2utf8(paper.data(), paper.size(), &out);
  wchar2gbk(paper.data(), paper.size(), &out);
  return 0;
}
