#include "engine/decode/ctc/ctc_evidence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/decode/ctc/force_align.h"
#include "engine/decode/ctc/gop.h"
#include "engine/decode/ctc/spelling.h"
#include "engine/decode/ctc/word_align.h"

namespace ctc {
namespace {

constexpr int k_invalid_arg = 6;

bool check_input(const w2v::letter_posteriors& p, const w2v::letter_set& letters, std::string* error) {
  const char* why = nullptr;
  if (letters.size() < 1 || letters.blank < 0 || letters.blank >= letters.size())
    why = "the letters have no valid blank";
  else if (letters.word_delimiter >= letters.size())
    why = "the letters' word delimiter is outside the set";
  else if (p.tokens != letters.size())
    why = "the posteriors' token count differs from the letters'";
  else if (p.frames < 0 || p.logprob.size() != static_cast<std::size_t>(p.frames) * static_cast<std::size_t>(p.tokens))
    why = "the posteriors' values do not fill frames x tokens";
  else if (std::any_of(p.logprob.begin(), p.logprob.end(), [](float v) { return std::isnan(v) || v > 0.0f; }))
    why = "the posteriors hold a value that is no log-probability";
  if (!why) return true;
  if (error) *error = std::string("ctc::word_evidence: ") + why;
  return false;
}

// Where a heard word stands: its middle frame.
int middle(const heard_word& h) { return (h.first_frame + h.last_frame) / 2; }

void append_heard(paper_word_evidence* w, int* last, const std::vector<heard_word>& heard, int index) {
  if (w->heard_index < 0) w->heard_index = index;
  *last = index;
  if (!w->heard.empty()) w->heard += ' ';
  w->heard += heard[static_cast<std::size_t>(index)].text;
}

// The forced alignment's spans and scores into the words: aligned word k is paper word
// index[k] (k itself without an index).
void take_forced(const w2v::letter_posteriors& posteriors, const forced_alignment& forced,
                 const std::vector<spelling>& spellings, const std::vector<int>* index, evidence* out) {
  for (std::size_t k = 0; k < forced.words.size(); ++k) {
    const forced_word& f = forced.words[k];
    paper_word_evidence& w = out->words[index ? static_cast<std::size_t>((*index)[k]) : k];
    w.aligned = f.first_frame >= 0;
    w.first_frame = f.first_frame;
    w.last_frame = f.last_frame;
    if (!w.spelt || !w.aligned) continue;
    const word_gop g = score_word(posteriors, f, spellings[k].tokens);
    w.forced = f.forced;
    w.free = g.free;
    w.gop = g.gop;
    w.letter_gop_min = g.letter_min;
    w.letter_gop_mean = g.letter_mean;
  }
}

// The words aligned by their sounds (gop.h sound_posteriors): each paper word's forced word, those
// index leaves out (and every one when the words do not fit) without a span.
std::vector<forced_word> align_by_sounds(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                                         const std::vector<int>& sound_class, const std::vector<spelling>& spellings,
                                         const std::vector<int>& index, const align_bounds& bounds) {
  std::vector<spelling> kept;
  kept.reserve(index.size());
  for (int i : index) kept.push_back(spellings[static_cast<std::size_t>(i)]);
  const forced_alignment by_sound = force_align(sound_posteriors(posteriors, sound_class), letters, kept, bounds);
  std::vector<forced_word> out(spellings.size());
  if (!by_sound.aligned) return out;
  for (std::size_t k = 0; k < by_sound.words.size() && k < index.size(); ++k)
    out[static_cast<std::size_t>(index[k])] = by_sound.words[k];
  return out;
}

// What a word of a run of words run together shows read by its sounds (gop.h score_word_sounds),
// on its span aligned by sound (none without one).
word_gop sounds_of(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                   const std::vector<int>& sound_class, const forced_word& by_sound, const spelling& spelt) {
  if (by_sound.first_frame < 0) {
    word_gop none;
    none.gop = none.letter_min = none.letter_mean = -std::numeric_limits<double>::infinity();
    return none;
  }
  return score_word_sounds(posteriors, by_sound, spelt.tokens, sound_class, letters);
}

// A word of such a run keeps the figures of its sounds where they are the better.
void take_sounds(const word_gop& g, paper_word_evidence* w) {
  if (g.gop <= w->gop && g.letter_min <= w->letter_gop_min) return;
  w->gop = std::max(w->gop, g.gop);
  w->letter_gop_min = std::max(w->letter_gop_min, g.letter_min);
  w->letter_gop_mean = std::max(w->letter_gop_mean, g.letter_mean);
}

// The runs of words run together (evidence_options::run_together_gop): a substituted word whose
// one heard word also covers the middles of the spans of the deleted words after it. Each word of
// the run is judged on its own span by its sounds: the network spells such a run as one word, its
// vowels reduced ("like a cup of tea" LICACACAVTI: "of" AV, "tea" TI), so a letter written as
// another of its sound's letters is no sign of another word.
bool judge_run_together(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                        const std::vector<spelling>& spellings, const std::vector<heard_word>& heard,
                        const std::vector<int>& heard_last, const evidence_options& options, evidence* out) {
  const double min_gop = options.run_together_gop;
  if (min_gop > 0.0) return false;
  std::vector<paper_word_evidence>& words = out->words;
  const std::vector<int> sound_class = sound_classes(letters);
  std::vector<forced_word> by_sound;  // aligned when the first run is found
  bool found = false;
  const auto inside = [](const paper_word_evidence& w, const heard_word& h) {
    const int m = (w.first_frame + w.last_frame) / 2;
    return w.spelt && w.aligned && m >= h.first_frame && m <= h.last_frame;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    paper_word_evidence& first = words[i];
    if (first.outcome != word_outcome::substituted || first.heard_index < 0 || heard_last[i] != first.heard_index)
      continue;
    const heard_word& h = heard[static_cast<std::size_t>(first.heard_index)];
    if (!inside(first, h)) continue;
    std::size_t end = i + 1;
    while (end < words.size() && words[end].outcome == word_outcome::deleted && inside(words[end], h)) ++end;
    if (end == i + 1) continue;
    first.heard_longer = false;
    if (!found && options.run_together_by_sound) {
      std::vector<int> all(words.size());
      for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
      by_sound = align_by_sounds(posteriors, letters, sound_class, spellings, all, options.bounds);
    }
    found = true;
    for (std::size_t k = i; k < end; ++k) {
      // Read as written, or by its sounds inside the run with each letter's sound heard there.
      bool by_its_sounds = false;
      if (options.run_together_by_sound) {
        const forced_word& s = by_sound[k];
        const int m = (s.first_frame + s.last_frame) / 2;
        const word_gop g = sounds_of(posteriors, letters, sound_class, s, spellings[k]);
        by_its_sounds = m >= h.first_frame && m <= h.last_frame && g.gop >= min_gop && g.letter_min >= min_gop;
      }
      if (words[k].gop < min_gop && !by_its_sounds) continue;
      words[k].outcome = word_outcome::matched;
      words[k].near_sound = true;
      words[k].run_together = true;
    }
    i = end - 1;
  }
  return found;
}

// The words of runs judged heard keep the figures of their sounds, aligned by sound with the
// words the reading did not leave out.
void take_run_sounds(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                     const std::vector<spelling>& spellings, const align_bounds& bounds, evidence* out) {
  const std::vector<int> sound_class = sound_classes(letters);
  std::vector<int> kept;
  for (std::size_t i = 0; i < out->words.size(); ++i)
    if (out->words[i].outcome != word_outcome::deleted) kept.push_back(static_cast<int>(i));
  const std::vector<forced_word> by_sound = align_by_sounds(posteriors, letters, sound_class, spellings, kept, bounds);
  for (std::size_t i = 0; i < out->words.size(); ++i) {
    paper_word_evidence& w = out->words[i];
    if (w.run_together && w.aligned) take_sounds(sounds_of(posteriors, letters, sound_class, by_sound[i], spellings[i]), &w);
  }
}

// The paper's words spelt in the network's letters, each word's evidence record begun.
std::vector<spelling> spell_paper_words(const w2v::letter_set& letters, const std::vector<std::string>& paper_words,
                                        evidence* out) {
  const speller sp(letters);
  std::vector<spelling> spellings;
  spellings.reserve(paper_words.size());
  out->words.resize(paper_words.size());
  for (std::size_t i = 0; i < paper_words.size(); ++i) {
    spellings.push_back(sp.spell(label_text(paper_words[i])));
    paper_word_evidence& w = out->words[i];
    w.word = paper_words[i];
    w.spelt = spellings.back().ok;
    if (!w.spelt) w.outcome = word_outcome::unspelt;
  }
  return spellings;
}

// The heard words still to pair with the spelt words' parts: their keys and their indexes.
struct heard_to_pair {
  std::vector<std::string> keys;
  std::vector<int> heard;
};

// Heard words inside an unspelt word's span are that word's (heard_last: each paper word's last
// heard word); the rest are returned for pairing with the spelt words' parts.
heard_to_pair place_heard_in_unspelt(evidence* out, std::vector<int>* heard_last) {
  std::vector<int> unspelt_placed;  // unspelt words with a span, in frame order
  for (std::size_t i = 0; i < out->words.size(); ++i)
    if (!out->words[i].spelt && out->words[i].aligned) unspelt_placed.push_back(static_cast<int>(i));
  heard_to_pair rest;
  std::size_t next_unspelt = 0;
  for (std::size_t h = 0; h < out->heard.size(); ++h) {
    // Heard words come in frame order: the spans behind this one's middle are done with.
    const int m = middle(out->heard[h]);
    while (next_unspelt < unspelt_placed.size() &&
           out->words[static_cast<std::size_t>(unspelt_placed[next_unspelt])].last_frame < m)
      ++next_unspelt;
    int owner = -1;
    if (next_unspelt < unspelt_placed.size()) {
      const paper_word_evidence& w = out->words[static_cast<std::size_t>(unspelt_placed[next_unspelt])];
      if (m >= w.first_frame) owner = unspelt_placed[next_unspelt];
    }
    if (owner >= 0) {
      append_heard(&out->words[static_cast<std::size_t>(owner)], &(*heard_last)[static_cast<std::size_t>(owner)],
                   out->heard, static_cast<int>(h));
      continue;
    }
    rest.keys.push_back(fold_key(out->heard[h].text));
    rest.heard.push_back(static_cast<int>(h));
  }
  return rest;
}

// The heard words paired with the spelt words' parts; a word's outcome over its parts: matched
// when every part is, deleted when every part is, else substituted. Heard words paired with no
// part are the inserted ones.
void pair_heard_with_parts(const std::vector<spelling>& spellings, const heard_to_pair& rest,
                           const evidence_options& options, evidence* out, std::vector<int>* heard_last) {
  std::vector<std::string> part_keys;
  std::vector<int> word_of_part;
  for (std::size_t i = 0; i < spellings.size(); ++i)
    for (const std::string& k : spellings[i].part_keys) {
      part_keys.push_back(k);
      word_of_part.push_back(static_cast<int>(i));
    }
  word_align_options wo;
  wo.near_spelling = options.near_spelling;
  wo.near_min_letters = options.near_min_letters;
  wo.near_replace_min_letters = options.near_replace_min_letters;
  wo.join_breaks = options.join_breaks;
  const std::vector<word_pair> pairs = align_words(part_keys, rest.keys, wo);
  std::vector<int> parts_matched(spellings.size(), 0), parts_deleted(spellings.size(), 0);
  int last_word = -1;
  for (const word_pair& pr : pairs) {
    const int h = pr.heard >= 0 ? rest.heard[static_cast<std::size_t>(pr.heard)] : -1;
    if (pr.kind == pair_kind::inserted) {
      const heard_word& hw = out->heard[static_cast<std::size_t>(h)];
      out->inserted.push_back({hw.text, h, hw.first_frame, hw.last_frame, hw.confidence, last_word});
      continue;
    }
    if (pr.paper < 0) {  // a further heard word of a joined run: its first paper word's
      if (last_word >= 0 && h >= 0)
        append_heard(&out->words[static_cast<std::size_t>(last_word)], &(*heard_last)[static_cast<std::size_t>(last_word)],
                     out->heard, h);
      continue;
    }
    const int word = word_of_part[static_cast<std::size_t>(pr.paper)];
    last_word = word;
    paper_word_evidence& w = out->words[static_cast<std::size_t>(word)];
    if (pr.kind == pair_kind::matched) ++parts_matched[static_cast<std::size_t>(word)];
    if (pr.kind == pair_kind::deleted) ++parts_deleted[static_cast<std::size_t>(word)];
    if (pr.near) w.near = true;
    if (pr.longer) w.heard_longer = true;
    if (h >= 0) append_heard(&w, &(*heard_last)[static_cast<std::size_t>(word)], out->heard, h);
  }
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    paper_word_evidence& w = out->words[i];
    if (!spellings[i].ok) continue;
    const int parts = static_cast<int>(spellings[i].part_keys.size());
    if (parts_matched[i] == parts)
      w.outcome = word_outcome::matched;
    else if (parts_deleted[i] == parts)
      w.outcome = word_outcome::deleted;
    else
      w.outcome = word_outcome::substituted;
  }
}

// A word left out took its frames from its neighbours in the forced alignment: the other words
// are aligned again without it, and keep that evidence (and *frame_score its path); a deleted
// word keeps the first one's.
void realign_without_deleted(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                             const std::vector<spelling>& spellings, const evidence_options& options, evidence* out,
                             std::vector<float>* frame_score) {
  std::vector<int> kept;  // the words the reading did not leave out
  for (std::size_t i = 0; i < out->words.size(); ++i)
    if (out->words[i].outcome != word_outcome::deleted) kept.push_back(static_cast<int>(i));
  if (kept.empty() || kept.size() >= spellings.size()) return;
  std::vector<spelling> kept_spellings;
  kept_spellings.reserve(kept.size());
  for (int i : kept) kept_spellings.push_back(spellings[static_cast<std::size_t>(i)]);
  const forced_alignment again = force_align(posteriors, letters, kept_spellings, options.bounds);
  if (!again.aligned) return;
  take_forced(posteriors, again, kept_spellings, &kept, out);
  *frame_score = again.frame_score;
}

// A heard word that the paper's letters explain nearly as well, over the frames of both the
// word's span and the heard words': the same word written otherwise. Heard words that do not
// overlap the word's span (a decoder's frames are the decoder's) leave it substituted.
void judge_near_sounds(const w2v::letter_posteriors& posteriors, const std::vector<float>& frame_score,
                       const std::vector<int>& heard_last, double substitution_gop, evidence* out) {
  if (frame_score.empty()) return;
  for (std::size_t i = 0; i < out->words.size(); ++i) {
    paper_word_evidence& w = out->words[i];
    if (w.outcome != word_outcome::substituted || w.heard_longer || !w.aligned || w.heard_index < 0) continue;
    const heard_word& first = out->heard[static_cast<std::size_t>(w.heard_index)];
    const heard_word& last = out->heard[static_cast<std::size_t>(heard_last[i])];
    if (first.first_frame < 0 || last.last_frame < first.first_frame || first.first_frame > w.last_frame ||
        last.last_frame < w.first_frame)
      continue;
    const int from = std::min(w.first_frame, first.first_frame);
    const int to = std::min(std::max(w.last_frame, last.last_frame), posteriors.frames - 1);
    double sum = 0.0;
    for (int f = from; f <= to; ++f) {
      const float* row = posteriors.row(f);
      sum += static_cast<double>(frame_score[static_cast<std::size_t>(f)]) - *std::max_element(row, row + posteriors.tokens);
    }
    if (sum / (to - from + 1) >= substitution_gop) {
      w.outcome = word_outcome::matched;
      w.near_sound = true;
    }
  }
}

}  // namespace

