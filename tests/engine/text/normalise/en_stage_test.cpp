/*
 * Drives the English stage at three depths: utterance helpers called directly, a stage over a
 * twelve-word lexicon built in memory, and the whole front end over the staged resource file.
 * Words go through the stage's calls into a buffer, are scanned into an utterance record, and come
 * out through unit emitters. In the first fixture those emitters are replaced by recorders, so
 * tests compare pronunciation strings range by range. The last fixture keeps the real emitters and
 * listens on the caller's unit callback instead. The recorders and the callback target are static
 * state, so each run has to clear or set them before text is processed.
 */
#include "engine/text/normalise/en_stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/en_pos.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"
#include "tools/feres/enlex.h"
#include "tools/feres/feres.h"

namespace {

using fe_test::gbk;

constexpr const char* main_id = "{4b8b5553-fb88-41af-abfb-20a87409471f}";
// Unlike the lexicon, which is a top-level section of the container, the sections under this id
// and the next go inside the speaker's own container.
constexpr const char* marker_id = "{f2f9558c-4c2c-4326-b483-723430b30cb1}";
constexpr const char* pattern_table_id = "{da641651-6489-445c-9c18-191aefdcc874}";

// The stresses string has one letter per syllable: "ya" for apple is a stressed syllable followed
// by an unstressed one, and "a" alone makes the word come out with stress 0.
feres::lex_entry word(const std::string& letters, std::vector<const char*> phones, const std::string& stresses) {
  feres::lex_entry e;
  e.letters = letters;
  for (const char* p : phones) e.phones.push_back(static_cast<std::uint8_t>(feres::en_phone_number(p)));
  e.pattern = feres::stress_pattern_of(stresses);
  return e;
}

std::vector<feres::lex_entry> words() {
  return {word("i", {"ay"}, "y"),
          word("ate", {"ey", "t"}, "y"),
          word("saw", {"s", "ao"}, "y"),
          word("the", {"dh", "ax"}, "a"),
          word("an", {"ae", "n"}, "y"),
          word("and", {"ae", "n", "d"}, "y"),
          word("apple", {"ae", "p", "ax", "l"}, "ya"),
          word("cat", {"k", "ae", "t"}, "y"),
          word("you", {"y", "uw"}, "y"),
          word("me", {"m", "iy"}, "y"),
          word("good", {"g", "uh", "d"}, "y"),
          word("morning", {"m", "ao", "r", "n", "ih", "ng"}, "ya")};
}

// Builds a pattern section: eight header bytes with the entry count in byte 6, then per entry the
// head, one length byte per part, and the part texts. The number of parts is not stored, so it has
// to follow from the head; the tests give heads 0 and 2 one part and head 6 two. Counts and
// lengths must fit in a byte. A single entry {0, "good morning"} takes 8 + 1 + 1 + 12 = 22 bytes.
std::vector<std::uint8_t> pattern_table(const std::vector<std::pair<int, std::vector<std::string>>>& entries) {
  std::vector<std::uint8_t> t = {1, 1, 0, 0, 0, 0, static_cast<std::uint8_t>(entries.size()), 0};
  for (const auto& [head, parts] : entries) {
    t.push_back(static_cast<std::uint8_t>(head));
    for (const auto& p : parts) t.push_back(static_cast<std::uint8_t>(p.size()));
    for (const auto& p : parts) t.insert(t.end(), p.begin(), p.end());
  }
  return t;
}

// The unit emitters' place: records each range and the pronunciation of each word in it.
struct recording_emitters {
  // Static because the emitter table holds plain function pointers with no place for a fixture.
  // One inner list is opened per begin call, so an utterance that sends nothing leaves no list at
  // all, not an empty one.
  static inline std::vector<std::vector<std::string>> ranges;
  static inline int emitted = 0;
  static void begin(tfe_env*, voice_resources*, unit_adapter*, void*, int, int) { ranges.emplace_back(); }
  static void emit(tfe_env*, voice_resources*, unit_adapter*, void*, int, int) { ++emitted; }
  // Turns the units from first_unit to bound, bound included, into one string per word. It appends
  // to the list that begin opened, so it relies on begin having run for the same range.
  static void end(tfe_env*, voice_resources*, unit_adapter* a, void*, int bound) {
    for (int i = a->first_unit; i <= bound; ++i) {
      // A word is handled once, at its last unit; units with the value 255 belong to no recorded
      // word.
      if (a->value(a, i) == 255 || !a->last_of_word(a, i)) continue;
      const int w = a->word_of_unit(a, i);
      // Walks back to the word's first unit, so a word of several units is asked for as one
      // stretch. The test against first_unit keeps the walk inside the range.
      int first = i;
      while (first > a->first_unit && a->word_of_unit(a, first - 1) == w) --first;
      char buffer[128];
      // The returned count sets the string's length, so nothing here depends on a terminating
      // zero.
      const int n = a->pronunciation(a, first, i - first + 1, buffer, sizeof buffer);
      ranges.back().emplace_back(buffer, static_cast<std::size_t>(n));
    }
  }
  static inline const fe_unit_emitters table{&begin, &emit, &end};
};

// Base for tests that watch the unit emitters. It creates no instance by itself: a test calls
// make(), possibly with extra speaker sections, and a derived fixture loads its own file.
struct english_fixture : ::testing::Test {
  // Copy of the global makers taken before SetUp changes them. TearDown puts it back, otherwise
  // later tests in the same process, such as those that use the real emitters, would still get the
  // recorders.
  fe_component_makers saved = fe_makers;
  fe_test::memory_file file;
  fe_test::work_area work{1000000};  // both stages hold the letter-to-sound trees
  tfe_instance* handle = nullptr;
  std::string text;

