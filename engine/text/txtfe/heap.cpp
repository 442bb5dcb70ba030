/*
 * Serves each request by moving one of two pointers inside the caller's block, so no block carries
 * a header of its own. Since only sizes are handed back, a caller must return blocks in reverse
 * order and with the size it asked for. High-end calls go to the current region while one is
 * pushed and to the shared gap otherwise, so a push or pop between taking and giving back would
 * credit the wrong pointer. Listener nodes come from the same high end and follow the same order.
 */
#include "engine/text/txtfe/heap.h"

namespace txtfe {

namespace {

constexpr std::size_t heap_head_size = fe_round8(sizeof(fe_heap));
constexpr std::size_t region_head_size = fe_round8(sizeof(fe_region));

// Clearing bit 0x20 folds lower case onto upper: 'a' (0x61) becomes 0x41 and passes, while '{'
// (0x7B) becomes 0x5B, one above 'Z', and fails.
bool heap_is_letter(unsigned char c) {
  unsigned char u = static_cast<unsigned char>(c & ~0x20u);
  return u >= 'A' && u <= 'Z';
}

}  // namespace

bool fe_heap_init(void* work, std::size_t size, fe_context** out) {
  *out = nullptr;
  if (work == nullptr || size < heap_head_size) return false;
  auto* base = static_cast<unsigned char*>(work);
  auto* heap = static_cast<fe_heap*>(work);
  heap->current = nullptr;
  heap->low_top = base + heap_head_size;
  // The high end starts at the area's end rounded down to 8 bytes, so every block stays aligned.
  heap->high_bottom = base + (size & ~static_cast<std::size_t>(7));
  auto* context = static_cast<fe_context*>(fe_alloc_high(sizeof(fe_context), heap));
  if (context == nullptr) return false;
  fe_memzero(sizeof(fe_context), context);
  context->heap = heap;
  context->status = 1;
  context->window_language = 255;
  *out = context;
  return true;
}

void* fe_alloc_low(std::size_t n, fe_heap* heap) {
  std::size_t r = fe_round8(n);
  if (r > static_cast<std::size_t>(heap->high_bottom - heap->low_top)) return nullptr;
  void* p = heap->low_top;
  heap->low_top += r;
  return p;
}

void fe_free_low(fe_heap* heap, std::size_t n) { heap->low_top -= fe_round8(n); }

// A request for 10 bytes takes 16. A null result changes neither pointer and leaves the status
// word alone; dropping it is up to the caller, as fe_frame_open and fe_listen do.
void* fe_alloc_high(std::size_t n, fe_heap* heap) {
  std::size_t r = fe_round8(n);
  if (heap->current != nullptr) {
    unsigned char* floor = reinterpret_cast<unsigned char*>(heap->current) + region_head_size;
    if (r > static_cast<std::size_t>(heap->current->top - floor)) return nullptr;
    heap->current->top -= r;
    return heap->current->top;
  }
  if (r > static_cast<std::size_t>(heap->high_bottom - heap->low_top)) return nullptr;
  heap->high_bottom -= r;
  return heap->high_bottom;
}

void fe_free_high(std::size_t n, fe_heap* heap) {
  std::size_t r = fe_round8(n);
  if (heap->current != nullptr)
    heap->current->top += r;
  else
    heap->high_bottom += r;
}

std::size_t fe_heap_free_bytes(const fe_heap* heap) {
  if (heap->current != nullptr)
    return static_cast<std::size_t>(heap->current->top - reinterpret_cast<unsigned char*>(heap->current)) -
           region_head_size;
  return static_cast<std::size_t>(heap->high_bottom - heap->low_top);
}

// The region becomes current only through fe_frame_push. Open it while no region is current: a
// current one has at most 38008 bytes less its head, which cannot hold another.
fe_region* fe_frame_open(fe_context* context) {
  auto* region = static_cast<fe_region*>(fe_alloc_high(fe_region_size, context->heap));
  if (region == nullptr) {
    context->status = 0;
    return nullptr;
  }
  region->enclosing = nullptr;
  region->top = reinterpret_cast<unsigned char*>(region) + fe_region_size;
  return region;
}

void fe_frame_push(fe_region* region, fe_heap* heap) {
  region->enclosing = heap->current;
  heap->current = region;
}

void fe_frame_pop(fe_heap* heap) {
  if (heap->current != nullptr) heap->current = heap->current->enclosing;
}

// The region argument is ignored and the bytes go back to whatever is current, so pop the region
// first and close it while it is the latest high-end block.
void fe_frame_close(fe_region*, fe_heap* heap) { fe_free_high(fe_region_size, heap); }

bool fe_listen(fe_context* context, fe_listener** head, fe_listen_fn callback, void* user) {
  auto* node = static_cast<fe_listener*>(fe_alloc_high(sizeof(fe_listener), context->heap));
  if (node == nullptr) {
    context->status = 0;
    return false;
  }
  node->callback = callback;
  node->user = user;
  node->next = *head;
  *head = node;
  return true;
}

int fe_notify(fe_listener* const* head, std::intptr_t value, fe_context* context, const char* name) {
  for (fe_listener* node = *head; node != nullptr; node = node->next) {
    node->callback(context, node->user, name, value);
    if (context->status == 0) break;
  }
  return context->status;
}

// Frees the head node only, which must also be the latest high-end block.
void fe_unlisten(fe_listener** head, fe_heap* heap) {
  fe_listener* node = *head;
  if (node == nullptr) return;
  *head = node->next;
  fe_free_high(sizeof(fe_listener), heap);
}

bool fe_id_equal(const fe_id* a, const fe_id* b) {
  if (a->d1 != b->d1 || a->d2 != b->d2 || a->d3 != b->d3) return false;
  for (int i = 0; i < 8; ++i)
    if (a->d4[i] != b->d4[i]) return false;
  return true;
}

void fe_memzero(std::size_t n, void* destination) {
  auto* d = static_cast<unsigned char*>(destination);
  for (std::size_t i = 0; i < n; ++i) d[i] = 0;
}

void fe_memcpy(void* destination, const void* source, std::size_t n) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
}

// Copies upwards when the destination lies below the source and downwards when above, so
// overlapping bytes are read before they are overwritten.
void fe_memmove(std::size_t n, const void* source, void* destination) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  if (d == s || n == 0) return;
  if (d < s) {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  } else {
    for (std::size_t i = n; i > 0; --i) d[i - 1] = s[i - 1];
  }
}

// The sign is the opposite of the standard memcmp: 0x41 against 0x42 gives 1.
int fe_memcmp(const void* a, std::size_t n, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? 1 : -1;
  }
  return 0;
}

// Does not stop at a zero byte, so both sides need n readable bytes. 'a' against 'B' folds and
// gives 1; 'a' against '_' compares 0x61 with 0x5F unfolded and gives -1.
int fe_strnicmp(const char* a, std::size_t n, const char* b) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (heap_is_letter(x) && heap_is_letter(y)) {
      x = static_cast<unsigned char>(x & ~0x20u);
      y = static_cast<unsigned char>(y & ~0x20u);
    }
    if (x != y) return x < y ? 1 : -1;
  }
  return 0;
}

std::size_t fe_strlen(const char* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Counts 16-bit units, so a surrogate pair counts as two.
std::size_t fe_wcslen(const std::uint16_t* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // namespace txtfe
