/*
 * Builds a fixed set of spoken test answers from forty sentences and prints it as a list for the
 * speech synthesiser. Each sentence gives eight consecutive answers, whose position in the set is
 * their identity: the recording names are made from it. One seeded generator runs through all the
 * edits in order, so an added, dropped or moved edit call can change the answers after it. The
 * calibration test compares a digest of the printed list with the manifest's, so a change to the
 * list's text calls for a refit.
 */
#include "tools/scorefit/answer_set.h"

#include <cstdio>
#include <iterator>
#include <random>

#include "tools/scorefit/fit.h"

namespace scorefit {

// A sentence's position matters as well as its text: it selects the voice, the speaking rate, the
// kinds of edit and the off-topic partner.
const char* const k_set_texts[k_set_sentences] = {
    "The small boat drifted slowly towards the rocky shore.",
    "My sister bakes fresh bread every Sunday morning before church.",
    "The children played football in the park until it got dark.",
    "Please remember to close the window when you leave the room.",
    "Our teacher told us a funny story about her first job.",
    "The train to the city leaves at half past seven tonight.",
    "He planted tomatoes and beans in the garden behind his house.",
    "A strong wind blew the leaves across the empty street.",
    "We visited the old castle on the hill during our holiday.",
    "The doctor asked me to drink more water and sleep longer.",
    "She wrote a long letter to her grandmother in the country.",
    "The museum opens early on weekends for families with young children.",
    "They painted the kitchen walls a bright shade of yellow.",
    "I forgot my umbrella and got completely wet on the way home.",
    "The library has thousands of books about history and science.",
    "Every winter the lake freezes and people skate on the ice.",
    "My brother fixed the broken bicycle with a few simple tools.",
    "The market sells fresh fish, fruit and vegetables every day.",
    "We watched the sun go down over the quiet blue sea.",
    "The new student quickly made friends with everyone in the class.",
    "Dad cooked a delicious dinner of chicken and rice for us.",
    "The cat climbed the tall tree and could not get down again.",
    "Our neighbours have a friendly dog that barks at every car.",
    "The concert in the town hall was loud and very exciting.",
    "She always reads the newspaper while she drinks her morning coffee.",
    "The farmer drove his tractor across the wide green field.",
    "Many birds fly south when the weather starts to turn cold.",
    "I need to buy some milk, eggs and cheese at the shop.",
    "The pilot told the passengers that the flight would land soon.",
    "We built a big sand castle on the beach last summer.",
    "The clock on the church tower stopped at exactly midnight.",
    "He practises the piano for an hour after school each day.",
    "The river flooded the low fields after a week of heavy rain.",
    "My friends and I went camping in the mountains in August.",
    "The shop assistant helped me find a warm coat for winter.",
    "A bright rainbow appeared in the sky after the storm.",
    "The students listened carefully while the professor explained the experiment.",
    "Grandfather tells us stories about the ships he sailed long ago.",
    "The baker wakes up at four o'clock to make the bread.",
    "We planted a row of young apple trees along the fence.",
};

namespace {

const char* const k_voices[] = {"en-us", "en-us+f2", "en", "en+m3", "en-gb-x-rp", "en-gb-x-rp+f4"};
// Five rates against four kinds: within one sentence the first and last rates share a kind.
const double k_rates[] = {0.1, 0.2, 0.35, 0.5, 0.75};
const edit_kind k_kinds[] = {edit_kind::substitution, edit_kind::omission, edit_kind::insertion, edit_kind::silence};

}  // namespace

// A count of zero or less gives an empty set, and one above forty gives the whole set.
std::vector<answer> answer_set(int sentences) {
  std::vector<std::string> pool;
  // The pool takes the words of all forty sentences whatever count is asked for; otherwise a
  // shorter set could differ from the start of the full one. Repeated words stay in it.
  for (const char* t : k_set_texts)
    for (const std::string& w : words_of(t)) pool.push_back(w);
  std::vector<answer> out;
  std::mt19937 rng(k_set_seed);
  for (int s = 0; s < sentences && s < k_set_sentences; ++s) {
    const std::vector<std::string> words = words_of(k_set_texts[s]);
    const std::string voice = k_voices[s % 6];
    // Gives 140 to 180 words a minute, different for each of the forty sentences: sentence 4 gives
    // 52 % 41 = 11, so 151.
    const int wpm = 140 + static_cast<int>((s * 13) % 41);
    auto ssml = [](const std::vector<spoken>& said) {
      std::string text = "<speak>";
      // An entry with a pause becomes a break of that length, and its word is not written.
      for (const auto& w : said)
        text += w.pause_ms ? "<break time=\"" + std::to_string(w.pause_ms) + "ms\"/> " : w.word + " ";
      return text + "</speak>";
    };
    out.push_back({s, "clean", 0.0, ssml(edit_answer(words, 0.0, k_kinds[0], pool, &rng)), voice, wpm});
    // One edited answer per rate, the edit's kind turning with the sentence and the rate, so that
    // every kind meets every rate over the set.
    for (std::size_t r = 0; r < std::size(k_rates); ++r) {
      // Must stay in the order of k_kinds, since one index picks both the label and the edit.
      static const char* const names[] = {"substitution", "omission", "insertion", "silence"};
      // Sentence 1 gets omission at 0.1, insertion at 0.2, silence at 0.35, substitution at 0.5
      // and omission again at 0.75.
      const std::size_t k = (static_cast<std::size_t>(s) + r) % std::size(k_kinds);
      out.push_back({s, names[k], k_rates[r], ssml(edit_answer(words, k_rates[r], k_kinds[k], pool, &rng)), voice, wpm});
    }
    out.push_back({s, "mute", 1.0, "", voice, wpm});
    // The partner is seven sentences on, wrapping at the end (sentence 33 reads sentence 0), so it
    // is never the sentence itself.
    out.push_back({s, "offtopic", 1.0,
                   ssml(edit_answer(words_of(k_set_texts[(s + 7) % k_set_sentences]), 0.0, k_kinds[0], pool, &rng)),
                   voice, wpm});
  }
  return out;
}

std::string recording_name(std::size_t index) {
  char name[32];  // room for any index
  // Three digits are a minimum: 7 gives a007 and 1000 would give a1000.
  std::snprintf(name, sizeof name, "a%03zu", index);
  return name;
}

std::string speech_list() {
  std::string out = "# The score fitter's answer set (tools/scorefit/answer_set.cpp), spoken answers in set order.\n";
  const std::vector<answer> set = answer_set();
  // The index also counts the mute answers left out here, so names have gaps: a006, the first
  // sentence's mute answer, is not listed.
  for (std::size_t i = 0; i < set.size(); ++i)
    if (!set[i].ssml.empty())
      out += recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\tssml\t" + set[i].ssml + "\n";
  return out;
}

}  // namespace scorefit