  void SetUp() override {
    fe_makers.unit_emitters = &recording_emitters::table;
    recording_emitters::ranges.clear();
    recording_emitters::emitted = 0;
  }
  void TearDown() override {
    // The handle is still null when a test stopped before creating the instance. Destroying comes
    // before the makers are restored, so the instance goes away under the same makers it was
    // created with.
    if (handle != nullptr) tfe_destroy(handle);
    fe_makers = saved;
  }
  // Returns void because the ASSERT macros leave a function with a plain return. Extra sections
  // are added after the two the speaker already has.
  void make(std::vector<feres::section> speaker_extra = {}) {
    std::vector<std::uint8_t> lexicon;
    std::string error;
    ASSERT_TRUE(feres::lexicon_main_bytes(words(), lexicon, error)) << error;
    std::vector<feres::section> speaker = {
        fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}", {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0}),
        fe_test::data_section(marker_id, {0, 0, 0, 0})};
    for (auto& s : speaker_extra) speaker.push_back(std::move(s));
    file.bytes = feres::container({fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
                                   fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
                                   fe_test::container_section(fe_test::speaker3, speaker),
                                   fe_test::data_section(main_id, lexicon)});
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
  }
  en_factory* factory() { return reinterpret_cast<en_factory*>(handle->en_stage); }
  // A fresh English instance, begun.
  en_instance* instance() {
    // Call 2 on the stage makes an instance and call 1 on the instance begins it. After that, call
    // 2 gives text, call 3 ends the sentence and call 0 closes the instance, so whoever asks for
    // one here finishes with call 0.
    auto* s = reinterpret_cast<en_instance*>(fe_call(handle->env, handle->en_stage, 2));
    fe_call(handle->env, s, 1, 0, 0);
    return s;
  }
  // Pointer and length travel as plain words and the stage's answer is dropped; tests that check
  // the answer use fe_call directly.
  void give(en_instance* s, int kind, const std::string& t) {
    fe_call(handle->env, s, 2, kind, reinterpret_cast<fe_word>(t.data()), static_cast<fe_word>(t.size()));
  }
  // The pronunciations of every range sent for a sentence of words.
  std::vector<std::vector<std::string>> sentence(const std::vector<std::string>& ws) {
    recording_emitters::ranges.clear();
    en_instance* s = instance();
    for (const auto& w : ws) give(s, 4, w);
    fe_call(handle->env, s, 3);
    fe_call(handle->env, s, 0);
    // Returns a copy of the static list, so a later sentence may clear it without changing a
    // result already taken.
    return recording_emitters::ranges;
  }
};

