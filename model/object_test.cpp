/*
 * Tests the base object's naming and assignment, the global registry of live objects, named-item
 * lists and a few model helpers. TZolmObject gets a serial and is listed in ZolmObjects() when
 * constructed, and leaves it when destroyed. Registry tests read Count() first and assert relative
 * to that baseline, because objects from other tests may still be alive. The death tests run their
 * statements in a child process and check what it writes to stderr when it exits.
 */
#include "model/object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "foundation/lists.h"

namespace zolm {
namespace {

// An owning list of named values, as scales keep them.
std::unique_ptr<TZolmScaleValueList> MakeList(std::initializer_list<const char*> Names) {
  // Each item's description is "about " followed by its name; later tests rely on this, for
  // example "about b".
  auto List = std::make_unique<TZolmScaleValueList>(true, false, dupAccept);
  for (const char* N : Names) List->Add(new TZolmScaleValue(N, std::string("about ") + N));
  return List;
}

// The expected strings show that ObjectString inserts the name as it is, without escaping the
// quotes inside it.
TEST(ZolmObjectTest, ObjectStringNamesMostDerivedClassAndName) {
  TZolmObject Plain;
  EXPECT_EQ(Plain.Name(), "");
  EXPECT_EQ(Plain.Description(), "");
  EXPECT_EQ(Plain.ObjectString(), R"(Class="TZolmObject", Name="")");

  TZolmScaleValue Value("high \"x\"", "d");
  EXPECT_EQ(Value.ObjectString(), R"(Class="TZolmScaleValue", Name="high "x"")");
}

TEST(ZolmObjectTest, AssignObjectCopiesNameAndDescriptionOnly) {
  TZolmScaleValue Source("low", "the low end");
  TZolmObject Target;
  // Only name and description move across: the target keeps its own class in ObjectString and its
  // own serial.
  Target.AssignObject(Source);
  EXPECT_EQ(Target.Name(), "low");
  EXPECT_EQ(Target.Description(), "the low end");
  EXPECT_EQ(Target.ObjectString(), R"(Class="TZolmObject", Name="low")");
  EXPECT_NE(Target.Serial(), Source.Serial());
}

TEST(ZolmRegistryTest, HoldsExactlyTheLiveObjectsInConstructionOrder) {
  TGlobalZolmList& Reg = ZolmObjects();
  const int Before = Reg.Count();
  auto* A = new TZolmScaleValue("a", "");
  auto* B = new TZolmObject();
  auto* C = new TZolmScaleValue("c", "");
  EXPECT_EQ(Reg.Count(), Before + 3);
  EXPECT_TRUE(Reg.Contains(B));
  // The two-argument form matches address and serial together, which tells a live object apart
  // from a dead one that had the same address.
  EXPECT_TRUE(Reg.Contains(B, B->Serial()));
  EXPECT_LT(A->Serial(), B->Serial());
  EXPECT_LT(B->Serial(), C->Serial());

  // Objects() is a snapshot in construction order, so the three newest objects are its last three
  // entries as long as nothing else is created meanwhile.
  const std::vector<TZolmObject*> Live = Reg.Objects();
  ASSERT_GE(Live.size(), 3u);
  EXPECT_EQ(Live[Live.size() - 3], A);
  EXPECT_EQ(Live[Live.size() - 2], B);
  EXPECT_EQ(Live[Live.size() - 1], C);

  const std::uint64_t SerialB = B->Serial();
  delete B;
  EXPECT_EQ(Reg.Count(), Before + 2);
  // B's pointer is only compared here, never dereferenced.
  EXPECT_FALSE(Reg.Contains(B, SerialB));
  // A new object at a reused address is still told apart by its serial.
  auto* D = new TZolmObject();
  // D may or may not land at B's old address; in either case its serial differs, so the old pair
  // must not match.
  EXPECT_FALSE(Reg.Contains(D, SerialB));
  delete D;
  delete A;
  delete C;
  EXPECT_EQ(Reg.Count(), Before);
}

// Interleaved creation and destruction in a scrambled order, across growth and shrinking of
// the registry's table: every live object stays found, every destroyed one is gone.
TEST(ZolmRegistryTest, StaysExactUnderChurn) {
  TGlobalZolmList& Reg = ZolmObjects();
  const int Before = Reg.Count();
  std::vector<std::unique_ptr<TZolmObject>> Live;
  std::vector<std::pair<const TZolmObject*, std::uint64_t>> Dead;
  std::uint32_t Seed = 12345;
  // Linear congruential generator with a fixed seed, so every run uses the same order. The shift
  // drops the low bits, which cycle with short periods in such a generator.
  auto Next = [&Seed] {
    Seed = Seed * 1664525u + 1013904223u;
    return Seed >> 8;
  };
  // An ASSERT inside the lambda returns only from the lambda, so a failure is reported but the
  // test keeps going.
  auto Check = [&] {
    ASSERT_EQ(Reg.Count(), Before + static_cast<int>(Live.size()));
    for (const auto& O : Live) ASSERT_TRUE(Reg.Contains(O.get(), O->Serial()));
    for (const auto& [Ptr, Serial] : Dead) ASSERT_FALSE(Reg.Contains(Ptr, Serial));
  };
  for (int Round = 0; Round < 3; ++Round) {
    // About one push in four is followed by a random destruction, so each round grows by roughly
    // 4500 objects before it shrinks again.
    for (int i = 0; i < 6000; ++i) {
      Live.push_back(std::make_unique<TZolmObject>());
      // Destroy one now and then while growing.
      if (Next() % 4 == 0) {
        const std::size_t k = Next() % Live.size();
        Dead.emplace_back(Live[k].get(), Live[k]->Serial());
        // Swapping with the back and popping destroys element k in constant time and scrambles the
        // order in which objects die.
        std::swap(Live[k], Live.back());
        Live.pop_back();
      }
    }
    Check();
    // The shrink runs down to ten survivors. Check walks every live and dead entry, so it runs
    // only at each multiple of 500.
    while (Live.size() > 10) {
      const std::size_t k = Next() % Live.size();
      Dead.emplace_back(Live[k].get(), Live[k]->Serial());
      std::swap(Live[k], Live.back());
      Live.pop_back();
      if (Live.size() % 500 == 0) Check();
    }
    Check();
  }
  // Destroys the survivors, so the count must return to the baseline.
  Live.clear();
  EXPECT_EQ(Reg.Count(), Before);
}

// Models are built and freed on several threads at once (the editor's workers, Python
// threads): the registry stays exact. Run under ThreadSanitizer, this also shows that the
// registry takes its lock.
TEST(ZolmRegistryTest, ObjectsComeAndGoOnSeveralThreadsAtOnce) {
  const int Before = ZolmObjects().Count();
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::thread> Threads;
  std::atomic<int> Checked{0};
  for (int t = 0; t < kThreads; ++t) {
    Threads.emplace_back([&] {
      std::vector<std::unique_ptr<TZolmObject>> Mine;
      for (int r = 0; r < kRounds; ++r) {
        Mine.push_back(std::make_unique<TZolmObject>());
        // Each thread looks up its newest object right after creating it; every lookup must
        // succeed, so Checked must reach 4 × 2000.
        if (ZolmObjects().Contains(Mine.back().get(), Mine.back()->Serial())) ++Checked;
        // Every third round erases the element at r modulo the size. For example, at r = 3 three
        // objects are held and index 0 goes.
        if (r % 3 == 0) Mine.erase(Mine.begin() + r % static_cast<int>(Mine.size()));
      }
    });
  }
  // Joining first ensures every thread's remaining objects have been destroyed before the final
  // count is read.
  for (std::thread& T : Threads) T.join();
  EXPECT_EQ(Checked.load(), kThreads * kRounds);
  EXPECT_EQ(ZolmObjects().Count(), Before);
}

TEST(ZolmRegistryTest, OwningListReleasesItsItems) {
  const int Before = ZolmObjects().Count();
  {
    auto List = MakeList({"a", "b", "c"});
    EXPECT_EQ(ZolmObjects().Count(), Before + 3);
    // Delete on an owning list destroys the item.
    List->Delete(1);
    EXPECT_EQ(ZolmObjects().Count(), Before + 2);
    // PullOut hands the item over without destroying it, so it stays registered until Out goes out
    // of scope; the list destroys "c" at the same point.
    std::unique_ptr<TZolmScaleValue> Out(List->PullOut(0));
    EXPECT_TRUE(ZolmObjects().Contains(Out.get()));
  }
  EXPECT_EQ(ZolmObjects().Count(), Before);
}

TEST(ZolmRegistryTest, CheckedFreeRefusesAnObjectThatIsNoLongerRegistered) {
  const int Before = ZolmObjects().Count();
  auto* Obj = new TZolmScaleValue("v", "");
  // The checked free destroys a registered object; nullptr is accepted without an exception.
  FreeZolmObject(Obj);
  EXPECT_EQ(ZolmObjects().Count(), Before);
  FreeZolmObject(nullptr);

  // The second free must neither touch the freed memory nor free it again.
  try {
    // The expected message names the base class and an empty name rather than the freed value's
    // class and "v".
    FreeZolmObject(Obj);
    ADD_FAILURE() << "no assertion failure";
  } catch (const EAssertionFailed& E) {
    EXPECT_STREQ(
        E.what(),
        R"(Trying to destroy an already destroyed object "Class="TZolmObject", Name=""" (ZolmMod))");
  }
  EXPECT_EQ(ZolmObjects().Count(), Before);
}

TEST(ZolmRegistryDeathTest, LeakReportAtProcessEnd) {
  const int Live = ZolmObjects().Count();
  // The child holds the Live objects it inherited plus the two it leaks. The anchors require the
  // report to be its whole stderr, for example "2 pending objects upon exit (ZolmMod)" when none
  // were inherited.
  const std::string Expected =
      "^" + std::to_string(Live + 2) + " pending objects upon exit \\(ZolmMod\\)\n$";
  EXPECT_EXIT(
      {
        new TZolmObject();
        new TZolmScaleValue("leaked", "");
        std::exit(0);
      },
      testing::ExitedWithCode(0), Expected);
}

TEST(ZolmRegistryDeathTest, NoReportWhenEverythingWasFreed) {
  // Inherited live objects would be reported in the child, so the empty-stderr check "^$" only
  // holds with none alive.
  if (ZolmObjects().Count() != 0) GTEST_SKIP() << "objects of other tests are alive";
  EXPECT_EXIT(
      {
        auto List = MakeList({"a", "b"});
        List.reset();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(ZolmListTest, ObjectByNameIsExactAndTakesTheFirstMatch) {
  // "Mid" occurs at 1 and 3. Lookup must return index 1 and match case and whole names: "mid",
  // "hig" and "" are not found.
  auto List = MakeList({"low", "Mid", "high", "Mid"});
  TZolmScaleValueList Empty(false, false, dupAccept);
  EXPECT_EQ(Empty.ObjectByName("low"), nullptr);
  EXPECT_EQ(List->ObjectByName("low"), List->GetObjects(0));
  EXPECT_EQ(List->ObjectByName("Mid"), List->GetObjects(1));
  EXPECT_EQ(List->ObjectByName("mid"), nullptr);
  EXPECT_EQ(List->ObjectByName("hig"), nullptr);
  EXPECT_EQ(List->ObjectByName(""), nullptr);
}

TEST(ZolmListTest, ValidateIndexReportsTheRange) {
  auto List = MakeList({"a", "b", "c"});
  TZolmScaleValueList Empty(false, false, dupAccept);
  // The reported range is [0, Count − 1], so an empty list shows [0,-1].
  const struct {
    const TZolmScaleValueList* L;
    int Idx;
    const char* Message;  // nullptr: valid
  } Cases[] = {
      {List.get(), 0, nullptr},
      {List.get(), 2, nullptr},
      {List.get(), -1, R"(List index "-1" is out of bounds [0,2])"},
      {List.get(), 3, R"(List index "3" is out of bounds [0,2])"},
      {&Empty, 0, R"(List index "0" is out of bounds [0,-1])"},
  };
  for (const auto& C : Cases) {
    if (C.Message == nullptr) {
      EXPECT_NO_THROW(C.L->ValidateIndex(C.Idx));
      continue;
    }
    try {
      C.L->ValidateIndex(C.Idx);
      ADD_FAILURE() << "no error for " << C.Idx;
    } catch (const EZolmIndexError& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
  }
}

TEST(ZolmListTest, NamesAndDescriptionsByIndex) {
  auto List = MakeList({"a", "b"});
  List->SetNames(1, "B");
  List->SetDescriptions(0, "first");
  EXPECT_EQ(List->GetNames(1), "B");
  EXPECT_EQ(List->GetDescriptions(0), "first");
  EXPECT_EQ(List->GetDescriptions(1), "about b");
  try {
    List->GetNames(2);
    ADD_FAILURE() << "no error";
  } catch (const EListError& E) {
    // The by-index accessors throw EListError with their own message, not the EZolmIndexError that
    // ValidateIndex throws.
    EXPECT_STREQ(E.what(), "List index out of bounds (2)");
  }
}

TEST(ZolmListTest, StringsPairTheItemsAndAppendOnRequest) {
  auto List = MakeList({"a", "b"});
  TStrList<TZolmObject> Str;
  Str.Add("kept");

  // With true the strings are appended after the existing ones, and each is paired with its item
  // as the object.
  List->GetNameStrings(Str, true);
  ASSERT_EQ(Str.Count(), 3);
  EXPECT_EQ(Str[0], "kept");
  EXPECT_EQ(Str[1], "a");
  EXPECT_EQ(Str.Objects(1), List->GetObjects(0));
  EXPECT_EQ(Str[2], "b");
  EXPECT_EQ(Str.Objects(2), List->GetObjects(1));

  // With false the earlier contents are replaced, so index 0 is now the first item's description.
  List->GetDescriptionStrings(Str, false);
  ASSERT_EQ(Str.Count(), 2);
  EXPECT_EQ(Str[0], "about a");
  EXPECT_EQ(Str.Objects(1), List->GetObjects(1));

  List->GetObjectStrings(Str, false);
  ASSERT_EQ(Str.Count(), 2);
  EXPECT_EQ(Str[1], R"(Class="TZolmScaleValue", Name="b")");
}

TEST(ModelHelpersTest, CompareIntervals) {
  const struct {
    int L1, H1, L2, H2;
    TRuleCompare Expected;
  } Cases[] = {
      {2, 2, 2, 2, crEQ}, {1, 3, 1, 2, crGT}, {1, 2, 1, 3, crLT}, {2, 3, 1, 3, crGT},
      {2, 4, 1, 3, crGT}, {2, 2, 1, 3, crNE}, {1, 2, 2, 3, crLT}, {1, 3, 2, 3, crLT},
      {1, 3, 2, 2, crNE}, {0, 0, 5, 5, crLT}, {5, 5, 0, 0, crGT},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(CompareIntervals(C.L1, C.H1, C.L2, C.H2), C.Expected)
        << C.L1 << ".." << C.H1 << " vs " << C.L2 << ".." << C.H2;
  }
}

TEST(ModelHelpersTest, ExchangeFloats) {
  floatarray A = {1.5, 2.5, 3.5};
  ExchangeFloats(A, 0, 2);
  EXPECT_EQ(A, (floatarray{3.5, 2.5, 1.5}));
  ExchangeFloats(A, 1, 1);
  EXPECT_EQ(A, (floatarray{3.5, 2.5, 1.5}));
  // Both indices must lie in [0, size); each failing call must leave the array unchanged.
  for (auto [I, J] : {std::pair{-1, 0}, std::pair{0, 3}, std::pair{3, 3}}) {
    try {
      ExchangeFloats(A, I, J);
      ADD_FAILURE() << "no error for " << I << "," << J;
    } catch (const ERangeError& E) {
      EXPECT_STREQ(E.what(), "Range check error");
    }
  }
  EXPECT_EQ(A, (floatarray{3.5, 2.5, 1.5}));
}

TEST(ModelHelpersTest, DateTimeToIsoString) {
  std::tm T{};
  // std::tm counts years from 1900 and months from 0, so tm_mon 4 is May.
  T.tm_year = 2017 - 1900;
  T.tm_mon = 4;
  T.tm_mday = 31;
  T.tm_hour = 14;
  T.tm_min = 3;
  T.tm_sec = 9;
  EXPECT_EQ(DateTimeToIsoString(T), "2017-05-31T14:03:09");
  T.tm_year = 987 - 1900;
  T.tm_mon = 0;
  T.tm_mday = 2;
  T.tm_hour = 0;
  T.tm_min = 0;
  T.tm_sec = 0;
  // Years below 1000 are padded to four digits.
  EXPECT_EQ(DateTimeToIsoString(T), "0987-01-02T00:00:00");

  // The time_point overload is checked only for its format, since the value depends on the clock.
  const std::string Now = DateTimeToIsoString(std::chrono::system_clock::now());
  EXPECT_TRUE(std::regex_match(Now, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << Now;
}

}  // namespace
}  // namespace zolm
