// The two general containers of the system: TObjList and TStrList.
//
// TObjList<T> is a list of T* with optional ownership, optional sorted order
// (by a pluggable comparison) and a duplicates policy. Every typed list of
// the system derives from it. TStrList<T> is a list of strings, each paired
// with a T* (void* by default), with the same ownership idea and pluggable
// string and object comparisons.
//
// Indices are `int` and 0-based; a bad index raises EListError
// "List index out of bounds (%d)". Items may be null. Identity searches
// (IndexOf of an object, Contains, the object overloads of Delete, Exchange,
// Move, Pull ...) compare pointers, never contents.
//
// Ownership: an owning list destroys an item when it is removed, replaced,
// or when the list is cleared or destroyed; Pull, PullOut and DeleteString
// hand the object back without destroying it. Destruction runs the base
// DeleteObjects (overrides of DeleteObject in derived lists are not called
// from the destructor, as with any C++ destructor).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"

namespace zolm {

class EListError : public Exception {
 public:
  using Exception::Exception;
};

// What adding an item equal to one already present does in a sorted list.
enum TDuplicates : int { dupIgnore = 0, dupAccept = 1, dupError = 2 };

// Comparison of two strings: negative when S1 orders before S2, 0 when equal,
// positive when after.
using TOnCompareText = std::function<int(std::string_view S1, std::string_view S2)>;

// Comparison of two items (either may be null), same sign convention.
template <class T>
using TOnCompareObj = std::function<int(const T* O1, const T* O2)>;

// Case-insensitive comparison of two texts (Unicode lower case per code
// point, then by code point); the default string order of TStrList.
// Declared again in foundation/utils.h.
int CompareText(std::string_view S1, std::string_view S2);

namespace detail {
// The unqualified class name of a list object ("TZolmAttributeList"), used in
// messages: namespaces and template arguments are removed.
std::string ListClassName(const std::type_info& Info);

[[noreturn]] void ThrowListIndex(long long Idx);
[[noreturn]] void ThrowListError(std::string_view Msg);

// Binary search of N sorted elements by C(i), the three-way comparison of
// element i with the key. Returns whether an equal element was met; Index is
// then its index (with KeepFirstEqual, the one where the search met it;
// otherwise the lowest of an equal run), else the insertion point.
template <class Cmp>
bool BinaryFind(int N, bool KeepFirstEqual, int& Index, Cmp&& C) {
  bool Result = false;
  int L = 0;
  int H = N - 1;
  while (L <= H) {
    const int I = static_cast<int>((static_cast<unsigned>(L) + static_cast<unsigned>(H)) >> 1);
    const int R = C(I);
    if (R < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (R == 0) {
        Result = true;
        if (KeepFirstEqual) L = I;
      }
    }
  }
  Index = L;
  return Result;
}

// Quicksort of V[L..R] (inclusive) by the three-way comparison
// C(element, pivot): middle pivot, Hoare partitioning. The smaller part is
// sorted by recursion and the larger one in the loop, which keeps the stack
// logarithmic without changing the result (each part is sorted on its own).
// Inputs that drive the partitioning quadratic (organ pipes and the like)
// exhaust a depth budget; the part left is then finished by a merge sort, so
// the whole sort stays O(n log n).
template <class E, class Cmp>
void HoareSort(std::vector<E>& V, int L, int R, Cmp& C, int Budget = -1) {
  if (Budget < 0) {
    Budget = 16;
    for (int N = R - L + 1; N > 1; N >>= 1) Budget += 2;
  }
  while (L < R) {
    if (Budget-- == 0) {
      std::stable_sort(V.begin() + L, V.begin() + R + 1,
                       [&C](const E& A, const E& B) { return C(A, B) < 0; });
      return;
    }
    int I = L;
    int J = R;
    // A copy: the swaps below may move the pivot element.
    const E P =
        V[static_cast<std::size_t>((static_cast<unsigned>(L) + static_cast<unsigned>(R)) >> 1)];
    do {
      // The bounds only matter for an inconsistent comparison.
      while (I < R && C(V[static_cast<std::size_t>(I)], P) < 0) ++I;
      while (J > L && C(V[static_cast<std::size_t>(J)], P) > 0) --J;
      if (I <= J) {
        std::swap(V[static_cast<std::size_t>(I)], V[static_cast<std::size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) HoareSort(V, L, J, C, Budget);
      L = I;
    } else {
      if (I < R) HoareSort(V, I, R, C, Budget);
      R = J;
    }
  }
}
}  // namespace detail

// ---------------------------------------------------------------------------
// TObjList<T>: a growable list of T*. When OwnObjects is set the list owns
// its items (T must then be complete and deletable through T*; give a
// polymorphic T a virtual destructor). Appending is amortised O(1); sorted
// insertion is a binary search plus a shift.
template <class T>
class TObjList {
 public:
  using value_type = T*;
  using CompareFn = TOnCompareObj<T>;
  using const_iterator = typename std::vector<T*>::const_iterator;

  explicit TObjList(bool AOwnObj = false, bool ASorted = false, TDuplicates ADuplicates = dupAccept)
      : FOwnObjects(AOwnObj), FDuplicates(ADuplicates), FSorted(ASorted) {}
  TObjList(const TObjList&) = delete;
  TObjList& operator=(const TObjList&) = delete;
  virtual ~TObjList() { TObjList::DeleteObjects(); }

  // Properties.
  bool OwnObjects() const { return FOwnObjects; }
  void SetOwnObjects(bool Value) { FOwnObjects = Value; }
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value) {
    if (Value == FSorted) return;
    if (Value) Sort();
    FSorted = Value;
  }
  const CompareFn& OnCompareObj() const { return FOnCompareObj; }
  void SetOnCompareObj(CompareFn Value) {
    if (Count() > 0) SetSorted(false);
    FOnCompareObj = std::move(Value);
  }

  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }
  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  // Reserves room for NewCapacity items; below Count is a list error.
  void SetCapacity(int NewCapacity) {
    if (NewCapacity < Count())
      detail::ThrowListError(Format(msg::kListCapacityOutOfBounds, NewCapacity));
    FItems.reserve(static_cast<std::size_t>(NewCapacity));
  }
  bool ValidIndex(int Idx) const { return Idx >= 0 && Idx < Count(); }

