// The phone ear on tiny heads written here: the posteriors, the phones' path and each phone's
// goodness against the recipe's own reference run (phone_reference.txt from tools/phonehead:
// a linear head, one with a hidden layer, a sequence that barely fits its frames); the head
// file's refusals; the path's limits; the ear's words, marks and refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/nn/phone/phone_align.h"
#include "engine/nn/phone/phone_ear.h"
#include "engine/nn/phone/phone_gop.h"
#include "engine/nn/phone/phone_head.h"
#include "engine/nn/phone/shared_ear.h"
#include "tests/engine/nn/phone/testutil/head_file.h"

namespace {

using phone_test::head_bytes;
using phone_test::tensor;

// The process id in the name keeps test processes running side by side from writing over each
// other's files. Within one process the tag alone tells files apart, so a reused tag names the
// same file again.
std::string temp_path(const std::string& tag) {
  return (std::filesystem::temp_directory_path() / ("phone_test_" + std::to_string(getpid()) + "_" + tag)).string();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file,
// so a load on the next line sees every byte. Opening it this way also empties a file that was
// already there.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Metadata that agrees with linear_tensors' defaults: layer 3 and five names for five output rows.
// A name's place in the list is its id, with the blank at 0. A test that changes the number of
// phones has to pass a matching list.
std::map<std::string, std::string> good_meta(const std::string& phones = "<blank> A B C D") {
  return {{"format", "phone-head-1"}, {"layer", "3"}, {"phones", phones}};
}

// ---- the reference cases -------------------------------------------------------------------

struct reference_case {
  std::string name;
  // A hidden of 0 means the head has no hidden layer, and its output weights then read the input
  // rows directly.
  int width = 0, hidden = 0, phones = 0, frames = 0;
  std::map<std::string, tensor> tensors;
  // Both are flat, frame after frame: rows holds frames x width values and logprob frames x
  // phones.
  std::vector<float> rows, logprob;
  std::vector<int> seq;
  double score = 0;
  std::vector<phone::phone_span> spans;
  std::vector<std::pair<double, int>> gop;
};

// Each line is a key followed by its values, and a "case" line opens a record that the lines after
// it fill. A file that can't be opened gives an empty list, which the caller's count of cases
// turns into a failure.
std::vector<reference_case> read_reference() {
  std::vector<reference_case> out;
  std::ifstream in(VEK_PHONE_REFERENCE);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string key;
    f >> key;
    if (key == "case") {
      out.emplace_back();
      f >> out.back().name;
      continue;
    }
    // Values ahead of the first case have no record to go to, and back() on an empty vector is
    // undefined.
    if (out.empty()) continue;
    reference_case& c = out.back();
    if (key == "shape") {
      // The shape line has to come before the case's tensor lines, since their shapes are built
      // from these counts as they are read.
      f >> c.width >> c.hidden >> c.phones >> c.frames;
    } else if (key == "tensor") {
      std::string name;
      f >> name;
      tensor t;
      for (float v; f >> v;) t.values.push_back(v);
      // The output layer reads the hidden layer's units where there is one, otherwise the input
      // row. With width 4, hidden 0 and 5 phones out.weight is {5, 4}; with hidden 3 it would be
      // {5, 3}.
      const int inner = c.hidden ? c.hidden : c.width;
      if (name == "hidden.weight") t.shape = {c.hidden, c.width};
      if (name == "hidden.bias") t.shape = {c.hidden};
      if (name == "out.weight") t.shape = {c.phones, inner};
      if (name == "out.bias") t.shape = {c.phones};
      c.tensors[name] = t;
    } else if (key == "rows" || key == "logprob") {
      std::vector<float>& to = key == "rows" ? c.rows : c.logprob;
      for (float v; f >> v;) to.push_back(v);
    } else if (key == "seq") {
      for (int v; f >> v;) c.seq.push_back(v);
    } else if (key == "score") {
      f >> c.score;
    } else if (key == "spans") {
      // Frames come in pairs, first and last, and the last frame belongs to the span.
      for (int a, b; f >> a >> b;) c.spans.push_back({a, b});
    } else if (key == "gop") {
      double g;
      int h;
      while (f >> g >> h) c.gop.emplace_back(g, h);
    }
  }
  return out;
}

// The number in a name is its id: 3 gives "<blank> P1 P2". The tests below rely on this when they
// write frames as ids and words as names.
std::string phone_names(int phones) {
  std::string s = "<blank>";
  for (int p = 1; p < phones; ++p) s += " P" + std::to_string(p);
  return s;
}

// Runs each case through the whole chain: the head file is written and loaded, its posteriors feed
// the alignment, and the alignment feeds the goodness. Each stage works on the previous stage's
// computed result, not on the reference's, so the first failing check points to the stage that
// drifted.
TEST(PhoneEar, MatchesTheRecipesReferenceRun) {
  const std::vector<reference_case> cases = read_reference();
  ASSERT_EQ(cases.size(), 3u) << VEK_PHONE_REFERENCE;
  for (const reference_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp_path(c.name);
    write_file(path, head_bytes(c.tensors, good_meta(phone_names(c.phones))));
    std::string error;
    std::unique_ptr<phone::head> h = phone::head::load(path, &error);
    // Removed before the assertion, because a failing ASSERT returns from the test and would leave
    // the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(h) << error;
    EXPECT_EQ(h->layer(), 3);
    EXPECT_EQ(h->width(), c.width);
    phone::phone_posteriors post;
    ASSERT_TRUE(h->posteriors(c.rows.data(), c.frames, c.width, &post, &error)) << error;
    ASSERT_EQ(post.logprob.size(), c.logprob.size());
    // Only the largest difference is kept, so a drift over a whole matrix reports one number and
    // not a failure for each value.
    double most = 0;
    for (std::size_t i = 0; i < c.logprob.size(); ++i) most = std::max(most, std::abs(double(post.logprob[i]) - c.logprob[i]));
    EXPECT_LT(most, 1e-5);
    phone::phone_alignment al;
    ASSERT_TRUE(phone::align_phones(post, c.seq, &al));
    EXPECT_NEAR(al.score, c.score, 1e-4);
    ASSERT_EQ(al.spans.size(), c.spans.size());
    // Spans are whole frames and must match exactly; only the scores and log probabilities get a
    // tolerance.
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(al.spans[i].first, c.spans[i].first) << i;
      EXPECT_EQ(al.spans[i].last, c.spans[i].last) << i;
    }
    const std::vector<phone::phone_goodness> g = phone::phone_gop(post, c.seq, al);
    ASSERT_EQ(g.size(), c.gop.size());
    for (std::size_t i = 0; i < g.size(); ++i) {
      EXPECT_NEAR(g[i].gop, c.gop[i].first, 1e-4) << i;
      EXPECT_EQ(g[i].heard, c.gop[i].second) << i;
      EXPECT_EQ(g[i].phone, c.seq[i]);
    }
  }
}

