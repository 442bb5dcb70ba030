// The real-speech set's rules on a small made-up listing: reserved names refused wherever a
// recording would be read, their lines dropped before their text is looked at, the split, the
// texts' words, the edits of each kind and the manifest's round trip; takes made at once in one
// scratch folder.
#include "tools/scorefit/real_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/platform/win/testutil/scratch.h"

namespace {

using namespace scorefit;

// Made-up names (no prompt of the package) on each side of the rule: their MD5s begin with d, c,
// f, e (reserved) and 5, 0, a, b (usable).
const char* const k_reserved[] = {"vek-fixture/prompt-0", "vek-fixture/prompt-9", "vek-fixture/prompt-31",
                                  "vek-fixture/prompt-73"};
const char* const k_usable[] = {"vek-fixture/prompt-1", "vek-fixture/prompt-2", "vek-fixture/prompt-12",
                                "vek-fixture/prompt-29"};

TEST(RealSet, Md5IsTheStandardDigest) {
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(RealSet, ReservedNamesAreRefusedWhereverARecordingWouldBeRead) {
  for (const char* name : k_reserved) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(real_prompt_usable(name));
    EXPECT_THROW(real_prompt_audio("/sounds", name), real_prompt_refused);
    EXPECT_THROW(real_prompt_held_out(name), real_prompt_refused);
  }
  for (const char* name : k_usable) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(real_prompt_usable(name));
    EXPECT_EQ(real_prompt_audio("/sounds", name), std::string("/sounds/") + name + ".g722");
    EXPECT_NO_THROW(real_prompt_held_out(name));
  }
  // Names that are no plain relative name are refused before the rule is looked at.
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../../b", "dir/", "a b", "a\\b"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(real_prompt_audio("/sounds", bad), std::invalid_argument);
  }
}

TEST(RealSet, TheListingKeepsUsablePromptsOnlyAndNeverLooksAtAReservedLine) {
  std::string listing = "; comment line\n";
  for (const char* name : k_reserved) listing += std::string(name) + ": reserved words here.\n";
  listing += std::string(k_usable[0]) + ": Please press 1 to continue.\n";
  listing += std::string(k_usable[1]) + ": [a beep tone]\n";  // no reading
  listing += std::string(k_usable[2]) + ": Unknownword follows.\n";
  listing += std::string(k_usable[3]) + ": Seven.\r\n";
  std::set<std::string> looked_at;
  const std::vector<real_prompt> prompts = read_real_prompts(listing, [&](const std::string& w) {
    looked_at.insert(w);
    return w != "unknownword";
  });
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].name, k_usable[0]);
  EXPECT_EQ(prompts[0].words, (std::vector<std::string>{"please", "press", "one", "to", "continue"}));
  EXPECT_EQ(prompts[1].name, k_usable[3]);
  EXPECT_EQ(prompts[1].text, "Seven.");
  EXPECT_EQ(looked_at.count("reserved"), 0u);
}

// Every reserved name of the package's own listing: refused by the audio path, never among the
// set's prompts (their lines are read for the name alone; no recording of theirs is opened).
TEST(RealSet, EveryReservedNameOfThePackagesListingIsRefused) {
  const std::string listing = read_gz_text(k_real_listing);
  if (listing.empty()) GTEST_SKIP() << "asterisk-core-sounds-en is not installed (scripts/packages.txt)";
  std::set<std::string> kept;
  for (const real_prompt& p : read_real_prompts(listing, [](const std::string&) { return true; })) kept.insert(p.name);
  int reserved = 0, usable = 0;
  for_each_listing_line(listing, [&](const std::string& name, const std::string&, std::size_t) {
    if (real_prompt_usable(name)) {
      ++usable;
      return;
    }
    ++reserved;
    EXPECT_THROW(real_prompt_audio(k_real_sounds, name), real_prompt_refused) << "a reserved name was not refused";
    EXPECT_EQ(kept.count(name), 0u) << "a reserved name became a prompt of the set";
  });
  EXPECT_GT(reserved, 100);
  EXPECT_GT(usable, 3 * reserved / 2);
}

TEST(RealSet, PromptWordsSpellNumbersAndRefuseSigns) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"Call-Forward on No Answer.", {"call", "forward", "on", "no", "answer"}},
      {"You're at 42...", {"you're", "at", "forty", "two"}},
      {"Press 0 or 19!", {"press", "zero", "or", "nineteen"}},
      {"'Quoted' word", {"quoted", "word"}},
      {"[ascending tones]", {}},
      {"Press # now", {}},
      {"Room 162", {}},
      {"Line 2b", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(real_prompt_words(c.text), c.words) << c.text;
}

