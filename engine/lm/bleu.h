#pragma once
// The BLEU score of a hypothesis: the brevity factor e^(1 - r/c) when it is shorter than the
// reference (c < r), times e to the mean over the orders of ln(matches / totals); an order with
// no match but n-grams to match adds -9999, an order with neither ends the sum (the mean is still
// over every order).
namespace ngramkit {

double bleuScore(unsigned refLength, unsigned hypLength, unsigned orders, const unsigned* totals,
                 const unsigned* matches);

}  // namespace ngramkit