// ---- the head file's refusals --------------------------------------------------------------

std::map<std::string, tensor> linear_tensors(int phones = 5, int width = 4) {
  // Every weight is equal and every bias zero, so whatever the input row, all phones get the same
  // logit and the posteriors are uniform. A test that needs a clear winner builds its posteriors
  // with sure_of instead.
  tensor w{{phones, width}, std::vector<float>(static_cast<std::size_t>(phones) * width, 0.25f)};
  tensor b{{phones}, std::vector<float>(phones, 0.0f)};
  return {{"out.weight", w}, {"out.bias", b}};
}

// Each row starts from a good head and spoils one thing, so the refusal can be tied to that fault
// by a word in its message. A new check in the loader needs a row that passes all the other
// checks.
TEST(PhoneHead, RefusesMalformedFiles) {
  struct bad_case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // A null value drops the key, any other value replaces it. The map is built afresh on each call,
  // so rows don't affect each other.
  auto meta_with = [](const char* key, const char* value) {
    auto m = good_meta();
    if (value)
      m[key] = value;
    else
      m.erase(key);
    return m;
  };
  // A tensor without a shape stands for "remove this one"; any other replaces the good tensor of
  // that name.
  auto tensors_with = [](const char* name, tensor t) {
    auto ts = linear_tensors();
    if (t.shape.empty())
      ts.erase(name);
    else
      ts[name] = t;
    return ts;
  };
  tensor nan_bias{{5}, {0, 0, NAN, 0, 0}};
  tensor short_bias{{4}, {0, 0, 0, 0}};
  // The shape is right for five phones, so the element type is the only thing to refuse.
  tensor half_bias{{5}, {0, 0, 0, 0, 0}, "F16"};
  tensor hidden_w{{3, 4}, std::vector<float>(12, 0.1f)};  // without hidden.bias, and out.weight 4 wide
  std::map<std::string, tensor> no_hidden_bias = linear_tensors();
  no_hidden_bias["hidden.weight"] = hidden_w;
  // The output weights are made 3 wide to take the hidden layer's three units (hidden.weight is 3
  // x 4). The shapes then agree, and the missing hidden.bias is all that is wrong.
  no_hidden_bias["out.weight"] = tensor{{5, 3}, std::vector<float>(15, 0.1f)};
  const std::string good = head_bytes(linear_tensors(), good_meta());
  const bad_case cases[] = {
      {"another format", head_bytes(linear_tensors(), meta_with("format", "phone-head-2")), "format"},
      {"no layer", head_bytes(linear_tensors(), meta_with("layer", nullptr)), "layer"},
      {"layer 0", head_bytes(linear_tensors(), meta_with("layer", "0")), "layer"},
      {"layer not a number", head_bytes(linear_tensors(), meta_with("layer", "8a")), "layer"},
      {"blank not first", head_bytes(linear_tensors(), meta_with("phones", "A <blank> B C D")), "blank"},
      {"a phone twice", head_bytes(linear_tensors(), meta_with("phones", "<blank> A B A D")), "twice"},
      {"only the blank", head_bytes(linear_tensors(1), meta_with("phones", "<blank>")), "blank"},
      {"more phones than rows", head_bytes(linear_tensors(), meta_with("phones", "<blank> A B C D E")), "shape"},
      {"no bias", head_bytes(tensors_with("out.bias", tensor{}), good_meta()), "out.bias"},
      {"no weights", head_bytes(tensors_with("out.weight", tensor{}), good_meta()), "out.weight"},
      {"a short bias", head_bytes(tensors_with("out.bias", short_bias), good_meta()), "shape"},
      {"a half-precision bias", head_bytes(tensors_with("out.bias", half_bias), good_meta()), "F16"},
      {"a bias of NaN", head_bytes(tensors_with("out.bias", nan_bias), good_meta()), "finite"},
      {"a hidden layer without its bias", head_bytes(no_hidden_bias, good_meta()), "hidden.bias"},
      {"truncated", good.substr(0, good.size() - 3), ""},
      {"empty", "", ""},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    // One path serves all rows: each write replaces the content, and the file is removed before
    // the next row.
    const std::string path = temp_path("bad");
    write_file(path, c.bytes);
    std::string error;
    EXPECT_FALSE(phone::head::load(path, &error));
    std::filesystem::remove(path);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // A refusal has to give some reason, whichever word the row looks for.
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // Nothing is ever written under this tag, so this is the file that isn't there.
  EXPECT_FALSE(phone::head::load(temp_path("missing"), &error));
  EXPECT_FALSE(error.empty());
}

// A failure is only recorded here, as gtest's ASSERT macros need a function returning void. The
// result may therefore be null, and each caller asserts it before use.
std::unique_ptr<phone::head> load_linear(int phones = 5, int width = 4, const std::string& layer = "3") {
  const std::string path = temp_path("linear");
  auto meta = good_meta(phone_names(phones));
  meta["layer"] = layer;
  write_file(path, head_bytes(linear_tensors(phones, width), meta));
  std::string error;
  auto h = phone::head::load(path, &error);
  std::filesystem::remove(path);
  EXPECT_TRUE(h) << error;
  return h;
}

TEST(PhoneHead, ReadsThePassThatKeptItsLayerOnly) {
  auto h = load_linear();
  ASSERT_TRUE(h);
  // Names are matched without regard to case, and an unknown name gives -1, an id the alignment
  // refuses below.
  EXPECT_EQ(h->id_of("P2"), 2);
  EXPECT_EQ(h->id_of("p2"), 2);
  EXPECT_EQ(h->id_of("XX"), -1);
  // The pass has to name the layer the head was trained on (3) and its row width (4). Two frames
  // of four values make the eight below.
  w2v::letter_posteriors pass;
  pass.frames = 2;
  pass.frame_seconds = 0.02;
  pass.row_layer = 3;
  pass.row_width = 4;
  pass.rows.assign(8, 0.5f);
  phone::phone_posteriors post;
  std::string error;
  ASSERT_TRUE(h->posteriors(pass, &post, &error)) << error;
  EXPECT_EQ(post.frames, 2);
  EXPECT_EQ(post.phones, 5);
  // Each logit is 4 x 0.25 x 0.5 + 0 = 0.5, so the log probability is 0.5 - (0.5 + ln 5) = -ln 5,
  // about -1.609. The last phone of the last frame is read, which also checks the row indexing.
  EXPECT_NEAR(std::log(5.0), -post.row(1)[4], 1e-6);  // equal logits: uniform
  // A pass too short for a frame: no posteriors, and an ear on it answers unaligned.
  w2v::letter_posteriors empty;
  // Layer and width are still right, so only the lack of frames is tested. It counts as success,
  // and post, which held two frames from the call before, must come back with none.
  empty.row_layer = 3;
  empty.row_width = 4;
  ASSERT_TRUE(h->posteriors(empty, &post, &error)) << error;
  EXPECT_EQ(post.frames, 0);
  // The rows keep the right width, so their size can't give the mistake away: the layer number
  // itself has to be compared.
  pass.row_layer = 2;
  EXPECT_FALSE(h->posteriors(pass, &post, &error));
  EXPECT_NE(error.find("layer 2"), std::string::npos) << error;
  pass.row_layer = 0;
  pass.rows.clear();
  EXPECT_FALSE(h->posteriors(pass, &post, &error));
  // Two frames of five values, where the head's weights take four.
  std::vector<float> rows(10, 0.0f);
  EXPECT_FALSE(h->posteriors(rows.data(), 2, 5, &post, &error));  // rows of another width
  EXPECT_NE(error.find("5 values"), std::string::npos) << error;
}

// ---- the path's limits ---------------------------------------------------------------------

// Posteriors where frame t is sure of phone best[t] (0 the blank).
phone::phone_posteriors sure_of(const std::vector<int>& best, int phones = 5, float others = -9.0f) {
  // The rows are not normalised: with others at -9 a row sums to about 1, with -1 to about 2.5.
  // Tests should rely on differences between the values, not on their being probabilities.
  phone::phone_posteriors p;
  p.frames = static_cast<int>(best.size());
  p.phones = phones;
  p.logprob.assign(best.size() * phones, others);
  // Frames lie one after another: frame 2 sure of phone 1 among five is index 2 x 5 + 1 = 11.
  for (std::size_t t = 0; t < best.size(); ++t) p.logprob[t * phones + best[t]] = -0.001f;
  return p;
}

TEST(PhoneAlign, HoldsTheSequenceOnlyWhereTheFramesCan) {
  struct align_case {
    const char* what;
    std::vector<int> frames;  // the sure phone of each frame
    std::vector<int> seq;
    bool fits;
    std::vector<phone::phone_span> spans;
  };
  const align_case cases[] = {
      {"one phone, one frame", {1}, {1}, true, {{0, 0}}},
      {"phones held and blanks between", {0, 1, 1, 0, 2, 0}, {1, 2}, true, {{1, 2}, {4, 4}}},
      {"no blank needed between two phones", {1, 2}, {1, 2}, true, {{0, 0}, {1, 1}}},
      {"a repeated phone needs the blank between", {1, 0, 1}, {1, 1}, true, {{0, 0}, {2, 2}}},
      {"a repeated phone in two frames", {1, 1}, {1, 1}, false, {}},
      {"more phones than frames", {1, 2}, {1, 2, 3}, false, {}},
      {"the blank in the sequence", {0, 1}, {0, 1}, false, {}},
      {"a phone outside the head", {1, 2}, {1, 7}, false, {}},
      {"the id of a name the head does not know", {1, 2}, {1, -1}, false, {}},
      {"an empty sequence", {1, 2}, {}, false, {}},
      {"no frames", {}, {1}, false, {}},
      {"a stand-in holds whatever is said", {1, 3, 3, 0, 4, 2}, {1, phone::k_any_phone, 2}, true, {{0, 0}, {1, 4}, {5, 5}}},
      {"a stand-in leaves its neighbours their frames", {1, 1, 3, 2, 2}, {1, phone::k_any_phone, 2}, true,
       {{0, 1}, {2, 2}, {3, 4}}},
  };
  for (const align_case& c : cases) {
    SCOPED_TRACE(c.what);
    phone::phone_alignment al;
    ASSERT_EQ(phone::align_phones(sure_of(c.frames), c.seq, &al), c.fits);
    // After a refusal the spans are not looked at; only the returned false is promised here.
    if (!c.fits) continue;
    ASSERT_EQ(al.spans.size(), c.spans.size());
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(al.spans[i].first, c.spans[i].first) << i;
      EXPECT_EQ(al.spans[i].last, c.spans[i].last) << i;
    }
  }
}

