/*
 * Holds the abbreviation table and an exact-match test that scans it from the start.
 */
#include "engine/text/textproc/abbreviations.h"

namespace textproc {

// The list and k_abbreviation_count must change together: a missing entry would leave a null
// pointer that is_abbreviation then compares with, and an extra one does not compile. An entry
// that begins with another entry stands before it, as "u.s.a." before "u.s", which matters to any
// scan that takes the first prefix match.
const char* const abbreviation_table[k_abbreviation_count] = {
    "z.",     "y.",     "x.'s",   "x.s",     "x.ers",   "x.",       "wed.",   "w.'s",    "w.s",   "w.",
    "v.'s",   "v.s",    "v.",     "u.s.a.",  "u.s.a",   "u.s.",     "u.s",    "u.",      "thu.",  "t.'s",
    "t.s",    "t.",     "sth.",   "st.",     "sb.",     "s.'s",     "s.",     "rep.",    "r.s.",  "r.'s",
    "r.s",    "r.",     "q.s",    "q.",      "prox.",   "prof.",    "ph.d.",  "p.s.",    "p.'s",  "p.s",
    "p.m.",   "p.m",    "p.e.",   "p.e",     "p.",      "oz.",      "oct.",   "o.s.",    "o.'s",  "o.s",
    "o.",     "nytimes.com", "nos.", "no.",  "n.s",     "n.a.a.f.i.", "n.",   "mssrs.",  "ms.",   "mrs.",
    "mr.",    "mgr.",   "messrs.", "mass.",  "mar.",    "m.'s",     "m.s",    "m.",      "li.",   "lb.",
    "l.'s",   "l.s",    "l.",     "k.'s",    "k.",      "jun.",     "jr.",    "jan.",    "j.",    "inst.",
    "incog.", "inc.",   "i.s",    "i.q.",    "i.",      "hon.",     "h.'s",   "h.",      "gen.",  "g.s",
    "g.",     "feb.",   "f.",     "etc.",    "e.s.",    "e.'s",     "e.s",    "e.g.",    "e.g",   "e.",
    "dr.",    "d.s.",   "d.'s",   "d.s",     "d.c.",    "d.c",      "d.",     "corp.",   "conn.", "co.",
    "cnn.com", "calif.", "c.s.",  "c.'s",    "c.s",     "c.d.s",    "c.",     "bart.",   "b.'s",  "b.s",
    "b.c.",   "b.c",    "b.",     "aug.",    "apr.",    "al.",      "against.", "a.s.",  "a.s",   "a.m.",
    "a.m",    "a.d.",   "a.d",    "a.",
};

// Case and full stops count: "dr." matches, "Dr." and "dr" do not, so text has to be in lower case
// already.
bool is_abbreviation(std::string_view text) {
  for (const char* entry : abbreviation_table)
    if (text == entry) return true;
  return false;
}

}  // namespace textproc
