// The HMM-set resource: copies of the image (clone, skeleton), relocation, replacement, merging,
// ordering and renaming.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"
#include "platform/base/mutex.h"

namespace sres {

// Copies, relocates, replaces, merges, orders and renames the image of HMMs held in m_pHMMSet. A
// clone starts as a byte copy, so its inner pointers still lead into the source image until
// RelocateHMMSet shifts them. A merge works on a clone of the other resource, installs the joined
// image, rebuilds the state table for forms 2 and 3, and sorts by name, because FindHMMInSet
// searches by halves. CloneHMMSet takes lock_ itself, so its caller must not already hold it.
hmm_set_head* hmm_res::CloneHMMSet() EXCLUDES(lock_) {
  vek::MutexLock hold(lock_);
  if (!m_pHMMSet || m_nHMMSetSize <= 0) return nullptr;
  auto* copy = static_cast<hmm_set_head*>(hmm_image::alloc_block(static_cast<std::size_t>(m_nHMMSetSize)));
  if (!copy) return nullptr;
  std::memcpy(copy, m_pHMMSet, static_cast<std::size_t>(m_nHMMSetSize));
  copy->reg_tree = nullptr;  // the tree stays with this set
  if (ac_form()) {
    const std::size_t names = std::size_t{k_phone_name_bytes} * m_pHMMSet->phone_count;
    copy->phone_names = nullptr;
    if (m_pHMMSet->phone_names && names) {
      copy->phone_names = static_cast<char(*)[k_phone_name_bytes]>(std::malloc(names));
      if (copy->phone_names) std::memcpy(copy->phone_names, m_pHMMSet->phone_names, names);
    }
    copy->pairs = nullptr;
    copy->pair_count = 0;
    if (m_nModelForm == 3 && m_pACHMMPhone) copy->tri_map = m_pACHMMPhone->tri_map;
    RelocateHMMSet(copy, true);
  } else {
    RelocateHMMSet(copy, true);  // gives the copy its own pair rows
    SortHMMsByName(copy);
  }
  return copy;
}

void hmm_res::RelocateHMMSet(hmm_set_head* set, bool with_states) {
  if (!set) return;
  if (m_nModelForm < 2) {
    hmm_image::relocate_sequential(set, m_PackVecSize);
    return;
  }
  // The pointer array belongs directly after the header, while set->hmms still holds the old
  // address. The difference is the distance by which the block moved. An array belonging at 5200
  // but recorded at 1200 gives 4000, added to each pointer passed to the callback.
  const auto d = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(set) + sizeof(hmm_set_head) -
                                           reinterpret_cast<std::uintptr_t>(set->hmms));
  m_pRelocBase = d;
  hmm_image::relocate(set, with_states, [d](void* p) {
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(d));
  });
}

hmm_set_head* hmm_res::CopyHMMSkeleton() { return hmm_image::copy_skeleton(m_pHMMSet, m_nModelForm == 2); }

std::int32_t hmm_res::GetSkeletonSize() {
  return static_cast<std::int32_t>(hmm_image::skeleton_size(m_pHMMSet, m_nModelForm == 2));
}

void hmm_res::ReplaceHMMSet(hmm_set_head* set) {
  // The size is read before free_set and written back after it, so the new image must be as large
  // as the one it replaces.
  const std::int32_t size = m_nHMMSetSize;
  free_set();
  m_pHMMSet = set;
  m_nHMMSetSize = size;
  if (m_nModelForm == 2 || m_nModelForm == 3) rebuild_state_table();
}

int hmm_res::MergeHMMSet(hmm_res_i* other) {
  if (!other) return 1;
  hmm_set_head* copy = other->CloneHMMSet();
  if (!copy || copy->hmm_count == 0) {
    free_hmm_image(copy);
    return 0;
  }
  // With no set yet, a bare header with zero HMMs is installed, so the merge below has a left side
  // to work on.
  if (!m_pHMMSet) {
    auto* empty = static_cast<hmm_set_head*>(hmm_image::alloc_block(sizeof(hmm_set_head)));
    if (!empty) {
      free_hmm_image(copy);
      return scom::ret_code(scom::ec::fail);
    }
    empty->size = sizeof(hmm_set_head);
    empty->vec_size = copy->vec_size;
    install_set(empty, sizeof(hmm_set_head));
  }
  std::int32_t size = 0;
  hmm_set_head* merged = hmm_image::merge(m_pHMMSet, m_nHMMSetSize, copy, other->GetHMMSetSize(), &size);
  // The copy is freed whether or not the merge succeeded, so the merged image must not point into
  // it.
  free_hmm_image(copy);
  if (!merged) {
    log_error("hmm_res::MergeHMMSet | the merged set cannot be had.");
    return scom::ret_code(scom::ec::fail);
  }
  install_set(merged, size);
  if (m_nModelForm == 2 || m_nModelForm == 3) rebuild_state_table();
  SortHMMsByName(m_pHMMSet);
  return 0;
}

void hmm_res::SortHMMsByName(hmm_set_head* set) {
  // The bounds are inclusive: five HMMs are sorted over 0 to 4. Sets of zero or one HMM are left
  // as they are.
  if (set && set->hmms && set->hmm_count > 1) hmm_image::sort_range(set->hmms, 0, static_cast<int>(set->hmm_count) - 1);
}

int hmm_res::SortPartition(hmm_def** table, int lo, int hi) {
  return table && lo < hi ? hmm_image::partition(table, lo, hi) : lo;
}

void hmm_res::SortRange(hmm_def** table, int lo, int hi) {
  if (table) hmm_image::sort_range(table, lo, hi);
}

bool hmm_res::PrefixHMMNames(const char* prefix) {
  if (!prefix || !m_pHMMSet) return false;
  auto kept = [](const char* name) {
    return std::strcmp(name, "sil") == 0 || std::strcmp(name, "sp") == 0 || std::strcmp(name, "filler") == 0;
  };
  const std::size_t room = k_hmm_name_bytes - 1;
  // Lengths are checked for the whole set before the first write, so a refusal leaves no set half
  // renamed. Prefix, underscore and name may fill 63 characters; the 64th byte is for the
  // terminator.
  for (std::uint32_t h = 0; h < m_pHMMSet->hmm_count; ++h) {
    const char* name = m_pHMMSet->hmms[h]->name;
    if (!kept(name) && std::strlen(prefix) + 1 + std::strlen(name) > room) {
      log_error("hmm_res::PrefixHMMNames | %s_%s exceeds %zu characters; no name changed.", prefix, name, room);
      return false;
    }
  }
  for (std::uint32_t h = 0; h < m_pHMMSet->hmm_count; ++h) {
    char* name = m_pHMMSet->hmms[h]->name;
    if (kept(name)) continue;
    // The new name is built apart because its source is the very buffer that it overwrites.
    const std::string renamed = std::string(prefix) + "_" + name;
    std::memcpy(name, renamed.c_str(), renamed.size() + 1);
  }
  return true;
}

}  // namespace sres