TEST_F(english_fixture, WeakFormsOfFunctionWords) {
  make();
  using r = std::vector<std::vector<std::string>>;
  // The lexicon has "dh ax" for the; before the vowel of apple it becomes "dh ih", before the k of
  // cat it stays. The string has one group and one stress digit per word, so the two syllables of
  // apple still read as "((ae p ax l)1)".
  EXPECT_EQ(sentence({"I", "ate", "the", "apple"}), (r{{"((ay)1)", "((ey t)1)", "((dh ih)0)", "((ae p ax l)1)"}}));
  EXPECT_EQ(sentence({"I", "saw", "the", "cat"}), (r{{"((ay)1)", "((s ao)1)", "((dh ax)0)", "((k ae t)1)"}}));
  // Only the vowel of an changes, from ae to ax; its stress digit stays 1.
  EXPECT_EQ(sentence({"I", "saw", "an", "apple"}), (r{{"((ay)1)", "((s ao)1)", "((ax n)1)", "((ae p ax l)1)"}}));
  EXPECT_EQ(sentence({"the", "apple"}), (r{{"((dh ax)0)", "((ae p ax l)1)"}}));  // the first word keeps its form
  EXPECT_EQ(sentence({"blorf"}), (r{{"((b l ah r f)0)"}}));  // unknown: letter-to-sound, one syllable
  EXPECT_EQ(sentence({"BBC"}), (r{{"((b iy b iy s iy)1)"}}));  // an acronym is spelt
}

TEST_F(english_fixture, AndBeforeAPhraseBoundaryKeepsItsFullForm) {
  make();
  en_factory* f = factory();
  en_instance* s = instance();
  utterance* u = &s->utt;
  const std::string t = "you and me";
  // Scans straight into the instance's record instead of giving words, so the boundary level can
  // be set by hand before the weak forms are applied.
  ASSERT_EQ(en_scan_sentence(handle->env, &f->sentence, u, t.data(), static_cast<int>(t.size())), 3);
  // The boundary case has to come first: en_weak_forms changes the phones in place, and once the
  // vowel is ax the full form could no longer be seen to survive.
  u->syllables[u->words[1].first_syllable].level = 4;
  en_weak_forms(u);
  EXPECT_EQ(phone_name(u->phones[u->words[1].first_phone]), std::string("ae"));
  u->syllables[u->words[1].first_syllable].level = 2;
  en_weak_forms(u);
  EXPECT_EQ(phone_name(u->phones[u->words[1].first_phone]), std::string("ax"));
  // Whatever weakening does to the phones of and, the next word's first_phone must still lead to
  // its own m.
  EXPECT_EQ(u->phones[u->words[2].first_phone], feres::en_phone_number("m"));
  fe_call(handle->env, s, 0);
}

TEST_F(english_fixture, SentenceBufferLimitsAndSymbols) {
  make();
  en_instance* s = instance();
  const std::string a(100, 'a');
  give(s, 4, a);
  give(s, 4, a);
  // Two words of 100 bytes and one separator between them: 201.
  EXPECT_EQ(s->length, 201);
  // 201 + 1 + 100 is 302, past the limit, so the third word starts a new buffer with no separator
  // in front of it.
  give(s, 4, std::string(100, 'b'));  // would pass 255 bytes: the first sentence ends
  EXPECT_EQ(std::string(s->buffer, static_cast<std::size_t>(s->length)), std::string(100, 'b'));
  fe_call(handle->env, s, 3);
  give(s, 4, "well");
  // The two-byte full-width hyphen is stored as a single "-" and joins its neighbours without
  // blanks, on both sides; the full-width asterisk likewise becomes "*".
  give(s, 2, gbk("－"));
  give(s, 4, "known");
  give(s, 2, gbk("＊"));
  EXPECT_EQ(std::string(s->buffer, static_cast<std::size_t>(s->length)), "well-known*");
  // An answer of 0 means the stage does not take the text, which here goes for a full-width comma
  // and a Chinese character; -1 means it was taken.
  EXPECT_EQ(fe_call(handle->env, s, 2, 2, reinterpret_cast<fe_word>("\xa3\xac"), 2), 0);  // a comma is not English
  EXPECT_EQ(fe_call(handle->env, s, 2, 3, reinterpret_cast<fe_word>("\xc4\xe3"), 2), 0);
  EXPECT_EQ(fe_call(handle->env, s, 2, 4, reinterpret_cast<fe_word>(""), 0), -1);  // empty: taken, no effect
  // Ends "well-known*" so that the next word meets an empty buffer; 300 bytes then split into 255
  // and the 45 checked below.
  fe_call(handle->env, s, 3);
  give(s, 4, std::string(300, 'c'));  // longer than the buffer: a sentence of 255 bytes, then the rest
  EXPECT_EQ(s->length, 45);
  fe_call(handle->env, s, 0);
}

