/*
 * Parses the bytes of a model into a block and 27 tree descriptors, then answers questions by
 * walking one tree from its root to a leaf. load_model checks the head of each tree but not its
 * nodes, so walk_tree reads those through tree_reader, which turns a position past the end of the
 * block into a fault. The walk only reads the model, so several walks may share one. A failed load
 * leaves loaded false, and walk_tree answers such a model with a fault.
 */
#include "engine/spellsound/lts_model.h"

#include <fstream>
#include <iterator>

#include "platform/win/file.h"

namespace lts {

namespace {

// Put together byte by byte, so neither alignment nor the host's byte order matters.
std::uint32_t model_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool model_fail(model& out, std::string* error, const std::string& why) {
  out = model{};
  if (error) *error = why;
  return false;
}

// Checked reads of one tree's bytes (positions from the tree's start).
struct tree_reader {
  const std::uint8_t* base;
  std::uint32_t length;
  bool fault = false;

  // The fault stays set and the 0 lets the caller carry on, so fault must be checked before an
  // answer is used.
  std::uint8_t at(std::uint64_t pos) {
    if (pos >= length) {
      fault = true;
      return 0;
    }
    return base[pos];
  }
};

}  // namespace

bool load_model(const std::uint8_t* bytes, std::size_t size, model& out, std::string* error) {
  out = model{};
  if (!bytes || size < model_head_size) return model_fail(out, error, "shorter than the 552-byte head");
  // Tree starts and lengths are kept in 32 bits, so the block has to fit in them.
  if (size - model_head_size > 0xFFFFFFFFu) return model_fail(out, error, "larger than 4 GiB");
  out.block.assign(bytes + model_head_size, bytes + size);
  const std::uint64_t block_size = out.block.size();
  for (int i = 0; i < tree_count; ++i) {
    const std::uint32_t offset = model_u32(bytes + model_offsets_at + 4 * i);
    // The first test keeps the subtraction from wrapping; the + 8 covers the flag and the
    // attribute count read below.
    if (offset < model_head_size || offset - model_head_size + 8 > block_size)
      return model_fail(out, error, "tree " + std::to_string(i) + ": offset outside the file");
    tree_desc& t = out.trees[i];
    t.start = offset - static_cast<std::uint32_t>(model_head_size);
    // The head gives offsets but no lengths, so this is the distance to the end of the block, not
    // to the next tree.
    t.length = static_cast<std::uint32_t>(block_size - t.start);
    const std::uint8_t* p = out.block.data() + t.start;
    t.flag = model_u32(p);
    t.attributes = model_u32(p + 4);
    // Bounds the writes to counts and keeps the root small: 3 attributes put it at 20, 32 at 136.
    if (t.attributes > max_attributes)
      return model_fail(out, error, "tree " + std::to_string(i) + ": more than 32 attributes");
    t.root = 8 + 4 * t.attributes;
    if (t.root >= t.length) return model_fail(out, error, "tree " + std::to_string(i) + ": root outside the file");
    for (std::uint32_t a = 0; a < t.attributes; ++a) t.counts[a] = model_u32(p + 8 + 4 * a);
  }
  out.loaded = true;
  return true;
}

bool load_model_file(const std::string& path, model& out, std::string* error) {
  out = model{};
  // The engine names its files the Windows way ('\\' separators, any letter case).
  std::ifstream in(win::ResolvePath(path), std::ios::binary);
  if (!in) return model_fail(out, error, "cannot open " + path);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return model_fail(out, error, "cannot read " + path);
  if (!load_model(bytes.data(), bytes.size(), out, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

walk_result walk_tree(const model& m, int t, const std::uint8_t* values, std::size_t attrs) {
  walk_result r;
  if (!m.loaded || t < 0 || t >= tree_count) {
    r.fault = true;
    return r;
  }
  const tree_desc& d = m.trees[t];
  tree_reader rd{m.block.data() + d.start, d.length};
  const bool f = d.flag != 0;
  // A leaf answered in place by a target's first byte (and its second when the leaves carry one).
  auto leaf = [&](std::uint8_t t1, std::uint64_t second_at) {
    r.cls = t1 & 0x1F;
    r.extra = f ? rd.at(second_at) : 255;
  };
  // Size of a target whose first byte is t1 (t2 absent for an in-place leaf when F is 0).
  auto target_size = [&](std::uint8_t t1) -> std::uint64_t { return !f && t1 >= 0xC0 ? 1 : 2; };
  std::uint64_t pos = d.root;
  // Each node visited moves the walk; a well-formed walk visits fewer nodes than the tree has bytes.
  for (std::uint64_t steps = 0; steps <= d.length; ++steps) {
    const std::uint8_t h = rd.at(pos);
    if (rd.fault) break;
    const int kind = h & 0xE0;
    if (kind == 0xE0) {
      r.cls = h & 0x1F;
      r.extra = f ? rd.at(pos + 1) : 255;
      if (rd.fault) break;
      return r;
    }
    const std::uint32_t a = h & 0x1F;
    if (a >= d.attributes || a >= attrs) break;
    const std::uint32_t v = values[a];
    const std::uint32_t k = d.counts[a];
    // One bit per value, rounded up to bytes: 8 values take 1 byte, 9 take 2. List nodes make no
    // use of this.
    const std::uint64_t mask_size = static_cast<std::uint64_t>(((k - 1u) >> 3) + 1u);
    // Value 10 is bit 2 of byte 1. A value past the mask counts as absent without a read.
    auto in_mask = [&](std::uint64_t at) {
      return (v >> 3) < mask_size && (rd.at(at + (v >> 3)) >> (v & 7) & 1) != 0;
    };
    // Takes a target at q: a leaf ends the walk (true), a jump moves pos.
    auto take = [&](std::uint64_t q) {
      const std::uint8_t t1 = rd.at(q);
      if (t1 >= 0xC0) {
        leaf(t1, q + 1);
        return true;
      }
      // Jumps are high byte first, unlike the integers of the head: 0x01 0x20 goes to 288. As
      // first bytes from 0xC0 up mean leaves, the furthest jump is 0xBFFF.
      pos = static_cast<std::uint64_t>(t1) * 256 + rd.at(q + 1);
      return false;
    };
    bool done = false;
    if (kind == 0x80) {
      const std::uint64_t q = pos + 1 + mask_size;
      if (in_mask(pos + 1)) {
        done = take(q);
      } else {
        pos = q + target_size(rd.at(q));
      }
    } else if (kind == 0xC0) {
      const std::uint32_t c = rd.at(pos + 1);
      std::uint64_t q = pos + 2;
      bool taken = false;
      for (std::uint32_t e = 0; e < c && !rd.fault; ++e) {
        const std::uint64_t tq = q + mask_size;
        if (!taken && in_mask(q)) {
          taken = true;
          done = take(tq);
          break;
        }
        // Entries before the last give their target two bytes, even a leaf without an extra byte;
        // only the last may take one.
        q = tq + (e + 1 == c ? target_size(rd.at(tq)) : 2);
      }
      if (!taken) pos = q;
    } else if (kind == 0xA0) {
      const std::uint64_t table = pos + 1;
      std::uint64_t size = k;
      if (f || (k >= 2 && rd.at(table + 2 * static_cast<std::uint64_t>(k) - 4) < 0xC0)) ++size;
      const std::uint8_t first = k >= 1 ? rd.at(table) : 0;
      // Here the test is turned round: value 0 gets the leaf, and any other value goes on past the
      // table.
      if (k == 2 && first >= 0xE0) {
        if (v == 0) {
          r.cls = first & 0x1F;
          r.extra = rd.at(table + 1);
          if (!f) r.extra = 255;
          done = true;
        } else {
          pos = table + size;
        }
      } else if (v == 0 || v >= k) {
        pos = table + size;
      } else {
        // Value 1 has the first target and value 3 the one at table + 4.
        done = take(table + 2 * static_cast<std::uint64_t>(v) - 2);
      }
    } else {
      const std::uint32_t l = static_cast<std::uint32_t>(h) >> 5;
      const std::uint64_t q = pos + 1 + l;
      bool match = false;
      if (k == 0) {
        // An ordered attribute matches when it is above the threshold: with 5, a value of 6
        // matches and 5 does not.
        match = l >= 1 && rd.at(pos + 1) < v;
      } else {
        for (std::uint32_t i = 0; i < l; ++i) match = match || rd.at(pos + 1 + i) == v;
      }
      const std::uint8_t t1 = rd.at(q);
      // Bit 0x20 of an in-place leaf tells which outcome it answers: 0xE3 is class 3 for a miss,
      // 0xC3 is class 3 for a match. The other outcome goes on to the node after it.
      if (t1 >= 0xE0) {
        if (!match) {
          leaf(t1, q + 1);
          done = true;
        } else {
          pos = q + target_size(t1);
        }
      } else if (t1 >= 0xC0) {
        if (match) {
          leaf(t1, q + 1);
          done = true;
        } else {
          pos = q + target_size(t1);
        }
      } else if (match) {
        done = take(q);
      } else {
        pos = q + 2;
      }
    }
    // Has to come before the test of done: a leaf read past the end would otherwise be returned as
    // a real answer.
    if (rd.fault) break;
    if (done) return r;
  }
  return walk_result{0, 255, true};
}

}  // namespace lts
