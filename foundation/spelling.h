// How close a mistyped name is to the names it may mean, for "did you mean" hints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolm {

// The Levenshtein distance of two texts (bytes).
int EditDistance(std::string_view A, std::string_view B);

// The candidate a mistyped Typed most probably means, for a "did you mean" hint: the closest
// by edit distance (two neighbouring letters swapped count as one edit, letter case as a
// smaller difference), when at most two edits and fewer than half of the word change; ""
// when none is that close.
std::string ClosestName(std::string_view Typed, const std::vector<std::string>& Candidates);

}  // namespace zolm
