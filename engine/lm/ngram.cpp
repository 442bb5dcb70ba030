// The binding of the n-gram toolkit.
#include "engine/lm/ngram.h"

#include <atomic>

#include "engine/framework/module.h"

namespace {

// A function-local static is constructed on first use, so binding works even from another file's
// static initialiser.
std::atomic<const ngram_toolkit*>& bound() {
  static std::atomic<const ngram_toolkit*> toolkit{nullptr};
  return toolkit;
}

void* published_holder = nullptr;

const ngram_toolkit* toolkit() {
  // A direct binding wins over the ring. A record found in the ring is kept, so the lookup is
  // repeated just while it has given nothing.
  if (const ngram_toolkit* t = bound().load()) return t;
  if (!published_holder && scom::this_module())
    scom::acquire_if_by_name(ngram_toolkit::if_name(), &published_holder, scom::this_module(), nullptr);
  return static_cast<const ngram_toolkit*>(published_holder);
}

}  // namespace

void bind_ngram_toolkit(const ngram_toolkit* t) {
  bound().store(t);
  published_holder = nullptr;
}

int ngram_train(ngram_holder* holder, const char* text, int order, std::int64_t* size) {
  // Fetched once, so the checks and the call use the same toolkit.
  const ngram_toolkit* t = toolkit();
  if (!t || !t->train || !holder || !text || !size) return -1;
  return t->train(holder, text, order, size);
}

int ngram_copy_out(ngram_holder* holder, std::int64_t* size, char* buffer) {
  const ngram_toolkit* t = toolkit();
  if (!t || !t->copy_out || !holder || !size || !buffer) return -1;
  return t->copy_out(holder, size, buffer);
}