  // Item access.
  virtual T* GetObjects(int Idx) const {
    Check(Idx);
    return FItems[static_cast<std::size_t>(Idx)];
  }
  // Releases the old item (DeleteObject) and stores Obj.
  virtual void SetObjects(int Idx, T* Obj) {
    DeleteObject(Idx);
    FItems[static_cast<std::size_t>(Idx)] = Obj;
  }
  T* operator[](int Idx) const { return GetObjects(Idx); }
  T* First() const { return GetObjects(0); }
  T* Last() const { return GetObjects(Count() - 1); }
  const_iterator begin() const { return FItems.begin(); }
  const_iterator end() const { return FItems.end(); }

  // Unsorted: appends. Sorted: inserts at the place Find gives; an equal item
  // is handled by Duplicates (dupIgnore returns its index and does not take
  // Obj over, dupError throws and leaves the list unchanged).
  int Add(T* Obj) {
    if (!FSorted) {
      FItems.push_back(Obj);
      return Count() - 1;
    }
    int Index = 0;
    if (Find(Obj, Index)) {
      if (FDuplicates == dupIgnore) return Index;
      if (FDuplicates == dupError) detail::ThrowListError(msg::kObjListDuplicates);
    }
    FItems.insert(FItems.begin() + Index, Obj);
    return Index;
  }
  // Clears Sorted, then inserts at 0 <= Index <= Count.
  void Insert(int Index, T* Obj) {
    SetSorted(false);
    if (Index < 0 || Index > Count()) detail::ThrowListIndex(Index);
    FItems.insert(FItems.begin() + Index, Obj);
  }
  // Copies Duplicates, the Sorted flag and OnCompareObj from AList, then adds
  // every item of AList in order. The target is not cleared and keeps its
  // own OwnObjects.
  void Assign(const TObjList& AList) {
    if (&AList == this) return;
    FDuplicates = AList.FDuplicates;
    FSorted = AList.FSorted;
    FOnCompareObj = AList.FOnCompareObj;
    FItems.reserve(FItems.size() + AList.FItems.size());
    for (T* Obj : AList.FItems) Add(Obj);
  }
  virtual void Clear() {
    DeleteObjects();
    FItems.clear();
  }

