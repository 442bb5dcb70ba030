// Fuzz target: a paper's text through the codec checker, the sentence splitter and the word
// splitter, as the paper parsers cut it. The first byte picks the checker's limits and whether
// commas end sentences; every word that comes out is cleaned again.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/textproc/codec_checker.h"
#include "engine/text/textproc/sent_spliter.h"
#include "engine/text/textproc/word_spliter.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  std::string text = in.rest();

  textproc::codec_checker_strategy checker;
  checker.set_param("max_widechar_percent", (choice & 1) ? "100" : "0");
  checker.set_param("max_unknown_percent", (choice & 2) ? "100" : "0");
  checker.init();
  const int checked = checker.process(text);
  checker.report();
  checker.fini();
  if (checked != 0) return 0;

  textproc::sent_spliter_strategy sentences_of;
  sentences_of.set_param("comma_split_sent", (choice & 4) ? "1" : "0");
  sentences_of.init();
  std::vector<std::string> sentences;
  sentences_of.process(text, sentences);
  sentences_of.fini();

  textproc::word_spliter_strategy words_of;
  words_of.set_param("check_sent_length", (choice & 8) ? "1" : "0");
  words_of.init();
  for (const std::string& s : sentences) {
    std::vector<textproc::word_item> words;
    if (words_of.process(s, words) != 0) {
      textproc::split_error e;
      words_of.get_error(e);
      continue;
    }
    for (textproc::word_item& w : words) {
      std::string again = w.text;
      textproc::clean_word(again);
      textproc::has_digit(again);
    }
  }
  words_of.fini();
  return 0;
}
