#pragma once
// Byte-string helpers of the engine (counted strings, never relying on a terminating zero; the text
// front end's are in code page 936) and the byte ring buffer. No state; nothing allocates but the
// search table of a pattern longer than 257 bytes.
#include <cstdint>

int dec_from_int(std::uint32_t value, char* out);
int dec_to_int(const char* bytes, int length);
const char* bytes_find(const char* bytes, int length, unsigned char value);
// Knuth-Morris-Pratt search: a fixed failure table for patterns of up to 257 bytes, a table sized
// to a longer pattern.
const char* bytes_search(const char* text, int text_length, const char* pattern, int pattern_length);
int bytes_compare(const char* a, int a_length, const char* b, int b_length);
int bytes_compare_n(const char* a, const char* b, int count);
int bytes_compare_nocase(const char* a, const char* b, int count);

// Ring buffer over caller-owned storage: empty when the positions are equal, at most capacity - 1
// bytes held.
struct ring {
  std::int32_t read;
  std::int32_t write;
  unsigned char* storage;
  std::int32_t capacity;
};

int ring_init(ring* r, void* storage, int capacity);
int ring_write(ring* r, const void* data, int count);
// Reads up to *count bytes (cut to what is held, *count updated); a null output stores the held
// amount into *count and answers 0. A negative count reads nothing.
int ring_read(ring* r, void* out, int* count);