TEST_F(english_fixture, ScoresNeedTheLexiconAndTheVoiceMarker) {
  make();
  tfe_env* env = handle->env;
  EXPECT_EQ(fe_call(env, handle->en_stage, 1, 13, 0), 3);
  EXPECT_EQ(fe_call(env, handle->en_stage, 1, 12, 0), 0);
  // The value is passed in the upper 16 bits of the argument: 17 scores 3 and 16 scores 0.
  EXPECT_EQ(fe_call(env, handle->en_stage, 1, 11, 17 << 16), 3);
  EXPECT_EQ(fe_call(env, handle->en_stage, 1, 11, 16 << 16), 0);
  // The marker was put into one speaker's container only, the one that index 2 finds, so the same
  // question for index 3 must fail.
  EXPECT_TRUE(speaker_has_marker(env, &fe_speaker_ids[2], handle->sections));
  EXPECT_FALSE(speaker_has_marker(env, &fe_speaker_ids[3], handle->sections));
}

TEST_F(english_fixture, PatternTablesMatchByAnchors) {
  // Entries can overlap, as morning is also part of good morning, so the cases show which head
  // answers when the first entry does not fit.
  make({fe_test::data_section(pattern_table_id,
                              pattern_table({{0, {"good morning"}}, {2, {"morning"}}, {6, {"i", "apple"}}}))});
  tfe_env* env = handle->env;
  en_instance* s = instance();
  ASSERT_NE(s->pattern_table, nullptr);
  struct case_ {
    const char* subject;
    int head;  // -1: no match
  };
  // Head 6 wants its two parts in order with other text allowed between them: "i" and "apple" are
  // found around "ate the", with "you" before and "pie" after.
  const case_ cases[] = {
      {"good morning", 0},
      {"good morning good", 2},   // head 0 must cover everything; "morning" stands inside: head 2
      {"morning", -1},            // head 2 may not touch the start
      {"a morning", -1},          // ... nor the end
      {"a morning b", 2},
      {"you i ate the apple pie", 6},
      {"a mornings b", -1},       // a part followed by a letter fails
  };
  for (const auto& c : cases) {
    pattern_match_result m{};
    const int got = pattern_match(env, s->pattern_table, nullptr, c.subject, static_cast<int>(std::strlen(c.subject)), 2, &m);
    // A result left at zero would look like head 0, which is a real head, so the head is read only
    // after a match and a miss is shown as -1.
    EXPECT_EQ(got != 0 ? m.head : -1, c.head) << c.subject;
  }
  // Failing to match is a normal outcome and leaves the status non-zero, unlike a table that
  // cannot be read.
  EXPECT_NE(env->status, 0);
  fe_call(env, s, 0);
  // A matching utterance without pattern data produces no units; another one goes out as usual.
  using r = std::vector<std::vector<std::string>>;
  // The words match the lower-case pattern whatever their case. The expected value is no range at
  // all, so not even begin was called.
  EXPECT_EQ(sentence({"Good", "MORNING"}), r{});
  EXPECT_EQ(sentence({"you", "ate"}), (r{{"((y uw)1)", "((ey t)1)"}}));
}

TEST_F(english_fixture, PatternTextsPastTheSectionClearTheStatus) {
  std::vector<std::uint8_t> table = pattern_table({{0, {"good morning"}}});
  // Leaves 18 of 22 bytes: the length byte still says 12, but only 8 bytes of text follow it.
  table.resize(table.size() - 4);  // the entry's text runs past the section
  make({fe_test::data_section(pattern_table_id, table)});
  en_instance* s = instance();
  // The shortened table is still accepted when the instance is made; the damage only shows once an
  // entry's text is read.
  ASSERT_NE(s->pattern_table, nullptr);
  pattern_match_result m{};
  EXPECT_EQ(pattern_match(handle->env, s->pattern_table, nullptr, "good morning", 12, 2, &m), 0);
  EXPECT_EQ(handle->env->status, 0);
  // Puts the status back to non-zero by hand, so the closing call and the destroy run with the
  // status they have in the other tests.
  handle->env->status = 1;
  fe_call(handle->env, s, 0);
}

