#include "model/object.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace zolm {

namespace {

// What an object that cannot be inspected any more is reported as.
std::string UnknownObjectString() { return Format(msg::kZolmObjectString, "TZolmObject", ""); }

std::string AlreadyDestroyedText() {
  return Format(msg::kZolmAssertion, Format(msg::kZolmAlreadyDestroyed, UnknownObjectString()));
}

// Prints the leak report when the process ends. It is created right after the registry, so it
// is destroyed after every static model object (those finish construction later).
struct TLeakReporter {
  ~TLeakReporter() {
    const std::string Report = TGlobalZolmList::Instance().PendingReport();
    if (!Report.empty()) std::fprintf(stderr, "%s\n", Report.c_str());
  }
};

}  // namespace

// ---- TZolmObject ----

TZolmObject::TZolmObject() : FSerial(TGlobalZolmList::Instance().Register(this)) {}

TZolmObject::~TZolmObject() {
  // Only reachable for an object destroyed twice in storage that is still there (an explicit
  // second destructor call); a destructor must not throw, so the failure is reported and the
  // registry is left alone.
  if (!TGlobalZolmList::Instance().Unregister(this)) {
    std::fprintf(stderr, "%s\n", AlreadyDestroyedText().c_str());
  }
}

std::string TZolmObject::GetObjectString() const {
  return Format(msg::kZolmObjectString, ClassName(), GetName());
}

void TZolmObject::AssignObject(const TZolmObject& AObj) {
  SetName(AObj.GetName());
  SetDescription(AObj.GetDescription());
}

// ---- TGlobalZolmList ----

TGlobalZolmList& TGlobalZolmList::Instance() {
  // Never destroyed: an object freed during static destruction can still unregister.
  static TGlobalZolmList* const Registry = new TGlobalZolmList();
  static TLeakReporter Reporter;
  return *Registry;
}

std::size_t TGlobalZolmList::Home(const TZolmObject* Obj) const {
  // Fibonacci hashing of the address; the low bits are dropped as allocations are aligned.
  const auto Key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Obj) >> 4);
  return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ull) >> FShift);
}

std::size_t TGlobalZolmList::FindSlot(const TZolmObject* Obj) const {
  if (FCount == 0 || Obj == nullptr) return kNoSlot;
  const std::size_t Mask = FSlots.size() - 1;
  for (std::size_t i = Home(Obj);; i = (i + 1) & Mask) {
    if (FSlots[i].Obj == Obj) return i;
    if (FSlots[i].Obj == nullptr) return kNoSlot;
  }
}

void TGlobalZolmList::Rehash(std::size_t NewSize) {
  std::vector<TSlot> Old = std::move(FSlots);
  FSlots.assign(NewSize, TSlot{});
  FShift = 64 - std::countr_zero(NewSize);
  const std::size_t Mask = NewSize - 1;
  for (const TSlot& S : Old) {
    if (S.Obj == nullptr) continue;
    std::size_t i = Home(S.Obj);
    while (FSlots[i].Obj != nullptr) i = (i + 1) & Mask;
    FSlots[i] = S;
  }
}

int TGlobalZolmList::Count() const {
  const TMutexLock Lock(FLock);
  return static_cast<int>(FCount);
}

bool TGlobalZolmList::Contains(const TZolmObject* Obj) const {
  const TMutexLock Lock(FLock);
  return FindSlot(Obj) != kNoSlot;
}

std::uint64_t TGlobalZolmList::Register(TZolmObject* Obj) {
  const TMutexLock Lock(FLock);
  const std::uint64_t Serial = FNextSerial++;
  if ((FCount + 1) * 2 > FSlots.size()) Rehash(std::max<std::size_t>(1024, FSlots.size() * 2));
  const std::size_t Mask = FSlots.size() - 1;
  std::size_t i = Home(Obj);
  // A live object's address cannot be registered already; a slot with it is simply reused.
  while (FSlots[i].Obj != nullptr && FSlots[i].Obj != Obj) i = (i + 1) & Mask;
  if (FSlots[i].Obj == nullptr) ++FCount;
  FSlots[i] = TSlot{Obj, Serial};
  return Serial;
}