  // Removal: releases the item (DeleteObject), then removes the slot.
  void Delete(int Idx) {
    DeleteObject(Idx);
    FItems.erase(FItems.begin() + Idx);
  }
  void Delete(const T* Obj) { Delete(IndexOf(Obj)); }

  // Exchange and Move clear Sorted; object arguments are found by identity.
  void Exchange(int Index1, int Index2) {
    SetSorted(false);
    Check(Index1);
    Check(Index2);
    std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
  }
  void Exchange(const T* Obj1, const T* Obj2) { Exchange(IndexOf(Obj1), IndexOf(Obj2)); }
  void Exchange(int Index1, const T* Obj2) { Exchange(Index1, IndexOf(Obj2)); }
  void Exchange(const T* Obj1, int Index2) { Exchange(IndexOf(Obj1), Index2); }
  void Move(int CurIndex, int NewIndex) {
    SetSorted(false);
    if (CurIndex == NewIndex) return Check(CurIndex);
    Check(CurIndex);
    Check(NewIndex);
    auto First = FItems.begin();
    if (CurIndex < NewIndex)
      std::rotate(First + CurIndex, First + CurIndex + 1, First + NewIndex + 1);
    else
      std::rotate(First + NewIndex, First + CurIndex, First + CurIndex + 1);
  }
  // NewObj: the index where NewObj stands before the move.
  void Move(const T* CurObj, const T* NewObj) { Move(IndexOf(CurObj), IndexOf(NewObj)); }
  void Move(const T* CurObj, int NewIndex) { Move(IndexOf(CurObj), NewIndex); }
  void Move(int CurIndex, const T* NewObj) { Move(CurIndex, IndexOf(NewObj)); }

  // First index holding that very pointer, or -1.
  int IndexOf(const T* Obj) const {
    auto It = std::find(FItems.begin(), FItems.end(), Obj);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
  }
  bool Contains(const T* Obj) const { return IndexOf(Obj) >= 0; }
  // Add(Obj) unless the list already holds that pointer.
  void Include(T* Obj) {
    if (!Contains(Obj)) Add(Obj);
  }
  // Delete(Obj) if the list holds that pointer; otherwise nothing.
  void Exclude(const T* Obj) {
    int Idx = IndexOf(Obj);
    if (Idx >= 0) Delete(Idx);
  }

  // Binary search by DoCompareObj(item, Obj). Returns whether an equal item
  // was met; Index is then its index (the lowest of an equal run with
  // dupAccept), otherwise the insertion point.
  virtual bool Find(const T* Obj, int& Index) const {
    return detail::BinaryFind(Count(), FDuplicates != dupAccept, Index, [&](int I) {
      return DoCompareObj(FItems[static_cast<std::size_t>(I)], Obj);
    });
  }
  // Sorts by DoCompareObj unless already flagged sorted or shorter than 2;
  // does not set the flag. Not stable.
  virtual void Sort() {
    if (FSorted || Count() < 2) return;
    QuickSort(0, Count() - 1);
  }
  // OnCompareObj(O1, O2); without one, EListError
  // "%s: undefined CompareObj method" with the class name of the list.
  virtual int DoCompareObj(const T* O1, const T* O2) const {
    if (!FOnCompareObj) detail::ThrowListError(Format(msg::kUndefinedCompareObj, ClassName()));
    return FOnCompareObj(O1, O2);
  }
  // The class name used in messages; by default the most derived class.
  virtual std::string ClassName() const { return detail::ListClassName(typeid(*this)); }