// ---- the ear -------------------------------------------------------------------------------

TEST(PhoneEar, MarksTheChangedPhoneWithWhatItSoundedLike) {
  // A gop compares the expected phone with what else could stand in its place: above zero it fits
  // better, at zero another fits equally well, below zero another fits better.
  auto h = load_linear();
  ASSERT_TRUE(h);
  // The ear takes the head over, and h is null from here on.
  const phone::ear ear(std::move(h));
  // Words "P1 P2" and "P3": the audio says P1 P2 P4 (the last phone changed), then a silent word.
  const phone::phone_posteriors post = sure_of({0, 1, 1, 0, 2, 0, 4, 4, 0});
  phone::ear_judgement j;
  std::string error;
  ASSERT_TRUE(ear.judge(post, {{"P1", "P2"}, {"P3"}, {}}, &j, &error)) << error;
  ASSERT_TRUE(j.aligned);
  ASSERT_EQ(j.words.size(), 3u);
  ASSERT_EQ(j.words[0].phones.size(), 2u);
  EXPECT_FALSE(j.words[0].marked);
  EXPECT_GT(j.words[0].phones[0].gop, 4.0);
  // P2's stretch reaches the changed phone's frames: P4 in its place fits them as well (a tie).
  EXPECT_NEAR(j.words[0].phones[1].gop, 0.0, 1e-6);
  EXPECT_EQ(j.words[0].phones[0].expected, "P1");
  // P1 holds frames 1 and 2 at 0.02 s each. The start is 1 x 0.02, and the end is the edge after
  // the last frame, 3 x 0.02 = 0.06.
  EXPECT_NEAR(j.words[0].phones[0].start_seconds, 0.02, 1e-9);
  EXPECT_NEAR(j.words[0].phones[0].end_seconds, 0.06, 1e-9);
  ASSERT_EQ(j.words[1].phones.size(), 1u);
  // A reference into j, good only until the next judge call refills it; the checks after that call
  // go through j again.
  const phone::judged_phone& changed = j.words[1].phones[0];
  EXPECT_TRUE(changed.marked);
  EXPECT_TRUE(j.words[1].marked);
  EXPECT_EQ(changed.expected, "P3");
  EXPECT_EQ(changed.heard, "P4");
  // mark_gop() is a positive size, so the bound a marked phone falls below is its negative.
  EXPECT_LT(changed.gop, -ear.mark_gop());
  // The weakest phone is an index into the word's own phones, and -1 where the word has none that
  // was judged.
  EXPECT_EQ(j.words[1].goodness.weakest, 0);
  EXPECT_TRUE(j.words[2].phones.empty());
  EXPECT_EQ(j.words[2].goodness.weakest, -1);
  // Unsure frames (every phone near as likely) mark nothing: the ear marks only where it is sure.
  phone::phone_posteriors unsure = sure_of({0, 1, 1, 0, 2, 0, 4, 4, 0}, 5, -1.0f);
  // The sure phone now leads the others by 0.999 a frame where it led by 8.999. P3 still loses to
  // P4, so its gop stays negative, but not by enough for a mark.
  ASSERT_TRUE(ear.judge(unsure, {{"P1", "P2"}, {"P3"}}, &j, &error)) << error;
  ASSERT_TRUE(j.aligned);
  EXPECT_FALSE(j.words[1].marked);
  EXPECT_LT(j.words[1].phones[0].gop, 0.0);
}

