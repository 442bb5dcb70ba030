// Road: the shipped phone head (data/engine/models/phone) on the hub's speech network, run by the
// engine's own pass, over espeak-ng's minimal pairs (tools/espeakset/lists/rec_pairs.tsv: "Please
// say <word> again." read as itself and with the word one phone away). The paper's phones (the
// real-speech set's dictionary) are aligned on both readings; the changed phone's goodness must
// separate the right reading from the changed one, the ear must name what was said on most
// changed readings and mark few words of the right ones; and on the first pairs the engine's run
// matches the recipe's own (phone_road_reference.txt: PyTorch's rows through the numpy ear of
// tools/phonehead). Skipped when the network is not cached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/nn/phone/phone_ear.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/real_set.h"

namespace {

// The phone names are in upper case and compared as exact strings: expected_phone must occur among
// the phones the dictionary gives for expected, and said_phone is matched against what the ear
// heard. The word in said goes into the printed list of misses.
struct minimal_pair {
  const char* expected;
  const char* said;
  const char* expected_phone;
  const char* said_phone;
};
// The recordings mpNNc / mpNNs of rec_pairs.tsv, in its order.
const minimal_pair k_pairs[] = {
    {"think", "sink", "TH", "S"},   {"three", "free", "TH", "F"}, {"thick", "tick", "TH", "T"},
    {"they", "day", "DH", "D"},     {"then", "den", "DH", "D"},   {"vest", "west", "V", "W"},
    {"vine", "wine", "V", "W"},     {"vet", "wet", "V", "W"},     {"rice", "lice", "R", "L"},
    {"right", "light", "R", "L"},   {"road", "load", "R", "L"},   {"light", "right", "L", "R"},
    {"long", "wrong", "L", "R"},    {"lake", "rake", "L", "R"},   {"bat", "pat", "B", "P"},
    {"big", "pig", "B", "P"},       {"pack", "back", "P", "B"},   {"time", "dime", "T", "D"},
    {"ten", "den", "T", "D"},       {"dime", "time", "D", "T"},   {"dip", "tip", "D", "T"},
    {"goat", "coat", "G", "K"},     {"game", "came", "G", "K"},   {"sip", "zip", "S", "Z"},
    {"zip", "sip", "Z", "S"},       {"ship", "sip", "SH", "S"},   {"fan", "van", "F", "V"},
    {"fine", "vine", "F", "V"},     {"cheap", "jeep", "CH", "JH"}, {"mice", "nice", "M", "N"},
    {"night", "might", "N", "M"},   {"bed", "bad", "EH", "AE"},   {"bad", "bed", "AE", "EH"},
    {"bit", "but", "IH", "AH"},     {"cut", "kit", "AH", "IH"},   {"feet", "fit", "IY", "IH"},
    {"bowl", "ball", "OW", "AO"},   {"look", "luck", "UH", "AH"}, {"like", "lack", "AY", "AE"},
    {"bird", "bud", "ER", "AH"},
};

// Brings the dictionary's phones to the case of k_pairs, without which the search for
// expected_phone would not match. The argument is a copy, so the dictionary's entry stays as read;
// the cast to unsigned char is needed because toupper is undefined for negative values.
std::vector<std::string> upper(std::vector<std::string> phones) {
  for (std::string& p : phones)
    for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return phones;
}

// The share of (pos, neg) couples in which pos is the higher, a tie counting half. For pos {2, 1}
// and neg {1, 0} the sum is 1 + 1 + 0.5 + 1 = 3.5 over 4 couples, so 0.875. An empty side gives 0,
// which fails the caller's lower bound instead of dividing by zero.
double auc(const std::vector<double>& pos, const std::vector<double>& neg) {
  double s = 0;
  for (double p : pos)
    for (double n : neg) s += p > n ? 1.0 : p == n ? 0.5 : 0.0;
  return pos.empty() || neg.empty() ? 0 : s / (pos.size() * neg.size());
}

// What both tests need, loaded anew by each. A non-empty skip means the network was not found and
// nothing else was loaded, so a test looks at skip first, then at ready(), and uses the members
// after that.
struct road_world {
  std::unique_ptr<w2v::model> net;
  std::unique_ptr<phone::ear> ear;
  scorefit::pron_dict dict;
  std::vector<espeak_fixture::recording> list;
  std::string skip;

