// The Chinese content parser: study papers with phones or triphones, the front end path over the
// staged resource file, its filter and limits, and the front-end lock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/control/ifaces/speech_helpers_if.h"
#include "tests/engine/text/paper/testutil/main_module.h"
#include "engine/text/textproc/module/node_parser_content_cn.h"
#include "engine/text/textproc/module/parser_base.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"

namespace {

using textproc::node_parser_content_cn;
using textproc_test::int_of;
using textproc_test::package_dictionary;
using textproc_test::package_pinyin;
using textproc_test::paper_reader;
using textproc_test::run_parser;
using textproc_test::text_of;
using textproc_test::world;
using strings = std::vector<std::string>;

// GBK characters.
const std::string ni = "\xC4\xE3", hao = "\xBA\xC3", shi = "\xCA\xC0", jie = "\xBD\xE7", hua = "\xBB\xA8",
                  er = "\xB6\xF9", kai = "\xBF\xAA", zhong = "\xD6\xD0", guo = "\xB9\xFA", ren = "\xC8\xCB",
                  min = "\xC3\xF1", full_stop = "\xA1\xA3", comma = "\xA3\xAC";

// One syllable per line, without tone, then its initial and final separated by tabs. "er" has no
// initial of its own and carries XX in that place, which still counts as a phone.
const char k_syllables[] =
    "ni\tn\ti\nhao\th\tao\nshi\tsh\tiii\njie\tj\tie\nhua\th\tua\ner\tXX\ter\nkai\tk\tai\nzhong\tzh\tong\n"
    "guo\tg\tuo\nren\tr\ten\nmin\tm\tin\nma\tm\ta\n";

// The process's front-end lock, published on module "main" by the first test that needs it.
pexa::ctts_helper_imp& published_helper() {
  // Static because its address stays published for the rest of the process, long after the test
  // that first asked for it.
  static pexa::ctts_helper_imp helper;
  static const bool once = [] {
    // Converted to the interface before publishing, since a pointer to the base can differ from a
    // pointer to the object, and whoever looks it up by this name expects the interface.
    paper_test::publish(pexa::ctts_helper::if_name(), static_cast<pexa::ctts_helper*>(&helper));
    return true;
  }();
  (void)once;
  return helper;
}

// The staged front end resource file linked below the world's home.
void stage_front_end(world& w) {
  // The results of mkdir are ignored because the directories may already exist. The link is
  // checked, but a failed ASSERT in a helper only returns from the helper, so the calling test
  // would go on.
  const std::string dir = w.folder() + "/data";
  ::mkdir(dir.c_str(), 0755);
  ::mkdir((dir + "/tts").c_str(), 0755);
  const std::string staged = std::string(VEK_ENGINE_HOME) + "/data/tts/" + textproc::k_front_resource_name;
  ASSERT_EQ(::symlink(staged.c_str(), (dir + "/tts/" + textproc::k_front_resource_name).c_str()), 0);
}

// Gathers the syllables of the whole element across its sentences and words, so the positions the
// tests use run through the entire paper.
std::vector<DOMElement*> sylls_of(const paper_reader& r) { return r.below(r.element("content_cn"), "syll"); }

TEST(CnContent, ToneTextAndLowerCasedSymbol) {
  struct row {
    const char *pinyin, *symbol, *tone;
  };
  // Tones 1 to 4 keep their number, while 5, 0 and a missing digit all become TONE0. The tone is
  // taken from the symbol after lower-casing, as the parser writes it.
  for (const row& r : {row{"hao3", "hao3", "TONE3"}, row{"Zhong1", "zhong1", "TONE1"}, row{"ma5", "ma5", "TONE0"},
                       row{"ma", "ma", "TONE0"}, row{"er0", "er0", "TONE0"}, row{"LV4", "lv4", "TONE4"}}) {
    EXPECT_EQ(textproc::lower_symbol(r.pinyin), r.symbol) << r.pinyin;
    EXPECT_EQ(textproc::tone_text(r.symbol), r.tone) << r.pinyin;
  }
}

TEST(CnContent, MissingResourceFailsInit) {
  // The two modes use different resources, the pinyin table for phones and the dictionary for
  // triphones, so each has to fail by itself when its own is absent.
  for (const bool triphone : {false, true}) {
    world w;
    world::set(w.own, "node\\content_cn", "is_triphone", triphone ? "true" : "false");
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    node_parser_content_cn p;
    EXPECT_EQ(run_parser(m, p, "content_cn", ni + "\nni3"), 1281);
    // A resource of another kind under the name counts as missing.
    package_dictionary wrong(m, "pinyin_cn", "ni|n i\n");
    // Together with the line above, each name now carries the kind of resource that belongs to the
    // other, so whichever mode is on finds the wrong one.
    package_pinyin wrong_dict(m, "dict_cn", k_syllables);
    node_parser_content_cn q;
    EXPECT_EQ(run_parser(m, q, "content_cn", ni + "\nni3"), 1281);
  }
}

TEST(CnContent, StudyPaperWithPhones) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  package_pinyin py(m, "pinyin_cn", k_syllables);
  ASSERT_EQ(py.loaded(), 0);
  node_parser_content_cn p;
  // Lines come in pairs, characters and then pinyin. Bars separate words in the first and
  // syllables in the second, so the two-character word takes "ni3" and "hao3". "hua1r" stands for
  // two syllables, hua1 and er0, which match the two characters of its word.
  ASSERT_EQ(run_parser(m, p, "content_cn",
                       "#!paper!#\n#end#\n" + ni + hao + "|" + shi + "\nni3|hao3|shi4\n" + kai + "|" + hua + er +
                           "\nkai1|hua1r\n"),
            0);
  EXPECT_TRUE(p.is_study());
  const paper_reader r(m.paper_info());
  DOMElement* node = r.element("content_cn");
  // A study paper is described by its parts and sentences alone, so the element itself gets no
  // content value.
  EXPECT_FALSE(textproc_test::has_value(node, "content"));
  const auto parts = r.below(node, "part");
  ASSERT_EQ(parts.size(), 2u);
  const auto sentences = r.below(node, "sentence");
  ASSERT_EQ(sentences.size(), 2u);
  // The bars are gone from the sentence text.
  EXPECT_EQ(text_of(sentences[1], "content"), kai + hua + er);
  EXPECT_EQ(int_of(sentences[1], "index"), 1);
  EXPECT_EQ(r.contents(node, "word"), (strings{ni + hao, shi, kai, hua + er}));
  const auto words = r.below(node, "word");
  EXPECT_EQ(text_of(words[0], "symbol"), "ni3hao3");
  EXPECT_EQ(int_of(words[0], "is_single_syll_word"), 0);
  EXPECT_EQ(int_of(words[1], "is_single_syll_word"), 1);
  // Word indexes run on through the paper instead of restarting with each sentence: this is the
  // second word of the second sentence.
  EXPECT_EQ(int_of(words[3], "index"), 3);
  // The r ending is written out as a syllable er0, so the symbol differs from the pinyin that was
  // given.
  EXPECT_EQ(text_of(words[3], "symbol"), "hua1er0");
  const auto sylls = sylls_of(r);
  ASSERT_EQ(sylls.size(), 6u);
  DOMElement* h = sylls[1];
  EXPECT_EQ(text_of(h, "content"), hao);
  EXPECT_EQ(text_of(h, "symbol"), "hao3");
  EXPECT_EQ(text_of(h, "tone"), "TONE3");
  EXPECT_EQ(int_of(h, "index"), 1);
  EXPECT_EQ(int_of(h, "fuzzy_phone_count"), 2);
  EXPECT_EQ(text_of(h, "word_symbol"), "ni3hao3");
  EXPECT_EQ(text_of(h, "word_content"), ni + hao);
  // This syllable ends its word but not its sentence, so the flag refers to the sentence.
  // Syllables 2 and 5 are the ones that close the two sentences.
  EXPECT_EQ(int_of(h, "is_last_syllable"), 0);
  EXPECT_EQ(int_of(sylls[2], "is_last_syllable"), 1);
  EXPECT_EQ(int_of(sylls[5], "is_last_syllable"), 1);
  EXPECT_EQ(int_of(sylls[5], "sent_index"), 1);
  EXPECT_EQ(text_of(sylls[5], "tone"), "TONE0");
  const auto phones = r.contents(h, "phone");
  EXPECT_EQ(phones, (strings{"h", "ao"}));
  // The final carries the tone of its syllable.
  EXPECT_EQ(text_of(r.below(h, "phone")[1], "tone"), "TONE3");
  EXPECT_EQ(r.contents(sylls[5], "phone"), (strings{"XX", "er"}));
}