TEST_F(english_fixture, PhoneStringsAndTheirLimits) {
  make();
  en_factory* f = factory();
  en_instance* s = instance();
  utterance* u = &s->utt;
  // "k ae1 t": one syllable with the primary stress.
  const std::string cat = "k\xe6\xcdt";
  // The answer equals the four bytes of the string, although they give only three phones, since
  // the stress is written with a byte of its own.
  EXPECT_EQ(en_stage_phones(handle->env, &f->sentence, u, cat.data(), static_cast<int>(cat.size())), 4);
  // Two entries stand before the phones and two after them, so the count is 7; the head is checked
  // at index 1 and the tail at index 5.
  EXPECT_EQ(u->phone_count, 2 + 3 + 2);
  EXPECT_EQ(u->phones[1], en_phone_head);
  EXPECT_EQ(u->phones[u->phone_count - 2], en_phone_tail);
  // Three entries come before the first real syllable and two after the last, which is why the
  // syllable of cat is at index 3.
  EXPECT_EQ(u->syllable_count, 3 + 1 + 2);
  EXPECT_EQ(u->syllables[3].stress, stress_primary);
  // One phone more than the record takes: the 769th is dropped and the call still completes.
  const std::string many(769, 's');
  en_stage_phones(handle->env, &f->sentence, u, many.data(), static_cast<int>(many.size()));
  EXPECT_EQ(u->phone_count - 4, 768);
  // "ts" and "dz" codes give two phones each.
  en_stage_phones(handle->env, &f->sentence, u, "\xca\xc8", 2);
  // The count is 4 and not 768 + 4, so each call starts the record afresh instead of adding to it.
  EXPECT_EQ(u->phone_count - 4, 4);
  fe_call(handle->env, s, 0);
}

TEST(en_utterance, SyllablesPoolAndNavigation) {
  const std::uint8_t apple[] = {35, 6, 39, 23};
  const std::uint8_t stress[] = {10, 0, 0, 0};
  utt_syllable syl[8]{};
  // The cut falls before the second vowel: "ae p" starts at phone 0 and "ax l" at phone 2. The
  // first syllable takes the 10 from the stress array.
  ASSERT_EQ(en_make_syllables(syl, apple, 4, stress), 2);
  EXPECT_EQ(syl[0].first_phone, 0);
  EXPECT_EQ(syl[1].first_phone, 2);
  EXPECT_EQ(syl[0].stress, 10);
  EXPECT_EQ(syl[1].position, 2);
  // A lone s has no vowel, yet it still makes one syllable, and without a stress array its stress
  // is 1.
  const std::uint8_t s_only[] = {1};
  ASSERT_EQ(en_make_syllables(syl, s_only, 1, nullptr), 1);
  EXPECT_EQ(syl[0].stress, 1);
  const std::uint8_t cat[] = {8, 35, 7};
  const std::uint8_t cat_stress[] = {0, 10, 0};
  ASSERT_EQ(en_make_syllables(syl, cat, 3, cat_stress), 1);
  EXPECT_EQ(syl[0].stress, 1);  // one syllable: 10 only when the array's first byte is 10
  EXPECT_EQ(en_make_syllables(syl, cat, 0, nullptr), 0);

  auto* u = new utterance{};
  en_sentence_stage stage{};
  EXPECT_EQ(en_stage_reset(&stage, u), 2);
  // A reset record already holds the three leading entries. The last of them has level 10, higher
  // than the phrase levels, so a search backwards for the start of a unit stops there; asking
  // before index 0 also gives 10.
  EXPECT_EQ(u->syllable_count, 3);
  EXPECT_EQ(u->syllables[2].level, 10);
  EXPECT_EQ(syl_level_before(u, 0), 10);
  void* a = utt_pool_take(u, 5);
  void* b = utt_pool_take(u, 1);
  // Five bytes use up eight, so the next piece starts on an aligned address.
  EXPECT_EQ(static_cast<unsigned char*>(b) - static_cast<unsigned char*>(a), 8);
  EXPECT_EQ(utt_pool_take(u, utt_pool_size), nullptr);  // would pass the pool
  utt_pool_rewind(u);
  // Rewinding makes the whole pool available again, and the first piece starts at its base.
  EXPECT_EQ(utt_pool_take(u, utt_pool_size - 4), u->pool);
  // Three syllables of one word then a phrase end: spans and counts.
  for (int k = 3; k < 7; ++k) u->syllables[k] = utt_syllable{0, 0, static_cast<std::uint8_t>(k == 4 ? 10 : 0),
                                                             static_cast<std::uint8_t>(k == 5 ? 4 : 0), 0, 1, 0};
  // Three leading entries, the four syllables 3 to 6 set above, and two after them. Syllable 4
  // carries the stress and syllable 5 the level-4 boundary.
  u->syllable_count = 9;
  EXPECT_EQ(span_syllables(u, 4, 4), 3);  // 3, 4 and 5: the sentinel before ends with level 10
  // Only syllable 5 follows syllable 4 before the boundary.
  EXPECT_EQ(syls_after_in_unit(u, 4, 4), 1);
  // Of syllables 3 and 4, which come before 5 in the phrase, only 4 is stressed.
  EXPECT_EQ(stressed_before_in_phrase(u, 5), 1);
  // Syllable 3 has level 0 and counts; the entry before it has level 10 and ends the count.
  EXPECT_EQ(syls_weakly_joined_before(u, 4), 1);
  // At level 8 the unit runs on past syllable 5, so that boundary lies inside it; at level 4 the
  // same boundary is the unit's end and is not counted.
  EXPECT_EQ(breaks_in_unit(u, 4, 8), 1);  // the level-4 boundary after syllable 5
  EXPECT_EQ(breaks_in_unit(u, 4, 4), 0);
  delete u;
}

