#pragma once
// The n-gram language-model toolkit: trains a model of a given order on a text of one sentence per
// line and hands out its ARPA text. The toolkit is bound at run time: directly (bind_ngram_toolkit)
// or as the record "ngram_toolkit" that a library of the process module ring publishes (looked up
// across the ring from this library's module while nothing is bound). Without a toolkit every call
// fails. The control module libpexactl.so binds the toolkit's training entry (ngram_train.h).
#include <cstdint>

// Where a trained model's ARPA text waits until it is copied out (owned by the toolkit).
struct ngram_holder {
  char* text = nullptr;
  std::int64_t size = 0;
};

// The toolkit's two entry points.
struct ngram_toolkit {
  static const char* if_name() { return "ngram_toolkit"; }
  // Trains on text (one sentence per line) with the order; keeps the ARPA text in the holder and
  // sets *size: 0, or non-zero on failure.
  int (*train)(ngram_holder* holder, const char* text, int order, std::int64_t* size);
  // -1 when the holder is empty or *size is smaller than the text; else copies the text into
  // buffer, frees it in the holder, sets *size and returns 0.
  int (*copy_out)(ngram_holder* holder, std::int64_t* size, char* buffer);
};

// Binds the toolkit (null unbinds and forgets a ring lookup).
void bind_ngram_toolkit(const ngram_toolkit* toolkit);

// The bound toolkit's calls; -1 when no toolkit is bound or published.
int ngram_train(ngram_holder* holder, const char* text, int order, std::int64_t* size);
int ngram_copy_out(ngram_holder* holder, std::int64_t* size, char* buffer);
