/*
 * Checks the trainer from its input parsers up to the models the build ships. The early tests
 * build small trigram tables, lexicons and glosses in memory and compare the parsed or tagged
 * result exactly. The trainer tests share one toy data set, through which they check the gradient,
 * the learnt labels, the model image and the refusals. The last test reads staged resources and
 * the report from the engine's data folder, so it needs a finished build of package "en", while
 * the others need no files.
 */
#include "tools/crfmodel/crfmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/res/lexical/data_res.h"

namespace {

// A binary tag trigram table: the header, the tag lists, then big-endian float64 values.
std::string trigram_bytes(const std::string& tags, const std::string& contexts, const std::vector<double>& values) {
  // The reader takes the counts from the byte right after the second list's newline, so nothing
  // may be added between them.
  std::string out = "NgramBin_2 3\n" + tags + "\n" + contexts + "\n";
  for (double v : values) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // Shifting from the top byte down gives big-endian output whatever the host's byte order: 1.0
    // is written as 3f f0 and six zero bytes.
    for (int i = 7; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xff);
  }
  return out;
}

TEST(CrfmodelTrigrams, RunsStandForCopiesOfTheCountBefore) {
  crfmodel::poslex lex;
  std::string why;
  // Two tags: 8 counts, "-3" making the 2 before it a run of three.
  ASSERT_TRUE(crfmodel::read_trigrams(trigram_bytes("a b", "a b", {1, 2, -3, 5, 0.5, 7, 8}), &lex, &why)) << why;
  EXPECT_EQ(lex.tags, (std::vector<std::string>{"a", "b"}));
  // With V = 2 the place of a count is (a * 2 + b) * 2 + c, so the 5 at place 4 belongs to tags b,
  // a, a. A run that expanded to one copy too many or too few would shift it.
  EXPECT_EQ(lex.trigram, (std::vector<double>{1, 2, 2, 2, 5, 0.5, 7, 8}));
  EXPECT_EQ(lex.tag("b"), 1);
  EXPECT_EQ(lex.tag("c"), -1);
}

