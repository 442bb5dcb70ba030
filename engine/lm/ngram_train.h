#pragma once
// The toolkit's per-paper training entry: trains one back-off model of a given order on a text of
// one sentence per line (every line ended by a line feed) with fixed settings (a fresh open
// vocabulary, Good-Turing discounting at every order, no interpolation) and writes it as ARPA
// text into the caller's holder, from which ngramCopyOut copies it. No exception leaves either
// call; every object is released on every path. Working state is per call and per thread, so two
// threads may train at once (the engine still serialises its calls).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/lm/discount.h"
#include "engine/lm/ngram.h"

namespace ngramkit {

// 0 with the model text in holder (length in *textLength), or -1 with the holder empty (a text it
// held before is released). An order of 0 is raised to 1 after counting (with a message); a
// negative order is refused.
int ngramTrain(ngram_holder* holder, const char* text, int order, std::int64_t* textLength);
// -1, nothing changed, when the holder has no text or *length (the destination's capacity) is
// below its length; else copies exactly the text's bytes (no NUL), releases the text, sets
// *length to its length and returns 0 (the holder's size keeps its value).
int ngramCopyOut(ngram_holder* holder, std::int64_t* length, char* destination);
// The two calls as the engine binds them.
const ngram_toolkit* toolkit();

// The per-paper Good-Turing discounts, one per order 1 to order, estimated from the counts (the
// minimum and maximum counts of the ten-slot tables); empty, with the message, when one cannot
// be estimated.
std::vector<std::unique_ptr<Discount>> paperDiscounts(NgramStats& counts, unsigned order);

}  // namespace ngramkit
