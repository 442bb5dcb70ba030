/*
 * Finds the longest lexicon word at the start of a text and answers questions about it. A match
 * picks the entry of the first character by binary search, walks a tree of character runs from
 * there and leaves the best node in the record. The length, class, sub-word and reading queries
 * work from that stored node, so they describe the latest match until the next one replaces it.
 * Section reads pass one bounds check, and since a failure clears the environment status, the
 * reads after it fail too.
 */
#include "engine/text/normalise/mode_lexicon.h"

#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/resource.h"

namespace {

constexpr std::uint32_t none = 0xffffffffu;

// Positions the stream at `offset` of the section when `bytes` bytes are there; otherwise clears
// the status.
bool seek(tfe_env* env, mode_lexicon* r, std::uint64_t offset, std::uint64_t bytes) {
  // The sum is taken in 64 bits, so large offsets from the section cannot wrap round to a small
  // value. After one failure each further read is refused, which lets callers do several reads and
  // test the status once.
  if (env->status == 0 || offset + bytes > r->size) {
    env->status = 0;
    return false;
  }
  r->stream->pos = r->stream->base + static_cast<std::uint32_t>(offset);
  return true;
}

// A failed read also gives 0, which a section may hold as a real value, so callers test the status
// and not the result.
std::uint16_t u16_at(tfe_env* env, mode_lexicon* r, std::uint64_t offset) {
  return seek(env, r, offset, 2) ? stream_read_u16(env, r->stream) : 0;
}
std::uint32_t u32_at(tfe_env* env, mode_lexicon* r, std::uint64_t offset) {
  return seek(env, r, offset, 4) ? stream_read_u32(env, r->stream) : 0;
}

// The first byte goes into the low half, as in the section: bytes B0 A1 become 0xA1B0. The caller
// makes sure that two bytes are there.
std::uint16_t char_at(const char* text) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(text[0]) | (static_cast<unsigned char>(text[1]) << 8));
}

void clear_match(mode_lexicon* r) {
  r->match_class = 254;
  r->matched_length = 0;
  r->node_chars = 0;
  // -1 makes the queries answer that there is no match; 0 is a valid offset into the node area.
  r->node = -1;
  r->segment_cache = -1;
  r->last_hit = -1;
}

// The flag bytes of the matched node: their offset, their count, and the reading bits in
// character order (bit i for character i; words longer than 64 characters keep the first 64).
struct node_flags {
  std::uint64_t after;  // offset just after the flag bytes
  std::uint64_t reading_bits;
  // Counts readings beyond character 64 too, because the sub-word sizes start after all of their
  // 4-byte entries.
  int readings;
};

bool read_flags(tfe_env* env, mode_lexicon* r, node_flags* out) {
  if (r->node < 0) return false;
  const std::uint64_t node = r->nodes + static_cast<std::uint64_t>(r->node);
  if (!seek(env, r, node, 1)) return false;
  const std::uint8_t n = stream_read_u8(env, r->stream);
  // Skips the count byte, the n characters and the two 4-byte links.
  std::uint64_t at = node + 1 + 2u * n + 8;
  out->reading_bits = 0;
  out->readings = 0;
  int character = 0;
  bool first = true;
  for (;;) {
    if (!seek(env, r, at, 1)) return false;
    const std::uint8_t b = stream_read_u8(env, r->stream);
    ++at;
    // The first byte holds six reading bits, as its bit 0 is the word mark, and later bytes hold
    // seven. For 0x86 0x01, bits 1 and 2 give characters 0 and 1, bit 7 asks for the second byte,
    // and bit 0 there gives character 6.
    for (int bit = first ? 1 : 0; bit < 7; ++bit, ++character)
      if ((b >> bit) & 1) {
        if (character < 64) out->reading_bits |= std::uint64_t{1} << character;
        ++out->readings;
      }
    first = false;
    if ((b & 0x80) == 0) break;
  }
  out->after = at;
  return env->status != 0;
}

}  // namespace

void mode_lexicon_open(tfe_env* env, mode_lexicon* r, section_set* sections, int mode) {
  // The caller sets special beforehand and it outlives the memset. The stream pointer does not, so
  // an open record has to be closed before it is opened again.
  const bool special = r->special;
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->special = special;
  clear_match(r);
  const fe_id* id = nullptr;
  if (special || mode == 5) id = &fe_special_lexicon_id;
  else if (mode >= 0 && mode <= 4) id = &fe_lexicon_ids[mode];
  if (id == nullptr || sections == nullptr) return;
  r->stream = section_find(env, sections, id);
  if (r->stream == nullptr) return;
  // A stream without an end of its own reaches to the end of its record. A base at or beyond that
  // gives size 0, and the first read then fails.
  r->size = r->stream->end == stream_unbounded ? (r->stream->record->size > r->stream->base
                                                      ? r->stream->record->size - r->stream->base
                                                      : 0)
                                               : r->stream->end - r->stream->base;
  r->strings = u32_at(env, r, 0);
  r->groups = u32_at(env, r, 4);
  r->firsts = u32_at(env, r, 8);
  r->roots = u32_at(env, r, 12);
  r->nodes = u32_at(env, r, 16);
  r->string_count = u16_at(env, r, r->strings);
}