TEST(CnContent, StudyWordWithUnknownSyllableIsLeftOut) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // The table lacks "hao", the middle word of the paper below, so a gap opens between two known
  // words.
  package_pinyin py(m, "pinyin_cn", "ni\tn\ti\nshi\tsh\tiii\n");
  node_parser_content_cn p;
  ASSERT_EQ(run_parser(m, p, "content_cn", ni + "|" + hao + "|" + shi + "\nni3|hao3|shi4"), 0);
  const paper_reader r(m.paper_info());
  const auto words = r.below(r.element("content_cn"), "word");
  ASSERT_EQ(words.size(), 2u);
  // The later word keeps its own character and syllable.
  EXPECT_EQ(text_of(words[1], "content"), shi);
  // Indexes close up over the word left out: the third word of the input is written with index 1.
  EXPECT_EQ(int_of(words[1], "index"), 1);
  const auto sylls = sylls_of(r);
  ASSERT_EQ(sylls.size(), 2u);
  EXPECT_EQ(text_of(sylls[1], "content"), shi);
  EXPECT_EQ(text_of(sylls[1], "symbol"), "shi4");
  EXPECT_EQ(int_of(sylls[1], "word_index"), 1);
  // Here words are counted as in the input, not as written, so the dropped word is still number 1.
  // Index 3 lies past the three words and yields false.
  EXPECT_TRUE(p.word_syllables_known(0, 0));
  EXPECT_FALSE(p.word_syllables_known(0, 1));
  EXPECT_FALSE(p.word_syllables_known(0, 3));
}

