// A word said alone judged on phone posteriors: the learner's transfer rules and the variants
// they make, the phone lexicon's look-ups and neighbours, the rivals, and the three-way call on
// posteriors written frame by frame (a tiny head of the phones used here).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/nn/phone/phone_word_judge.h"

namespace {

using phone::phone_run;

const std::vector<std::string> k_phones = {"<blank>", "K", "AE", "T", "IH", "S", "NG", "TH", "AH", "D", "P"};

// A linear head over rows as wide as its phones (out.weight the identity): enough for id_of.
std::unique_ptr<phone::head> tiny_head() {
  const int n = static_cast<int>(k_phones.size());
  std::string names;
  for (const std::string& p : k_phones) names += (names.empty() ? "" : " ") + p;
  std::vector<float> w(static_cast<std::size_t>(n) * n, 0.0f), b(n, 0.0f);
  for (int i = 0; i < n; ++i) w[static_cast<std::size_t>(i) * n + i] = 1.0f;
  std::string header = "{\"__metadata__\":{\"format\":\"phone-head-1\",\"layer\":\"6\",\"phones\":\"" + names + "\"}";
  const std::string nn = std::to_string(n);
  header += ",\"out.bias\":{\"dtype\":\"F32\",\"shape\":[" + nn + "],\"data_offsets\":[0," + std::to_string(4 * n) + "]}";
  header += ",\"out.weight\":{\"dtype\":\"F32\",\"shape\":[" + nn + "," + nn + "],\"data_offsets\":[" +
            std::to_string(4 * n) + "," + std::to_string(4 * n + 4 * n * n) + "]}}";
  std::string bytes(8, '\0');
  const std::uint64_t len = header.size();
  std::memcpy(bytes.data(), &len, 8);
  bytes += header;
  bytes.append(reinterpret_cast<const char*>(b.data()), 4 * b.size());
  bytes.append(reinterpret_cast<const char*>(w.data()), 4 * w.size());
  const std::string path =
      (std::filesystem::temp_directory_path() / ("phone_judge_" + std::to_string(getpid()) + ".safetensors")).string();
  std::ofstream(path, std::ios::binary) << bytes;
  std::string error;
  auto h = phone::head::load(path, &error);
  std::filesystem::remove(path);
  EXPECT_TRUE(h) << error;
  return h;
}

// Posteriors of phones said one after another, each over `hold` frames with a blank frame
// between and two blanks around: the phone said takes `sure` of a frame, the rest spread.
phone::phone_posteriors said(const phone::head& h, const phone_run& phones, int hold = 3, double sure = 0.9) {
  std::vector<int> frames{0, 0};
  for (const std::string& p : phones) {
    for (int i = 0; i < hold; ++i) frames.push_back(h.id_of(p));
    frames.push_back(0);
  }
  frames.push_back(0);
  phone::phone_posteriors post;
  post.frames = static_cast<int>(frames.size());
  post.phones = static_cast<int>(k_phones.size());
  const double rest = std::log((1.0 - sure) / (post.phones - 1));
  for (int id : frames)
    for (int k = 0; k < post.phones; ++k) post.logprob.push_back(static_cast<float>(k == id ? std::log(sure) : rest));
  return post;
}

phone::transfer_rule rule(const std::string& key, double w) {
  phone::transfer_rule r;
  EXPECT_TRUE(phone::parse_transfer_rule(key, w, &r)) << key;
  return r;
}

std::string text_of(const phone_run& run) {
  std::string out;
  for (const std::string& p : run) out += (out.empty() ? "" : " ") + p;
  return out;
}

TEST(TransferRules, KeysThatAreRulesAndKeysThatAreNot) {
  struct key_case {
    const char* key;
    double weight;
    bool ok;
    const char* from;
    const char* to;
    bool at_end, at_start;
  };
  const key_case cases[] = {
      {"TH>S", 1, true, "TH", "S", false, false},      {"th>s", 1, true, "TH", "S", false, false},
      {"S_T$>S", 1, true, "S T", "S", true, false},    {"^R>L", 1, true, "R", "L", false, true},
      {"$>AH", 1, true, "", "AH", true, false},        {"T$>", 1, true, "T", "", true, false},
      {"TH", 1, false, "", "", false, false},          {">S", 1, false, "", "", false, false},
      {"S>S", 1, false, "", "", false, false},         {"TH>S", -1, false, "", "", false, false},
      {"TH>S", NAN, false, "", "", false, false},      {"T__H>S", 1, false, "", "", false, false},
      {"T1>S", 1, false, "", "", false, false},        {"^>AH", 1, false, "", "", false, false},
      {"A>B>C", 1, false, "", "", false, false},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.key);
    phone::transfer_rule r;
    ASSERT_EQ(phone::parse_transfer_rule(c.key, c.weight, &r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(text_of(r.from), c.from);
    EXPECT_EQ(text_of(r.to), c.to);
    EXPECT_EQ(r.at_end, c.at_end);
    EXPECT_EQ(r.at_start, c.at_start);
  }
}

TEST(TransferRules, VariantsByOneRuleOrTwoCheapestWayKept) {
  const std::vector<phone::transfer_rule> rules = {rule("TH>S", 1.0), rule("NG$>N", 2.0), rule("$>AH", 3.0),
                                                   rule("S_T$>S", 0.5), rule("IH>IY", 4.0), rule("TH>S", 0.2)};
  std::map<std::string, std::pair<double, std::string>> got;
  for (const phone::phone_variant& v : phone::phone_variants({"TH", "IH", "NG", "K"}, rules))
    got[text_of(v.phones)] = {v.cost, v.rules};
  EXPECT_DOUBLE_EQ(got.at("S IH NG K").first, 0.2);  // the cheaper of the two TH>S
  EXPECT_DOUBLE_EQ(got.at("TH IH NG K AH").first, 3.0);
  EXPECT_DOUBLE_EQ(got.at("S IH NG K AH").first, 3.2);
  EXPECT_DOUBLE_EQ(got.at("S IY NG K").first, 4.2);
  EXPECT_EQ(got.count("TH IH N K"), 0u);  // NG is not final
  EXPECT_EQ(got.count("TH IH NG K"), 0u);  // never the word itself
  EXPECT_EQ(got.count("S IY NG K AH"), 0u);  // at most two rules

  const auto last = phone::phone_variants({"L", "AE", "S", "T"}, rules, 1);
  std::vector<std::string> last_texts;
  for (const phone::phone_variant& v : last) last_texts.push_back(text_of(v.phones));
  EXPECT_EQ(last_texts, (std::vector<std::string>{"L AE S", "L AE S T AH"}));  // by cost
  EXPECT_TRUE(phone::phone_variants({"S", "T", "AA"}, {rule("S_T$>S", 1)}).empty());
  EXPECT_TRUE(phone::phone_variants({"S", "IY"}, {rule("$>AH", 1)}).empty());  // a final vowel
  EXPECT_TRUE(phone::phone_variants({"T"}, {rule("T$>", 1)}).empty());         // nothing left
}

TEST(PhoneLexicon, ReadingsWordsOfARunAndNeighboursOnePhoneAway) {
  phone::phone_lexicon lex;
  lex.add("Cat", {"k", "ae", "t"});
  lex.add("cat", {"K", "AE", "T"});  // the same reading once
  lex.add("kat", {"K", "AE", "T"});  // a homophone
  lex.add("cap", {"K", "AE", "P"});
  lex.add("at", {"AE", "T"});
  lex.add("cast", {"K", "AE", "S", "T"});
  lex.add("kit", {"K", "IH", "T"});
  lex.add("tick", {"T", "IH", "K"});
  lex.add("none", {});
  ASSERT_NE(lex.readings("CAT"), nullptr);
  EXPECT_EQ(lex.readings("cat")->size(), 1u);
  EXPECT_EQ(lex.readings("none"), nullptr);
  EXPECT_EQ(lex.words(), 7u);
  ASSERT_NE(lex.words_of({"K", "AE", "T"}), nullptr);
  EXPECT_EQ(*lex.words_of({"K", "AE", "T"}), (std::vector<std::string>{"cat", "kat"}));
  const std::vector<std::string> inventory(k_phones.begin() + 1, k_phones.end());
  EXPECT_EQ(lex.neighbours({"K", "AE", "T"}, inventory), (std::vector<std::string>{"at", "cap", "cast", "kit"}));
  // The nearest words to a run no word has, by edits then by word, up to the limit.
  EXPECT_EQ(lex.nearest({"K", "AE", "S"}, 1, 10), (std::vector<std::string>{"cap", "cast", "cat", "kat"}));
  EXPECT_EQ(lex.nearest({"K", "AE", "S"}, 1, 2), (std::vector<std::string>{"cap", "cast"}));
  EXPECT_EQ(lex.nearest({"K", "AE", "T"}, 0, 10), (std::vector<std::string>{"cat", "kat"}));
  EXPECT_EQ(lex.nearest({"T", "IH", "K", "AE", "T"}, 2, 10), (std::vector<std::string>{"cat", "kat", "tick"}));
  EXPECT_TRUE(lex.nearest({}, 2, 10).empty());
  EXPECT_EQ(lex.nearest({"ZH", "AE", "T"}, 1, 10), (std::vector<std::string>{"at", "cat", "kat"}));  // a phone no word has
}

TEST(PhoneWordJudge, TheThreeCallsOnPhonesSaid) {
  const auto h = tiny_head();
  ASSERT_TRUE(h);
  phone::phone_lexicon lex;
  lex.add("cat", {"K", "AE", "T"});
  lex.add("kit", {"K", "IH", "T"});
  lex.add("think", {"TH", "IH", "NG", "K"});
  lex.add("sink", {"S", "IH", "NG", "K"});
  lex.add("sing", {"S", "IH", "NG"});
  lex.add("cap", {"K", "AE", "P"});
  lex.add("kap", {"K", "AE", "P"});
  const std::vector<std::string> inventory(k_phones.begin() + 1, k_phones.end());
  const std::vector<phone::transfer_rule> rules = {rule("TH>S", 1.0), rule("$>AH", 2.0)};
  struct call_case {
    const char* paper;
    phone_run spoken;
    std::vector<std::string> heard;
    phone::word_call call;
    const char* rival;
  };
  const call_case cases[] = {
      {"cat", {"K", "AE", "T"}, {"cat"}, phone::word_call::as_read, ""},
      {"cat", {"K", "IH", "T"}, {"kit"}, phone::word_call::other, "kit"},
      {"cat", {"K", "AE", "P"}, {}, phone::word_call::other, ""},  // a neighbour one phone away
      // The learner's TH said S makes "sink": an accent, "sink" no rival.
      {"think", {"S", "IH", "NG", "K"}, {"sink"}, phone::word_call::accent, ""},
      {"cat", {"K", "AE", "T", "AH"}, {}, phone::word_call::accent, ""},
  };
  for (const call_case& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + " said " + text_of(c.spoken));
    const phone::phone_posteriors post = said(*h, c.spoken);
    const auto& readings = *lex.readings(c.paper);
    std::vector<phone::phone_variant> variants;
    for (const phone_run& r : readings)
      for (auto& v : phone::phone_variants(r, rules)) variants.push_back(v);
    const auto rivals =
        phone::phone_rivals(lex, c.paper, readings, c.heard, {}, phone::free_phones(post, *h), inventory);
    for (const phone::rival_word& r : rivals) EXPECT_NE(r.text, c.paper);
    // Posteriors this clean part words by a few nats a phone: no margin.
    phone::word_judge_options tight;
    tight.other_margin = 0;
    const phone::phone_word_judgement j = phone::judge_word(post, *h, readings, variants, rivals, tight);
    ASSERT_TRUE(j.judged);
    EXPECT_EQ(phone::call_name(j.call), std::string(phone::call_name(c.call)));
    if (*c.rival) EXPECT_EQ(j.rival_text, c.rival);
    // The free phone reading is the phones said: the paper's lead over it is 0 when it is said as
    // written, below 0 otherwise.
    EXPECT_LE(j.free_margin, 0.0);
    if (c.call == phone::word_call::as_read) EXPECT_NEAR(j.free_margin, 0.0, 1e-9);
    if (c.call == phone::word_call::other) EXPECT_LT(j.free_margin, -1.0);
    if (c.call == phone::word_call::other) {
      EXPECT_LT(j.margin, 0.0);
      // A margin wider than the rival's lead keeps the word.
      phone::word_judge_options wide = tight;
      wide.other_margin = -j.margin + 1.0;
      EXPECT_NE(phone::judge_word(post, *h, readings, variants, rivals, wide).call, phone::word_call::other);
    }
    if (c.call == phone::word_call::accent) {
      EXPECT_FALSE(j.accent_rules.empty());
      EXPECT_NE(j.rival_text, "sink");
    }
  }
}

TEST(PhoneWordJudge, HomophonesFewFramesAndPhonesTheHeadLacks) {
  const auto h = tiny_head();
  ASSERT_TRUE(h);
  const phone::phone_posteriors post = said(*h, {"K", "AE", "P"});
  // A rival of the paper's own phones is the word itself.
  const std::vector<phone::rival_word> homophone = {{"kap", {"K", "AE", "P"}, 1}};
  phone::word_judge_options tight;
  tight.other_margin = 0;
  phone::phone_word_judgement j = phone::judge_word(post, *h, {{"K", "AE", "P"}}, {}, homophone, tight);
  EXPECT_EQ(j.call, phone::word_call::as_read);
  EXPECT_TRUE(j.rival_text.empty());
  // Two words pay for the second one: "k" "at" said as one run is no better than cap.
  const std::vector<phone::rival_word> two = {{"k ap", {"K", "AE", "P"}, 2}};
  j = phone::judge_word(post, *h, {{"K", "AE", "T"}}, {}, two, tight);
  EXPECT_EQ(j.call, phone::word_call::other);
  phone::word_judge_options dear = tight;
  dear.extra_word_cost = 100;
  EXPECT_EQ(phone::judge_word(post, *h, {{"K", "AE", "T"}}, {}, two, dear).call, phone::word_call::as_read);
  // Too few frames for the paper: the rival that fits wins; with none, no judgement.
  const phone::phone_posteriors short_answer = said(*h, {"K"}, 1);
  const std::vector<phone::rival_word> short_rival = {{"k", {"K"}, 1}};
  const phone_run long_word = {"K", "AE", "T", "S", "IH", "NG", "TH"};
  const phone::phone_word_judgement lost = phone::judge_word(short_answer, *h, {long_word}, {}, short_rival);
  EXPECT_EQ(lost.call, phone::word_call::other);
  EXPECT_TRUE(std::isinf(lost.paper));
  EXPECT_EQ(lost.rival_text, "k");
  EXPECT_FALSE(phone::judge_word(short_answer, *h, {long_word}, {}, {}).judged);
  // A phone the head lacks fits nothing.
  EXPECT_TRUE(std::isinf(phone::phones_score(post, *h, {"K", "ZH", "P"})));
  EXPECT_TRUE(std::isinf(phone::phones_score(post, *h, {})));
  EXPECT_EQ(text_of(phone::free_phones(post, *h)), "K AE P");
}

TEST(PhoneWordJudge, BothEarsTogether) {
  phone::phone_word_judgement j;
  j.judged = true;
  j.paper = -10;
  j.accent = -12;
  j.rival = -4;
  j.margin = -6;  // within the phone ear's margin
  const phone::joint_options o;  // 0.5 of the letters' margin, 20 nats
  struct joint_case {
    double letter_margin;
    phone::word_call call;
  };
  const joint_case cases[] = {
      {-20, phone::word_call::as_read},  // -6 - 10: within 20
      {-30, phone::word_call::other},    // -6 - 15: past it
      {10, phone::word_call::as_read},
      {-INFINITY, phone::word_call::as_read},  // no letter margin: the phone call
  };
  for (const joint_case& c : cases) EXPECT_EQ(phone::joint_call(j, c.letter_margin, o), c.call) << c.letter_margin;
  j.accent = -8;  // the accent leads the paper
  EXPECT_EQ(phone::joint_call(j, 0, o), phone::word_call::accent);
  // Against the free phone reading: its margin with the letters', the rivals not needed.
  phone::joint_options free_o;
  free_o.free_reading = true;
  free_o.other_margin = phone::k_free_joint_margin;  // 23
  j.free_margin = -15;
  EXPECT_EQ(phone::joint_call(j, -10, free_o), phone::word_call::accent);  // -20
  EXPECT_EQ(phone::joint_call(j, -20, free_o), phone::word_call::other);   // -25
  EXPECT_EQ(phone::joint_call(j, -INFINITY, free_o), phone::word_call::accent);  // -15 alone
  j.free_margin = -24;
  EXPECT_EQ(phone::joint_call(j, -INFINITY, free_o), phone::word_call::other);
  j.free_margin = -6;
  // No rival on the phones: the phone call, whatever the letters say.
  j.rival = -INFINITY;
  j.call = phone::word_call::accent;
  EXPECT_EQ(phone::joint_call(j, -100, o), phone::word_call::accent);
  j.judged = false;
  j.call = phone::word_call::as_read;
  EXPECT_EQ(phone::joint_call(j, -100, o), phone::word_call::as_read);
}

}  // namespace
