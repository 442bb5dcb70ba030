/*
 * Maps phone, tonal-final and tone-model names to small ids and back, and builds the id of a whole
 * HMM name from them. Each table exists at compile time in id order for the way back, and as rows
 * sorted by name for a binary search. An HMM name is first cut into left, centre and right parts;
 * a lone centre gives its table id, and three parts are packed into one integer.
 */
#include "engine/res/acoustic/phone_ids.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace sres::phone_ids {

namespace {

struct row {
  std::string_view name;
  int id;
};

// Phone table: ids are positions, the names are in byte order.
constexpr std::string_view k_phones[k_phone_count] = {
    "_a", "_e", "_i", "_o", "_u", "_v", "a", "aa", "ae", "ah", "ai", "an", "ang", "ao", "ar", "aw",
    "ax", "ay", "b", "c", "ch", "d", "dh", "dr", "dz", "e", "eh", "ei", "en", "eng", "er", "ey",
    "f", "fil", "filler", "filv", "g", "h", "hh", "i", "ia", "ian", "iang", "iao", "ie", "ih",
    "ii", "iii", "in", "ing", "iong", "iou", "ir", "iy", "j", "jh", "k", "l", "m", "n", "ng", "o",
    "ong", "oo", "ou", "ow", "oy", "p", "q", "r", "s", "sh", "sil", "silv", "sp", "t", "th", "tr",
    "ts", "u", "ua", "uai", "uan", "uang", "uei", "uen", "uh", "uo", "ur", "uw", "v", "van", "ve",
    "vn", "w", "x", "y", "z", "zh",
};

// Tone-model table in id order.
constexpr std::string_view k_tones[k_tone_count] = {
    "TONE0", "TONE1", "TONE1+1", "TONE1+2", "TONE1+3", "TONE1+4", "TONE1-1", "TONE1-2", "TONE1-3",
    "TONE1-4", "TONE2", "TONE2+1", "TONE2+2", "TONE2+3", "TONE2+4", "TONE2-1", "TONE2-2",
    "TONE2-3", "TONE2-4", "TONE3", "TONE3+1", "TONE3+2", "TONE3+4", "TONE3-1", "TONE3-2",
    "TONE3-4", "TONE4", "TONE4+1", "TONE4+2", "TONE4+3", "TONE4+4", "TONE4-1", "TONE4-2",
    "TONE4-3", "TONE4-4", "TONEs-4+4", "TONE4-4+4", "TONE4-4+1", "TONE4-1+4", "TONE1-4+2",
    "TONE4-2+0", "TONE2-0+1", "TONE0-1+3", "TONE1-3+4", "TONE3-4+s", "TONEs-3+2", "TONE3-2+0",
    "TONE2-0+4", "TONE0-4+s", "TONE0-1+s", "TONEs-1+0", "TONE1-0+4", "TONE0-4+0", "TONE4-0+s",
    "TONEs-1+2", "TONE1-2+4", "TONE2-4+4", "TONE4-4+3", "TONE4-3+1", "TONE3-1+s", "TONE4-1+3",
    "TONE1-3+2", "TONE3-2+1", "TONE2-1+4", "TONE1-4+0", "TONEs-1+4", "TONE1-4+3", "TONE4-3+4",
    "TONEs-2+2", "TONE2-2+2", "TONE2-2+1", "TONE2-1+s", "TONE1-2+3", "TONE2-3+0", "TONE3-0+1",
    "TONE0-1+1", "TONE1-1+0", "TONE1-0+s", "TONE1-4+4", "TONE4-4+s", "TONEs-2+3", "TONE2-3+3",
    "TONE3-3+3", "TONE3-3+4", "TONE3-4+3", "TONE4-3+s", "TONEs-3+4", "TONE3-4+4", "TONE1-4+s",
    "TONE2-2+4", "TONE2-4+1", "TONE4-1+s", "TONE1-0+1", "TONE0-1+4", "TONE4-0+4", "TONE4-0+3",
    "TONE0-3+4", "TONEs-1+1", "TONE1-1+2", "TONE2-3+2", "TONE2-1+0", "TONE2-0+s", "TONE1-0+2",
    "TONE0-2+s", "TONE1-2+2", "TONE2-2+3", "TONE3-2+4", "TONE2-4+0", "TONE4-0+1", "TONE1-1+s",
    "TONE1-1+4", "TONE1-4+1", "TONE3-1+0", "TONE1-3+0", "TONE4-3+2", "TONE2-0+2", "TONE0-2+4",
    "TONE2-4+3", "TONE3-4+0", "TONE4-3+3", "TONE3-3+2", "TONE1-3+s", "TONE1-1+3", "TONEs-4+2",
    "TONE4-2+4", "TONE2-4+2", "TONE4-2+s", "TONE4-4+0", "TONE1-3+1", "TONE4-4+2", "TONE4-2+2",
    "TONE2-4+s", "TONEs-1+3", "TONE3-2+3", "TONE2-3+1", "TONE2-2+0", "TONE3-1+1", "TONE0-2+1",
    "TONEs-3+3", "TONE3-4+1", "TONE4-1+1", "TONE2-2+s", "TONEs-4+0", "TONE4-1+0", "TONE1-0+3",
    "TONE0-3+3", "TONE3-3+s", "TONEs-2+4", "TONE4-1+2", "TONE1-2+1", "TONE2-1+2", "TONE1-2+s",
    "TONE4-2+1", "TONE0-1+2", "TONE1-3+3", "TONE3-2+s", "TONE3-1+2", "TONE1-2+0", "TONE4-3+0",
    "TONE3-0+s", "TONE4-2+3", "TONE3-0+4", "TONE0-4+4", "TONE2-3+4", "TONE3-2+2", "TONE0-3+1",
    "TONE0-2+2", "TONE3-4+2", "TONE2-1+1", "TONEs-4+3", "TONEs-4+1", "TONE3-3+0", "TONE0-4+2",
    "TONE0-4+1", "TONE1-1+1", "TONE3-3+1", "TONE0-1+0", "TONE2-0+0", "TONE0-0+3", "TONE3-1+3",
    "TONE3-1+4", "TONE3-0+3", "TONE0-3+2", "TONEs-3+1", "TONE0-4+3", "TONEs-3+0", "TONE4-0+2",
    "TONEs-2+1", "TONE4-0+0", "TONE0-0+1", "TONE0-2+0", "TONE0-0+s", "TONE2-0+3", "TONE2-1+3",
    "TONE3-0+2", "TONE3-0+0", "TONE2-3+s", "TONE0-3+0", "TONE0-2+3", "TONEs-2+0", "TONE1-0+0",
    "TONE0-0+2", "TONEs-4+s", "TONE0-3+s", "TONE0-0+4", "TONEs-2+s", "TONEs-3+s", "TONE0-0+0",
    "TONEs-1+s", "TONEs-0+s", "TONEs-0+0", "TONEs-0+3", "TONEs-0+4", "TONEs-0+1", "TONEs-0+2",
};

// 36 finals with four tones each make 144 names; er2 to er4 bring the total to the 147 of
// k_final_count.
constexpr std::string_view k_finals_untoned[] = {
    "a", "ai", "an", "ang", "ao", "e", "ei", "en", "eng", "i", "ia", "ian", "iang", "iao", "ie", "ii", "iii",
    "in", "ing", "iong", "iou", "o", "ong", "ou", "u", "ua", "uai", "uan", "uang", "uei", "uen", "uo", "v",
    "van", "ve", "vn"};

// Tonal finals: every untoned final with tones 1 to 4, and er2 to er4; ids are positions in byte
// order. The names are stored in fixed rows so that they can be built at compile time.
struct final_name_row {
  // The longest names, such as iang1, take five characters, so the zero-filled rest of the row
  // terminates the text.
  char text[8];
  constexpr std::string_view view() const { return std::string_view(text); }
};
// Runs in constant evaluation, so a list that outgrows k_final_count fails the build by writing
// past out. One that falls short leaves empty rows, which sort to the front and trip the check on
// k_finals[0].
constexpr auto build_finals() {
  std::array<final_name_row, k_final_count> out{};
  std::size_t n = 0;
  auto add = [&](std::string_view base, char tone) {
    final_name_row r{};
    std::size_t i = 0;
    for (char c : base) r.text[i++] = c;
    r.text[i] = tone;
    out[n++] = r;
  };
  for (std::string_view f : k_finals_untoned)
    for (char t = '1'; t <= '4'; ++t) add(f, t);
  for (char t = '2'; t <= '4'; ++t) add("er", t);
  std::sort(out.begin(), out.end(), [](const final_name_row& a, const final_name_row& b) { return a.view() < b.view(); });
  return out;
}
constexpr auto k_finals = build_finals();

template <std::size_t N>
constexpr std::array<row, N> by_name(const std::string_view (&names)[N]) {
  std::array<row, N> out{};
  // The id is stored before sorting and stays the position in names while the rows move. The tone
  // table needs this: TONEs-4+4 has id 35 and TONE4-4+4 has 36, but by name the second comes
  // first.
  for (std::size_t i = 0; i < N; ++i) out[i] = row{names[i], static_cast<int>(i)};
  std::sort(out.begin(), out.end(), [](const row& a, const row& b) { return a.name < b.name; });
  return out;
}
// No sort is needed, since build_finals leaves the names in byte order.
constexpr std::array<row, k_final_count> finals_by_name() {
  std::array<row, k_final_count> out{};
  for (std::size_t i = 0; i < k_final_count; ++i) out[i] = row{k_finals[i].view(), static_cast<int>(i)};
  return out;
}

constexpr auto k_phone_rows = by_name(k_phones);
constexpr auto k_tone_rows = by_name(k_tones);
constexpr auto k_final_rows = finals_by_name();

// Ids are positions, so a name inserted or dropped shifts those behind it; these checks stop the
// build when a checked position moves.
static_assert(k_phones[0] == "_a" && k_phones[72] == "sil" && k_phones[98] == "zh");
static_assert(k_finals[0].view() == "a1" && k_finals[36].view() == "er2" && k_finals[146].view() == "vn4");
static_assert(k_tones[0] == "TONE0" && k_tones[214] == "TONEs-0+2");
static_assert(std::is_sorted(std::begin(k_phones), std::end(k_phones)));

template <std::size_t N>
int search(const std::array<row, N>& rows, const char* name) {
  if (!name) return -1;
  const std::string_view key(name);
  // lower_bound gives the first name not below the key, which may be a different one: "fi" stops
  // at "fil". Hence the equality test before the id is used.
  const auto it = std::lower_bound(rows.begin(), rows.end(), key, [](const row& r, std::string_view k) { return r.name < k; });
  return it != rows.end() && it->name == key ? it->id : -1;
}

}  // namespace