// A word whose phones are not known ("*") holds the frames said for it: the words on either side
// keep their own frames and stay unmarked, the stand-in is never judged. Without it, the speech of
// the unknown word falls to its neighbours and the ear hears one of them as it.
TEST(PhoneEar, AWordOfUnknownPhonesKeepsItsFramesFromItsNeighbours) {
  auto h = load_linear();
  ASSERT_TRUE(h);
  const phone::ear ear(std::move(h));
  // The audio says P1, then P4 held (the unknown word), then P2 P3.
  const phone::phone_posteriors post = sure_of({0, 1, 1, 0, 4, 4, 4, 4, 0, 2, 2, 0, 3, 0});
  phone::ear_judgement j;
  std::string error;
  ASSERT_TRUE(ear.judge(post, {{"P1"}, {phone::ear::k_unknown_phones}, {"P2", "P3"}}, &j, &error)) << error;
  ASSERT_TRUE(j.aligned);
  ASSERT_EQ(j.words.size(), 3u);
  EXPECT_FALSE(j.words[0].marked);
  EXPECT_FALSE(j.words[2].marked);
  EXPECT_GT(j.words[0].phones[0].gop, 4.0);
  EXPECT_GT(j.words[2].phones[0].gop, 4.0);
  ASSERT_EQ(j.words[1].phones.size(), 1u);
  const phone::judged_phone& unknown = j.words[1].phones[0];
  EXPECT_EQ(unknown.expected, phone::ear::k_unknown_phones);
  EXPECT_EQ(unknown.heard, "");
  EXPECT_FALSE(unknown.marked);
  EXPECT_EQ(unknown.gop, 0.0);
  // The unknown word holds frames 4 to 7, so it runs from 4 x 0.02 to 8 x 0.02. The blanks at
  // frames 3 and 8 stay outside it.
  EXPECT_NEAR(unknown.start_seconds, 0.08, 1e-9);
  EXPECT_NEAR(unknown.end_seconds, 0.16, 1e-9);
  EXPECT_EQ(j.words[1].goodness.weakest, -1);
  // Left out of the paper, the unknown word's frames go to P1 or P2, and one of them is heard as P4.
  ASSERT_TRUE(ear.judge(post, {{"P1"}, {"P2", "P3"}}, &j, &error)) << error;
  ASSERT_TRUE(j.aligned);
  EXPECT_TRUE(j.words[0].marked || j.words[1].marked);
}