TEST(RealSet, TheSplitHoldsOutAboutAThirdAndEveryHeldOutPromptHasItsCleanTake) {
  int held = 0, total = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string name = "vek-fixture/split-" + std::to_string(i);
    if (!real_prompt_usable(name)) continue;
    ++total;
    held += real_prompt_held_out(name);
    real_prompt p;
    p.name = name;
    p.held_out = real_prompt_held_out(name);
    const std::vector<real_take> takes = real_takes(p);
    ASSERT_EQ(takes.size(), p.held_out ? 2u : 3u);
    EXPECT_EQ(takes[0].effect, "clean");
    for (std::size_t k = 1; k < takes.size(); ++k) {
      const real_take& t = takes[k];
      if (t.effect == "speed") EXPECT_TRUE(t.value >= 0.9 && t.value <= 1.1) << t.value;
      if (t.effect == "pitch") EXPECT_TRUE(t.value >= -200 && t.value <= 200) << t.value;
      if (t.effect == "noise") EXPECT_TRUE(t.value >= 10 && t.value <= 30) << t.value;
    }
  }
  EXPECT_GT(total, 400);
  EXPECT_NEAR(static_cast<double>(held) / total, 1.0 / 3.0, 0.07);
}

TEST(RealSet, EditsAreMadeInTheReferenceText) {
  const pron_dict dict = read_pron_dict(
      "press P R EH S\nprice P R AY S\nthe DH AH\nkey K IY\nkeys K IY Z\nbutton B AH T AH N\npound P AW N D\n"
      "now N AW\nplease P L IY Z\nseven S EH V AH N\neleven IH L EH V AH N\nheaven HH EH V AH N\n"
      "the(2) DH IY\nthen DH EH N\nmenu M EH N Y UW\nstar S T AA R\n");
  std::vector<real_prompt> prompts(3);
  prompts[0].name = k_usable[0];
  prompts[0].words = {"please", "press", "the", "pound", "key", "now"};
  prompts[1].name = k_usable[1];
  prompts[1].words = {"press", "the", "star", "button"};
  prompts[2].name = k_usable[3];
  prompts[2].words = {"seven"};
  for (real_prompt& p : prompts) p.held_out = true;  // one part: off-topic and other words come from it
  const std::vector<real_answer> set = real_answer_set(prompts, dict);
  std::set<std::string> kinds;
  for (const real_answer& a : set) {
    if (a.take.effect != "clean") continue;
    kinds.insert(a.set + " " + a.kind);
    const std::vector<std::string>& w = prompts[a.prompt].words;
    SCOPED_TRACE(a.kind);
    EXPECT_EQ(a.take.half, a.kind == "incomplete");
    if (a.kind == "correct" || a.kind == "incomplete") EXPECT_EQ(a.reference, w);
    if (a.kind == "misread" || a.kind == "mispronounced") {
      ASSERT_EQ(a.reference.size(), w.size());
      int differ = 0;
      for (std::size_t i = 0; i < w.size(); ++i) differ += a.reference[i] != w[i];
      EXPECT_EQ(differ, 1);
      EXPECT_EQ(a.said, w[static_cast<std::size_t>(a.edit_at)]);
      EXPECT_TRUE(a.error_word(static_cast<std::size_t>(a.edit_at)));
    }
    if (a.kind == "mispronounced") {
      const std::vector<std::string>& p = dict.at(a.said);
      const std::vector<std::string>& q = dict.at(a.reference[static_cast<std::size_t>(a.edit_at)]);
      ASSERT_EQ(p.size(), q.size());
      int diff = 0;
      for (std::size_t i = 0; i < p.size(); ++i) diff += p[i] != q[i];
      EXPECT_EQ(diff, 1);
    }
    if (a.kind == "skipped") {
      EXPECT_EQ(a.reference.size(), w.size() + 1);
      EXPECT_GT(a.edit_at, 0);
    }
    if (a.kind == "inserted") {
      ASSERT_EQ(a.reference.size() + 1, w.size());
      EXPECT_EQ(w[static_cast<std::size_t>(a.edit_at)], a.said);
    }
    if (a.kind == "offtopic") EXPECT_NE(a.reference, w);
    if (a.set == "word") EXPECT_EQ(a.reference.size(), 1u);
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"sentence correct", "sentence misread", "sentence mispronounced",
                                          "sentence skipped", "sentence inserted", "sentence offtopic",
                                          "sentence incomplete", "word correct", "word partner"}));
}

