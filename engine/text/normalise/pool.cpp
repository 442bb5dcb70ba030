/*
 * A bump allocator that keeps no record of what it handed out: an allocation moves one end of the
 * free span and a free moves that end back by the rounded size. pool_init puts the pool record at
 * the low end of the caller's area and the environment at the high end. While a scope is open,
 * pool_alloc and pool_free work inside it, but the temp calls still use the pool's own bottom end.
 * Frees must therefore run in reverse order, with the same sizes and the same scope open as when
 * the memory was taken.
 */
#include "engine/text/normalise/pool.h"

#include <cstdint>
#include <new>

#include "engine/text/normalise/instance.h"

namespace {
unsigned char* align_up(unsigned char* p) {
  auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<unsigned char*>((v + 7) & ~static_cast<std::uintptr_t>(7));
}
unsigned char* align_down(unsigned char* p) {
  auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<unsigned char*>(v & ~static_cast<std::uintptr_t>(7));
}
unsigned char* scope_floor(pool_scope* s) { return reinterpret_cast<unsigned char*>(s + 1); }
void* refuse(fe_pool* pool) {
  if (pool->status != nullptr) *pool->status = 0;
  return nullptr;
}
}  // namespace

bool pool_init(tfe_env** env, void* work, std::size_t size) {
  *env = nullptr;
  auto* start = static_cast<unsigned char*>(work);
  auto* base = align_up(start);
  auto* end = align_down(start + size);
  // Aligning inwards can make the ends cross in a tiny area: address 13 with size 2 gives base 16
  // and end 8.
  if (end < base || static_cast<std::size_t>(end - base) < sizeof(fe_pool)) return false;
  auto* pool = new (base) fe_pool{nullptr, base + pool_round(sizeof(fe_pool)), end, nullptr};
  void* mem = pool_alloc(pool, sizeof(tfe_env));
  if (mem == nullptr) return false;
  auto* e = new (mem) tfe_env{};
  e->pool = pool;
  e->status = 1;
  // Set only now, because the status word lives in the environment just allocated; until then
  // refuse finds null and skips the write.
  pool->status = &e->status;
  *env = e;
  return true;
}

void pool_fini(tfe_env* env) {
  if (env == nullptr) return;
  pool_free(env->pool, env, sizeof(tfe_env));
}

void* pool_alloc(fe_pool* pool, std::size_t n) {
  std::size_t r = pool_round(n);
  if (pool->scope != nullptr) {
    pool_scope* s = pool->scope;
    if (static_cast<std::size_t>(s->top - scope_floor(s)) < r) return refuse(pool);
    s->top -= r;
    return s->top;
  }
  if (static_cast<std::size_t>(pool->top - pool->bottom) < r) return refuse(pool);
  pool->top -= r;
  return pool->top;
}

void pool_free(fe_pool* pool, void*, std::size_t n) {
  std::size_t r = pool_round(n);
  if (pool->scope != nullptr)
    pool->scope->top += r;
  else
    pool->top += r;
}

void* pool_alloc_temp(fe_pool* pool, std::size_t n) {
  std::size_t r = pool_round(n);
  if (static_cast<std::size_t>(pool->top - pool->bottom) < r) return refuse(pool);
  void* p = pool->bottom;
  pool->bottom += r;
  return p;
}

void pool_free_temp(fe_pool* pool, void*, std::size_t n) { pool->bottom -= pool_round(n); }

pool_scope* pool_alloc_block(fe_pool* pool, std::size_t n) {
  std::size_t r = pool_round(n);
  void* mem = pool_alloc(pool, r + sizeof(pool_scope));
  if (mem == nullptr) return nullptr;
  auto* block = static_cast<pool_scope*>(mem);
  block->previous = nullptr;
  block->top = scope_floor(block) + r;
  return block;
}

// The block must be popped first, or the size would be credited to the block itself.
void pool_free_block(fe_pool* pool, pool_scope* block) {
  // Everything taken inside the block has been given back, so its top is its end again.
  pool_free(pool, block, static_cast<std::size_t>(block->top - reinterpret_cast<unsigned char*>(block)));
}

void pool_push_scope(fe_pool* pool, pool_scope* block) {
  block->previous = pool->scope;
  pool->scope = block;
}

void pool_pop_scope(fe_pool* pool) {
  if (pool->scope != nullptr) pool->scope = pool->scope->previous;
}

std::size_t pool_avail(const fe_pool* pool) {
  if (pool->scope != nullptr) return static_cast<std::size_t>(pool->scope->top - scope_floor(pool->scope));
  return static_cast<std::size_t>(pool->top - pool->bottom);
}