TEST(CnContent, StudyPaperWithTriphones) {
  world w;
  world::set(w.own, "node\\content_cn", "is_triphone", "true");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // Unlike the pinyin table, the entries carry the tone digit, so the r ending needs an entry of
  // its own under "er0".
  package_dictionary dict(m, "dict_cn", "ni3|n_i3 i3\nhao3|h ao3\nhua1|h ua1\ner0|er0\n");
  ASSERT_EQ(dict.loaded(), 0);
  node_parser_content_cn p;
  ASSERT_EQ(run_parser(m, p, "content_cn", ni + hao + "|" + hua + er + "\nni3|hao3|hua1r"), 0);
  const paper_reader r(m.paper_info());
  const auto words = r.below(r.element("content_cn"), "word");
  // In this mode a word element holds a single character, so two words of two characters give four
  // elements. The syllables below still name the whole word in word_symbol.
  ASSERT_EQ(words.size(), 4u);  // one per character
  EXPECT_EQ(text_of(words[1], "content"), hao);
  EXPECT_EQ(int_of(words[1], "global_index"), 1);
  EXPECT_EQ(int_of(words[1], "index"), 1);
  EXPECT_EQ(text_of(words[0], "tone"), "TONE3");
  // The count follows the triphones of the entry: "n_i3 i3" has two.
  EXPECT_EQ(int_of(words[0], "fuzzy_phone_count"), 2);
  const auto sylls = sylls_of(r);
  ASSERT_EQ(sylls.size(), 4u);
  EXPECT_EQ(text_of(sylls[0], "tri_symbol"), "n_i3 i3");
  EXPECT_EQ(text_of(sylls[0], "word_symbol"), "ni3hao3");
  EXPECT_EQ(int_of(sylls[0], "is_erhua_syll_word"), 0);
  // Both syllables of the word carry the flag, the one before the r ending as well as the ending
  // itself.
  EXPECT_EQ(int_of(sylls[2], "is_erhua_syll_word"), 1);
  EXPECT_EQ(int_of(sylls[3], "is_erhua_syll_word"), 1);
  EXPECT_TRUE(r.below(sylls[0], "phone").empty());
  // A syllable the dictionary lacks fails the element.
  node_parser_content_cn q;
  // This differs from the phone mode above, where a word with an unknown syllable is dropped and
  // the rest of the paper is kept.
  EXPECT_EQ(run_parser(m, q, "content_cn", shi + "\nshi4"), 28682);
}