// The whole front end over the staged resource file, English text.
struct staged_english : english_fixture {
  void SetUp() override {
    // Installs the recorders first, then creates the instance from the staged file in place of
    // make(), so these tests use the shipped lexicon and models.
    english_fixture::SetUp();
    ASSERT_TRUE(fe_test::read_file(std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf", &file.bytes));
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 256, 2), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 1026, 1), tfe_ok);
  }
  std::vector<std::vector<std::string>> read(const std::string& t) {
    recording_emitters::ranges.clear();
    text = t;
    EXPECT_EQ(tfe_process_text(handle, text.data(), static_cast<int>(text.size())), tfe_ok);
    return recording_emitters::ranges;
  }
};

TEST_F(staged_english, SentencesReachTheUnitEmittersWithTheirPronunciations) {
  auto r = read("I ate the apple.");
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 4u);
  EXPECT_EQ(r[0][2], "((dh ih)0)");
  EXPECT_EQ(r[0][3], "((ae p ax l)1)");
  r = read("I saw the cat.");
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 4u);
  EXPECT_EQ(r[0][2], "((dh ax)0)");
  r = read("I saw an apple.");
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 4u);
  // Compares the first seven characters, "((ax n)", and so leaves the stress digit open.
  EXPECT_EQ(r[0][2].substr(0, 7), "((ax n)");
}

