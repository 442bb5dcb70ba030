#pragma once
// Hand-made letter posteriors for the CTC evidence's tests and benchmark: the 32 letters of the
// hub's English letter model in its order, and frames written as a script, one character a frame
// ('_' the blank, '|' the word delimiter, 'A'-'Z' and '\'' the letters).
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"

namespace ctc_test {

inline w2v::letter_set english_letters() {
  w2v::letter_set s;
  s.tokens = {"<pad>", "<s>", "</s>", "<unk>", "|", "E", "T", "A", "O", "N", "I", "H", "S", "R", "D", "L",
              "U",     "M",   "W",    "C",     "F", "G", "Y", "P", "B", "V", "K", "'", "X", "J", "Q", "Z"};
  s.blank = 0;
  s.word_delimiter = 4;
  return s;
}

inline int token_of(const w2v::letter_set& s, char c) {
  if (c == '_') return s.blank;
  if (c == '|') return s.word_delimiter;
  return s.id_of(std::string(1, c));
}

// One frame: the given tokens at their probabilities, the rest shared evenly.
inline void set_frame(w2v::letter_posteriors* p, int frame, const std::vector<std::pair<int, double>>& mass) {
  double left = 1.0;
  for (const auto& m : mass) left -= m.second;
  const int rest = p->tokens - static_cast<int>(mass.size());
  float* row = p->logprob.data() + static_cast<std::size_t>(frame) * p->tokens;
  for (int k = 0; k < p->tokens; ++k) row[k] = static_cast<float>(std::log(left / rest));
  for (const auto& m : mass) row[m.first] = static_cast<float>(std::log(m.second));
}

// Every frame of the script at `peak` on its token.
inline w2v::letter_posteriors posteriors_of(const w2v::letter_set& s, const std::string& script, double peak = 0.9) {
  w2v::letter_posteriors p;
  p.frames = static_cast<int>(script.size());
  p.tokens = s.size();
  p.logprob.resize(static_cast<std::size_t>(p.frames) * p.tokens);
  for (int f = 0; f < p.frames; ++f) set_frame(&p, f, {{token_of(s, script[static_cast<std::size_t>(f)]), peak}});
  return p;
}

// A reading of the words as the network writes it: every letter two frames and a blank, "|" and a
// blank between words, `silence` blanks before and after.
inline std::string reading(const std::vector<std::string>& words, int silence = 3) {
  std::string out(static_cast<std::size_t>(silence), '_');
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (w > 0) out += "|_";
    for (char c : words[w]) {
      out += c;
      out += c;
      out += '_';
    }
  }
  out.append(static_cast<std::size_t>(silence), '_');
  return out;
}

// A paper of `count` words drawn in a fixed order from a list of common words (no two neighbours
// equal), for long answers.
inline std::vector<std::string> long_paper(int count) {
  static const char* const k_words[] = {"THE",    "STUDENT", "READ",   "A",      "LONG",    "STORY",  "ABOUT",
                                        "SEVEN",  "SMALL",   "BOATS",  "THAT",   "SAILED",  "ACROSS", "WIDE",
                                        "GREEN",  "WATER",   "EVERY",  "MORNING", "BEFORE", "SCHOOL", "BEGAN",
                                        "AND",    "HER",     "FRIENDS", "LISTENED", "QUIETLY", "TO",   "EACH",
                                        "WORD",   "SHE",     "SAID"};
  constexpr unsigned n = sizeof(k_words) / sizeof(k_words[0]);
  std::vector<std::string> out;
  unsigned x = 12345u;
  for (int i = 0; i < count; ++i) {
    unsigned k = 0;
    do {
      x = x * 1103515245u + 12345u;
      k = (x >> 16) % n;
    } while (!out.empty() && out.back() == k_words[k]);
    out.emplace_back(k_words[k]);
  }
  return out;
}

// The script padded with blanks at its end to `frames` frames (never cut).
inline std::string padded(std::string script, int frames) {
  if (static_cast<int>(script.size()) < frames) script.append(static_cast<std::size_t>(frames) - script.size(), '_');
  return script;
}

}  // namespace ctc_test