  // Ownership operations (see the file comment).
  // Destroys the item whatever OwnObjects says; the slot becomes null.
  virtual void FreeObject(int Idx) {
    T* Obj = GetObjects(Idx);
    FItems[static_cast<std::size_t>(Idx)] = nullptr;
    Destroy(Obj);
  }
  virtual void FreeObject(const T* Obj) { FreeObject(IndexOf(Obj)); }
  virtual void FreeObjects() {
    for (int i = 0; i < Count(); ++i) FreeObject(i);
  }
  // Owning list: FreeObject; otherwise the slot becomes null. The slot stays.
  virtual void DeleteObject(int Idx) {
    if (FOwnObjects) {
      FreeObject(Idx);
    } else {
      Check(Idx);
      FItems[static_cast<std::size_t>(Idx)] = nullptr;
    }
  }
  virtual void DeleteObject(const T* Obj) { DeleteObject(IndexOf(Obj)); }
  virtual void DeleteObjects() {
    for (int i = 0; i < Count(); ++i) DeleteObject(i);
  }
  // Returns the item and nulls its slot; nothing is destroyed.
  virtual T* Pull(int Idx) {
    T* Obj = GetObjects(Idx);
    FItems[static_cast<std::size_t>(Idx)] = nullptr;
    return Obj;
  }
  virtual T* Pull(const T* Obj) { return Pull(IndexOf(Obj)); }
  // Pull, then removes the slot; the caller owns the returned object.
  virtual T* PullOut(int Idx) {
    T* Obj = Pull(Idx);
    FItems.erase(FItems.begin() + Idx);
    return Obj;
  }
  virtual T* PullOut(const T* Obj) { return PullOut(IndexOf(Obj)); }

 protected:
  // Hoare quicksort of [L, R] by DoCompareObj (not stable).
  virtual void QuickSort(int L, int R) {
    if (L < 0 || R >= Count()) detail::ThrowListIndex(L < 0 ? L : R);
    auto C = [this](T* A, T* P) { return DoCompareObj(A, P); };
    detail::HoareSort(FItems, L, R, C);
  }
  void Check(int Idx) const {
    if (!ValidIndex(Idx)) detail::ThrowListIndex(Idx);
  }
  static void Destroy(T* Obj) {
    if constexpr (!std::is_void_v<T>) delete Obj;
  }
  // Direct access to the slots for derived lists.
  std::vector<T*>& Items() { return FItems; }
  const std::vector<T*>& Items() const { return FItems; }

 private:
  std::vector<T*> FItems;
  bool FOwnObjects;
  TDuplicates FDuplicates;
  bool FSorted;
  CompareFn FOnCompareObj;
};

// ---------------------------------------------------------------------------
// TStrList<T>: a list of strings, each paired with a T* (void* by default;
// an owning list needs a complete, deletable T). Strings compare by
// OnCompareText, by default CompareText (letter case ignored). Changes are
// announced through Changing/Changed (OnChanging/OnChange), deferred while
// BeginUpdate brackets are open.
template <class T = void>
class TStrList {
 public:
  using ObjPtr = T*;
  using CompareObjFn = TOnCompareObj<T>;
  struct Entry {
    std::string String;
    T* Object = nullptr;
  };
  using const_iterator = typename std::vector<Entry>::const_iterator;

  explicit TStrList(bool AOwnObj = false, bool ASorted = false, TDuplicates ADuplicates = dupAccept)
      : FOwnObjects(AOwnObj) {
    SetSorted(ASorted);
    SetDuplicates(ADuplicates);
  }
  TStrList(const TStrList&) = delete;
  TStrList& operator=(const TStrList&) = delete;
  virtual ~TStrList() { DeleteAll(); }

  // Properties.
  bool OwnObjects() const { return FOwnObjects; }
  void SetOwnObjects(bool Value) { FOwnObjects = Value; }
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool Sorted() const { return FSorted; }
  // To true: Sort (the virtual one), then the flag is set.
  void SetSorted(bool Value) {
    if (Value == FSorted) return;
    if (Value) Sort();
    FSorted = Value;
  }
  const TOnCompareText& OnCompareText() const { return FOnCompareText; }
  void SetOnCompareText(TOnCompareText Value) {
    if (Count() > 0) SetSorted(false);
    FOnCompareText = std::move(Value);
  }
  const CompareObjFn& OnCompareObj() const { return FOnCompareObj; }
  void SetOnCompareObj(CompareObjFn Value) {
    if (Count() > 0) SetSorted(false);
    FOnCompareObj = std::move(Value);
  }
  std::function<void()> OnChanging;
  std::function<void()> OnChange;

  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }
  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  void SetCapacity(int NewCapacity) {
    if (NewCapacity < Count())
      detail::ThrowListError(Format(msg::kListCapacityOutOfBounds, NewCapacity));
    FItems.reserve(static_cast<std::size_t>(NewCapacity));
  }
  bool ValidIndex(int Idx) const { return Idx >= 0 && Idx < Count(); }