TEST(PhoneEar, RefusesPhonesItDoesNotKnowAndAnswersTooShortAudioUnaligned) {
  // Two outcomes are kept apart: judge returns false with a reason for a word it can't look up,
  // and true with aligned false for a proper request that the frames can't hold.
  auto h = load_linear();
  ASSERT_TRUE(h);
  const phone::ear ear(std::move(h));
  phone::ear_judgement j;
  std::string error;
  EXPECT_FALSE(ear.judge(sure_of({1, 2}), {{"P1", "ZZ"}}, &j, &error));
  EXPECT_NE(error.find("ZZ"), std::string::npos) << error;
  // The blank is in the head's list and has an id, yet no word may be made of it.
  EXPECT_FALSE(ear.judge(sure_of({1, 2}), {{"<blank>"}}, &j, &error));
  // Three phones can't fit in two frames. The judgement still has its one word, unmarked, so a
  // caller can walk its words without checking aligned first.
  ASSERT_TRUE(ear.judge(sure_of({1, 2}), {{"P1", "P2", "P3"}}, &j, &error)) << error;
  EXPECT_FALSE(j.aligned);
  ASSERT_EQ(j.words.size(), 1u);
  EXPECT_FALSE(j.words[0].marked);
  // A paper without words is answered as unaligned and is not an error.
  ASSERT_TRUE(ear.judge(sure_of({1, 2}), {}, &j, &error)) << error;
  EXPECT_FALSE(j.aligned);
}

}  // namespace

