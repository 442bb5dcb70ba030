/*
 * Reads a compressed decision tree out of a section and walks it from a node to a leaf.
 * en_tree_load opens the section and has en_tree_from_bytes check the header and point the tree
 * into the loaded bytes, which the stream holds until en_tree_free. en_tree_walk then reads those
 * bytes in place and checks offsets as it goes, because loading checks only the header.
 */
#include "engine/text/normalise/en_tree.h"

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"

namespace {
std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
}  // namespace

// No copy is made: nodes points into bytes, so they must outlive the tree. tree->stream is left
// alone, which lets en_tree_load release it after a false answer.
bool en_tree_from_bytes(en_tree* tree, const std::uint8_t* bytes, std::uint32_t size) {
  tree->nodes = nullptr;
  tree->size = 0;
  if (bytes == nullptr || size < 8) return false;
  tree->flag = le32(bytes);
  tree->questions = le32(bytes + 4);
  if (tree->questions > static_cast<std::uint32_t>(en_tree_max_questions)) return false;
  const std::uint32_t head = 8 + 4 * tree->questions;
  // Three questions give a head of 8 + 4 * 3 = 20 bytes; a size of 20 is refused, since the node
  // area would be empty.
  if (size <= head) return false;
  for (std::uint32_t q = 0; q < tree->questions; ++q) {
    tree->descriptors[q] = le32(bytes + 8 + 4 * q);
    if (tree->descriptors[q] == 0 || tree->descriptors[q] > 256) return false;
  }
  tree->nodes = bytes + head;
  tree->size = size - head;
  return true;
}

bool en_tree_load(tfe_env* env, en_tree* tree, section_set* sections, const fe_id* id) {
  tree->nodes = nullptr;
  tree->size = 0;
  tree->stream = section_find(env, sections, id);
  if (tree->stream == nullptr || env->status == 0) {
    env->status = 0;
    tree->stream = nullptr;
    return false;
  }
  fe_stream* s = tree->stream;
  // An unbounded stream has no known length, so it counts as size 0 and the load fails.
  const std::uint32_t size = s->end == stream_unbounded ? 0 : s->end - s->base;
  s->pos = s->base;
  const auto* bytes = static_cast<const std::uint8_t*>(size != 0 ? stream_load_bytes(env, s, size) : nullptr);
  if (bytes == nullptr || env->status == 0 || !en_tree_from_bytes(tree, bytes, size)) {
    env->status = 0;
    en_tree_free(env, tree);
    return false;
  }
  return true;
}

void en_tree_free(tfe_env* env, en_tree* tree) {
  if (tree->stream != nullptr) {
    if (tree->stream->loaded != nullptr) stream_unload(env, tree->stream);
    stream_free(env, tree->stream);
  }
  tree->stream = nullptr;
  tree->nodes = nullptr;
  tree->size = 0;
}

int en_tree_walk(tfe_env* env, const en_tree* tree, const std::uint8_t* features, std::uint8_t* second,
                 std::uint32_t start) {
  if (second != nullptr) *second = 0;
  const std::uint8_t* n = tree->nodes;
  const std::uint32_t size = tree->size;
  auto fail = [&] {
    env->status = 0;
    return 0;
  };
  if (n == nullptr) return fail();
  std::uint32_t pos = start;
  // The step bound ends a walk whose targets form a loop.
  for (std::uint32_t steps = 0; steps <= size; ++steps) {
    if (pos >= size) return fail();
    const std::uint8_t b = n[pos];
    const int kind = b >> 5;
    if (kind == 7) {
      if (tree->flag != 0) {
        if (pos + 1 >= size) return fail();
        if (second != nullptr) *second = n[pos + 1];
      }
      return b & 31;
    }
    const std::uint32_t q = b & 31;
    if (q >= tree->questions) return fail();
    const std::uint8_t value = features[q];
    // The target at t, or the fall-through when no value matched.
    std::uint32_t target = 0xFFFFFFFFu;
    std::uint32_t next = 0;
    auto take = [&](std::uint32_t t) -> bool {
      // Both target bytes must lie in the node area, because n[target + 1] is read below without a
      // further check.
      if (t + 2 > size) return false;
      target = t;
      return true;
    };
    if (kind == 6) {
      if (pos + 1 >= size) return fail();
      const int k = n[pos + 1];
      std::uint32_t p = pos + 2;
      bool matched = false;
      for (int i = 0; i < k; ++i) {
        if (p >= size) return fail();
        const std::uint32_t c = n[p];
        if (p + 1 + c + 2 > size) return fail();
        for (std::uint32_t v = 0; v < c && !matched; ++v) matched = n[p + 1 + v] == value;
        if (matched) {
          if (!take(p + 1 + c)) return fail();
          break;
        }
        // With c = 2 the values sit at p + 1 and p + 2 and the target at p + 3, so the next branch
        // starts at p + 5.
        p += 3 + c;
      }
      next = p;
      if (!matched) target = 0xFFFFFFFFu;
    } else if (kind == 5) {
      const std::uint32_t nb = (tree->descriptors[q] + 7) / 8;
      if (pos + 1 + nb + 2 > size) return fail();
      // Value 10 tests bit 2 of byte 1. A value at or above the descriptor has no bit and falls
      // through. The size check above already covers the target, so the answer of take is not
      // needed.
      if (value < tree->descriptors[q] && (n[pos + 1 + (value >> 3)] >> (value & 7) & 1) != 0) take(pos + 1 + nb);
      next = pos + 3 + nb;
    } else {
      if (pos + 1 >= size) return fail();
      const std::uint32_t c = n[pos + 1];
      if (c == 0 || c > 7 || pos + 2 + c + 2 > size) return fail();
      for (std::uint32_t v = 0; v < c; ++v)
        if (n[pos + 2 + v] == value) {
          take(pos + 2 + c);
          break;
        }
      next = pos + 4 + c;
    }
    if (target == 0xFFFFFFFFu) {
      pos = next;
      continue;
    }
    const std::uint8_t t0 = n[target];
    const std::uint8_t t1 = n[target + 1];
    // Bytes 197, 9 are a leaf with answer 5 and second byte 9; bytes 1, 32 are the node offset
    // 288.
    if (t0 >= 192) {
      if (second != nullptr) *second = t1;
      return t0 & 31;
    }
    pos = static_cast<std::uint32_t>(t0) << 8 | t1;
  }
  return fail();
}