bool TGlobalZolmList::Unregister(TZolmObject* Obj) {
  const TMutexLock Lock(FLock);
  std::size_t Hole = FindSlot(Obj);
  if (Hole == kNoSlot) return false;
  // Backward-shift deletion: pull later entries of the probe run into the hole, so lookups
  // never need tombstones.
  const std::size_t Mask = FSlots.size() - 1;
  for (std::size_t j = (Hole + 1) & Mask; FSlots[j].Obj != nullptr; j = (j + 1) & Mask) {
    const std::size_t H = Home(FSlots[j].Obj);
    // The entry at j may move to Hole when its home does not lie cyclically in (Hole, j].
    const bool HomeBetween = Hole <= j ? (Hole < H && H <= j) : (Hole < H || H <= j);
    if (!HomeBetween) {
      FSlots[Hole] = FSlots[j];
      Hole = j;
    }
  }
  FSlots[Hole] = TSlot{};
  --FCount;
  if (FSlots.size() > 1024 && FCount * 8 < FSlots.size()) Rehash(FSlots.size() / 2);
  return true;
}

bool TGlobalZolmList::Contains(const TZolmObject* Obj, std::uint64_t Serial) const {
  const TMutexLock Lock(FLock);
  const std::size_t i = FindSlot(Obj);
  return i != kNoSlot && FSlots[i].Serial == Serial;
}

std::vector<TZolmObject*> TGlobalZolmList::Objects() const {
  std::vector<std::pair<std::uint64_t, const TZolmObject*>> Live;
  {
    const TMutexLock Lock(FLock);
    Live.reserve(FCount);
    for (const TSlot& S : FSlots) {
      if (S.Obj != nullptr) Live.emplace_back(S.Serial, S.Obj);
    }
  }
  std::sort(Live.begin(), Live.end());
  std::vector<TZolmObject*> Result;
  Result.reserve(Live.size());
  // The registry stores const addresses only so that lookups by const pointer work; the
  // objects themselves are not const.
  for (const auto& Entry : Live) Result.push_back(const_cast<TZolmObject*>(Entry.second));
  return Result;
}

std::string TGlobalZolmList::PendingReport() const {
  const int N = Count();
  if (N == 0) return {};
  return Format(msg::kZolmAssertion, Format(msg::kZolmPendingObjects, N));
}

void FreeZolmObject(TZolmObject* Obj) {
  if (Obj == nullptr) return;
  // Decided by address alone: a destroyed object's memory must not be read.
  if (!ZolmObjects().Contains(Obj)) throw EAssertionFailed(AlreadyDestroyedText());
  delete Obj;
}

// ---- Free functions ----

std::string DateTimeToIsoString(const std::tm& ADateTime) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02dT%02d:%02d:%02d", ADateTime.tm_year + 1900,
                ADateTime.tm_mon + 1, ADateTime.tm_mday, ADateTime.tm_hour, ADateTime.tm_min,
                ADateTime.tm_sec);
  return Buf;
}

std::string DateTimeToIsoString(std::chrono::system_clock::time_point ADateTime) {
  const std::time_t Time = std::chrono::system_clock::to_time_t(ADateTime);
  std::tm Local{};
  localtime_r(&Time, &Local);
  return DateTimeToIsoString(Local);
}

void ExchangeFloats(floatarray& A, int I, int J) {
  const auto Size = static_cast<long long>(A.size());
  if (I < 0 || J < 0 || I >= Size || J >= Size) {
    ThrowRangeError();
  }
  std::swap(A[static_cast<std::size_t>(I)], A[static_cast<std::size_t>(J)]);
}

TRuleCompare CompareIntervals(int L1, int H1, int L2, int H2) {
  if (L1 == L2) {
    if (H1 == H2) return crEQ;
    return H1 > H2 ? crGT : crLT;
  }
  if (L1 > L2) return H1 >= H2 ? crGT : crNE;
  return H1 <= H2 ? crLT : crNE;
}

}  // namespace zolm
