// Case-insensitive index of option names.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/lists.h"

namespace zolm {

// TOptionNameIndex finds, in a string list of option names, the first name
// equal to a given one with letter case ignored (SameText: Unicode lower
// case per code point), in constant time per lookup: a million option names
// are matched without a lower-cased copy of any of them.
//
// The index refers to the list without owning it; it holds positions only,
// so the list may grow (Add then indexes the new entries) but its entries
// indexed so far must stay where they are while the index is used.
class TOptionNameIndex {
 public:
  explicit TOptionNameIndex(const TStrList<>& Names);

  // Position of the first indexed name equal to Name (letter case ignored);
  // -1 when there is none.
  int Find(std::string_view Name) const;
  // Indexes entry Idx of the list; a name equal to one indexed before is
  // found at the earlier position still.
  void Add(int Idx);

  // The hash of a name's lower-case form, equal for every two names that
  // SameText finds equal.
  static std::uint64_t Hash(std::string_view Name);

 private:
  struct Slot {
    std::uint64_t Hash = 0;
    int Idx = -1;  // -1: empty
  };
  void Grow();
  // First slot to probe for a hash.
  std::size_t Home(std::uint64_t H) const;
  // The slot holding a name equal to Name, or the empty slot where it goes.
  std::size_t Probe(std::string_view Name, std::uint64_t H) const;

  const TStrList<>& FNames;
  std::vector<Slot> FSlots;  // a power of two, at most half full
  std::size_t FUsed = 0;
  int FShift = 60;  // 64 - log2 of the slot count
};

}  // namespace zolm