void mode_lexicon_close(tfe_env* env, mode_lexicon* r) {
  if (r->stream != nullptr) stream_free(env, r->stream);
  // With a null stream later matches answer 0, and a second close has nothing left to free.
  r->stream = nullptr;
  clear_match(r);
}

int mode_lexicon_match(tfe_env* env, mode_lexicon* r, const char* text, int length) {
  if (r->stream == nullptr || text == nullptr || length < 2) return 0;
  clear_match(r);
  const std::uint16_t first = char_at(text);
  const std::uint32_t g = u32_at(env, r, r->groups);
  // A group entry takes 6 bytes, so a count too large for the section is refused here, which also
  // bounds the loop below.
  if (env->status == 0 || static_cast<std::uint64_t>(g) * 6 > r->size) {
    env->status = 0;
    return 0;
  }
  std::uint64_t i0 = 0;
  std::uint32_t root = none;
  for (std::uint32_t group = 0; group < g && r->last_hit < 0; ++group) {
    const std::uint64_t entry = r->groups + 4 + 6ull * group;
    const std::uint16_t value = u16_at(env, r, entry);
    const std::uint32_t size = u32_at(env, r, entry + 2);
    if (env->status == 0) return 0;
    if (i0 + size > r->size || r->firsts + 2 * (i0 + size) > r->size) {
      env->status = 0;
      return 0;
    }
    // Characters ascend only within a group, so each group is searched by itself. i0 is the index
    // of its first entry across all groups: after sizes 3 and 5 the third group starts at 8. The
    // same index selects the root, and the first group that holds the character wins.
    std::uint64_t lo = i0, hi = i0 + size;  // [lo, hi)
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      const std::uint16_t c = u16_at(env, r, r->firsts + 2 * mid);
      if (env->status == 0) return 0;
      if (c == first) {
        r->last_hit = static_cast<std::int32_t>(mid);
        r->match_class = value;
        root = u32_at(env, r, r->roots + 4 * mid);
        break;
      }
      if (c < first) lo = mid + 1;
      else hi = mid;
    }
    i0 += size;
  }
  if (r->last_hit < 0 || env->status == 0) {
    r->match_class = 254;
    return 0;
  }
  // The walk: every node takes at least 10 bytes, so a chain can visit no more than size / 10.
  std::uint64_t budget = r->size / 10 + 1;
  // consumed counts characters and at counts bytes; the search has already matched the first
  // character. A one-character word therefore needs a flagged node with n of 0.
  int consumed = 1;
  int at = 2;
  std::uint32_t x = root;
  while (x != none && env->status != 0) {
    if (budget-- == 0) {
      env->status = 0;
      break;
    }
    const std::uint64_t node = static_cast<std::uint64_t>(r->nodes) + x;
    if (!seek(env, r, node, 1)) break;
    const std::uint8_t n = stream_read_u8(env, r->stream);
    // One check covers the characters and both links, so the reads in the loop need none of their
    // own.
    if (!seek(env, r, node + 1, 2u * n + 8)) break;
    bool stop = false;
    bool next_in_chain = false;
    for (int k = 0; k < n; ++k) {
      const std::uint16_t c = stream_read_u16(env, r->stream);
      if (length - (at + 2 * k) < 2) {
        stop = true;
        break;
      }
      if (c != char_at(text + at + 2 * k)) {
        // A different first character leads to the next node of the chain. A difference further on
        // ends the walk, as does text that runs out, and the longest word found so far stands.
        if (k == 0) next_in_chain = true;
        else stop = true;
        break;
      }
    }
    if (stop) break;
    if (next_in_chain) {
      x = u32_at(env, r, node + 1 + 2u * n + 4);
      continue;
    }
    const std::uint32_t child = u32_at(env, r, node + 1 + 2u * n);
    if (!seek(env, r, node + 1 + 2u * n + 8, 1)) break;
    const std::uint8_t flags = stream_read_u8(env, r->stream);
    consumed += n;
    at += 2 * n;
    // Only a flagged node records a match, and the walk goes on to its child for a longer one. If
    // two characters form a word and the next two lead to an unflagged node, the length stays 2.
    if (flags & 1) {
      r->matched_length = consumed;
      r->node_chars = n;
      r->node = x;
    }
    x = child;
  }
  // A failed read also discards a shorter word found before it.
  if (env->status == 0 || r->node < 0) {
    clear_match(r);
    return 0;
  }
  return -1;
}