  // String and object access.
  const std::string& Strings(int Idx) const {
    Check(Idx);
    return FItems[static_cast<std::size_t>(Idx)].String;
  }
  const std::string& operator[](int Idx) const { return Strings(Idx); }
  // Replaces a string; not allowed on a sorted list.
  void PutString(int Idx, std::string S) {
    if (FSorted) detail::ThrowListError(msg::kSortedListError);
    Check(Idx);
    Changing();
    FItems[static_cast<std::size_t>(Idx)].String = std::move(S);
    Changed();
  }
  T* Objects(int Idx) const {
    Check(Idx);
    return FItems[static_cast<std::size_t>(Idx)].Object;
  }
  T* GetObjects(int Idx) const { return Objects(Idx); }
  // Releases the old object (DeleteObject) unless it is Obj itself, then
  // stores Obj.
  void SetObjects(int Idx, T* Obj) {
    Check(Idx);
    if (FItems[static_cast<std::size_t>(Idx)].Object == Obj) return;
    Changing();
    DeleteObject(Idx);
    FItems[static_cast<std::size_t>(Idx)].Object = Obj;
    Changed();
  }
  const_iterator begin() const { return FItems.begin(); }
  const_iterator end() const { return FItems.end(); }
  // The strings alone, in order.
  std::vector<std::string> ToLines() const {
    std::vector<std::string> Lines;
    Lines.reserve(FItems.size());
    for (const Entry& E : FItems) Lines.push_back(E.String);
    return Lines;
  }

  // Adding. Unsorted: append. Sorted: at the place Find gives; an equal
  // string is handled by Duplicates (dupIgnore returns its index and does not
  // take the object over; dupError throws "String list does not allow
  // duplicates").
  int Add(std::string S) { return AddObject(std::move(S), nullptr); }
  int AddObject(std::string S, T* Obj) {
    int Index = Count();
    if (FSorted) {
      if (Find(S, Index)) {
        if (FDuplicates == dupIgnore) return Index;
        if (FDuplicates == dupError) detail::ThrowListError(msg::kStrListDuplicates);
      }
    }
    InsertItem(Index, std::move(S), Obj);
    return Index;
  }
  void AddStrings(const std::vector<std::string>& Lines) {
    BeginUpdate();
    Guard G{this};
    FItems.reserve(FItems.size() + Lines.size());
    for (const std::string& S : Lines) Add(S);
  }
  // At an explicit index, 0 <= Idx <= Count; not allowed on a sorted list.
  void Insert(int Idx, std::string S) { InsertObject(Idx, std::move(S), nullptr); }
  void InsertObject(int Idx, std::string S, T* Obj) {
    if (FSorted) detail::ThrowListError(msg::kSortedListError);
    if (Idx < 0 || Idx > Count()) detail::ThrowListIndex(Idx);
    InsertItem(Idx, std::move(S), Obj);
  }

  // Source empty or this list: nothing. Otherwise Clear (releasing owned
  // objects), OwnObjects := false, take Source's Duplicates and Sorted, then
  // add Source's strings and object references in order.
  template <class U>
  void Assign(const TStrList<U>& Source) {
    static_assert(std::is_convertible_v<U*, T*>, "object types do not match");
    if (Source.Count() == 0 || static_cast<const void*>(&Source) == static_cast<const void*>(this))
      return;
    BeginUpdate();
    Guard G{this};
    Clear();
    FOwnObjects = false;
    SetDuplicates(Source.Duplicates());
    SetSorted(Source.Sorted());
    FItems.reserve(static_cast<std::size_t>(Source.Count()));
    for (const auto& E : Source) AddObject(E.String, E.Object);
  }
  // From plain lines: the same with Sorted := false, Duplicates := dupAccept.
  void Assign(const std::vector<std::string>& Source) {
    if (Source.empty()) return;
    BeginUpdate();
    Guard G{this};
    Clear();
    FOwnObjects = false;
    SetSorted(false);
    SetDuplicates(dupAccept);
    AddStrings(Source);
  }
  // Assign, then every object reference is dropped: Source's strings only.
  template <class U>
  void AssignStrings(const TStrList<U>& Source) {
    BeginUpdate();
    Guard G{this};
    Assign(Source);
    DeleteObjects();
  }