int phone_id(const char* name) { return search(k_phone_rows, name); }
int final_id(const char* name) { return search(k_final_rows, name); }
int tone_id(const char* name) { return search(k_tone_rows, name); }

// Finals end in a tone digit and phone names have none, so no name is in both tables. The ids do
// overlap: "a", "ai3" and "TONE1-1" all give 6, so an id alone does not tell its table.
int id_of(const char* name) {
  if (!name) return -1;
  if (std::strncmp(name, "TONE", 4) == 0) return tone_id(name);
  const int id = phone_id(name);
  return id >= 0 ? id : final_id(name);
}

// For b-a+n the "-" stores b as left, the "+" stores a as centre and the end stores n as right. A
// repeated separator overwrites the earlier part: a-b-c ends with left b and right c.
name_parts split_hmm_name(const char* name) {
  name_parts cx;
  std::string cur;
  bool separated = false;
  for (const char* p = name ? name : ""; *p; ++p) {
    if (*p == '-') {
      cx.left = cur;
      separated = true;
      cur.clear();
    } else if (*p == '+') {
      cx.centre = cur;
      separated = true;
      cur.clear();
    } else {
      cur += *p;
    }
  }
  (separated ? cx.right : cx.centre) = cur;
  constexpr std::size_t k_part = 31;
  cx.too_long = cx.left.size() > k_part || cx.centre.size() > k_part || cx.right.size() > k_part;
  return cx;
}

