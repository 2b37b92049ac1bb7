// Checks shared by the fuzz targets of the model file formats: a failed property aborts with
// one line on standard error, so libFuzzer records the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/textfile.h"

namespace zolm::fuzz {

[[noreturn]] inline void Fail(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "%s: %s\n", What, Detail.c_str());
  std::abort();
}

// A text written from a model that was read back from that same text must come out unchanged.
inline void ExpectSameText(const TextLines& Saved, const TextLines& Again) {
  if (Again == Saved) return;
  for (std::size_t i = 0; i < Saved.size() || i < Again.size(); ++i) {
    const std::string A = i < Saved.size() ? Saved[i] : "<none>";
    const std::string B = i < Again.size() ? Again[i] : "<none>";
    if (A != B) {
      Fail("written twice, the texts differ",
           "line " + std::to_string(i + 1) + ": [" + A + "] then [" + B + "]");
    }
  }
}

}  // namespace zolm::fuzz
