/*
 * Hands out an n-gram toolkit that trains nothing: train notes each request in a process-wide
 * record and keeps a fixed ARPA text in the holder, and copy_out moves that text to the caller's
 * buffer and empties the holder. Flags in the same record make either step fail.
 */
#include "tools/fake_ngram/fake_ngram.h"

#include <cstdlib>
#include <cstring>

namespace fake_ngram {

namespace {

int train(ngram_holder* holder, const char* text, int order, std::int64_t* size) {
  calls().texts.push_back(text ? text : "");
  calls().orders.push_back(order);
  if (calls().fail_train) return 1;
  std::free(holder->text);
  const std::string arpa = arpa_of(order);
  // Stored without a closing NUL, so the text can only be read together with holder->size.
  holder->text = static_cast<char*>(std::malloc(arpa.size()));
  if (!holder->text) return 1;
  std::memcpy(holder->text, arpa.data(), arpa.size());
  holder->size = static_cast<std::int64_t>(arpa.size());
  *size = holder->size;
  return 0;
}

int copy_out(ngram_holder* holder, std::int64_t* size, char* buffer) {
  if (calls().fail_copy) {  // the failing toolkit lets go of the model
    std::free(holder->text);
    holder->text = nullptr;
    return -1;
  }
  // With too small a buffer the text stays in the holder for another try; after a successful copy,
  // a second one gets -1.
  if (!holder->text || *size < holder->size) return -1;
  std::memcpy(buffer, holder->text, static_cast<std::size_t>(holder->size));
  *size = holder->size;
  std::free(holder->text);
  holder->text = nullptr;
  holder->size = 0;
  return 0;
}

}  // namespace

record& calls() {
  static record r;
  return r;
}

std::string arpa_of(int order) {
  return "# order " + std::to_string(order) +
         "\n\\data\\\nngram 1=3\n\n\\1-grams:\n-1.0\t<s>\t-0.5\n-1.0\t</s>\n-0.7\tword\t-0.5\n\n\\end\\\n";
}

const ngram_toolkit* toolkit() {
  static const ngram_toolkit t{train, copy_out};
  return &t;
}

}  // namespace fake_ngram