name_parts hmm_id_parts(const char* name) {
  // Tone names contain the separators themselves: TONE1-4+2 would otherwise be cut into TONE1, 4
  // and 2.
  if (!name || std::strncmp(name, "TONE", 4) != 0) return split_hmm_name(name);
  name_parts cx;
  cx.centre = name;
  cx.too_long = cx.centre.size() > 31;
  return cx;
}

std::int32_t builtin_hmm_id(const char* name) {
  name_parts cx = hmm_id_parts(name);
  if (cx.too_long) return -1;
  // name cannot be null inside this branch, because a null name yields no right part.
  if (cx.right.size() == 1 && cx.right[0] >= '0' && cx.right[0] <= '9') {
    cx.centre = name;
    cx.left.clear();
    cx.right.clear();
  }
  if (cx.left.empty() && cx.right.empty()) return id_of(cx.centre.c_str());
  // b-a+n has the ids 18, 6 and 59 and packs to (18 << 16) | (6 << 8) | 59 = 1181243. An empty
  // part is in no table, so a+n or b-a gives -1.
  return pack_ids(id_of(cx.left.c_str()), id_of(cx.centre.c_str()), id_of(cx.right.c_str()));
}

// The views are made from string literals, so data() is zero-terminated, which a string_view in
// general does not promise.
const char* phone_name(int id) { return id >= 0 && id < k_phone_count ? k_phones[id].data() : "err"; }
const char* final_name(int id) { return id >= 0 && id < k_final_count ? k_finals[id].text : "err"; }
const char* tone_name(int id) { return id >= 0 && id < k_tone_count ? k_tones[id].data() : "err"; }

}  // namespace sres::phone_ids