  virtual void Clear() {
    if (FItems.empty()) return;
    Changing();
    DeleteObjects();
    FItems.clear();
    Changed();
  }
  // DeleteObject(Idx), then the entry is removed.
  virtual void Delete(int Idx) {
    BeginUpdate();
    Guard G{this};
    DeleteObject(Idx);
    Changing();
    FItems.erase(FItems.begin() + Idx);
    Changed();
  }
  // Swaps two entries (string and object together); the Sorted flag stays.
  void Exchange(int Index1, int Index2) {
    Check(Index1);
    Check(Index2);
    Changing();
    std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
    Changed();
  }
  // Removes the entry at CurIndex and inserts it at NewIndex; the object
  // survives. Not allowed on a sorted list.
  virtual void Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    Check(CurIndex);
    if (FSorted) detail::ThrowListError(msg::kSortedListError);
    if (NewIndex < 0 || NewIndex >= Count()) detail::ThrowListIndex(NewIndex);
    BeginUpdate();
    Guard G{this};
    Changing();
    auto First = FItems.begin();
    if (CurIndex < NewIndex)
      std::rotate(First + CurIndex, First + CurIndex + 1, First + NewIndex + 1);
    else
      std::rotate(First + NewIndex, First + CurIndex, First + CurIndex + 1);
    Changed();
  }

  // Unsorted: first string equal to S by DoCompareText; sorted: by Find.
  // -1 when there is none.
  virtual int IndexOf(std::string_view S) const {
    if (FSorted) {
      int Index = 0;
      return Find(S, Index) ? Index : -1;
    }
    for (int i = 0; i < Count(); ++i)
      if (DoCompareText(FItems[static_cast<std::size_t>(i)].String, S) == 0) return i;
    return -1;
  }
  // First entry whose object is that very pointer, or -1.
  int IndexOfObject(const T* Obj) const {
    for (int i = 0; i < Count(); ++i)
      if (FItems[static_cast<std::size_t>(i)].Object == Obj) return i;
    return -1;
  }
  bool Contains(const T* Obj) const { return IndexOfObject(Obj) >= 0; }

  // Binary search by DoCompareText(string, S); see TObjList::Find.
  virtual bool Find(std::string_view S, int& Index) const {
    return detail::BinaryFind(Count(), FDuplicates != dupAccept, Index, [&](int I) {
      return DoCompareText(FItems[static_cast<std::size_t>(I)].String, S);
    });
  }
  // Orders the strings by DoCompareText unless already flagged sorted or
  // shorter than 2. Not stable.
  virtual void Sort() {
    if (FSorted || Count() < 2) return;
    Changing();
    QuickSort(0, Count() - 1);
    Changed();
  }
  // Orders the entries by their objects (DoCompareObj); clears Sorted.
  virtual void SortObjects() {
    if (Count() < 2) return;
    Changing();
    SetSorted(false);
    QuickSortObjects(0, Count() - 1);
    Changed();
  }
  virtual int DoCompareText(std::string_view S1, std::string_view S2) const {
    if (FOnCompareText) return FOnCompareText(S1, S2);
    return CompareText(S1, S2);
  }
  virtual int DoCompareObj(const T* O1, const T* O2) const {
    if (!FOnCompareObj) detail::ThrowListError(Format(msg::kUndefinedCompareObj, ClassName()));
    return FOnCompareObj(O1, O2);
  }
  virtual std::string ClassName() const { return detail::ListClassName(typeid(*this)); }

  // Ownership operations (see the file comment).
  virtual void FreeObject(int Idx) {
    Check(Idx);
    BeginUpdate();
    Guard G{this};
    T* Obj = FItems[static_cast<std::size_t>(Idx)].Object;
    FItems[static_cast<std::size_t>(Idx)].Object = nullptr;
    Destroy(Obj);
  }
  virtual void FreeObject(const T* Obj) { FreeObject(IndexOfObject(Obj)); }
  virtual void FreeObjects() {
    BeginUpdate();
    Guard G{this};
    for (int i = 0; i < Count(); ++i) FreeObject(i);
  }
  // Destroys the object if OwnObjects, then nulls it; the string stays.
  virtual void DeleteObject(int Idx) {
    Check(Idx);
    BeginUpdate();
    Guard G{this};
    T* Obj = FItems[static_cast<std::size_t>(Idx)].Object;
    FItems[static_cast<std::size_t>(Idx)].Object = nullptr;
    if (FOwnObjects) Destroy(Obj);
  }
  virtual void DeleteObject(const T* Obj) { DeleteObject(IndexOfObject(Obj)); }
  virtual void DeleteObjects() {
    BeginUpdate();
    Guard G{this};
    for (int i = 0; i < Count(); ++i) DeleteObject(i);
  }
  // Removes the entry and returns its object, not destroyed.
  virtual T* DeleteString(int Idx) {
    Check(Idx);
    BeginUpdate();
    Guard G{this};
    T* Obj = FItems[static_cast<std::size_t>(Idx)].Object;
    Changing();
    FItems.erase(FItems.begin() + Idx);
    Changed();
    return Obj;
  }

  // Update brackets: nested; OnChanging fires when the outermost opens and
  // OnChange when it closes.
  void BeginUpdate() {
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
  }
  void EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
  }
  int UpdateCount() const { return FUpdateCount; }

 protected:
  virtual void SetUpdateState(bool Updating) {
    if (Updating)
      Changing();
    else
      Changed();
  }
  virtual void Changing() {
    if (FUpdateCount == 0 && OnChanging) OnChanging();
  }
  virtual void Changed() {
    if (FUpdateCount == 0 && OnChange) OnChange();
  }
  // Hoare quicksort of [L, R] by strings (QuickSort) or objects
  // (QuickSortObjects); see TObjList::QuickSort.
  virtual void QuickSort(int L, int R) {
    auto C = [this](const Entry& A, const Entry& P) { return DoCompareText(A.String, P.String); };
    SortRange(L, R, C);
  }
  virtual void QuickSortObjects(int L, int R) {
    auto C = [this](const Entry& A, const Entry& P) { return DoCompareObj(A.Object, P.Object); };
    SortRange(L, R, C);
  }
  void Check(int Idx) const {
    if (!ValidIndex(Idx)) detail::ThrowListIndex(Idx);
  }
  static void Destroy(T* Obj) {
    if constexpr (!std::is_void_v<T>) delete Obj;
  }
  std::vector<Entry>& Items() { return FItems; }
  const std::vector<Entry>& Items() const { return FItems; }

 private:
  // Closes an update bracket on every path.
  struct Guard {
    TStrList* List;
    ~Guard() { List->EndUpdate(); }
  };

  void InsertItem(int Idx, std::string&& S, T* Obj) {
    Changing();
    FItems.insert(FItems.begin() + Idx, Entry{std::move(S), Obj});
    Changed();
  }
  template <class Cmp>
  void SortRange(int L, int R, Cmp& C) {
    if (L < 0 || R >= Count()) detail::ThrowListIndex(L < 0 ? L : R);
    detail::HoareSort(FItems, L, R, C);
  }
  void DeleteAll() {
    if (!FOwnObjects) return;
    for (Entry& E : FItems) {
      T* Obj = E.Object;
      E.Object = nullptr;
      Destroy(Obj);
    }
  }

  std::vector<Entry> FItems;
  bool FOwnObjects;
  bool FSorted = false;
  TDuplicates FDuplicates = dupAccept;
  TOnCompareText FOnCompareText;
  CompareObjFn FOnCompareObj;
  int FUpdateCount = 0;
};

}  // namespace zolm
