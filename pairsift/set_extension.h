// The search of pairsift: set pairs grown depth-first from the strongest starting pairs,
// each step valued by its increment, pruned, and offered to the result list.
#pragma once

namespace mining {
struct MiSearch;
}

namespace pairsift {

// The pruning test of a set pair with increment a whose parent accumulated b. One-by-one
// pairs always pass. Otherwise, with S the sum of the pairwise values inside the pair:
// technique 3 rejects when a is below any of them, technique 2 when a + b <= S, and
// technique 4 (from X size l and Y size r on) when a + b does not beat the best value
// accepted so far for the pair's sizes, which a pass then raises to a + b.
bool accept_extension(mining::MiSearch& s, double a, double b);

// Runs the whole search: writes "a:<i>\t" for every left position i, and for every left x
// and right y with a positive pairwise value and a common row evaluates the starting pair
// and grows it (Y before X, X only while Y has one attribute, attributes added in list
// order). Accepted pairs go to the result list. x_set and y_set are empty afterwards.
void seed_pairs(mining::MiSearch& s);

}  // namespace pairsift