int mode_lexicon_match_length(const mode_lexicon* r) { return r->node >= 0 ? r->matched_length : -2; }

int mode_lexicon_match_class(const mode_lexicon* r) { return r->node >= 0 ? r->match_class : 254; }

int mode_lexicon_segment_count(tfe_env* env, mode_lexicon* r) {
  if (r->node < 0) return 254;
  if (r->segment_cache >= 0) return r->segment_cache;
  node_flags f{};
  if (!read_flags(env, r, &f)) return 0;
  // The sizes follow the reading entries and are summed until they cover the word. Byte 0x06 holds
  // the fields 2 and 1, so sizes 3 and 2, and a word of 5 characters has 2 sub-words. Each field
  // adds at least 1, so the loop ends.
  std::uint64_t at = f.after + 4ull * static_cast<std::uint64_t>(f.readings);
  int sum = 0;
  int count = 0;
  while (sum < r->matched_length && env->status != 0) {
    if (!seek(env, r, at + static_cast<std::uint64_t>(count / 4), 1)) return 0;
    const std::uint8_t b = stream_read_u8(env, r->stream);
    sum += ((b >> (2 * (count % 4))) & 3) + 1;
    ++count;
  }
  r->segment_cache = count;
  return count;
}

int mode_lexicon_segment_size(tfe_env* env, mode_lexicon* r, int i) {
  // i is compared with the character count, which is only an upper bound, so callers keep it below
  // mode_lexicon_segment_count.
  if (r->node < 0 || i < 0 || i >= r->matched_length) return 0;
  node_flags f{};
  if (!read_flags(env, r, &f)) return 0;
  const std::uint64_t at = f.after + 4ull * static_cast<std::uint64_t>(f.readings) + static_cast<std::uint64_t>(i / 4);
  if (!seek(env, r, at, 1)) return 0;
  const std::uint8_t b = stream_read_u8(env, r->stream);
  return ((b >> (2 * (i % 4))) & 3) + 1;
}

int mode_lexicon_reading(tfe_env* env, mode_lexicon* r, int i, char* buffer, int capacity) {
  if (r->node < 0) return -2;
  if (i < 0 || i >= r->matched_length) return -3;
  node_flags f{};
  if (!read_flags(env, r, &f)) return 0;
  if (i >= 64 || ((f.reading_bits >> i) & 1) == 0) return 0;
  int before = 0;
  // Only characters with a reading have an entry, so the set bits before i give its index. With
  // bits 0 and 2 set, character 2 uses entry 1, four bytes after the first.
  for (int k = 0; k < i; ++k) before += static_cast<int>((f.reading_bits >> k) & 1);
  const std::uint64_t entry = f.after + 4ull * static_cast<std::uint64_t>(before);
  const std::uint16_t id = u16_at(env, r, entry);
  const std::uint16_t extra = u16_at(env, r, entry + 2);
  if (env->status == 0 || id >= r->string_count) return 0;
  std::uint64_t at = r->strings + 2;
  // Texts vary in length, so the table is scanned from its start, and the id is compared with the
  // stored ids instead of serving as a position.
  for (std::uint16_t e = 0; e < r->string_count; ++e) {
    const std::uint16_t entry_id = u16_at(env, r, at);
    at += 2;
    if (env->status == 0) return 0;
    // The text runs to its zero byte inside the section.
    std::uint64_t end = at;
    for (;;) {
      if (!seek(env, r, end, 1)) return 0;
      if (stream_read_u8(env, r->stream) == 0) break;
      ++end;
    }
    if (entry_id == id) {
      const std::uint64_t n = end - at;
      if (buffer == nullptr || n + 1 > static_cast<std::uint64_t>(capacity)) return 0;
      if (n > 0) {
        if (!seek(env, r, at, n)) return 0;
        if (stream_read_bytes(env, r->stream, buffer, static_cast<std::uint32_t>(n)) == 0) return 0;
      }
      // The extra byte stands where a terminator would, so callers must go by the returned length.
      // An empty text gives a result of one byte.
      buffer[n] = static_cast<char>(extra & 0xff);
      return static_cast<int>(n + 1);
    }
    at = end + 1;
  }
  return 0;
}
