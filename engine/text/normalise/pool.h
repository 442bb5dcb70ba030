#pragma once
// The work-area pool: a two-ended bump allocator over the caller's work area. The top end holds
// long-lived objects, the bottom end short-lived buffers; each end frees strictly last in, first
// out. Scopes (blocks taken from the top) give a nested top end of their own. Every size is
// rounded up to 8 bytes and every pointer is 8-byte aligned.
#include <cstddef>

struct tfe_env;

struct pool_scope {
  pool_scope* previous;
  unsigned char* top;  // the block's own top, moving down towards the end of this header
};

struct fe_pool {
  pool_scope* scope;  // open scope, null when none
  unsigned char* bottom;
  unsigned char* top;
  int* status;  // the environment's status word: a request that does not fit clears it
};

// Lays out the pool at the start of the work area and allocates the environment record as its
// first top-end object; false (and a null environment) when the area cannot hold them.
// A request that does not fit answers null and clears the environment status.
bool pool_init(tfe_env** env, void* work, std::size_t size);
void pool_fini(tfe_env* env);

void* pool_alloc(fe_pool* pool, std::size_t n);
void pool_free(fe_pool* pool, void* p, std::size_t n);
void* pool_alloc_temp(fe_pool* pool, std::size_t n);
void pool_free_temp(fe_pool* pool, void* p, std::size_t n);
pool_scope* pool_alloc_block(fe_pool* pool, std::size_t n);
void pool_free_block(fe_pool* pool, pool_scope* block);
void pool_push_scope(fe_pool* pool, pool_scope* block);
void pool_pop_scope(fe_pool* pool);
std::size_t pool_avail(const fe_pool* pool);

// The size a request takes in the pool.
constexpr std::size_t pool_round(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }
