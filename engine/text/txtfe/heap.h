#pragma once
// The paper-text front end's work area: a two-ended stack over one caller-supplied block (the low
// end grows up, the high end grows down, every request rounded to 8 bytes and given back in the
// reverse order of taking), nested regions of 38008 bytes that serve high-end requests while they
// are current, the run-time context with its status word, parameter listeners, 16-byte ids and
// the memory and string helpers every component shares. No process heap, no locks.
#include <cstddef>
#include <cstdint>

namespace txtfe {

struct fe_region {
  fe_region* enclosing;
  unsigned char* top;  // the region's own top; requests move it down towards the region's head
};

struct fe_heap {
  fe_region* current;  // innermost region made current, or null
  unsigned char* low_top;
  unsigned char* high_bottom;
};

struct fe_instance;

// The run-time context: the heap, the processors' four limits, the status word (0 once anything
// failed; every caller stops as soon as it sees 0), the instance, the prosody flag and the
// language of the current segment window (0 Chinese, 1 English, 255 undecided).
struct fe_context {
  fe_heap* heap;
  std::uintptr_t reserved;
  std::uint16_t limits[4];
  int status;
  fe_instance* instance;
  std::uint8_t prosody;
  std::uint8_t window_language;
};

inline constexpr std::size_t fe_region_size = 38008;

constexpr std::size_t fe_round8(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

// Lays the header at the start of the work area (8-byte aligned) and takes the zeroed context from
// the high end; false when the area cannot hold both.
bool fe_heap_init(void* work, std::size_t size, fe_context** out);

void* fe_alloc_low(std::size_t n, fe_heap* heap);
void fe_free_low(fe_heap* heap, std::size_t n);
void* fe_alloc_high(std::size_t n, fe_heap* heap);
void fe_free_high(std::size_t n, fe_heap* heap);
std::size_t fe_heap_free_bytes(const fe_heap* heap);

// A new region from the high end (or the current region); without room the status word drops and
// the result is null.
fe_region* fe_frame_open(fe_context* context);
void fe_frame_push(fe_region* region, fe_heap* heap);
void fe_frame_pop(fe_heap* heap);
void fe_frame_close(fe_region* region, fe_heap* heap);

// Parameters are named by the address of their name text; listeners compare pointers.
using fe_listen_fn = std::intptr_t (*)(fe_context* context, void* user, const char* name, std::intptr_t value);

struct fe_listener {
  fe_listen_fn callback;
  void* user;
  fe_listener* next;
};

// Links a node at the head; without room the status word drops and false is answered.
bool fe_listen(fe_context* context, fe_listener** head, fe_listen_fn callback, void* user);
// Calls every listener in list order; stops after the first that leaves the status word 0.
// Answers the status word.
int fe_notify(fe_listener* const* head, std::intptr_t value, fe_context* context, const char* name);
void fe_unlisten(fe_listener** head, fe_heap* heap);

struct fe_id {
  std::uint32_t d1;
  std::uint16_t d2;
  std::uint16_t d3;
  std::uint8_t d4[8];
};

bool fe_id_equal(const fe_id* a, const fe_id* b);

void fe_memzero(std::size_t n, void* destination);
void fe_memcpy(void* destination, const void* source, std::size_t n);
void fe_memmove(std::size_t n, const void* source, void* destination);
// 1 when the first differing byte of a is lower, -1 when higher, 0 when equal (unsigned bytes).
int fe_memcmp(const void* a, std::size_t n, const void* b);
// As fe_memcmp, with ASCII letters compared without regard to case (only when both bytes are
// letters).
int fe_strnicmp(const char* a, std::size_t n, const char* b);
std::size_t fe_strlen(const char* s);
std::size_t fe_wcslen(const std::uint16_t* s);

}  // namespace txtfe
