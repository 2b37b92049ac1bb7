#include "optdata/option_name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/lists.h"
#include "foundation/utils.h"

namespace zolm {
namespace {

// The first position whose name SameText finds equal: what the index must
// answer, found the slow way.
int LinearFind(const TStrList<>& Names, std::string_view Name) {
  for (int m = 0; m < Names.Count(); ++m) {
    if (SameText(Names.Strings(m), Name)) return m;
  }
  return -1;
}

TEST(OptionNameIndexTest, FindsTheFirstNameEqualIgnoringCase) {
  TStrList<> names;
  const std::vector<std::string> listed = {
      "Car",
      "car",
      "",
      "Citro\xC3\xABn",
      "\xC3\x84pfel",  // Äpfel
      "\xE2\x84\xAA"
      "elvin",  // KELVIN SIGN + "elvin"
      "a\xFF"
      "b",
      "Ship",
  };
  for (const auto& n : listed) names.Add(n);
  TOptionNameIndex index(names);
  const std::vector<std::string> probes = {
      "car",
      "CAR",
      "",
      "CITRO\xC3\x8BN",
      "\xC3\xA4PFEL",
      "kelvin",
      "KELVIN",
      "a\xEF\xBF\xBD"
      "b",  // a malformed byte compares as U+FFFD
      "ship ",
      "Shi",
      "bus",
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p);
    EXPECT_EQ(index.Find(p), LinearFind(names, p));
  }
  EXPECT_EQ(index.Find("car"), 0);
  EXPECT_EQ(index.Find("bus"), -1);
}

TEST(OptionNameIndexTest, AddedNamesAreFoundAndEarlierPositionsStand) {
  TStrList<> names;
  TOptionNameIndex index(names);
  // Enough names to make the index grow several times; every third one
  // repeats an earlier name in other letter case.
  for (int i = 0; i < 3000; ++i) {
    const std::string name = i % 3 == 2 ? "OPT" + std::to_string(i / 2) : "opt" + std::to_string(i);
    const int before = LinearFind(names, name);
    EXPECT_EQ(index.Find(name), before) << name;
    names.Add(name);
    index.Add(names.Count() - 1);
    EXPECT_EQ(index.Find(name), before >= 0 ? before : names.Count() - 1) << name;
  }
  // FindOrAdd answers as Find and indexes a new name at the position given.
  for (int i = 0; i < 3000; ++i) {
    const std::string name = i % 2 ? "Opt" + std::to_string(i) : "new" + std::to_string(i);
    const int before = LinearFind(names, name);
    const int got = index.FindOrAdd(name, names.Count());
    if (before >= 0) {
      EXPECT_EQ(got, before) << name;
    } else {
      EXPECT_EQ(got, names.Count()) << name;
      names.Add(name);
    }
  }
  for (int i = 0; i < names.Count(); i += 7) {
    EXPECT_EQ(index.Find(names.Strings(i)), LinearFind(names, names.Strings(i)));
  }
}

TEST(OptionNameIndexTest, EqualNamesHashAlike) {
  const std::pair<std::string, std::string> pairs[] = {
      {"Car", "cAR"},
      {"\xC3\x84pfel", "\xC3\xA4PFEL"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},  // full-width A and a
  };
  for (const auto& [a, b] : pairs) {
    ASSERT_TRUE(SameText(a, b)) << a;
    EXPECT_EQ(TOptionNameIndex::Hash(a), TOptionNameIndex::Hash(b)) << a;
  }
}

}  // namespace
}  // namespace zolm
