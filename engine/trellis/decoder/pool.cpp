#include "engine/trellis/decoder/pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct trvd_pool_block {
  unsigned char* mem;
  trvd_pool_block* next;
};

namespace trellis {

namespace {

// A cell: the free-list link, then the object (both 8-aligned).
constexpr std::size_t kLink = sizeof(void*);

std::size_t cell_size(const trvd_pool* p) {
  return kLink + ((static_cast<std::size_t>(p->m_nObjectSize) + 7) & ~std::size_t{7});
}

void*& link_of(void* cell) { return *static_cast<void**>(cell); }

// Pushes every cell of a block onto the free list (last cell first, so cells go out in order).
void push_block(trvd_pool* p, trvd_pool_block* b) {
  const std::size_t cs = cell_size(p);
  for (int32_t i = p->m_nPerBlock - 1; i >= 0; --i) {
    void* cell = b->mem + cs * static_cast<std::size_t>(i);
    link_of(cell) = p->m_pFree;
    p->m_pFree = cell;
  }
}

void add_block(trvd_pool* p) {
  auto* b = static_cast<trvd_pool_block*>(std::malloc(sizeof(trvd_pool_block)));
  if (!b) throw std::bad_alloc();
  b->mem = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(p->m_nPerBlock), cell_size(p)));
  if (!b->mem) {
    std::free(b);
    throw std::bad_alloc();
  }
  b->next = p->m_pNewest;
  p->m_pNewest = b;
  ++p->m_nBlockNum;
  p->m_nObjectNum += p->m_nPerBlock;
  push_block(p, b);
}

}  // namespace

trvd_pool* pool_create(int32_t object_size, int32_t per_block) {
  auto* p = static_cast<trvd_pool*>(std::calloc(1, sizeof(trvd_pool)));
  if (!p) throw std::bad_alloc();
  p->m_nObjectSize = object_size;
  p->m_nPerBlock = per_block;
  try {
    add_block(p);
  } catch (...) {
    std::free(p);
    throw;
  }
  return p;
}

void pool_destroy(trvd_pool*& pool) {
  if (!pool) return;
  for (trvd_pool_block* b = pool->m_pNewest; b;) {
    trvd_pool_block* next = b->next;
    std::free(b->mem);
    std::free(b);
    b = next;
  }
  std::free(pool);
  pool = nullptr;
}

void* pool_take(trvd_pool* p) {
  if (!p->m_pFree) add_block(p);
  void* cell = p->m_pFree;
  p->m_pFree = link_of(cell);
  link_of(cell) = nullptr;
  void* obj = static_cast<unsigned char*>(cell) + kLink;
  std::memset(obj, 0, static_cast<std::size_t>(p->m_nObjectSize));
  return obj;
}

void pool_give(trvd_pool* p, void* object) {
  if (!object) return;
  void* cell = static_cast<unsigned char*>(object) - kLink;
  link_of(cell) = p->m_pFree;
  p->m_pFree = cell;
}

void pool_reset(trvd_pool* p) {
  if (!p) return;
  p->m_pFree = nullptr;
  // Oldest block last on the list: the free list then starts with the oldest block's cells.
  for (trvd_pool_block* b = p->m_pNewest; b; b = b->next) push_block(p, b);
}

}  // namespace trellis
