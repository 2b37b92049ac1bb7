// Named model objects, their typed lists, the registry of live model objects, the model
// module's error classes and three small helpers shared by the model code.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "foundation/thread_annotations.h"
#include "foundation/utils.h"

namespace zolm {

// The error class of the whole model module (model files, option data, lookups).
class EZolmError : public Exception {
 public:
  using Exception::Exception;
};

// A bad list index reported by TZolmList::ValidateIndex.
class EZolmIndexError : public EZolmError {
 public:
  using EZolmError::EZolmError;
};

// Result of comparing two values, two value intervals or two rules.
enum TRuleCompare : int { crLT = 0, crGT = 1, crNE = 2, crEQ = 3 };

// TZolmObject is the base of every model object (scale, scale value, attribute, function,
// model): a name, a free-text description and a one-line self description.
//
// Every object registers itself in the process-wide registry (TGlobalZolmList) when it is
// constructed and leaves it when destroyed. Objects have identity: they are neither copied
// nor moved; `AssignObject` copies the name and the description. Owners delete the objects
// they own with plain `delete` (or through an owning list); `FreeZolmObject` is the checked
// form that refuses to touch an object that is no longer registered.
class TZolmObject {
 public:
  TZolmObject();
  virtual ~TZolmObject();
  TZolmObject(const TZolmObject&) = delete;
  TZolmObject& operator=(const TZolmObject&) = delete;

  virtual std::string GetName() const { return FName; }
  virtual void SetName(const std::string& Value) { FName = Value; }
  virtual std::string GetDescription() const { return FDescription; }
  virtual void SetDescription(const std::string& Value) { FDescription = Value; }

  // The most derived class name ("TZolmAttribute"); every descendant overrides it.
  virtual std::string_view ClassName() const { return "TZolmObject"; }

  std::string Name() const { return GetName(); }
  std::string Description() const { return GetDescription(); }

  // Class="<ClassName>", Name="<Name>".
  std::string GetObjectString() const;
  std::string ObjectString() const { return GetObjectString(); }

  // Copies Name and Description from AObj; nothing else.
  void AssignObject(const TZolmObject& AObj);

  // A number unique to this object for the life of the process (construction order). Together
  // with the address it identifies the object even after the address has been reused, see
  // TGlobalZolmList::Contains.
  std::uint64_t Serial() const { return FSerial; }

 protected:
  std::string FName;
  std::string FDescription;

 private:
  std::uint64_t FSerial;
};

// TGlobalZolmList is the registry of live model objects: exactly the objects constructed and
// not yet destroyed, each once. It only refers to them; it never owns or destroys anything
// while the program runs. Registration and removal are O(1) on average (a hash table keyed by
// address, never dereferencing a key), so creating and freeing a million objects is linear.
//
// Threads: every member may be called from any thread at any time; one lock guards the table,
// so objects may be created and destroyed on several threads at once (the bulk paths, the
// editor's worker threads and Python threads all do). The objects themselves are not guarded:
// a model is changed by one thread at a time.
//
// At process end a non-empty registry reports "%d pending objects upon exit" on standard
// error; an empty one prints nothing. Leaked objects are left to the operating system.
class TGlobalZolmList {
 public:
  // The one registry of the process; it exists before the first model object is created and
  // outlives every model object.
  static TGlobalZolmList& Instance();

  int Count() const ZOLM_EXCLUDES(FLock);
  // Whether the object at that address is registered (alive).
  bool Contains(const TZolmObject* Obj) const ZOLM_EXCLUDES(FLock);
  // Whether that very object (address and serial) is still alive: robust against a new object
  // created at the address of a destroyed one.
  bool Contains(const TZolmObject* Obj, std::uint64_t Serial) const ZOLM_EXCLUDES(FLock);
  // The live objects in order of construction (for diagnostics and tests; O(n log n)).
  std::vector<TZolmObject*> Objects() const ZOLM_EXCLUDES(FLock);

  // The leak report text for the current content: "" when empty, otherwise
  // "<n> pending objects upon exit" with the module note.
  std::string PendingReport() const ZOLM_EXCLUDES(FLock);

 private:
  friend class TZolmObject;
  TGlobalZolmList() = default;
  std::uint64_t Register(TZolmObject* Obj) ZOLM_EXCLUDES(FLock);
  // False when the object was not registered (nothing is changed then).
  bool Unregister(TZolmObject* Obj) ZOLM_EXCLUDES(FLock);

  // An open-addressing hash table with linear probing (no allocation per object): a slot
  // holds a live object's address and serial, or a null address when free.
  struct TSlot {
    const TZolmObject* Obj = nullptr;
    std::uint64_t Serial = 0;
  };
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  std::size_t Home(const TZolmObject* Obj) const ZOLM_REQUIRES(FLock);
  std::size_t FindSlot(const TZolmObject* Obj) const ZOLM_REQUIRES(FLock);
  void Rehash(std::size_t NewSize) ZOLM_REQUIRES(FLock);

