// A running sum that adds one term many times over, rounded exactly as the loop would round
// it, in a number of steps that grows with the binades the sum passes, not with the count.
#pragma once

#include <cstdint>

namespace pairsift {

// The value of `for (k = 0; k < times; ++k) sum += term;` in double precision. Fast when sum
// and term are finite and not negative (the sum then only grows): inside one binade every
// addition moves the sum by the same multiple of the binade's unit, so the additions up to
// the binade's top are taken at once. Other inputs take the loop.
double add_repeatedly(double sum, double term, std::uint64_t times);

}  // namespace pairsift