TEST_F(staged_english, TheShippedTrigramsTagSentences) {
  // Scans and tags by hand, because the strings sent to the emitters do not show the tags. It uses
  // EXPECT, since ASSERT cannot be used in a lambda that returns a value.
  auto tags = [&](const std::string& t) {
    en_instance* s = instance();
    utterance* u = &s->utt;
    EXPECT_GT(en_scan_sentence(handle->env, &factory()->sentence, u, t.data(), static_cast<int>(t.size())), 0);
    en_pos_tag(handle->env, factory()->sentence.pos, u);
    std::vector<std::string> out;
    for (int w = 0; w < u->word_count; ++w) out.push_back(en_tag_name(u->words[w].tag));
    fe_call(handle->env, s, 0);
    return out;
  };
  // The tagger is passed on unchecked by the lambda above, so its presence is settled before the
  // first call.
  ASSERT_NE(factory()->sentence.pos, nullptr);
  using t = std::vector<std::string>;
  // A lone capital I is read by its letter name (the same sound as the pronoun) and, like every
  // word read letter by letter, enters as a proper noun. The tag set has no separate present-tense
  // verb tag: want is VB.
  EXPECT_EQ(tags("I saw the dog"), (t{"SM_E_NNP", "SM_E_VBD", "SM_E_DT", "SM_E_NN"}));
  // The shipped part-of-speech lexicon knows cat only as a proper noun (from its news corpus).
  EXPECT_EQ(tags("I saw the cat."), (t{"SM_E_NNP", "SM_E_VBD", "SM_E_DT", "SM_E_NNP"}));
  EXPECT_EQ(tags("I want to go."), (t{"SM_E_NNP", "SM_E_VB", "SM_E_TO", "SM_E_VB"}));
  EXPECT_EQ(tags("we saw the dog"), (t{"SM_E_PRP", "SM_E_VBD", "SM_E_DT", "SM_E_NN"}));
  EXPECT_EQ(tags("we want to go"), (t{"SM_E_PRP", "SM_E_VB", "SM_E_TO", "SM_E_VB"}));
  // had before a participle is weak, before an article it is not.
  EXPECT_EQ(read("We had done it.")[0][1], "((hh ax d)1)");
  EXPECT_EQ(read("I had a car.")[0][1], "((hh ae d)1)");
}

TEST_F(staged_english, TheShippedBreakModelBreaksLongSentences) {
  const std::string t =
      "the old man walked slowly down the long road to the small town where his brother sold bread and "
      "fish to the people who lived near a river in the north";
  en_instance* s = instance();
  utterance* u = &s->utt;
  en_stage_process(handle->env, &factory()->sentence, u, t.data(), static_cast<int>(t.size()), nullptr, nullptr, false);
  ASSERT_NE(handle->env->status, 0);
  // The sentence has 31 words, long enough for the model to place a break.
  ASSERT_GE(u->word_count, 30);
  int breaks = 0;
  // Stops before the last word, whose end is the end of the sentence and would count as a break in
  // any case.
  for (int w = 0; w + 1 < u->word_count; ++w) {
    const utt_word& word = u->words[w];
    // A word's boundary level is kept on its last syllable: with first_syllable 3 and two
    // syllables it is read from index 4.
    const int level = u->syllables[word.first_syllable + word.syllables - 1].level;
    if (level < 4) continue;
    ++breaks;
    const std::string text(word.text, word.letters);
    // A break here would part an article from the words it belongs to.
    EXPECT_NE(text, "the") << w;
    EXPECT_NE(text, "a") << w;
  }
  EXPECT_GE(breaks, 1);
  fe_call(handle->env, s, 0);
}

TEST_F(staged_english, NumbersAndAcronymsAreReadAsWords) {
  // Joins the ranges into one list, since these checks concern the words read and not how they are
  // divided into ranges.
  auto all = [](const std::vector<std::vector<std::string>>& r) {
    std::vector<std::string> out;
    for (const auto& range : r) out.insert(out.end(), range.begin(), range.end());
    return out;
  };
  auto r = all(read("BBC."));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "((b iy b iy s iy)1)");
  r = all(read("In 1998 I was 5."));
  EXPECT_EQ(r, (std::vector<std::string>{"((ih n)0)", "((n ay n t iy n)1)", "((n ay n t iy)1)", "((ey t)1)", "((ay)1)",
                                        "((w ax z)1)", "((f ay v)1)"}));
  r = all(read("the 21st."));
  EXPECT_EQ(r.size(), 3u) << ::testing::PrintToString(r);  // the twenty first
}

}  // namespace