// The process's ear: a file read once and the same ear answered after it was rewritten; a missing
// or refused file tried once (first_try on that call only), answered null with its reason after.
TEST(SharedEar, ReadsEachFileOnceAndTriesABadOneOnce) {
  // The ears are kept for the whole process, so what an earlier test loaded is dropped first, and
  // this test's own entries are dropped at the end.
  phone::shared_ear::forget_for_tests();
  const std::string good = temp_path("shared_good");
  write_file(good, head_bytes(linear_tensors(), good_meta()));
  std::string why;
  bool first = false;
  const phone::ear* e = phone::shared_ear::get(good, &why, &first);
  ASSERT_TRUE(e) << why;
  EXPECT_TRUE(first);
  EXPECT_EQ(e->keep_layer(), 3);
  // A second read would now fail, so getting the same pointer back shows that the file was not
  // opened again.
  write_file(good, "not a head");
  EXPECT_EQ(phone::shared_ear::get(good, &why, &first), e);
  EXPECT_FALSE(first);
  EXPECT_TRUE(why.empty());

  const std::string bad = temp_path("shared_bad");
  write_file(bad, "not a head");
  // The first path holds bytes that are no head, the second has no file at all; both must be
  // remembered as failures in the same way.
  for (const std::string& path : {bad, temp_path("shared_missing")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(phone::shared_ear::get(path, &why, &first), nullptr);
    EXPECT_TRUE(first);
    EXPECT_NE(why.find(path), std::string::npos) << why;
    // Copied because the next call writes to why again.
    const std::string reason = why;
    write_file(path, head_bytes(linear_tensors(), good_meta()));  // mended after the try: still none
    EXPECT_EQ(phone::shared_ear::get(path, &why, &first), nullptr);
    EXPECT_FALSE(first);
    EXPECT_EQ(why, reason);
    // The write above creates the missing file too, so both paths need removing.
    std::filesystem::remove(path);
  }
  std::filesystem::remove(good);
  phone::shared_ear::forget_for_tests();
}
