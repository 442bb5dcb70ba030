/*
 * Matches byte strings against wildcard patterns, either as a search for one occurrence or as a
 * test of the whole text. The whole-text test walks the pattern once: plain characters are
 * compared in place, and each stretch between two stars goes to the same search the public find
 * function uses. A null argument is refused before any length is taken.
 */
#include "engine/framework/wild.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

int find_wild_n(const char* text, int tn, const char* pat, int pn) {
  if (pn > tn) return -1;
  // This return also keeps the table below from being built empty, since f[0] is written
  // unconditionally.
  if (pn == 0) return 0;
  // Failure table of the pattern; '?' on the table side matches anything.
  std::vector<int> f(pn);
  f[0] = -1;
  int i = -1, j = 0;
  // For "abab" the table becomes -1, 0, 0, 1.
  while (j < pn - 1) {
    if (i == -1 || pat[i] == '?' || pat[i] == pat[j]) {
      ++i;
      ++j;
      f[j] = i;
    } else {
      i = f[i];
    }
  }
  int k = 0, l = 0;
  while (k < tn && l < pn) {
    if (l == -1 || pat[l] == '?' || pat[l] == text[k]) {
      ++k;
      ++l;
    } else {
      l = f[l];
    }
  }
  return l == pn ? k - pn : -1;
}

}  // namespace

int find_wild(const char* text, const char* pattern) {
  if (!text || !pattern) return -1;
  return find_wild_n(text, static_cast<int>(std::strlen(text)), pattern, static_cast<int>(std::strlen(pattern)));
}

bool wild_match(const char* pattern, const char* text) {
  if (!pattern || !text) return false;
  // Runs of '*' behave as one.
  std::string p;
  for (const char* c = pattern; *c; ++c)
    if (!(*c == '*' && !p.empty() && p.back() == '*')) p += *c;
  const std::string t(text);
  if (p.empty()) return t.empty();
  std::size_t pi = 0, ti = 0;
  const std::size_t pn = p.size(), tn = t.size();
  while (pi < pn) {
    if (p[pi] == '*') {
      if (pi + 1 == pn) return true;
      std::size_t seg_end = p.find('*', pi + 1);
      bool last = seg_end == std::string::npos;
      if (last) seg_end = pn;
      // At least 1, because runs of '*' were collapsed and a trailing '*' has already returned;
      // the "- 1" steps below rely on it.
      std::size_t seg_len = seg_end - (pi + 1);
      if (tn - ti < seg_len) return false;
      if (last) {
        // The last segment is anchored at the end of the text.
        for (std::size_t s = 0; s < seg_len; ++s) {
          char pc = p[pi + 1 + s], tc = t[tn - seg_len + s];
          if (pc != '?' && pc != tc) return false;
        }
        return true;
      }
      int k = find_wild_n(t.c_str() + ti, static_cast<int>(tn - ti), p.c_str() + pi + 1, static_cast<int>(seg_len));
      if (k < 0) return false;
      // Continue with the segment's last character matched against its place in the text.
      ti = ti + k + seg_len - 1;
      // With "a*bc*d" on "aXbcYd", "bc" is found at k = 1 from ti = 1, so ti becomes 3 and pi 3,
      // both on 'c'; the shared step below then moves past it.
      pi = seg_end - 1;
    }
    if (ti >= tn) return false;
    if (p[pi] != '?' && p[pi] != t[ti]) return false;
    if (pi + 1 == pn && ti + 1 != tn) return false;
    ++pi;
    ++ti;
  }
  return true;
}