namespace {

TEST_F(staged_english, UnknownWordsAreReadByLetterToSoundWithTheirStress) {
  // Absent from the lexicon: phones from the letter trees, not spelt, the first syllable primary.
  auto r = read("blorfen.");
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 1u);
  EXPECT_EQ(r[0][0], "((b l ao r f ax n)1)");
  // The string shows one stress digit for the whole word, so the record is scanned directly to see
  // both syllables.
  en_instance* s = instance();
  utterance* u = &s->utt;
  const std::string t = "blorfen";
  ASSERT_EQ(en_scan_sentence(handle->env, &factory()->sentence, u, t.data(), static_cast<int>(t.size())), 1);
  EXPECT_EQ(u->words[0].letters_flag, 0);
  ASSERT_EQ(u->words[0].syllables, 2);
  EXPECT_EQ(u->syllables[u->words[0].first_syllable].stress, stress_primary);
  EXPECT_EQ(u->syllables[u->words[0].first_syllable + 1].stress, stress_none);
  fe_call(handle->env, s, 0);
  // Numbers, a stem with its suffix, and a long run cut into pieces.
  using r_t = std::vector<std::vector<std::string>>;
  // The currency sign is spoken after the number, the digits behind the point are read one by one,
  // and the final full stop only ends the sentence.
  EXPECT_EQ(read("$3.50."), (r_t{{"((th r iy)1)", "((p oy n t)1)", "((f ay v)1)", "((z ih r ow)1)", "((d aa l er z)1)"}}));
  EXPECT_EQ(read("1900."), (r_t{{"((n ay n t iy n)1)", "((hh ah n d r ax d)1)"}}));
  EXPECT_EQ(read("the 21st."), (r_t{{"((dh ax)0)", "((t w eh n t iy)1)", "((f er s t)1)"}}));
  EXPECT_EQ(read("cats jumped."), (r_t{{"((k ae t s)1)", "((jh ah m p t)1)"}}));
  r = read("thequickbrownfoxjumpsoverthe.");
  ASSERT_EQ(r.size(), 1u);
  // The 28 letters must be cut at least once; where the cuts fall is left open.
  EXPECT_GE(r[0].size(), 2u);
}

}  // namespace

namespace {

// The staged file through tfe_create with the real unit emitters and the caller's unit callback.
struct staged_units : ::testing::Test {
  struct unit {
    std::uint16_t type;
    std::string text;
    std::string pronunciation;
  };
  // The callback is a plain function and ignores its first argument, so it finds the current
  // test's list through this pointer. SetUp sets it before the callback is registered.
  static inline std::vector<unit>* sent = nullptr;
  std::vector<unit> units;
  fe_test::memory_file file;
  fe_test::work_area work{3659760};
  tfe_instance* handle = nullptr;
  std::string text;

  // Copies both strings before returning, as the test reads them after processing has ended. A
  // null pointer becomes an empty string and its length is not used.
  static int on_unit(void*, std::uint16_t type, const char* t, int length, const char* p, int p_length) {
    sent->push_back({type, t != nullptr ? std::string(t, static_cast<std::size_t>(length)) : "",
                     p != nullptr ? std::string(p, static_cast<std::size_t>(p_length)) : ""});
    return 0;
  }
  void SetUp() override {
    sent = &units;
    ASSERT_TRUE(fe_test::read_file(std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf", &file.bytes));
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 256, 2), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 1026, 1), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 1027, reinterpret_cast<fe_word>(&on_unit)), tfe_ok);
  }
  // This fixture leaves the makers alone, so there is nothing to restore.
  void TearDown() override {
    if (handle != nullptr) tfe_destroy(handle);
  }
  // The code-3 units of a text: "text=pronunciation".
  std::vector<std::string> words(const std::string& t) {
    // Units pile up across calls, so the list is emptied to keep only those of this text.
    units.clear();
    text = t;
    EXPECT_EQ(tfe_process_text(handle, text.data(), static_cast<int>(text.size())), tfe_ok);
    std::vector<std::string> out;
    for (const auto& u : units)
      if (u.type == 3) out.push_back(u.text + "=" + u.pronunciation);
    return out;
  }
};

TEST_F(staged_units, EnglishWordsReachTheUnitCallback) {
  using w = std::vector<std::string>;
  EXPECT_EQ(words("blorfen."), (w{"blorfen=((b l ao r f ax n)1)"}));
  EXPECT_EQ(words("BBC."), (w{"BBC=((b iy b iy s iy)1)"}));
  const w cats = words("The cat's toys.");
  ASSERT_EQ(cats.size(), 3u);
  // The unit's text keeps the apostrophe and the s as part of the word, and after t the ending
  // sounds as s.
  EXPECT_EQ(cats[1], "cat's=((k ae t s)1)");
}

}  // namespace
