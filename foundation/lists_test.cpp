/*
 * Tests TObjList and TStrList by filling them with Counted items, whose live count shows what each
 * call destroys, hands back or leaves alone. The fixture resets that count for each test. It keeps
 * unowned items in a pool that is freed at teardown, so the only objects a list may delete are
 * those given to an owning list. Keys flattens a list into its keys, with -1 for an empty slot.
 * ErrorOf turns a thrown EListError into its message, so expected failures compare as plain
 * strings. The cases cover bounds errors, the duplicates policy of sorted adds, resets of the
 * sorted flag, moves by object, ownership hand-over, sorting, assignment and change-notification
 * brackets.
 */
#include "foundation/lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zolm {
namespace {

// An item that counts live instances, so tests can prove what a list
// destroys and what it leaves alone.
struct Counted {
  // Static, so one count spans every instance; inline lets it be defined inside the struct.
  static inline int Alive = 0;
  int Key;
  explicit Counted(int K) : Key(K) { ++Alive; }
  ~Counted() { --Alive; }
};

// Three-way comparison that gives -1, 0 or 1 without subtracting, so it cannot overflow; keys 3
// and 7 give 0 - 1 = -1.
int ByKey(const Counted* A, const Counted* B) { return (A->Key > B->Key) - (A->Key < B->Key); }

class ListTest : public ::testing::Test {
 protected:
  // The counter is shared by every test run in the process, so each test must start it from 0.
  void SetUp() override { Counted::Alive = 0; }
  // Objects not handed to an owning list are kept here and freed at the end.
  Counted* Make(int Key) {
    // The pool's unique_ptrs delete these items when the fixture is torn down, so a list that does
    // not own them must never delete them.
    Pool.push_back(std::make_unique<Counted>(Key));
    return Pool.back().get();
  }
  // Fixture members are destroyed after the test body's locals, so pooled items outlive every list
  // declared in a test.
  std::vector<std::unique_ptr<Counted>> Pool;
};

template <class L>
std::vector<int> Keys(const L& List) {
  std::vector<int> K;
  // Null entries, which Pull and DeleteObject leave behind, show as -1; no test key is negative.
  for (const Counted* C : List) K.push_back(C ? C->Key : -1);
  return K;
}

template <class F>
std::string ErrorOf(F&& Fn) {
  // Only EListError is caught; any other exception propagates and fails the test.
  try {
    Fn();
  } catch (const EListError& E) {
    return E.what();
  }
  // A call that was expected to throw but returned normally gives this text, which then fails to
  // match the expected message.
  return "no error";
}

// An empty subclass whose only purpose is to show that the undefined-comparison message names the
// derived class rather than TObjList.
class TMyItemList : public TObjList<Counted> {};

// ---------------------------------------------------------------------------
// TObjList

TEST_F(ListTest, ObjListBadIndicesReportTheIndex) {
  TObjList<Counted> List;
  Counted* A = Make(1);
  Counted* Stranger = Make(9);
  List.Add(A);
  List.Add(Make(2));
  struct Case {
    const char* What;
    std::function<void()> Fn;
    const char* Message;
  };
  // Each call must throw with the offending index in its message. An object that is not in the
  // list is reported as index -1. Insert is probed at 3, beyond the Count of 2. SetCapacity below
  // Count has a message of its own.
  const Case Cases[] = {
      {"GetObjects -1", [&] { List.GetObjects(-1); }, "List index out of bounds (-1)"},
      {"GetObjects Count", [&] { List.GetObjects(2); }, "List index out of bounds (2)"},
      {"SetObjects", [&] { List.SetObjects(5, A); }, "List index out of bounds (5)"},
      {"Delete", [&] { List.Delete(2); }, "List index out of bounds (2)"},
      {"Delete absent object", [&] { List.Delete(Stranger); }, "List index out of bounds (-1)"},
      {"Insert past end", [&] { List.Insert(3, A); }, "List index out of bounds (3)"},
      {"Exchange", [&] { List.Exchange(0, 7); }, "List index out of bounds (7)"},
      {"Exchange absent object", [&] { List.Exchange(A, Stranger); },
       "List index out of bounds (-1)"},
      {"Move", [&] { List.Move(0, 2); }, "List index out of bounds (2)"},
      {"Pull", [&] { List.Pull(Stranger); }, "List index out of bounds (-1)"},
      {"PullOut", [&] { List.PullOut(-3); }, "List index out of bounds (-3)"},
      {"FreeObject", [&] { List.FreeObject(4); }, "List index out of bounds (4)"},
      {"DeleteObject", [&] { List.DeleteObject(Stranger); }, "List index out of bounds (-1)"},
      {"Capacity below Count", [&] { List.SetCapacity(1); }, "List capacity out of bounds (1)"},
  };
  for (const Case& C : Cases) EXPECT_EQ(ErrorOf(C.Fn), C.Message) << C.What;
  // None of the failing calls changed the list, so it still holds keys 1 and 2 in order.
  EXPECT_EQ(Keys(List), (std::vector<int>{1, 2}));
}

TEST_F(ListTest, ObjListSortedAddFollowsDuplicatesPolicy) {
  struct Case {
    TDuplicates Dup;
    std::vector<int> Expected;
    int DuplicateIndex;  // what adding the second 3 returns
    std::string Error;
  };
  // After adding 5, 1, 3, 9, the second 3 meets the first at index 1. dupIgnore returns that index
  // and inserts nothing. dupAccept inserts at index 1. dupError throws, so Index keeps its -1.
  const Case Cases[] = {
      {dupIgnore, {1, 3, 5, 9}, 1, "no error"},
      {dupAccept, {1, 3, 3, 5, 9}, 1, "no error"},
      {dupError, {1, 3, 5, 9}, -1, "Object list does not allow duplicates"},
  };
  for (const Case& C : Cases) {
    {
      // An owning list, so it deletes the four items made with new when the inner scope closes.
      TObjList<Counted> List(true, false, C.Dup);
      // The comparison is set first so that SetSorted(true) has something to order by.
      List.SetOnCompareObj(ByKey);
      List.SetSorted(true);
      for (int K : {5, 1, 3, 9}) List.Add(new Counted(K));
      // Held by a unique_ptr so it is freed at scope end unless the list has taken it.
      auto Second = std::make_unique<Counted>(3);
      int Index = -1;
      EXPECT_EQ(ErrorOf([&] { Index = List.Add(Second.get()); }), C.Error) << C.Dup;
      EXPECT_EQ(Index, C.DuplicateIndex) << C.Dup;
      EXPECT_EQ(Keys(List), C.Expected) << C.Dup;
      // Only an accepted duplicate is taken over by the owning list.
      if (List.Contains(Second.get())) Second.release();
      // Four list items plus Second make 5 under every policy, whether Second sits in the list or
      // still in the unique_ptr.
      EXPECT_EQ(Counted::Alive, 5) << C.Dup;
    }
    // The closing scope destroyed both the list and Second, so nothing survives under any policy.
    EXPECT_EQ(Counted::Alive, 0) << C.Dup;
  }
}

TEST_F(ListTest, ObjListDupAcceptInsertsBeforeTheEqualRun) {
  // A non-owning list; the items come from Make, and the pool frees them.
  TObjList<Counted> List(false, false, dupAccept);
  List.SetOnCompareObj(ByKey);
  List.SetSorted(true);
  Counted* First3 = Make(3);
  Counted* Second3 = Make(3);
  // The order of adds matters: First3 is added before Second3.
  for (Counted* C : {Make(1), First3, Second3, Make(7)}) List.Add(C);
  // Each 3 went in front of the earlier one.
  EXPECT_EQ(List.IndexOf(Second3), 1);
  EXPECT_EQ(List.IndexOf(First3), 2);
  Counted* Third3 = Make(3);
  // Third3 also goes to index 1, the start of the run of 3s, and pushes the other two back.
  EXPECT_EQ(List.Add(Third3), 1);
  int Index = -1;
  // On a dupAccept list, Find reports the first of the equal items, at index 1.
  EXPECT_TRUE(List.Find(Make(3), Index));
  EXPECT_EQ(Index, 1);
  // A missing key gets its insertion point: 5 sorts after 1, 3, 3, 3 and before 7, so Index is 4.
  EXPECT_FALSE(List.Find(Make(5), Index));
  EXPECT_EQ(Index, 4);
}

TEST_F(ListTest, ObjListFindOnEmptyListAndWithoutComparison) {
  TObjList<Counted> List;
  int Index = -1;
  // On an empty list, Find returns false with insertion point 0 and does not throw, even though no
  // comparison is set.
  EXPECT_FALSE(List.Find(Make(1), Index));
  EXPECT_EQ(Index, 0);
  List.Sort();  // fewer than 2 items: nothing to compare
  List.Add(Make(2));
  List.Add(Make(1));
  // With two items, Sort needs CompareObj and throws a message that names the class.
  EXPECT_EQ(ErrorOf([&] { List.Sort(); }), "TObjList: undefined CompareObj method");
  TMyItemList Derived;
  Derived.Add(Make(1));
  // Find on a non-empty list needs the comparison as well, and the message carries the derived
  // class name.
  EXPECT_EQ(ErrorOf([&] { Derived.Find(Make(1), Index); }),
            "TMyItemList: undefined CompareObj method");
}

TEST_F(ListTest, ObjListPositionalEditsClearSorted) {
  TObjList<Counted> List;
  List.SetOnCompareObj(ByKey);
  for (int K : {4, 2}) List.Add(Make(K));
  // Turning Sorted on reorders the existing 4, 2 into 2, 4.
  List.SetSorted(true);
  EXPECT_EQ(Keys(List), (std::vector<int>{2, 4}));
  // A positional Insert keeps the item at index 0 even though this breaks the order, so Sorted is
  // turned off.
  List.Insert(0, Make(9));
  EXPECT_FALSE(List.Sorted());
  List.Add(Make(1));  // appends now
  EXPECT_EQ(Keys(List), (std::vector<int>{9, 2, 4, 1}));

  List.SetSorted(true);
  EXPECT_EQ(Keys(List), (std::vector<int>{1, 2, 4, 9}));
  // Exchange and Move are positional too, so each one drops the Sorted flag.
  List.Exchange(0, 3);
  EXPECT_FALSE(List.Sorted());
  List.SetSorted(true);
  List.Move(0, 2);
  EXPECT_FALSE(List.Sorted());
  List.SetSorted(true);
  // Replacing the comparison clears Sorted, since the stored order came from the old one; Sort
  // then orders the keys descending.
  List.SetOnCompareObj([](const Counted* A, const Counted* B) { return ByKey(B, A); });
  EXPECT_FALSE(List.Sorted());
  List.Sort();
  EXPECT_EQ(Keys(List), (std::vector<int>{9, 4, 2, 1}));
}

TEST_F(ListTest, ObjListMoveAndExchangeByObject) {
  TObjList<Counted> List;
  std::vector<Counted*> C;
  for (int K = 0; K < 5; ++K) {
    C.push_back(Make(K));
    List.Add(C.back());
  }
  List.Move(C[0], C[3]);  // to where C[3] stood before the move
  EXPECT_EQ(Keys(List), (std::vector<int>{1, 2, 3, 0, 4}));
  // An object argument stands for its current index. C[1] is at 0, so key 4 moves from index 4 to
  // the front.
  List.Move(4, C[1]);
  EXPECT_EQ(Keys(List), (std::vector<int>{4, 1, 2, 3, 0}));
  // C[0] is at index 4 and moves to index 1.
  List.Move(C[0], 1);
  EXPECT_EQ(Keys(List), (std::vector<int>{4, 0, 1, 2, 3}));
  // C[4] is at index 0 and swaps with key 3 at index 4.
  List.Exchange(C[4], 4);
  EXPECT_EQ(Keys(List), (std::vector<int>{3, 0, 1, 2, 4}));
  // Key 0 at index 1 swaps with C[2] at index 3.
  List.Exchange(1, C[2]);
  EXPECT_EQ(Keys(List), (std::vector<int>{3, 2, 1, 0, 4}));
  // A move to the same index succeeds and changes nothing.
  List.Move(2, 2);
  EXPECT_EQ(Keys(List), (std::vector<int>{3, 2, 1, 0, 4}));
}

TEST_F(ListTest, ObjListOwnershipDestroysExactlyWhatItShould) {
  std::unique_ptr<Counted> Out;
  std::unique_ptr<Counted> Pulled;
  {
    TObjList<Counted> List(true);
    for (int K = 0; K < 6; ++K) List.Add(new Counted(K));
    // Delete on an owning list destroys key 0 and closes the gap, so 5 items remain alive.
    List.Delete(0);
    EXPECT_EQ(Counted::Alive, 5);
    Out.reset(List.PullOut(0));  // key 1, alive and ours
    EXPECT_EQ(Out->Key, 1);
    EXPECT_EQ(List.Count(), 4);
    EXPECT_EQ(Counted::Alive, 5);
    Pulled.reset(List.Pull(0));  // key 2, slot stays empty
    EXPECT_EQ(List.Count(), 4);
    EXPECT_EQ(List.GetObjects(0), nullptr);
    List.SetObjects(1, new Counted(30));  // replaces key 3, destroying it
    // Still 5, because key 30 replaced key 3 one for one.
    EXPECT_EQ(Counted::Alive, 5);
    List.DeleteObject(2);  // key 4 destroyed, slot stays
    EXPECT_EQ(List.Count(), 4);
    // The slot from Pull and the slot from DeleteObject both stay as nulls around 30 and 5.
    EXPECT_EQ(Keys(List), (std::vector<int>{-1, 30, -1, 5}));
    EXPECT_EQ(Counted::Alive, 4);
    // Exclude removes key 5, and on this owning list destroys it.
    List.Exclude(List.Last());
    EXPECT_EQ(Counted::Alive, 3);
    List.Add(new Counted(7));
    // Clear destroys 30 and 7; the null slots hold nothing to free, which leaves only Out and
    // Pulled alive.
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(Counted::Alive, 2);
    List.Add(new Counted(8));
  }
  EXPECT_EQ(Counted::Alive, 2);  // the destructor freed key 8; Out and Pulled remain
}

TEST_F(ListTest, ObjListNonOwningOnlyFreesOnRequest) {
  Counted* A = Make(1);
  Counted* B = Make(2);
  auto* Heap = new Counted(3);
  {
    TObjList<Counted> List(false);
    List.Add(A);
    List.Add(B);
    List.Add(Heap);
    // On a non-owning list, Delete removes A and DeleteObject nulls B's slot; both items stay
    // alive.
    List.Delete(A);
    List.DeleteObject(B);
    EXPECT_EQ(List.GetObjects(0), nullptr);
    EXPECT_EQ(Counted::Alive, 3);
    List.FreeObject(Heap);  // destroys whatever OwnObjects says
    EXPECT_EQ(Counted::Alive, 2);
    // FreeObject left its slot in place, so the list has two slots before this call. The second
    // Include finds A and adds nothing, which makes the Count 3.
    List.Include(A);
    List.Include(A);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_TRUE(List.Contains(A));
  }
  // The non-owning destructor freed nothing; A and B are freed by the pool.
  EXPECT_EQ(Counted::Alive, 2);
}

TEST_F(ListTest, ObjListAssignAddsWithoutClearingOrChangingOwnership) {
  TObjList<Counted> Source(false, false, dupIgnore);
  Source.SetOnCompareObj(ByKey);
  for (int K : {3, 1, 2}) Source.Add(Make(K));
  Source.SetSorted(true);
  TObjList<Counted> Target(false);
  Target.Add(Make(2));
  // Assign copies Sorted and Duplicates from the source and adds the source's items to the
  // target's existing 2 rather than replacing them.
  Target.Assign(Source);
  EXPECT_TRUE(Target.Sorted());
  EXPECT_EQ(Target.Duplicates(), dupIgnore);
  EXPECT_FALSE(Target.OwnObjects());
  // The 2 of the source is ignored as a duplicate of the target's own 2.
  EXPECT_EQ(Keys(Target), (std::vector<int>{1, 2, 3}));
}

TEST_F(ListTest, ObjListQuickSortMatchesAReferenceSort) {
  // The seed is fixed so each run sorts the same inputs. Range 3 gives many equal keys; Range 1000
  // gives mostly distinct ones.
  std::mt19937 Rng(7);
  for (int N : {2, 3, 10, 100, 1000}) {
    for (int Range : {3, 1000}) {
      TObjList<Counted> List(true);
      List.SetOnCompareObj(ByKey);
      std::vector<int> Expected;
      for (int i = 0; i < N; ++i) {
        const int K = static_cast<int>(Rng() % static_cast<unsigned>(Range));
        List.Add(new Counted(K));
        Expected.push_back(K);
      }
      List.Sort();
      std::sort(Expected.begin(), Expected.end());
      EXPECT_EQ(Keys(List), Expected) << N << " " << Range;
      EXPECT_FALSE(List.Sorted());  // Sort does not set the flag
    }
  }
}

TEST_F(ListTest, ObjListSortsHugePatternedListsWithoutDeepRecursion) {
  // Organ-pipe and sorted inputs of 200,000 items.
  for (int Pattern = 0; Pattern < 2; ++Pattern) {
    TObjList<Counted> List(true);
    List.SetOnCompareObj(ByKey);
    const int N = 200000;
    // Pattern 0 rises and then falls (min(i, N - i)), and pattern 1 is already ascending. The test
    // passes only if Sort finishes on both.
    for (int i = 0; i < N; ++i) List.Add(new Counted(Pattern == 0 ? std::min(i, N - i) : i));
    List.Sort();
    const std::vector<int> K = Keys(List);
    EXPECT_TRUE(std::is_sorted(K.begin(), K.end()));
  }
}

// ---------------------------------------------------------------------------
// TStrList

TEST_F(ListTest, StrListComparesWithoutLetterCaseByDefault) {
  TStrList<> List;
  // Ä is two UTF-8 bytes above the ASCII range, so once the list is sorted, ÄRGER comes after
  // gamma.
  for (const char* S : {"beta", "Alpha", "ÄRGER", "gamma"}) List.Add(S);
  EXPECT_EQ(List.IndexOf("ALPHA"), 1);
  // The default comparison also ignores case for the non-ASCII Ä.
  EXPECT_EQ(List.IndexOf("ärger"), 2);
  EXPECT_EQ(List.IndexOf("delta"), -1);
  List.SetSorted(true);
  EXPECT_EQ(List.ToLines(), (std::vector<std::string>{"Alpha", "beta", "gamma", "ÄRGER"}));
  EXPECT_EQ(List.IndexOf("GAMMA"), 2);
  int Index = -1;
  // The missing b gets its insertion point 1: it sorts after Alpha and, as a prefix, before beta.
  EXPECT_FALSE(List.Find("b", Index));
  EXPECT_EQ(Index, 1);
  TStrList<> Empty;
  EXPECT_FALSE(Empty.Find("x", Index));
  EXPECT_EQ(Index, 0);
  EXPECT_EQ(Empty.IndexOf("x"), -1);
}

TEST_F(ListTest, StrListSortedAddFollowsDuplicatesPolicy) {
  struct Case {
    TDuplicates Dup;
    std::vector<std::string> Expected;
    std::string Error;
  };
  // The adds c, B, a give a sorted a, B, c. The new b equals B when case is ignored, and dupAccept
  // puts it in front of B.
  const Case Cases[] = {
      {dupIgnore, {"a", "B", "c"}, "no error"},
      {dupAccept, {"a", "b", "B", "c"}, "no error"},
      {dupError, {"a", "B", "c"}, "String list does not allow duplicates"},
  };
  for (const Case& C : Cases) {
    // A true second argument makes the list sorted from the start.
    TStrList<> List(false, true, C.Dup);
    for (const char* S : {"c", "B", "a"}) List.Add(S);
    EXPECT_EQ(ErrorOf([&] { List.Add("b"); }), C.Error) << C.Dup;
    EXPECT_EQ(List.ToLines(), C.Expected) << C.Dup;
  }
  TStrList<> Sorted(false, true);
  Sorted.Add("x");
  // On a sorted string list, positional writes are refused instead of clearing the flag the way
  // TObjList does.
  EXPECT_EQ(ErrorOf([&] { Sorted.Insert(0, "a"); }), "Operation not allowed on sorted list");
  EXPECT_EQ(ErrorOf([&] { Sorted.PutString(0, "a"); }), "Operation not allowed on sorted list");
  TStrList<> Plain;
  EXPECT_EQ(ErrorOf([&] { Plain.Insert(1, "a"); }), "List index out of bounds (1)");
  EXPECT_EQ(ErrorOf([&] { Plain.Strings(0); }), "List index out of bounds (0)");
}

TEST_F(ListTest, StrListOwnershipAndHandOver) {
  std::unique_ptr<Counted> Handed;
  {
    TStrList<Counted> List(true);
    for (int K = 0; K < 5; ++K) List.AddObject("s" + std::to_string(K), new Counted(K));
    // Delete removes s0 and destroys its object.
    List.Delete(0);
    EXPECT_EQ(Counted::Alive, 4);
    // DeleteString removes the entry but hands its object back to the caller instead of destroying
    // it.
    Handed.reset(List.DeleteString(0));
    EXPECT_EQ(Handed->Key, 1);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(Counted::Alive, 4);
    List.Move(0, 2);  // the object survives a move
    EXPECT_EQ(List.Strings(2), "s2");
    EXPECT_EQ(List.Objects(2)->Key, 2);
    EXPECT_EQ(Counted::Alive, 4);
    // Replacing key 2 destroys it, so 4 items are still alive.
    List.SetObjects(2, new Counted(20));
    EXPECT_EQ(Counted::Alive, 4);
    List.DeleteObject(List.Objects(0));  // key 3, string stays
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(Counted::Alive, 3);
    // Clear destroys keys 4 and 20, leaving only Handed alive.
    List.Clear();
    EXPECT_EQ(Counted::Alive, 1);
    List.AddObject("t", new Counted(9));
  }
  // The destructor freed key 9.
  EXPECT_EQ(Counted::Alive, 1);
}

TEST_F(ListTest, StrListRefusedMoveLosesNothing) {
  // A move that cannot be done fails before the entry is taken out, so its
  // string and owned object stay where they were.
  TStrList<Counted> List(true);
  for (int K = 0; K < 3; ++K) List.AddObject("s" + std::to_string(K), new Counted(K));
  struct Case {
    int Cur, New;
    bool Sorted;
    const char* Message;
  };
  const Case Cases[] = {
      {0, 3, false, "List index out of bounds (3)"},
      {0, -1, false, "List index out of bounds (-1)"},
      {5, 0, false, "List index out of bounds (5)"},
      {0, 2, true, "Operation not allowed on sorted list"},
  };
  for (const Case& C : Cases) {
    // s0, s1, s2 is already in order, so turning Sorted on for the last case leaves the lines
    // unchanged.
    List.SetSorted(C.Sorted);
    EXPECT_EQ(ErrorOf([&] { List.Move(C.Cur, C.New); }), C.Message) << C.Cur << "->" << C.New;
    EXPECT_EQ(List.ToLines(), (std::vector<std::string>{"s0", "s1", "s2"}));
    EXPECT_EQ(List.Objects(0)->Key, 0);
    EXPECT_EQ(Counted::Alive, 3);
  }
}

TEST_F(ListTest, StrListAssignSharesObjectsWithoutOwningThem) {
  auto Source = std::make_unique<TStrList<Counted>>(true, true, dupError);
  // The sorted source holds k1 then k2, although 2 was added first.
  for (int K : {2, 1}) Source->AddObject("k" + std::to_string(K), new Counted(K));
  {
    TStrList<Counted> Copy(true);
    Copy.AddObject("old", new Counted(99));
    // Copy's own 99 is destroyed, the source's objects are shared, and OwnObjects is turned off so
    // each object keeps a single owner.
    Copy.Assign(*Source);
    EXPECT_EQ(Counted::Alive, 2);  // the copy's own object was released
    EXPECT_FALSE(Copy.OwnObjects());
    EXPECT_TRUE(Copy.Sorted());
    EXPECT_EQ(Copy.Duplicates(), dupError);
    EXPECT_EQ(Copy.ToLines(), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(Copy.Objects(0), Source->Objects(0));

    TStrList<Counted> StringsOnly;
    // AssignStrings copies the text only and leaves every object slot null.
    StringsOnly.AssignStrings(*Source);
    EXPECT_EQ(StringsOnly.ToLines(), Copy.ToLines());
    EXPECT_EQ(StringsOnly.Objects(0), nullptr);
    EXPECT_EQ(StringsOnly.Objects(1), nullptr);
  }
  // Copy's destructor freed none of the shared objects; the source still owns them.
  EXPECT_EQ(Counted::Alive, 2);
  Source.reset();
  EXPECT_EQ(Counted::Alive, 0);

  TStrList<> FromLines(false, true, dupError);
  // Assigning plain lines turns Sorted off and sets Duplicates to dupAccept, so the lines keep
  // their given order and their repeats.
  FromLines.Assign(std::vector<std::string>{"b", "a", "b"});
  EXPECT_FALSE(FromLines.Sorted());
  EXPECT_EQ(FromLines.Duplicates(), dupAccept);
  EXPECT_EQ(FromLines.ToLines(), (std::vector<std::string>{"b", "a", "b"}));
}

TEST_F(ListTest, StrListComparisonChangesAndObjectSort) {
  TStrList<Counted> List;
  // String order a b c, key order c a b.
  List.AddObject("b", Make(3));
  List.AddObject("c", Make(1));
  List.AddObject("a", Make(2));
  List.SetSorted(true);
  EXPECT_EQ(List.ToLines(), (std::vector<std::string>{"a", "b", "c"}));
  // The new comparison reverses string order and clears Sorted, as SetOnCompareObj does on
  // TObjList.
  List.SetOnCompareText([](std::string_view A, std::string_view B) { return B.compare(A); });
  EXPECT_FALSE(List.Sorted());
  List.Sort();
  EXPECT_EQ(List.ToLines(), (std::vector<std::string>{"c", "b", "a"}));

  List.SetSorted(true);
  // SortObjects orders by the objects, so it needs CompareObj; the text comparison is not enough.
  EXPECT_EQ(ErrorOf([&] { List.SortObjects(); }), "TStrList: undefined CompareObj method");
  List.SetOnCompareObj(ByKey);
  // Ordering by keys 1, 2, 3 carries the strings along as c, a, b, which are out of text order, so
  // Sorted is cleared.
  List.SortObjects();
  EXPECT_FALSE(List.Sorted());
  EXPECT_EQ(Keys(std::vector<Counted*>{List.Objects(0), List.Objects(1), List.Objects(2)}),
            (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(List.ToLines(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(List.IndexOfObject(List.Objects(2)), 2);
  // A fresh item with key 1 is not found, although a stored item also has key 1.
  EXPECT_FALSE(List.Contains(Make(1)));
}

TEST_F(ListTest, StrListChangeNotificationsWaitForTheOutermostBracket) {
  TStrList<> List;
  int Changes = 0;
  // Called once for each change made outside an update bracket.
  List.OnChange = [&] { ++Changes; };
  List.Add("a");
  List.Add("b");
  EXPECT_EQ(Changes, 2);
  List.BeginUpdate();
  List.BeginUpdate();
  List.Add("c");
  List.Delete(0);
  List.EndUpdate();
  // The inner EndUpdate does not fire; only the outermost one does, and it fires once for both
  // changes.
  EXPECT_EQ(Changes, 2);
  List.EndUpdate();
  EXPECT_EQ(Changes, 3);
  // AddStrings adds three lines but fires only once.
  List.AddStrings({"x", "y", "z"});
  EXPECT_EQ(Changes, 4);
  EXPECT_EQ(List.UpdateCount(), 0);
}

}  // namespace
}  // namespace zolm