TEST(CnContent, StudyStepFailures) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  package_pinyin py(m, "pinyin_cn", k_syllables);
  // Marked study papers: nothing after the header, a syllable without tone, a missing syllable.
  for (const std::string& body : {std::string(), ni + "\nni", ni + hao + "\nni3"}) {
    // A new parser for each body, so that nothing read from the previous one can hide a failure.
    node_parser_content_cn p;
    EXPECT_EQ(run_parser(m, p, "content_cn", "#!paper!#\n#end#\n" + body), 28682);
    // The header alone decides that this is a study paper, and the failure does not undo it.
    EXPECT_TRUE(p.is_study());
  }
}

// ---- front end path ------------------------------------------------------------------------------

TEST(CnContent, FilterKeepsCharactersAndMarks) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  package_pinyin py(m, "pinyin_cn", k_syllables);
  node_parser_content_cn p;
  // The filter is called directly here, without a run, so the parser has to be given its context
  // first. The paper type that selects the limits below is read from there.
  p.set_parser(&m.context());
  p.set_content(zhong + "abc12" + comma + "\xA3\xA8" + guo + "?;\t" + full_stop);
  std::string out;
  ASSERT_EQ(p.filter_for_front_end(out), 0);
  // Letters, digits, the tab and the \xA3\xA8 mark are gone, while the two-byte comma and full
  // stop and the plain "?" and ";" remain.
  EXPECT_EQ(out, zhong + comma + guo + "?;" + full_stop);

  struct row {
    int type;
    int hanzi;
    int letters;
    int code;
  };
  // The rows sit on both sides of the limits: 1000 characters for type 1, 200 for type 8 and 10000
  // letters for type 6. Type 3 accepts 5000 characters with 20000 letters. Five letters without a
  // single character fail for type 6, although they are far below its limit.
  for (const row& r : {row{1, 1000, 0, 0}, row{1, 1001, 0, 28682}, row{6, 0, 5, 28682}, row{6, 1, 10000, 0},
                       row{6, 1, 10001, 28682}, row{8, 200, 0, 0}, row{8, 201, 0, 28682}, row{7, 1, 5001, 28682},
                       row{3, 5000, 20000, 0}}) {
    // Type and character count are packed into one number, so type 8 with 201 characters shows as
    // 800201. The letter count is not part of it, and the two rows with 10000 and 10001 letters
    // show the same trace.
    SCOPED_TRACE(r.type * 100000 + r.hanzi);
    // The same parser and context serve all rows, so the filter has to read the type at each call.
    m.context().set_paper_type(r.type);
    std::string text;
    for (int i = 0; i < r.hanzi; ++i) text += zhong;
    text += std::string(static_cast<std::size_t>(r.letters), 'a');
    p.set_content(text);
    EXPECT_EQ(p.filter_for_front_end(out), r.code);
  }
}

TEST(CnContent, FrontEndPathWritesWordsSyllablesAndPhones) {
  // The parser needs the front-end lock on this path, so it must be published before the run.
  published_helper();
  // Both types must give the same sentences, syllables and phones. They differ only in the
  // single-syllable flag checked at the end of the loop.
  for (const int type : {6, 8}) {
    world w;
    stage_front_end(w);
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    m.context().set_paper_type(type);
    package_pinyin py(m, "pinyin_cn", k_syllables);
    node_parser_content_cn p;
    ASSERT_EQ(run_parser(m, p, "content_cn", zhong + guo + ren + min + full_stop + ni + full_stop), 0);
    EXPECT_FALSE(p.is_study());
    const paper_reader r(m.paper_info());
    const auto sentences = r.below(r.element("content_cn"), "sentence");
    ASSERT_EQ(sentences.size(), 2u);
    // The full stop ends the sentence and is not part of its content.
    EXPECT_EQ(text_of(sentences[0], "content"), zhong + guo + ren + min);
    const auto sylls = sylls_of(r);
    ASSERT_EQ(sylls.size(), 5u);
    strings symbols, tones, contents;
    for (DOMElement* s : sylls) {
      symbols.push_back(text_of(s, "symbol"));
      tones.push_back(text_of(s, "tone"));
      contents.push_back(text_of(s, "content"));
      EXPECT_EQ(r.below(s, "phone").size(), 2u);
      EXPECT_EQ(int_of(s, "fuzzy_phone_count"), 2);
    }
    // The input holds characters only, so these symbols and their tone digits come from the front
    // end, and the tones below are derived from them.
    EXPECT_EQ(symbols, (strings{"zhong1", "guo2", "ren2", "min2", "ni3"}));
    EXPECT_EQ(tones, (strings{"TONE1", "TONE2", "TONE2", "TONE2", "TONE3"}));
    EXPECT_EQ(contents, (strings{zhong, guo, ren, min, ni}));
    EXPECT_EQ(r.contents(sylls[0], "phone"), (strings{"zh", "ong"}));
    EXPECT_EQ(text_of(sylls[0], "sent_content"), zhong + guo + ren + min);
    // The fourth syllable closes the first sentence although another sentence follows.
    EXPECT_EQ(int_of(sylls[3], "is_last_syllable"), 1);
    EXPECT_NE(int_of(sylls[0], "lv3_score"), -1);  // the first syllable of a phrase has its score
    // One-character words are single-syllable words except on single-word papers.
    const auto words = r.below(sentences[1], "word");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(int_of(words[0], "is_single_syll_word"), type == 8 ? 0 : 1);
    EXPECT_EQ(int_of(r.below(sentences[0], "word")[0], "is_single_syll_word"), 0);
  }
}

