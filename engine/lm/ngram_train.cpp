/*
 * Trains a back-off model on a text and hands it out as ARPA text. ngramTrain checks its arguments
 * and empties the holder, then train counts the text, gets one discount per order from
 * paperDiscounts, estimates the model and writes it into a buffer that the holder takes over.
 * ngramCopyOut copies that buffer and frees it, so a result can be fetched once.
 */
#include "engine/lm/ngram_train.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "engine/lm/discount.h"
#include "engine/lm/ngram_lm.h"
#include "engine/lm/ngram_stats.h"
#include "engine/lm/vocab.h"

namespace ngramkit {

namespace {

// Good-Turing settings per order: slot 0 for orders above 9, slots 1-9 for that order.
constexpr unsigned kMinCount[10] = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
// Order 3 takes 1 and 7 from slot 3 of the two tables; order 12 falls back to slot 0, which gives
// 1 and 5.
constexpr unsigned kMaxCount[10] = {5, 1, 7, 7, 7, 7, 7, 7, 7, 7};

// The phase train has reached. It is set before the work it names, so that the shared failure path
// can tell which message to print after an exception.
enum class Step { Vocab, Counts, Counting, Discounts, Discount, Model, Estimate, Write };

void reportFailure(Step step, unsigned order) {
  switch (step) {
    case Step::Vocab:
      std::cerr << "new vocab error!" << std::endl;
      break;
    case Step::Counts:
      std::cerr << "new intStats error!" << std::endl;
      break;
    case Step::Counting:
      std::cout << "LMStats::countBuf malloc error!\n" << std::flush;
      break;
    case Step::Discounts:
      std::cerr << "new discounts error!" << order << std::endl;
      break;
    case Step::Discount:
      std::cerr << "new discount error!" << std::endl;
      break;
    case Step::Model:
      std::cout << "malloc lm error!" << std::flush;
      break;
    case Step::Estimate:
      std::cerr << "LM estimation failed\n";
      break;
    case Step::Write:
      std::cout << "write_str_into_buf malloc error!\n" << std::flush;
      break;
  }
}

int failed(ngram_holder* holder) {
  std::free(holder->text);
  holder->text = nullptr;
  holder->size = 0;
  return -1;
}

int train(ngram_holder* holder, const char* text, int order, std::int64_t* textLength) {
  unsigned n = static_cast<unsigned>(order);
  Step step = Step::Vocab;
  // Declared outside the try block so that the failure path can free a buffer that writeBuf had
  // already set when it threw.
  char* model = nullptr;
  try {
    // Created first and so destroyed last: the counts and the model are both built on a reference
    // to it.
    auto vocab = std::make_unique<Vocab>();
    vocab->unknownIsWord() = false;
    vocab->lowerCase() = false;
    step = Step::Counts;
    auto counts = std::make_unique<NgramStats>(*vocab, n);
    counts->growVocab = true;
    counts->setDebugLevel(0);
    step = Step::Counting;
    counts->countBuf(text);
    if (n == 0) {
      std::cerr << "LM order must be positive -- set to 1\n";
      n = 1;
    }
    step = Step::Discounts;
    std::vector<Discount*> discounts;
    discounts.reserve(n);
    step = Step::Discount;
    const std::vector<std::unique_ptr<Discount>> owned = paperDiscounts(*counts, n);
    // n is at least 1 here, so an empty result can only mean failure, which paperDiscounts has
    // already reported.
    if (owned.empty()) return failed(holder);
    for (const auto& d : owned) discounts.push_back(d.get());
    step = Step::Model;
    auto lm = std::make_unique<Ngram>(*vocab, n);
    lm->setDebugLevel(0);
    step = Step::Estimate;
    if (!lm->estimate(*counts, discounts.data())) {
      std::cerr << "LM estimation failed\n";
      return failed(holder);
    }
    step = Step::Write;
    std::uint64_t length = 0;
    // The range check comes before the cast to the signed size, which could otherwise turn
    // negative.
    if (lm->writeBuf(model, length) != 1 || length > static_cast<std::uint64_t>(INT64_MAX)) {
      std::free(model);
      return failed(holder);
    }
    holder->text = model;
    holder->size = static_cast<std::int64_t>(length);
    *textLength = holder->size;
    return 0;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  } catch (const FileError&) {
  } catch (const std::exception&) {
  }
  std::free(model);
  reportFailure(step, n);
  return failed(holder);
}

}  // namespace

// Stops at the first order that cannot be estimated and drops the ones already built, so the
// result holds either one entry per order or none.
std::vector<std::unique_ptr<Discount>> paperDiscounts(NgramStats& counts, unsigned order) {
  std::vector<std::unique_ptr<Discount>> discounts;
  for (unsigned i = 1; i <= order; ++i) {
    auto gt = std::make_unique<GoodTuring>(kMinCount[i > 9 ? 0 : i], kMaxCount[i > 9 ? 0 : i]);
    gt->setDebugLevel(0);
    if (!gt->estimateParams(counts, i)) {
      std::cerr << "error in discount estimator for order " << i << std::endl;
      return {};
    }
    discounts.push_back(std::move(gt));
  }
  return discounts;
}

int ngramTrain(ngram_holder* holder, const char* text, int order, std::int64_t* textLength) {
  if (!holder || !text || !textLength) return -1;
  // A model the holder still held is replaced.
  std::free(holder->text);
  holder->text = nullptr;
  holder->size = 0;
  // Checked after the holder is cleared, so a refused order also drops the earlier model. It must
  // come before train, where the cast to unsigned would turn -1 into a huge order.
  if (order < 0) {
    std::cerr << "LM order must be positive -- refused " << order << "\n";
    return -1;
  }
  return train(holder, text, order, textLength);
}

int ngramCopyOut(ngram_holder* holder, std::int64_t* length, char* destination) {
  if (!holder || !length || !destination || !holder->text || *length < holder->size) return -1;
  std::memcpy(destination, holder->text, static_cast<std::size_t>(holder->size));
  std::free(holder->text);
  holder->text = nullptr;
  *length = holder->size;
  return 0;
}

const ngram_toolkit* toolkit() {
  static const ngram_toolkit calls{ngramTrain, ngramCopyOut};
  return &calls;
}

}  // namespace ngramkit
