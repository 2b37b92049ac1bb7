#include "foundation/spelling.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zolm {

int EditDistance(std::string_view A, std::string_view B) {
  std::vector<int> Row(B.size() + 1);
  for (std::size_t j = 0; j <= B.size(); ++j) Row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= A.size(); ++i) {
    int Diagonal = Row[0];
    Row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= B.size(); ++j) {
      const int Above = Row[j];
      Row[j] = std::min({Row[j] + 1, Row[j - 1] + 1, Diagonal + (A[i - 1] == B[j - 1] ? 0 : 1)});
      Diagonal = Above;
    }
  }
  return Row[B.size()];
}

namespace {

// The edit distance where swapping two neighbouring letters counts as one edit (optimal string
// alignment): "hihg" is one typing slip away from "high".
int TypingDistance(std::string_view A, std::string_view B) {
  const std::size_t W = B.size() + 1;
  std::vector<int> D((A.size() + 1) * W);
  for (std::size_t i = 0; i <= A.size(); ++i) D[i * W] = static_cast<int>(i);
  for (std::size_t j = 0; j <= B.size(); ++j) D[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= A.size(); ++i) {
    for (std::size_t j = 1; j <= B.size(); ++j) {
      int V = std::min({D[(i - 1) * W + j] + 1, D[i * W + j - 1] + 1,
                        D[(i - 1) * W + j - 1] + (A[i - 1] == B[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && A[i - 1] == B[j - 2] && A[i - 2] == B[j - 1]) {
        V = std::min(V, D[(i - 2) * W + j - 2] + 1);
      }
      D[i * W + j] = V;
    }
  }
  return D.back();
}

}  // namespace

std::string ClosestName(std::string_view Typed, const std::vector<std::string>& Candidates) {
  const auto Lower = [](std::string_view S) {
    std::string L(S);
    std::transform(L.begin(), L.end(), L.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return L;
  };
  const std::string TypedLower = Lower(Typed);
  std::string Best;
  // Twice the distance of the lower-case forms, plus one when only letter case tells the
  // exact forms apart: "Low" is closer to "low" than "lot" is.
  int BestScore = -1;
  int BestDistance = 0;
  for (const std::string& C : Candidates) {
    const int D = TypingDistance(TypedLower, Lower(C));
    const int Score = 2 * D + (TypingDistance(Typed, C) > D ? 1 : 0);
    if (BestScore < 0 || Score < BestScore) {
      Best = C;
      BestScore = Score;
      BestDistance = D;
    }
  }
  if (BestScore < 0 || BestDistance > 2 || 2 * BestDistance >= static_cast<int>(Typed.size())) {
    return {};
  }
  return Best;
}

}  // namespace zolm
