#include "engine/text/txtfe/lang_mark.h"

#include "engine/text/txtfe/en_rules.h"

namespace txtfe {

namespace {

int mark_end(const fe_window* w) { return w->start + w->count; }

bool mark_letters(std::uint8_t type) { return type == fe_seg_letters || type == fe_seg_pinyin_letters; }
bool mark_hanzi(std::uint8_t type) { return type == fe_seg_hanzi || type == fe_seg_pinyin; }

// A web or e-mail address at the slot: the segments it covers, 0 when none.
int mark_address(const fe_window* w, int slot) {
  const int url = fe_match_url(w, slot);
  return url != 0 ? url : fe_match_email(w, slot);
}

// A dotted abbreviation run of letters segments ("U.S.A.", "Mr."): the segments it covers.
int mark_abbreviation(const fe_window* w, int slot) {
  return w->segments[slot].type == fe_seg_letters ? fe_match_abbrev_period(w, slot) : 0;
}

void mark_range(fe_window* w, int from, int to, std::uint8_t mark) {
  for (int i = from; i < to; ++i) w->segments[i].language = mark;
}

// The sentence-end class of the punctuation table.
bool mark_sentence_end(const fe_window* w, const fe_segment& s) {
  return s.type == fe_seg_symbol && fe_lookup_symbol_word(fe_segment_text(w, &s), s.length) == 2;
}

// A hanzi-class segment that a run of English words passes over: the ideographic space, the en dash.
bool mark_passed_hanzi(const fe_window* w, const fe_segment& s) {
  const std::uint16_t code = s.length == 2 ? static_cast<std::uint16_t>(fe_segment_text(w, &s)[0] << 8 |
                                                                        fe_segment_text(w, &s)[1])
                                           : 0;
  return code == fe_code_blank || code == 0xA843;
}

struct mark_run {
  int start = -1;  // the first word
  int words = 0;
  int letters = 0;
  int symbols = 0;
  int first_nonword = -1;  // the first segment after the last word that is not a word
  bool sentence_end = false;
  bool stop = false;  // a language tag ended the run: marking stops after it
};

}  // namespace

bool fe_is_language_tag(const fe_window* w, int slot) {
  if (slot < 0 || slot >= mark_end(w)) return false;
  const fe_segment& s = w->segments[slot];
  const std::uint8_t* t = fe_segment_text(w, &s);
  return s.type == fe_seg_tag && s.length == 6 && t[0] == 0xA3 && t[1] == 0xDB && t[2] == 'g' && t[3] >= '0' &&
         t[3] <= '9' && t[4] == 0xA3 && t[5] == 0xDD;
}

std::uint8_t fe_lang_decide(fe_window* w) {
  const int end = mark_end(w);
  int words = 0;
  int positions = 0;
  int symbols = 0;
  w->language_flag = 0;
  for (int slot = 0; slot < end;) {
    const fe_segment& s = w->segments[slot];
    if (mark_hanzi(s.type)) {
      w->language_flag = 1;
      return w->language = fe_mark_chinese;
    }
    ++positions;
    if (const int unit = mark_address(w, slot)) {
      slot += unit;
      continue;
    }
    if (mark_letters(s.type)) {
      if (!fe_is_capital_word(w, slot)) ++words;
      const int dotted = mark_abbreviation(w, slot);
      if (dotted > 1) {
        slot += dotted;
        continue;
      }
    } else if (s.type <= fe_seg_symbol) {
      ++symbols;
    }
    ++slot;
  }
  w->language = words >= 1 && 3 * words >= 2 * positions - 2 * symbols ? fe_mark_english : fe_mark_chinese;
  return w->language;
}

void fe_lang_mark(fe_window* w) {
  const int end = mark_end(w);
  int pos = w->language_start;
  if (pos >= end) return;
  mark_range(w, pos, end, 0);
  const std::uint8_t fallback = fe_lang_decide(w);
  if (fallback == fe_mark_english) {
    mark_range(w, pos, end, fe_mark_english);
    w->language_start = static_cast<std::uint8_t>(end);
    return;
  }
  const int first_unmarked = pos;
  // Chinese context: the text before the first unmarked position was read as Chinese.
  bool chinese = pos > 0 && w->segments[pos - 1].language == fe_mark_chinese;
  int scan_end = end;
  while (pos < end) {
    mark_run run;
    int p = pos;
    while (p < end) {
      const fe_segment& s = w->segments[p];
      if (mark_letters(s.type)) {
        if (const int address = mark_address(w, p)) {
          if (run.words > 0 && run.first_nonword < 0) run.first_nonword = p;
          run.symbols += address;
          p += address;
          continue;
        }
        if (run.start < 0) run.start = p;
        ++run.words;
        run.first_nonword = -1;
        const int dotted = mark_abbreviation(w, p);
        if (dotted > 1) {
          run.letters += s.length == 1 ? dotted / 2 : s.length;
          p += dotted;
          continue;
        }
        if (!fe_is_capital_word(w, p)) run.letters += s.length;
        ++p;
        continue;
      }
      if (s.type == fe_seg_tag) {
        if (p != first_unmarked && fe_is_language_tag(w, p)) {
          run.stop = true;
          break;
        }
        ++p;
        continue;
      }
      if (mark_hanzi(s.type)) {
        if (mark_passed_hanzi(w, s)) {
          ++p;
          continue;
        }
        if (run.words >= 3 && run.letters >= 2 * run.words) break;
        run = mark_run{};
        chinese = true;
        ++p;
        continue;
      }
      // Symbols, the end segment, digits: not words.
      if (s.type <= fe_seg_symbol) ++run.symbols;
      if (run.words > 0 && run.first_nonword < 0) run.first_nonword = p;
      ++p;
      if (mark_sentence_end(w, s)) {
        run.sentence_end = true;
        break;
      }
    }
    // Where the marked stretch ends: after a sentence end, at the run's end; otherwise at the first
    // segment after the last word that is not a word (the next run then starts in Chinese context).
    int stretch = p;
    bool next_chinese = false;
    if (!run.sentence_end && run.first_nonword >= 0 && run.first_nonword < p) {
      stretch = run.first_nonword;
      next_chinese = true;
    }
    const int scanned = p - pos;
    const bool english_letters = run.words >= 1 && run.letters >= 2 * run.words;
    if (run.words >= 3 && english_letters) {
      if (chinese) mark_range(w, pos, run.start, fe_mark_chinese);
      mark_range(w, chinese ? run.start : pos, stretch, fe_mark_english);
    } else if (chinese) {
      mark_range(w, pos, stretch, fe_mark_chinese);
    } else if (english_letters && 3 * run.words >= 2 * scanned - 2 * run.symbols) {
      mark_range(w, pos, stretch, fe_mark_english);
    } else if (pos > 0 && w->segments[pos - 1].language != 0) {
      mark_range(w, pos, stretch, w->segments[pos - 1].language);
    } else {
      stretch = pos + 1;  // nothing to inherit: move on one position without marking
    }
    if (stretch <= pos) stretch = pos + 1;  // every run moves the scan on
    if (next_chinese) chinese = true;
    pos = stretch;
    if (run.stop) {
      scan_end = p;
      break;
    }
  }
  if (scan_end > end) scan_end = end;
  for (int i = first_unmarked; i < scan_end; ++i)
    if (w->segments[i].language == 0)
      w->segments[i].language = i > 0 && w->segments[i - 1].language != 0 ? w->segments[i - 1].language : fallback;
  w->language_start = static_cast<std::uint8_t>(scan_end);
}

}  // namespace txtfe
