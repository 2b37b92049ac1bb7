#include "optdata/option_name_index.h"

#include "foundation/utils.h"

namespace zolm {

TOptionNameIndex::TOptionNameIndex(const TStrList<>& Names, std::size_t AExtra) : FNames(Names) {
  std::size_t cap = 16;
  FShift = 60;
  // At most half full, so that a miss ends soon.
  while (cap / 2 < static_cast<std::size_t>(Names.Count()) + AExtra + 1) {
    cap *= 2;
    --FShift;
  }
  FSlots.resize(cap);
  for (int m = 0; m < Names.Count(); ++m) Add(m);
}

std::uint64_t TOptionNameIndex::Hash(std::string_view Name) {
  // FNV-1a over the lower-cased code points, decoded as CompareText decodes
  // them (a malformed byte is U+FFFD), so that equal names hash alike.
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t p = 0; p < Name.size();) {
    const auto b = static_cast<unsigned char>(Name[p]);
    char32_t c;
    if (b < 0x80) {
      c = b >= 'A' && b <= 'Z' ? b + 32 : b;
      ++p;
    } else {
      c = LowerChar(NextCodePoint(Name, p));
    }
    h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

std::size_t TOptionNameIndex::Home(std::uint64_t H) const {
  // The high bits of a multiplicative hash: FNV-1a alone leaves the low bits
  // of names that differ only in their last characters too alike.
  return static_cast<std::size_t>((H * 0x9E3779B97F4A7C15ull) >> FShift);
}

std::size_t TOptionNameIndex::Probe(std::string_view Name, std::uint64_t H) const {
  const std::size_t mask = FSlots.size() - 1;
  const auto tag = static_cast<std::uint32_t>(H >> 32);
  for (std::size_t s = Home(H);; s = (s + 1) & mask) {
    const Slot& slot = FSlots[s];
    if (slot.Idx < 0) return s;
    if (slot.Tag == tag && SameText(FNames.Strings(slot.Idx), Name)) return s;
  }
}

int TOptionNameIndex::Find(std::string_view Name) const {
  return FSlots[Probe(Name, Hash(Name))].Idx;
}

void TOptionNameIndex::Add(int Idx) {
  Reserve();
  const std::string& name = FNames.Strings(Idx);
  const std::uint64_t h = Hash(name);
  const std::size_t s = Probe(name, h);
  if (FSlots[s].Idx < 0) Place(s, h, Idx);  // else the earlier position stands
}

int TOptionNameIndex::FindOrAdd(std::string_view Name, int ANewIdx) {
  Reserve();
  const std::uint64_t h = Hash(Name);
  const std::size_t s = Probe(Name, h);
  if (FSlots[s].Idx >= 0) return FSlots[s].Idx;
  Place(s, h, ANewIdx);
  return ANewIdx;
}

void TOptionNameIndex::Place(std::size_t S, std::uint64_t H, int Idx) {
  FSlots[S] = Slot{static_cast<std::uint32_t>(H >> 32), Idx};
  ++FUsed;
}

void TOptionNameIndex::Reserve() {
  // Grown before a probe, never after a placement: the entry FindOrAdd
  // places is not in the list yet, and growing reads every indexed name.
  if (2 * (FUsed + 1) > FSlots.size()) Grow();
}

void TOptionNameIndex::Grow() {
  // Slots keep only part of the hash: the names are hashed again.
  std::vector<Slot> old(FSlots.size() * 2);
  old.swap(FSlots);
  --FShift;
  const std::size_t mask = FSlots.size() - 1;
  for (const Slot& slot : old) {
    if (slot.Idx < 0) continue;
    std::size_t s = Home(Hash(FNames.Strings(slot.Idx)));
    while (FSlots[s].Idx >= 0) s = (s + 1) & mask;
    FSlots[s] = slot;
  }
}

}  // namespace zolm
