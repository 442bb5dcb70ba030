// Road test of paper parsing: a host loads the interface from a private engine home and parses a
// read_sentence paper through pxeParsePaper with the real control module, text-processing module,
// data manager, resource manager, small-resource loader and the decoder's resources of the staged
// package (libdecdictres.so over libTrellisres.so: the paper's working dictionary and lexicon tree,
// its new words and language models). Stand-in: in the cases that script it, letter-to-sound
// (libspellsound.so of tools/fake_spellsound); one case runs the letter-to-sound library itself.
// The language models are trained by the control module's n-gram toolkit.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/framework/cipher.h"
#include "engine/res/decdict/trvd_lm_res.h"
#include "engine/text/textproc/seri_arrays.h"

namespace {

using namespace pexapi_test;

std::int32_t i32_at(const std::vector<char>& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A paper block holding a language-model resource image (1024-byte head, then the model): its
// order and unigram count, or order -1 when it does not load.
struct block_model {
  int order = -1;
  int unigrams = 0;
};
block_model model_of(const std::vector<char>& bin, std::size_t entry) {
  static sres::decdictres_lib no_trellis("/nonexistent/libTrellisres.so");
  sres::trvd_lm_res lm(&no_trellis);
  const std::int32_t at = i32_at(bin, entry + 64), size = i32_at(bin, entry + 68);
  if (at < 0 || size <= 0 || static_cast<std::size_t>(at) + static_cast<std::size_t>(size) > bin.size()) return {};
  std::vector<char> image(bin.begin() + at, bin.begin() + at + size);  // the model points into it
  if (lm.LoadFromMemory(image.data(), size, true) != 0 || lm.type() != sres::k_trvd_lm_type) return {};
  return {lm.lm_order(), lm.info().uni_num - 3};
}

// The package "en" gains the four paper dictionaries (its decoder resources are the staged ones).
void add_paper_resources(engine_home& home) {
  const fs::path en = home.root / "data" / "en";
  auto dict = [&](const char* name, const std::string& lines) {
    int n = 0;
    for (char c : lines) n += c == '\n';
    std::ofstream(en / (std::string(name) + ".txt"))
        << "[head]\nname = " << name << "\nres_type = 4\ndata_size = " << n << "\n[data]\n" << lines;
  };
  dict("dict_embed", "the|dh ax|dh iy\ncat|k ae t\nsat|s ae t\n");
  dict("dict_customer", "cat|k aa t\n");
  dict("dict_word_replace", "color|k ah l ax r\n");
  dict("word_replace", "colour|color\n");
  const fs::path unit = home.root / "cfg" / "pexares.cfu";
  std::string text = testutil::ReadText(unit);
  for (const char* name : {"dict_embed", "dict_customer", "dict_word_replace", "word_replace"})
    text += std::string("\n[resource\\en\\") + name + "]\nfile = " + name + ".txt\nname = " + name + "\nmode = 5\n";
  testutil::WriteText(unit.string(), text);
  ::setenv("FAKE_SPELLSOUND_ANSWERS", "zorp=z ao r p", 1);
}

// The module writes the standard paper the writer reads: the sentences of the binary paper, its
// tokens and its new words come from the module's sentences and words.
void parse_a_sentence_paper() {
  engine_home home;
  add_paper_resources(home);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.log();

  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const std::string paper = "The cat sat zorp.";
  for (int round = 0; round < 2; ++round) {  // a second call on the same instance succeeds too
    SCOPED_TRACE(round);
    std::vector<char> bin(8 << 20), words(256);  // the models span the dictionary's words
    int bin_size = static_cast<int>(bin.size()), words_size = static_cast<int>(words.size());
    ASSERT_EQ(pxe.pxeParsePaper(h, paper.data(), static_cast<int>(paper.size()), bin.data(), &bin_size, words.data(),
                                &words_size),
              0)
        << home.all_logs();
    EXPECT_EQ(std::string(bin.data() + 68), "PEXA_EN 6.5: 1.0");
    EXPECT_EQ(std::string(bin.data() + 132), "Norvane pexa paper");
    ASSERT_EQ(i32_at(bin, 204), 3);
    EXPECT_EQ(i32_at(bin, 0), 208 + 3 * 72);
    const char* names[] = {"NEW_WORDS", "SENT_FORWARD_LM", "SENT_BACKWARD_LM"};
    std::int32_t next = i32_at(bin, 0);
    for (int i = 0; i < 3; ++i) {
      const std::size_t e = 208 + 72 * static_cast<std::size_t>(i);
      EXPECT_EQ(std::string(bin.data() + e), names[i]);
      EXPECT_EQ(i32_at(bin, e + 64), next);  // blocks follow one another
      next += i32_at(bin, e + 68);
    }
    // NEW_WORDS: the sentence paper's phone tokens the decoder dictionary did not know.
    seri::str_pair_arr new_words;
    ASSERT_EQ(new_words.unserialize(bin.data() + i32_at(bin, 208 + 64), i32_at(bin, 208 + 68)), 0);
    EXPECT_FALSE(new_words.items.empty());
    for (const auto& [word, prons] : new_words.items) EXPECT_EQ(word, prons);
    // The blocks are language-model resources over the working dictionary: an order-2 forward
    // and an order-3 backward model of the paper's text (its words and the sentence marks).
    const block_model forward = model_of(bin, 280), backward = model_of(bin, 352);
    EXPECT_EQ(forward.order, 2);
    EXPECT_EQ(backward.order, 3);
    EXPECT_GE(forward.unigrams, 3);
    EXPECT_EQ(backward.unigrams, forward.unigrams);
    const std::int32_t text_at = i32_at(bin, 200);
    EXPECT_EQ(text_at, next);
    const std::string tail(bin.data() + text_at, static_cast<std::size_t>(bin_size - 16 - text_at));
    EXPECT_EQ(tail.rfind("[content]\r\nThe cat sat zorp.\r\n[vocabulary]\r\n", 0), 0u) << tail;
    EXPECT_NE(tail.find("cat/k aa t/\r\n"), std::string::npos);
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, bin.data(), static_cast<std::size_t>(bin_size - 16));
    md5_final(&md5);
    EXPECT_EQ(std::string(bin.data() + bin_size - 16, 16), md5_digest(&md5));
    EXPECT_EQ(std::string(words.data(), static_cast<std::size_t>(words_size)), "zorp/z ao r p/\r\n");
  }
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(PaperRoad, ASentencePaperBecomesItsBinaryPaperAndNewWordList) { PEXAPI_ISOLATED(parse_a_sentence_paper()); }

// A paper of three sentences with a linking mark: the module's words in order.
void parse_with_the_real_module() {
  engine_home home;
  add_paper_resources(home);
  ::setenv("FAKE_SPELLSOUND_ANSWERS", "good=g uh d;morning=m ao r n ih ng;tom=t aa m;how=hh aw;are=aa r;you=y uw", 1);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.log();
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const std::string paper = "Good morning, Tom. (c0) How are you?";
  for (int round = 0; round < 2; ++round) {  // a second call on the same instance succeeds too
    SCOPED_TRACE(round);
    std::vector<char> bin(8 << 20), words(1 << 14);
    int bin_size = static_cast<int>(bin.size()), words_size = static_cast<int>(words.size());
    ASSERT_EQ(pxe.pxeParsePaper(h, paper.data(), static_cast<int>(paper.size()), bin.data(), &bin_size, words.data(),
                                &words_size),
              0)
        << home.all_logs();
    ASSERT_EQ(i32_at(bin, 204), 3);
    EXPECT_EQ(std::string(bin.data() + 208), "NEW_WORDS");
    seri::str_pair_arr new_words;
    ASSERT_EQ(new_words.unserialize(bin.data() + i32_at(bin, 208 + 64), i32_at(bin, 208 + 68)), 0);
    // The phone tokens of the paper's words that the decoder dictionary does not hold as words,
    // each once (it holds letters and some phone names: "d", "t", "ng", "aw" ...).
    std::vector<std::string> tokens;
    for (const auto& [token, prons] : new_words.items) tokens.push_back(token);
    EXPECT_EQ(tokens, (std::vector<std::string>{"aa", "ao", "hh", "ih", "uw"}));
    // The words letter-to-sound read: the module's six words of the three sentences.
    EXPECT_EQ(std::string(words.data(), static_cast<std::size_t>(words_size)),
              "are/aa r/\r\ngood/g uh d/\r\nhow/hh aw/\r\nmorning/m ao r n ih ng/\r\ntom/t aa m/\r\nyou/y uw/\r\n");
    const std::int32_t text_at = i32_at(bin, 200);
    const std::string tail(bin.data() + text_at, static_cast<std::size_t>(bin_size - 16 - text_at));
    EXPECT_EQ(tail.rfind("[content]\r\nGood morning, Tom. (c0) How are you?\r\n", 0), 0u) << tail;
  }
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(PaperRoad, TheRealTextModuleFeedsTheBinaryPaper) { PEXAPI_ISOLATED(parse_with_the_real_module()); }

// The shipped package has no paper dictionaries yet: parsing answers 1294.
void shipped_home_lacks_dictionaries() {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  char bin[1024], words[64];
  int n1 = sizeof bin, n2 = sizeof words;
  EXPECT_EQ(pxe.pxeParsePaper(h, "The cat.", 8, bin, &n1, words, &n2), 1294);
  EXPECT_EQ(n1, static_cast<int>(sizeof bin));
  EXPECT_NE(home.all_logs().find("pxe_utility::initialize Cannot find embed_dict_res"), std::string::npos);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(PaperRoad, TheShippedHomeAnswersThatADictionaryIsMissing) { PEXAPI_ISOLATED(shipped_home_lacks_dictionaries()); }

// The letter-to-sound library itself, with the models the build trained: the log shows it loaded
// from bin with both models, and a word no dictionary holds gets its British reading (phones only,
// as the compiler keeps them) in the new-word list and the vocabulary.
void parse_with_the_library() {
  engine_home home((lib_all & ~lib_spellsound) | lib_real_spellsound);
  add_paper_resources(home);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.log();
  const std::string log = home.log();
  // (The engine writes its paths the Windows way.)
  const std::size_t line = log.find("letter-to-sound library ");
  ASSERT_NE(line, std::string::npos) << log;
  const std::string started = log.substr(line, log.find('\n', line) - line);
  const std::string folder = home.root.filename().string();
  EXPECT_NE(started.find(folder + "\\bin/spellsound.dll started with "), std::string::npos) << started;
  EXPECT_NE(started.find(folder + "\\data/en/lts.us and "), std::string::npos) << started;
  EXPECT_NE(started.find(folder + "\\data/en/lts.uk"), std::string::npos) << started;

  // The reading the library gives, as the compiler keeps it.
  void* lib = ::dlopen((home.root / "bin" / "libspellsound.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto get = reinterpret_cast<char* (*)(const char*, char*, const char*)>(::dlsym(lib, "lts_get"));
  ASSERT_NE(get, nullptr);
  char answer[1024];
  std::string pron;
  for (const char* p = get("glimbering", answer, "EN-UK"); *p; ++p)
    if (*p == ' ' || (*p >= 'a' && *p <= 'z')) pron += *p;
  ::dlclose(lib);
  ASSERT_EQ(pron.rfind("g l ih m b", 0), 0u) << answer;

  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const std::string paper = "The cat sat glimbering.";
  std::vector<char> bin(8 << 20), words(256);  // the models span the dictionary's words
  int bin_size = static_cast<int>(bin.size()), words_size = static_cast<int>(words.size());
  ASSERT_EQ(pxe.pxeParsePaper(h, paper.data(), static_cast<int>(paper.size()), bin.data(), &bin_size, words.data(),
                              &words_size),
            0)
      << home.all_logs();
  EXPECT_EQ(std::string(words.data(), static_cast<std::size_t>(words_size)), "glimbering/" + pron + "/\r\n");
  const std::string tail(bin.data() + i32_at(bin, 200), static_cast<std::size_t>(bin_size - 16 - i32_at(bin, 200)));
  EXPECT_NE(tail.find("glimbering/" + pron + "/\r\n"), std::string::npos) << tail;
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(PaperRoad, AWordNoDictionaryHoldsGetsTheLibrarysReading) { PEXAPI_ISOLATED(parse_with_the_library()); }

// Number forecasting on and no given replacement: the paper-text front end, which the interface
// binds at start-up over the home's data/tts file, reads the numbers of a sentence out in words;
// the paper's vocabulary holds their readings. Without the front end's file the same paper fails
// as it did before the front end was bound (17); a paper whose text switches the front end to
// Chinese ("[g1]") leaves the next paper read as English.
void set_number_forecast(engine_home& home) {
  const fs::path unit = home.root / "cfg" / "isu.cfu";
  std::string text = testutil::ReadText(unit);
  const std::string off = "number_forecast = number_forecast_off";
  const std::size_t at = text.find(off);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, off.size(), "number_forecast = number_forecast_on");
  testutil::WriteText(unit.string(), text);
  // The words of the numbers' readings come from the paper dictionary.
  const std::string words =
      "the|dh ax|dh iy\ncat|k ae t\nsat|s ae t\nten|t eh n\nthirty|th er t iy\nmay|m ey\nsecond|s eh k ax n d\n"
      "three|th r iy\n";
  std::ofstream(home.root / "data" / "en" / "dict_embed.txt")
      << "[head]\nname = dict_embed\nres_type = 4\ndata_size = 8\n[data]\n" << words;
  ::setenv("FAKE_SPELLSOUND_ANSWERS", "train=t r ey n;leaves=l iy v z;at=ae t;on=aa n;i=ay;have=hh ae v;apples=ae p ax l z",
           1);
}

struct parsed {
  int code = 0;
  std::string vocabulary;  // the binary paper's text after its "[vocabulary]" line
};

parsed parse_sentence(pexapi_lib& pxe, HPXEINST h, const std::string& paper) {
  std::vector<char> bin(8 << 20), words(1 << 14);
  int bin_size = static_cast<int>(bin.size()), words_size = static_cast<int>(words.size());
  parsed p;
  p.code = pxe.pxeParsePaper(h, paper.data(), static_cast<int>(paper.size()), bin.data(), &bin_size, words.data(),
                             &words_size);
  if (p.code != 0) return p;
  const std::int32_t text_at = i32_at(bin, 200);
  const std::string tail(bin.data() + text_at, static_cast<std::size_t>(bin_size - 16 - text_at));
  const std::size_t v = tail.find("[vocabulary]\r\n");
  if (v != std::string::npos) p.vocabulary = tail.substr(v + 14);
  return p;
}

void parse_numbers_through_the_front_end() {
  engine_home home;
  add_paper_resources(home);
  set_number_forecast(home);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.log();
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const std::string train = "The train leaves at 10:30 on May 2nd.";
  const parsed first = parse_sentence(pxe, h, train);
  ASSERT_EQ(first.code, 0) << home.all_logs();
  // "ten thirty" and "May the second" with their words' readings.
  // (A number's readings are written as the compiler keeps them: each word's after a blank, the
  // readings separated by " | ".)
  EXPECT_NE(first.vocabulary.find("10:30/ t eh n th er t iy/\r\n"), std::string::npos) << first.vocabulary;
  EXPECT_NE(first.vocabulary.find("2nd/ dh ax s eh k ax n d |  dh iy s eh k ax n d/\r\n"), std::string::npos)
      << first.vocabulary;
  // A paper that switches the front end to Chinese, then the first one again: read as English.
  parse_sentence(pxe, h, "I have [g1] 3 apples.");
  const parsed again = parse_sentence(pxe, h, train);
  ASSERT_EQ(again.code, 0) << home.all_logs();
  EXPECT_EQ(again.vocabulary, first.vocabulary);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(PaperRoad, NumbersWithoutAGivenReplacementAreReadByTheFrontEnd) {
  PEXAPI_ISOLATED(parse_numbers_through_the_front_end());
}

void parse_numbers_without_the_front_end() {
  engine_home home;
  add_paper_resources(home);
  set_number_forecast(home);
  fs::remove(home.root / "data" / "tts" / "kvOdrin_TxtFE_EE.irf");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.log();
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  EXPECT_EQ(parse_sentence(pxe, h, "The train leaves at 10:30 on May 2nd.").code, 17);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(PaperRoad, WithoutTheFrontEndsFileNumbersStillFail) { PEXAPI_ISOLATED(parse_numbers_without_the_front_end()); }

}  // namespace