  // Failures here are EXPECTs because gtest's ASSERT macros return from the function, which a
  // constructor does not allow. The test stops at its own ASSERT on ready().
  road_world() {
    std::string error;
    const std::string folder = w2v::locate_hub_snapshot("facebook/wav2vec2-base-960h", "main", &error);
    if (folder.empty()) {
      skip = "the hub's model is not cached: " + error;
      return;
    }
    net = w2v::model::load(folder, &error);
    EXPECT_TRUE(net) << error;
    ear = phone::ear::load(VEK_PHONE_HEAD, &error);
    EXPECT_TRUE(ear) << error;
    dict = scorefit::read_pron_dict(scorefit::read_file_bytes(scorefit::k_real_dict));
    EXPECT_FALSE(dict.empty()) << scorefit::k_real_dict << " (pocketsphinx-en-us)";
    list = espeak_fixture::read_list("rec_pairs");
    // Two recordings for each pair: the right reading of pair i at 2 * i, the changed one at 2 * i
    // + 1. Both tests index the list by this rule.
    EXPECT_EQ(list.size(), 2 * std::size(k_pairs)) << "target espeak_fixtures";
  }
  bool ready() const { return net && ear && !dict.empty() && list.size() == 2 * std::size(k_pairs); }

  // "Please say <word> again." as the dictionary's phones.
  std::vector<std::vector<std::string>> paper(const char* word) const {
    std::vector<std::vector<std::string>> words;
    for (const char* w : {"please", "say", word, "again"}) {
      auto it = dict.find(w);
      EXPECT_NE(it, dict.end()) << w;
      // A word the dictionary lacks keeps its place with no phones, so the word under test stays
      // at index 2.
      words.push_back(it == dict.end() ? std::vector<std::string>{} : upper(it->second));
    }
    return words;
  }
  // Needs net and ear loaded, since it dereferences both without a check.
  bool pass(const espeak_fixture::recording& r, w2v::letter_posteriors* out) const {
    std::vector<float> x(r.samples.size());
    // Scales 16-bit samples to the range from -1 to just under 1: 16384 becomes 0.5.
    for (std::size_t s = 0; s < x.size(); ++s) x[s] = r.samples[s] / 32768.0f;
    w2v::pass_options how;
    how.threads = 2;
    // The ear names the layer it needs from the pass, so the pass must be told before it runs.
    how.keep_layer = ear->keep_layer();
    std::string error;
    const int rc = net->forward_with(x.data(), x.size(), how, out, &error);
    EXPECT_EQ(rc, w2v::forward_ok) << error;
    return rc == w2v::forward_ok;
  }
};

TEST(PhoneEarRoad, TheEnginesRunMatchesTheRecipesOwn) {
  road_world world;
  if (!world.skip.empty()) GTEST_SKIP() << world.skip;
  ASSERT_TRUE(world.ready());
  std::ifstream in(VEK_PHONE_ROAD_REFERENCE);
  ASSERT_TRUE(in) << VEK_PHONE_ROAD_REFERENCE;
  // For each reading, the best phone's index per frame, then the goodness per phone.
  std::map<std::string, std::pair<std::vector<int>, std::vector<double>>> ref;
  std::string line, name;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    // The name holds for the lines after it, so a reading line must come before its best and gop
    // lines.
    if (key == "reading") f >> name;
    if (key == "best")
      for (int v; f >> v;) ref[name].first.push_back(v);
    if (key == "gop")
      for (double v; f >> v;) ref[name].second.push_back(v);
  }
  ASSERT_EQ(ref.size(), 10u);
  int frames = 0, same = 0, phones = 0, near = 0;
  double most = 0;
  for (const auto& [reading, want] : ref) {
    SCOPED_TRACE(reading);
    // For "mp07s" the two digits give pair 7 and the final s adds one, so the recording is
    // list[15]. The name check below catches a list in another order.
    const std::size_t i = static_cast<std::size_t>(std::stoi(reading.substr(2, 2)));
    const espeak_fixture::recording& r = world.list[2 * i + (reading.back() == 's' ? 1 : 0)];
    ASSERT_EQ(r.name, reading);
    w2v::letter_posteriors pass;
    ASSERT_TRUE(world.pass(r, &pass));
    phone::phone_posteriors post;
    std::string error;
    ASSERT_TRUE(world.ear->phone_head().posteriors(pass, &post, &error)) << error;
    // Must stop here on a mismatch, as the loop indexes the reference by frame.
    ASSERT_EQ(post.frames, static_cast<int>(want.first.size()));
    for (int t = 0; t < post.frames; ++t) {
      const float* row = post.row(t);
      same += static_cast<int>(std::max_element(row, row + post.phones) - row) == want.first[t];
      ++frames;
    }
    phone::ear_judgement j;
    // Changed readings too are judged against the expected word. This takes the posteriors already
    // computed above, so the frames and the goodness compared come from the same rows.
    ASSERT_TRUE(world.ear->judge(post, world.paper(k_pairs[i].expected), &j, &error)) << error;
    // Runs on across the words, because the reference holds the reading's phones as one flat list.
    std::size_t k = 0;
    for (const phone::judged_word& w : j.words)
      for (const phone::judged_phone& p : w.phones) {
        ASSERT_LT(k, want.second.size());
        near += std::abs(p.gop - want.second[k]) <= 0.25;
        most = std::max(most, std::abs(p.gop - want.second[k]));
        // Never a sure phone judged the other way.
        if (std::abs(want.second[k]) > 2) EXPECT_EQ(p.gop > 0, want.second[k] > 0) << k;
        ++phones;
        ++k;
      }
  }
  std::printf("the engine beside the recipe: best phone the same on %d of %d frames, goodness within 0.25 on %d of %d "
              "phones (%.4f at most)\n",
              same, frames, near, phones, most);
  // Whole-number arithmetic rounds the bound down: 250 frames ask for 242 the same.
  EXPECT_GE(same, frames * 97 / 100);
  EXPECT_GE(near, phones * 90 / 100);
}