TEST(CrfmodelTrigrams, DamagedTablesAreRefused) {
  // Each table breaks one rule. For two tags 8 counts are due: {1, -9} expands to 9, and {-8} has
  // nothing to repeat. The cut table has 21 bytes of header and lists, so 30 bytes leave one whole
  // count and a single byte of the next.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"another header", "NgramBin_2 2\na b\na b\n"},
      {"lists differ", trigram_bytes("a b", "b a", {1, 1, 1, 1, 1, 1, 1, 1})},
      {"too few counts", trigram_bytes("a b", "a b", {1, 1, 1})},
      {"too many counts", trigram_bytes("a b", "a b", {1, -9})},
      {"a run first", trigram_bytes("a b", "a b", {-8})},
      {"a count cut short", trigram_bytes("a b", "a b", {1, -8}).substr(0, 30)},
      {"no lists", "NgramBin_2 3\n"},
      {"more tags than a tag set", [] {
         std::string tags;
         // 65 tags are one over the limit. The run of 274625 is 65 * 65 * 65, so the counts fit
         // exactly and only the number of tags can cause the refusal.
         for (int i = 0; i < 65; ++i) tags += "t" + std::to_string(i) + " ";
         return trigram_bytes(tags, tags, {1, -274625});
       }()},
  };
  for (const auto& c : cases) {
    crfmodel::poslex lex;
    std::string why;
    EXPECT_FALSE(crfmodel::read_trigrams(c.bytes, &lex, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    // A refusal must leave no partly filled counts behind, even where the fault shows up only
    // after some were read.
    EXPECT_TRUE(lex.trigram.empty()) << c.what;
  }
}

TEST(CrfmodelLexicon, EntriesKeepTheTableTagsOnly) {
  crfmodel::poslex lex;
  std::string why;
  // The trigram table has to be read first, because the lexicon's tag names are turned into
  // indexes of its tag list.
  ASSERT_TRUE(crfmodel::read_trigrams(trigram_bytes("nn vb", "nn vb", {1, -8}), &lex, &why)) << why;
  const std::string text =
      "MNCL\n"
      "(\"run\" ((nn -8.5) (vb -5.8) (xx -1.0) ) () )\n"
      "(\"\\\"\" ((nn -7.0) ) () )\n"
      "(\"odd\" ((zz -1.0) ) () )\n"
      "(\"broken\" ((nn notanumber) ) () )\n"
      "not an entry\n";
  ASSERT_TRUE(crfmodel::read_lexicon(text, &lex, &why)) << why;
  // Only "run" and the escaped quote mark remain. "odd" has no tag of the table, "broken" has no
  // readable number, and the last line is skipped without failing the whole text.
  ASSERT_EQ(lex.words.size(), 2u);
  EXPECT_EQ(lex.words.at("run"), (std::vector<std::pair<int, double>>{{0, -8.5}, {1, -5.8}}));
  EXPECT_EQ(lex.words.at("\"").size(), 1u);
  // Success depends on what this text yields: lex still has its tags, but the only entry here
  // loses its single tag.
  EXPECT_FALSE(crfmodel::read_lexicon("MNCL\n(\"odd\" ((zz -1.0) ) () )\n", &lex, &why));
}

// A tagger of five tags where the trigram counts put a verb after "to" and a noun after "the".
crfmodel::poslex small_tagger() {
  crfmodel::poslex lex;
  lex.tags = {"punc", "dt", "nn", "vb", "to"};
  const int v = 5;
  lex.trigram.assign(static_cast<std::size_t>(v * v * v), 1.0);
  // The rows are set for every a, so only the tag directly before matters. For a = 0, dt then nn
  // is place (0 * 5 + 1) * 5 + 2 = 7, with 100 against 1 elsewhere in that row.
  for (int a = 0; a < v; ++a) {
    lex.trigram[static_cast<std::size_t>((a * v + 1) * v + 2)] = 100;  // dt -> nn
    lex.trigram[static_cast<std::size_t>((a * v + 4) * v + 3)] = 100;  // to -> vb
  }
  lex.words["the"] = {{1, -0.5}};
  lex.words["to"] = {{4, -0.1}};
  // Equal emissions for both tags leave the choice to the trigram counts. On its own "run" follows
  // two punc tags, where nn and vb both count 1, hence the tie in the cases.
  lex.words["run"] = {{2, -3.0}, {3, -3.0}};
  return lex;
}

TEST(CrfmodelReferenceTagger, ContextPicksAmongTheLexiconTags) {
  const crfmodel::poslex lex = small_tagger();
  const struct {
    std::vector<std::string> tokens;
    std::vector<std::string> tags;
  } cases[] = {
      {{"the", "run"}, {"dt", "nn"}},
      {{"to", "run"}, {"to", "vb"}},
      {{"to", "run", ",", "the", "run"}, {"to", "vb", "punc", "dt", "nn"}},
      {{"run"}, {"nn"}},  // ties go to the lexicon's first tag
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(crfmodel::reference_tags(lex, c.tokens), c.tags) << c.tokens.size();
  // Words the lexicon lacks take open-class tags by their ending; numbers none of them here.
  const auto unknown = crfmodel::reference_tags(lex, {"the", "blorf"});
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[1], "nn");
}

TEST(CrfmodelMaterial, GlossesSplitIntoDefinitionsAndExamples) {
  // The semicolon inside the quotes must not split the example, while the one outside ends the
  // definition. The last example checks that an outer hyphen is dropped, whereas the apostrophe
  // inside "house's" stays.
  const crfmodel::gloss_parts p =
      crfmodel::split_gloss("a striking change (in looks); \"the house's change; a new one\"; \"-okay\" ");
  ASSERT_EQ(p.definitions.size(), 1u);
  EXPECT_EQ(p.definitions[0], (std::vector<std::string>{"a", "striking", "change", "(", "in", "looks", ")"}));
  ASSERT_EQ(p.examples.size(), 2u);
  EXPECT_EQ(p.examples[0], (std::vector<std::string>{"the", "house's", "change", ";", "a", "new", "one"}));
  EXPECT_EQ(p.examples[1], (std::vector<std::string>{"okay"}));
  EXPECT_TRUE(crfmodel::is_punctuation(";"));
  EXPECT_FALSE(crfmodel::is_punctuation("a-1"));
}

crfmodel::sequence seq(const std::vector<std::string>& words, const std::vector<std::string>& labels) {
  crfmodel::sequence s;
  // Each token gets one column, which matches the default columns = 1 of the training options.
  for (const std::string& w : words) s.tokens.push_back({w});
  s.labels = labels;
  return s;
}

// A labelling the words alone cannot give: "x" is A after "p" and B after "q".
std::vector<crfmodel::sequence> toy_data() {
  // "x" is labelled A three times and B three times, so a model that sees only the current word
  // gets at most 11 of the 14 tokens right.
  return {seq({"p", "x", "y"}, {"P", "A", "C"}), seq({"q", "x", "y"}, {"Q", "B", "C"}),
          seq({"p", "x"}, {"P", "A"}),           seq({"q", "x", "x"}, {"Q", "B", "B"}),
          seq({"y", "p", "x"}, {"C", "P", "A"})};
}

TEST(CrfmodelTrainer, GradientMatchesDifferences) {
  crfmodel::train_options o;
  o.templates = {"U00:%x[0,0]", "U01:%x[-1,0]/%x[0,0]", "B"};
  o.min_count = 1;
  // Training serves here only to build the features and size the weights, which are then
  // overwritten.
  o.max_iterations = 1;
  alg::crf_model m;
  std::string why;
  ASSERT_TRUE(crfmodel::train(toy_data(), o, &m, nullptr, &why)) << why;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // Random weights move the model away from the optimum, where the gradient would be near zero and
  // a wrong term could go unnoticed. They also give the prior's term something to add.
  for (float& w : m.weights) w = u(rng);
  std::vector<double> g;
  crfmodel::objective(m, toy_data(), 4.0, &g);
  ASSERT_EQ(g.size(), m.weights.size());
  const float eps = 1e-2f;
  for (std::size_t i = 0; i < m.weights.size(); ++i) {
    alg::crf_model up = m, down = m;
    up.weights[i] += eps;
    down.weights[i] -= eps;
    std::vector<double> unused;
    // A central difference, divided by the distance between the stored weights and not by 2 * eps:
    // the weights are floats, so adding and subtracting 0.01 rounds.
    const double numeric = (crfmodel::objective(up, toy_data(), 4.0, &unused) -
                            crfmodel::objective(down, toy_data(), 4.0, &unused)) /
                           (static_cast<double>(up.weights[i]) - static_cast<double>(down.weights[i]));
    EXPECT_NEAR(g[i], numeric, 2e-3 + 1e-3 * std::fabs(numeric)) << "weight " << i;
  }
}

TEST(CrfmodelTrainer, LearnsLabelsThatNeedTheirContext) {
  crfmodel::train_options o;
  o.templates = {"U00:%x[0,0]", "U01:%x[-1,0]", "B"};
  o.min_count = 1;
  alg::crf_model m;
  crfmodel::train_result r;
  std::string why;
  ASSERT_TRUE(crfmodel::train(toy_data(), o, &m, &r, &why)) << why;
  // Labels are numbered by first appearance: the first sequence gives P, A, C and the second adds
  // Q and B.
  EXPECT_EQ(m.labels, (std::vector<std::string>{"P", "A", "C", "Q", "B"}));
  EXPECT_GT(r.iterations, 0);
  EXPECT_DOUBLE_EQ(crfmodel::tag_accuracy(m, toy_data()), 1.0);
  // The image reads back as the same tagger.
  const std::vector<std::uint8_t> image = m.image();
  alg::crf_model back;
  ASSERT_TRUE(alg::crf_model::read(image.data(), image.size(), &back, &why)) << why;
  EXPECT_DOUBLE_EQ(crfmodel::tag_accuracy(back, toy_data()), 1.0);
  // Same data, same bytes.
  alg::crf_model again;
  ASSERT_TRUE(crfmodel::train(toy_data(), o, &again, nullptr, &why));
  // The options leave threads at its default of 2, so the bytes must not depend on how the threads
  // are scheduled. The tool's cache counts on this when it treats one key as one set of models.
  EXPECT_EQ(again.image(), image);
}

TEST(CrfmodelTrainer, UnusableInputIsRefused) {
  crfmodel::train_options o;
  o.templates = {"U00:%x[0,0]"};
  // Each case must fail by returning false with a reason. Column 3 in "%x[0,3]" is outside the
  // single column of the data, and a minimum count of 5 drops the only feature, which is seen
  // once.
  const struct {
    const char* what;
    std::vector<crfmodel::sequence> data;
    std::vector<std::string> templates;
    int min_count;
  } cases[] = {
      {"no data", {}, {"U00:%x[0,0]"}, 1},
      {"labels and tokens differ", {seq({"a", "b"}, {"A"})}, {"U00:%x[0,0]"}, 1},
      {"a template that does not parse", toy_data(), {"U00:%x[0,3]"}, 1},
      {"no feature often enough", {seq({"a"}, {"A"})}, {"U00:%x[0,0]"}, 5},
  };
  for (const auto& c : cases) {
    o.templates = c.templates;
    o.min_count = c.min_count;
    alg::crf_model m;
    std::string why;
    EXPECT_FALSE(crfmodel::train(c.data, o, &m, nullptr, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(CrfmodelBoundaries, JoinedSentencesEndWithTheBoundaryLabel) {
  // A part-of-speech model that tags every word "nn".
  alg::crf_model pos;
  pos.columns = 1;
  pos.labels = {"nn"};
  // A model filled in by hand must be compiled before it can tag. With a single label, every word
  // gets "nn" whatever its score.
  ASSERT_TRUE(pos.compile());
  std::mt19937 rng(3);
  const std::vector<std::vector<std::string>> sentences{{"a", "b"}, {"c"}, {"d", "e", "f"}, {"g"}, {"h"}, {"i", "j"}};
  const auto data = crfmodel::boundary_sequences(sentences, pos, &rng);
  std::size_t ends = 0, words = 0;
  for (const auto& s : data) {
    ASSERT_EQ(s.tokens.size(), s.labels.size());
    EXPECT_EQ(s.labels.back(), ".");
    for (std::size_t t = 0; t < s.tokens.size(); ++t) {
      EXPECT_EQ(s.tokens[t].size(), 2u);
      EXPECT_EQ(s.tokens[t][1], "nn");
      ends += s.labels[t] == ".";
      ++words;
    }
  }
  // No sentence may be lost, repeated or cut when joining: six sentences give six "." labels over
  // 2 + 1 + 3 + 1 + 1 + 2 = 10 words.
  EXPECT_EQ(ends, sentences.size());
  EXPECT_EQ(words, 10u);
  EXPECT_LT(data.size(), sentences.size());  // runs of two or more
}

// The models the build wrote into package "en": their held-out figures and a tagging.
std::string staged(const char* name) {
  return (std::filesystem::path(VEK_ENGINE_HOME) / "data" / "en" / name).string();
}

bool staged_model(const char* name, alg::crf_model* out) {
  sres::binary_data_res res;
  if (res.LoadFromBinaryFile(staged(name).c_str(), true) != 0) return false;
  std::string why;
  return alg::crf_model::read(res.content(), static_cast<std::size_t>(res.size()), out, &why);
}

double report_figure(const std::string& report, const std::string& section, const std::string& key) {
  const std::size_t s = report.find("\"" + section + "\"");
  const std::size_t k = s == std::string::npos ? s : report.find("\"" + key + "\": ", s);
  // Skips the key, its two quotes, the colon and the space: for "f1" that is 2 + 4 = 6 characters.
  // std::stod then stops at the comma or brace after the number. A missing section or key gives
  // -1, which is below both floors.
  return k == std::string::npos ? -1.0 : std::stod(report.substr(k + key.size() + 4));
}

TEST(CrfmodelShipped, ModelsTagAndMeetTheirHeldOutFigures) {
  // If the report cannot be opened the text stays empty, so the figures read as -1 and the checks
  // below fail.
  std::ifstream in(staged("crfmodel_report.json"));
  std::stringstream report;
  report << in.rdbuf();
  // Held-out tag accuracy against the lexicon tagger and boundary F1 (docs/models.md).
  EXPECT_GE(report_figure(report.str(), "pos", "accuracy"), 0.90) << report.str();
  EXPECT_GE(report_figure(report.str(), "sent_boundary", "f1"), 0.80) << report.str();

  alg::crf_model pos, bound;
  ASSERT_TRUE(staged_model("crf_pos.bin", &pos));
  ASSERT_TRUE(staged_model("crf_sent_boundary.bin", &bound));
  EXPECT_EQ(bound.columns, 2);
  EXPECT_EQ(bound.labels[static_cast<std::size_t>(bound.first_label_with('.'))], ".");
  alg::crf_tagger tagger(&pos);
  // The words are lower case and without punctuation, like the sequences the part-of-speech model
  // is trained on.
  for (const char* w : {"the", "boy", "reads", "a", "good", "book"}) tagger.add(w);
  ASSERT_TRUE(tagger.parse(false));
  std::vector<std::string> tags;
  for (std::size_t i = 0; i < tagger.size(); ++i) tags.push_back(tagger.label(i));
  // The tags are compared exactly, so a newly trained model has to reproduce all six, besides
  // reaching the accuracy floor.
  EXPECT_EQ(tags, (std::vector<std::string>{"dt", "nn", "vbz", "dt", "jj", "nn"}));
}

}  // namespace
