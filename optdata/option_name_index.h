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
// so the list may grow (Add or FindOrAdd index the new entries) but the
// entries indexed so far must keep their names while the index is used.
class TOptionNameIndex {
 public:
  // Indexes every name of the list, with room for AExtra more.
  explicit TOptionNameIndex(const TStrList<>& Names, std::size_t AExtra = 0);

  // Position of the first indexed name equal to Name (letter case ignored);
  // -1 when there is none.
  int Find(std::string_view Name) const;
  // Indexes entry Idx of the list; a name equal to one indexed before is
  // found at the earlier position still.
  void Add(int Idx);
  // Find in one probe: the position of the first indexed name equal to
  // Name; when there is none, ANewIdx is indexed under Name and returned, and
  // the caller must put Name at ANewIdx of the list before the index is used
  // again.
  int FindOrAdd(std::string_view Name, int ANewIdx);

  // The hash of a name's lower-case form, equal for every two names that
  // SameText finds equal.
  static std::uint64_t Hash(std::string_view Name);

 private:
  struct Slot {
    std::uint32_t Tag = 0;  // high half of the name's hash
    int Idx = -1;           // -1: empty
  };
  // The slot holding a name equal to Name, or the empty slot where it goes.
  std::size_t Probe(std::string_view Name, std::uint64_t H) const;
  // Puts Idx into the empty slot S.
  void Place(std::size_t S, std::uint64_t H, int Idx);
  // Makes room for one more name (at most half full).
  void Reserve();
  void Grow();
  // First slot to probe for a hash.
  std::size_t Home(std::uint64_t H) const;

  const TStrList<>& FNames;
  std::vector<Slot> FSlots;  // a power of two, at most half full
  std::size_t FUsed = 0;
  int FShift = 60;  // 64 - log2 of the slot count
};

}  // namespace zolm