// Each pair adds one goodness to right and one to changed, both for the same expected phone at the
// same place in the sentence; what differs is the recording.
TEST(PhoneEarRoad, TheChangedPhonesGoodnessSeparatesTheMinimalPairs) {
  road_world world;
  if (!world.skip.empty()) GTEST_SKIP() << world.skip;
  ASSERT_TRUE(world.ready());
  std::vector<double> right, changed;
  int named = 0, right_words = 0, right_marked = 0;
  std::string misses, error;
  for (std::size_t i = 0; i < std::size(k_pairs); ++i) {
    const minimal_pair& p = k_pairs[i];
    const std::vector<std::vector<std::string>> words = world.paper(p.expected);
    const auto at = std::find(words[2].begin(), words[2].end(), p.expected_phone);
    ASSERT_NE(at, words[2].end()) << p.expected;
    // The first place of the phone in the word: IY in F IY T gives 1. The same index is then used
    // in the judgement, which has to keep the order of the words and phones passed in.
    const std::size_t k = static_cast<std::size_t>(at - words[2].begin());
    double gop[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      const espeak_fixture::recording& r = world.list[2 * i + side];
      ASSERT_FALSE(r.samples.empty()) << r.name;
      w2v::letter_posteriors pass;
      ASSERT_TRUE(world.pass(r, &pass)) << r.name;
      phone::ear_judgement j;
      // Both sides get the expected words, so on side 1 the ear scores a phone that was not the
      // one spoken.
      ASSERT_TRUE(world.ear->judge(pass, words, &j, &error)) << error;
      ASSERT_TRUE(j.aligned) << r.name;
      const phone::judged_phone& ph = j.words[2].phones[k];
      gop[side] = ph.gop;
      if (side == 0) {
        // Marks are counted on the right readings over the whole sentence, carrier words included:
        // 4 words in each of 40 pairs make 160.
        for (const phone::judged_word& w : j.words) right_marked += w.marked;
        right_words += static_cast<int>(j.words.size());
      } else {
        named += ph.heard == p.said_phone;
        if (ph.heard != p.said_phone) misses += std::string(" ") + p.said + ":" + ph.heard;
      }
    }
    right.push_back(gop[0]);
    changed.push_back(gop[1]);
  }
  const double a = auc(right, changed);
  std::printf("phone ear on the minimal pairs: AUC right vs changed %.3f, said phone named %d of %zu, right words "
              "marked %d of %d;%s\n",
              a, named, std::size(k_pairs), right_marked, right_words, misses.c_str());
  // Pinned at the level reached (docs/models.md: 1.000, 39 of 40, none of 160), with a little room.
  EXPECT_GE(a, 0.97);
  // At least 36 of the 40 changed phones named, three below the level reached.
  EXPECT_GE(named, 36);
  EXPECT_LE(right_marked, 3);
}

}  // namespace