TEST(RealSet, ManifestLinesRoundTripAndBadLinesAreSkipped) {
  std::vector<real_prompt> prompts(1);
  prompts[0].name = k_usable[0];
  prompts[0].words = {"a", "b"};
  real_answer a;
  a.set = "sentence";
  a.kind = "misread";
  a.reference = {"a", "c"};
  a.edit_at = 1;
  a.said = "b";
  a.share_read = 0.5;
  a.take.effect = "noise";
  a.take.value = 17;
  a.held_out = true;
  const std::string text = real_manifest_line(7, a, prompts) + "junk\n" + "1\tfitting\tword\tx\tp\t../up.wav\tt\tr\t0\t\t1\n";
  int bad = 0;
  const std::vector<real_manifest_row> rows = read_real_manifest(text, &bad);
  EXPECT_EQ(bad, 2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].index, 7u);
  EXPECT_TRUE(rows[0].held_out);
  EXPECT_EQ(rows[0].reference, "a c");
  EXPECT_EQ(rows[0].edit_at, 1);
  EXPECT_EQ(rows[0].said, "b");
  EXPECT_EQ(rows[0].file, "vek-fixture_prompt-1.noise17.wav");
  EXPECT_DOUBLE_EQ(rows[0].share_read, 0.5);
}

TEST(RealSet, WavSamplesRoundTripAndNoiseMeetsItsLevel) {
  std::vector<std::int16_t> x(16000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<std::int16_t>(i % 100 < 50 ? 3000 : -3000);
  std::vector<std::int16_t> back;
  std::uint32_t rate = 0;
  ASSERT_TRUE(wav_samples(wav_bytes(x), &back, &rate));
  EXPECT_EQ(rate, 16000u);
  EXPECT_EQ(back, x);
  EXPECT_FALSE(wav_samples("RIFF....WAVEjunk", &back));
  const std::vector<std::int16_t> noisy = with_noise(x, 20.0, 1);
  double e = 0;
  for (std::size_t i = 0; i < x.size(); ++i) e += static_cast<double>(noisy[i] - x[i]) * (noisy[i] - x[i]);
  EXPECT_NEAR(10 * std::log10(3000.0 * 3000.0 / (e / x.size())), 20.0, 0.5);
  EXPECT_EQ(with_noise(x, 20.0, 1), noisy);
}

// Two programs (or threads) making takes in one scratch folder at once, as the single-word benches
// do in the set's folder: each take is its own prompt's recording, as made alone (the decoded
// recording once had one name a folder, so one take's audio came out under another's paper), and
// the take's own files are gone afterwards. Clean takes: sox's dither makes an effect's take
// differ from run to run.
TEST(RealSet, TakesMadeAtOnceInOneFolderAreEachTheirOwn) {
  real_prompt a, b;
  a.name = "added";
  b.name = "cancelled";
  if (!std::filesystem::exists(real_prompt_audio(k_real_sounds, a.name)))
    GTEST_SKIP() << "asterisk-core-sounds-en-g722 is not installed (scripts/packages.txt)";
  testutil::ScratchDir alone("/tmp/vek-realset-alone-XXXXXX"), shared("/tmp/vek-realset-shared-XXXXXX");
  const std::string want_a = real_take_wav(k_real_sounds, a, real_take{}, alone.path());
  const std::string want_b = real_take_wav(k_real_sounds, b, real_take{}, alone.path());
  ASSERT_GT(want_a.size(), 44u) << "ffmpeg (scripts/packages.txt)";
  ASSERT_NE(want_a, want_b);
  int wrong_a = 0, wrong_b = 0;
  std::thread other([&] {
    for (int i = 0; i < 30; ++i) wrong_b += real_take_wav(k_real_sounds, b, real_take{}, shared.path()) != want_b;
  });
  for (int i = 0; i < 30; ++i) wrong_a += real_take_wav(k_real_sounds, a, real_take{}, shared.path()) != want_a;
  other.join();
  EXPECT_EQ(wrong_a, 0);
  EXPECT_EQ(wrong_b, 0);
  EXPECT_TRUE(std::filesystem::is_empty(shared.path())) << "the take's own files are left behind";
}

}  // namespace