const char* outcome_name(word_outcome o) {
  switch (o) {
    case word_outcome::matched: return "matched";
    case word_outcome::substituted: return "substituted";
    case word_outcome::deleted: return "deleted";
    case word_outcome::unspelt: return "unspelt";
  }
  return "?";
}

std::string label_text(const std::string& label) {
  const std::size_t b = label.rfind('_');
  if (b == std::string::npos || b == 0) return label;
  const std::size_t a = label.rfind('_', b - 1);
  if (a == std::string::npos) return label;
  auto number = [](const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtol(s.c_str(), &end, 10);
    return *end == 0;
  };
  if (!number(label.substr(a + 1, b - a - 1)) || !number(label.substr(b + 1))) return label;
  return label.substr(0, a);
}

int word_evidence(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                  const std::vector<std::string>& paper_words, const evidence_options& options, evidence* out,
                  std::string* error) {
  *out = evidence{};
  if (!check_input(posteriors, letters, error)) return k_invalid_arg;
  const std::vector<spelling> spellings = spell_paper_words(letters, paper_words, out);

  // The forced evidence.
  const forced_alignment forced = force_align(posteriors, letters, spellings, options.bounds);
  out->aligned = forced.aligned;
  if (forced.aligned) take_forced(posteriors, forced, spellings, nullptr, out);
  std::vector<float> frame_score = forced.frame_score;  // the path the words' evidence comes from

  // The free decoding, its words placed in the unspelt words' spans or paired with the parts.
  const greedy_decoder greedy;
  const free_decoder& decoder = options.decoder ? *options.decoder : greedy;
  out->heard = decoder.decode(posteriors, letters);
  std::vector<int> heard_last(paper_words.size(), -1);  // the last heard word of each paper word
  const heard_to_pair rest = place_heard_in_unspelt(out, &heard_last);
  pair_heard_with_parts(spellings, rest, options, out, &heard_last);

  if (forced.aligned) {
    const bool runs = judge_run_together(posteriors, letters, spellings, out->heard, heard_last, options, out);
    realign_without_deleted(posteriors, letters, spellings, options, out, &frame_score);
    if (runs && options.run_together_by_sound) take_run_sounds(posteriors, letters, spellings, options.bounds, out);
  }
  judge_near_sounds(posteriors, frame_score, heard_last, options.substitution_gop, out);
  return 0;
}

}  // namespace ctc