  mutable TMutex FLock;
  std::vector<TSlot> FSlots ZOLM_GUARDED_BY(FLock);  // size 0 or a power of two, at most half full
  std::size_t FCount ZOLM_GUARDED_BY(FLock) = 0;
  int FShift ZOLM_GUARDED_BY(FLock) = 64;  // 64 - log2(FSlots.size()), for Fibonacci hashing
  std::uint64_t FNextSerial ZOLM_GUARDED_BY(FLock) = 1;
};

// The registry (shorthand for TGlobalZolmList::Instance()).
inline TGlobalZolmList& ZolmObjects() { return TGlobalZolmList::Instance(); }

// Checked destruction: deletes Obj when the registry holds it; otherwise raises
// EAssertionFailed "Trying to destroy an already destroyed object "%s"" without touching the
// memory Obj points to (a destroyed object cannot be inspected, so its ObjectString is
// reported as that of an unnamed TZolmObject). A null Obj is ignored.
void FreeZolmObject(TZolmObject* Obj);

// TZolmList is the list type for model objects, over the foundation's object list. T is the
// item type (TZolmObject or a descendant), so the typed item accessors are checked at compile
// time. Ownership, sorting and duplicates follow the settings passed to the constructor.
template <class T = TZolmObject>
class TZolmList : public TObjList<T> {
 public:
  using Base = TObjList<T>;
  using Base::Base;

  // Name and Description of the item at Idx (a bad index is a list error; an empty slot reads
  // as "" and ignores writes).
  std::string GetNames(int Idx) const {
    const T* O = this->GetObjects(Idx);
    return O != nullptr ? O->GetName() : std::string();
  }
  void SetNames(int Idx, const std::string& AName) {
    if (T* O = this->GetObjects(Idx)) O->SetName(AName);
  }
  std::string GetDescriptions(int Idx) const {
    const T* O = this->GetObjects(Idx);
    return O != nullptr ? O->GetDescription() : std::string();
  }
  void SetDescriptions(int Idx, const std::string& ADescription) {
    if (T* O = this->GetObjects(Idx)) O->SetDescription(ADescription);
  }

  // Nothing when 0 <= Idx < Count; otherwise EZolmIndexError
  // "List index "Idx" is out of bounds [0,Count-1]".
  void ValidateIndex(int Idx) const {
    if (Idx < 0 || Idx >= this->Count()) {
      throw EZolmIndexError(Format(msg::kZolmListIndexOutOfBounds, Idx, this->Count() - 1));
    }
  }

  // Unless Append, Str is cleared first; then one entry per item in list order: the item's
  // Name (Description, ObjectString), paired with the item itself.
  template <class TStrings>
  void GetNameStrings(TStrings& Str, bool Append) const {
    FillStrings(Str, Append, [](const T* O) { return O->GetName(); });
  }
  template <class TStrings>
  void GetDescriptionStrings(TStrings& Str, bool Append) const {
    FillStrings(Str, Append, [](const T* O) { return O->GetDescription(); });
  }
  template <class TStrings>
  void GetObjectStrings(TStrings& Str, bool Append) const {
    FillStrings(Str, Append, [](const T* O) { return O->GetObjectString(); });
  }

  // The first item whose Name equals AName exactly (case-sensitive); nullptr when none.
  T* ObjectByName(std::string_view AName) const {
    for (int i = 0; i < this->Count(); ++i) {
      T* O = this->GetObjects(i);
      if (O != nullptr && O->GetName() == AName) return O;
    }
    return nullptr;
  }

 private:
  template <class TStrings, class F>
  void FillStrings(TStrings& Str, bool Append, F Text) const {
    if (!Append) Str.Clear();
    for (int i = 0; i < this->Count(); ++i) {
      T* O = this->GetObjects(i);
      Str.AddObject(O != nullptr ? Text(O) : std::string(), O);
    }
  }
};

// One value of a discrete scale: its Name is the value's label. Its position in the scale's
// value list is its value index.
class TZolmScaleValue : public TZolmObject {
 public:
  TZolmScaleValue() = default;
  TZolmScaleValue(const std::string& AName, const std::string& ADescription) {
    FName = AName;
    FDescription = ADescription;
  }
  std::string_view ClassName() const override { return "TZolmScaleValue"; }
};

// The values of a discrete scale (created owning, unsorted, dupAccept by the scale).
class TZolmScaleValueList : public TZolmList<TZolmScaleValue> {
 public:
  using TZolmList<TZolmScaleValue>::TZolmList;
};

// "YYYY-MM-DDTHH:MM:SS" of a broken-down date-time, independent of the locale.
std::string DateTimeToIsoString(const std::tm& ADateTime);
// The same of a point in time, in local time.
std::string DateTimeToIsoString(std::chrono::system_clock::time_point ADateTime);

// Swaps entries I and J of A; an index outside A raises ERangeError "Range check error".
void ExchangeFloats(floatarray& A, int I, int J);

// Compares the value interval L1..H1 with L2..H2: crEQ when both ends agree, crLT when no end
// of the first is above the other's, crGT when no end is below, crNE when one is above and the
// other below.
TRuleCompare CompareIntervals(int L1, int H1, int L2, int H2);

}  // namespace zolm