TEST(CnContent, FrontEndPathWithTriphonesHasNoPhones) {
  published_helper();
  world w;
  stage_front_end(w);
  world::set(w.own, "node\\content_cn", "is_triphone", "true");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // The dictionary has no entry for the second character of the text, yet the run succeeds. On a
  // study paper a syllable missing here fails the element.
  package_dictionary dict(m, "dict_cn", "ni3|n i3\n");
  node_parser_content_cn p;
  ASSERT_EQ(run_parser(m, p, "content_cn", ni + hao + full_stop), 0);
  const paper_reader r(m.paper_info());
  const auto sylls = sylls_of(r);
  ASSERT_EQ(sylls.size(), 2u);
  for (DOMElement* s : sylls) {
    EXPECT_TRUE(r.below(s, "phone").empty());
    // Tone and phone count are absent rather than empty or zero, so a reader has to check for them
    // before using them.
    EXPECT_FALSE(textproc_test::has_value(s, "tone"));
    EXPECT_FALSE(textproc_test::has_value(s, "fuzzy_phone_count"));
  }
}

TEST(CnContent, FrontEndFailures) {
  pexa::ctts_helper_imp& helper = published_helper();
  struct row {
    const char* what;
    bool staged;
    int type;
    std::string text;
    int code;
  };
  // One character more than type 1 allows, so the filter refuses the text before any resource file
  // is needed, and the row can leave it unstaged.
  std::string many;
  for (int i = 0; i < 1001; ++i) many += zhong;
  std::string long_text;
  for (int i = 0; i < 2100; ++i) long_text += zhong;  // 4,200 bytes: more than the front end takes
  // Each row stops the run at a later stage: opening the resource file, the filter, the front end
  // itself and finally the phone lookup. Between them they cover the early exits with respect to
  // the lock.
  const row rows[] = {
      {"missing resource file", false, 6, zhong + full_stop, -1},
      {"too many hanzi before the front end", false, 1, many, 28682},
      {"refused by the front end", true, 3, long_text, 28682},
      {"syllable without phones", true, 6, zhong + full_stop, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    world w;
    if (r.staged) stage_front_end(w);
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    m.context().set_paper_type(r.type);
    // Two rows expect -1, and the staged flag tells them apart. Only the staged one gets a table
    // without "zhong", so that its run passes the front end and then finds no phones.
    package_pinyin py(m, "pinyin_cn", r.code == -1 && r.staged ? "ni\tn\ti\n" : k_syllables);
    node_parser_content_cn p;
    EXPECT_EQ(run_parser(m, p, "content_cn", r.text), r.code);
    if (r.code == 28682)
      EXPECT_TRUE(paper_reader(m.paper_info()).below(paper_reader(m.paper_info()).element("content_cn"), "part").empty());
    // Every path leaves the lock: another thread can take it.
    auto other = std::async(std::launch::async, [&helper] {
      // The lock is taken on a second thread, because a lock that admits its own holder again
      // would hide a missing leave() if this thread tried it.
      helper.enter();
      helper.leave();
    });
    // The time limit turns a lock that was left held into a failed expectation here.
    EXPECT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
}

TEST(CnContent, AnalysisWaitsForTheLock) {
  pexa::ctts_helper_imp& helper = published_helper();
  world w;
  stage_front_end(w);
  std::string out;
  // Atomic because it is read here while the other thread may be writing it. The output string
  // needs no such care, as it is read only after join().
  std::atomic<bool> done{false};
  // Taken before the thread starts, so the analysis cannot get in first.
  helper.enter();
  std::thread t([&] {
    node_parser_content_cn::run_front_end(w.folder() + "/./data/tts/", out, &helper, (ni + full_stop).c_str());
    done = true;
  });
  // The pause gives the analysis time to finish if it ignored the lock. A thread that starts late
  // leaves the flag false as well, so a slow machine cannot make the check fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done.load());  // it cannot finish while the lock is held here
  // Released before join(), or the two threads would wait for each other for good.
  helper.leave();
  t.join();
  EXPECT_TRUE(done.load());
  EXPECT_NE(out.find("<stree>"), std::string::npos);
}

// The module with engine type CN on a paper: the shipped pinyin resource (as staged for package
// "en") and the staged front end resource file.
TEST(CnContent, ChinesePaperThroughTheModuleWithShippedData) {
  published_helper();
  world w;
  stage_front_end(w);
  // The engine type and the necessary node are set in the configuration before the module is made
  // and initialised, so that the paper run picks the Chinese content parser.
  world::set(w.own, "param", "engine_type", "CN");
  world::set(w.own, "param\\pt_necessary_node", "pt_content", "content_cn");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  const std::string shipped = testutil::ReadText(std::string(VEK_ENGINE_HOME) + "/data/en/pinyin_res.txt");
  // Everything up to and including the "[data]" line is cut off, 7 characters with its line end,
  // because the helper package takes only the entry lines.
  const std::string lines = shipped.substr(shipped.find("[data]\n") + 7);
  package_pinyin py(m, "pinyin_cn", lines);
  ASSERT_EQ(py.loaded(), 0);
  ASSERT_EQ(textproc_test::run_paper(w, m, zhong + guo + ren + min + full_stop), 0);
  const paper_reader r(m.paper_info());
  const auto sylls = sylls_of(r);
  ASSERT_EQ(sylls.size(), 4u);
  strings symbols, tones, phones;
  for (DOMElement* s : sylls) {
    symbols.push_back(text_of(s, "symbol"));
    tones.push_back(text_of(s, "tone"));
    // The phones of all syllables go into one list, so a single comparison checks their order
    // across syllables and the split into initial and final.
    for (const std::string& ph : r.contents(s, "phone")) phones.push_back(ph);
  }
  EXPECT_EQ(symbols, (strings{"zhong1", "guo2", "ren2", "min2"}));
  EXPECT_EQ(tones, (strings{"TONE1", "TONE2", "TONE2", "TONE2"}));
  EXPECT_EQ(phones, (strings{"zh", "ong", "g", "uo", "r", "en", "m", "in"}));
  // A study paper through the same module object.
  ASSERT_EQ(m.reset(), 0);
  // After the reset the same module takes a paper of the other kind, so nothing of the first one,
  // neither its text nor its choice of the front end path, may remain.
  ASSERT_EQ(textproc_test::run_paper(w, m, "#!paper!#\n#end#\n" + ni + hao + "\nni3|hao3"), 0);
  EXPECT_EQ(paper_reader(m.paper_info()).contents(paper_reader(m.paper_info()).element("content_cn"), "word"),
            strings{ni + hao});
}

// The suffix DeathTest makes googletest run this suite ahead of the others.
TEST(CnContentDeathTest, NoFrontEndLockFails) {
  // In this style the child starts the test program anew and runs only this test, so the helper
  // other tests publish is not there. A plain fork would copy whatever the parent had already
  // published. The child exits with 0 for the expected 0x80000000, 1 for another result and 2 if
  // the module does not start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process in which nothing published "tts_helper".
  EXPECT_EXIT(
      {
        world w;
        auto& m = w.make();
        if (m.init() != 0) std::_Exit(2);
        package_pinyin py(m, "pinyin_cn", k_syllables);
        node_parser_content_cn p;
        std::_Exit(run_parser(m, p, "content_cn", zhong + full_stop) == static_cast<int>(0x80000000) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
