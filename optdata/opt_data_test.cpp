#include "optdata/opt_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"

namespace zolm {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The model of most tests:
//   car {bad, ok, good}
//   . price {low, mid, high}
//   . tech {poor, fine}
//   . . comfort {c0 .. c11}
//   . . safety {low, mid, high}
//   note (no scale)
class OptDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    car = Add(model.Root(), "car", {"bad", "ok", "good"});
    price = Add(car, "price", {"low", "mid", "high"});
    tech = Add(car, "tech", {"poor", "fine"});
    std::vector<std::string> twelve;
    for (int k = 0; k < 12; ++k) twelve.push_back("c" + std::to_string(k));
    comfort = Add(tech, "comfort", twelve);
    safety = Add(tech, "safety", {"low", "mid", "high"});
    note = Add(model.Root(), "note", {});
  }

  static TZolmAttribute* Add(TZolmAttribute* Parent, const std::string& Name,
                             const std::vector<std::string>& Values) {
    auto* att = new TZolmAttribute(Name);
    if (!Values.empty()) {
      auto scale = std::make_unique<TZolmDiscreteScale>();
      for (const std::string& v : Values) scale->AddValue(v);
      att->SetScale(std::move(scale));
    }
    Parent->AddAttribute(att);
    return att;
  }

  void Use(TOptDataType Type, bool Transpose = false, bool Levels = false, bool All = true) {
    TZolmSettings& s = model.Settings();
    s.SetOptDataType(Type);
    s.SetOptTranspose(Transpose);
    s.SetOptLevels(Levels);
    s.SetOptDataAll(All);
  }

  // Two options A and B with a few values stored in the model.
  void AddOptionsAB() {
    model.AddOption("A");
    model.AddOption("B");
    price->SetOptVal(0, "0");
    price->SetOptVal(1, "1");
    comfort->SetOptVal(0, "2");
    comfort->SetOptVal(1, "*");
    safety->SetOptVal(0, "02");
  }

  std::vector<std::string> Column(const TZolmOptData& T, int IOpt) {
    std::vector<std::string> out;
    for (int a = 0; a < T.AttCount(); ++a) out.push_back(T.GetVal(a, IOpt));
    return out;
  }

  TZolmModel model;
  TZolmAttribute* car = nullptr;
  TZolmAttribute* price = nullptr;
  TZolmAttribute* tech = nullptr;
  TZolmAttribute* comfort = nullptr;
  TZolmAttribute* safety = nullptr;
  TZolmAttribute* note = nullptr;
};

// ---- Value texts ----

struct TextCase {
  TOptDataType Type;
  int Row;             // 0 price, 1 comfort, 2 unmatched "zz", 3 note (no scale)
  std::string Text;    // read with SetText
  std::string Stored;  // "" when the text is a read error
  std::string Shown;   // GetText afterwards
};

TEST_F(OptDataTest, ValueTextsReadAndShowInEveryForm) {
  const std::string c10 = ":", c11 = ";";  // value characters of indices 10 and 11
  const TextCase cases[] = {
      // value names: exact, in file order, case-sensitive, untrimmed
      {odtText, 0, "low;high", "02", "low;high"},
      {odtText, 0, "high;low", "20", "high;low"},
      {odtText, 0, "Low", "", ""},
      {odtText, 0, " low", "", ""},
      {odtText, 0, "low;", "0", "low"},
      {odtText, 0, "low;;high", "", ""},
      {odtText, 1, "c11", c11, "c11"},
      {odtText, 1, "c10;c0", c10 + "0", "c10;c0"},
      // base 1
      {odtOne, 0, "1", "0", "1"},
      {odtOne, 0, "0", "", ""},
      {odtOne, 0, "10", "", ""},
      {odtOne, 0, "3;", "2", "3"},
      {odtOne, 0, "1;1", "00", "1;1"},
      {odtOne, 0, ";1", "", ""},
      {odtOne, 0, "+1", "", ""},
      {odtOne, 0, " 1", "", ""},
      {odtOne, 0, "-1", "", ""},
      {odtOne, 0, "99999999999999999999", "", ""},
      {odtOne, 1, "12", c11, "12"},
      {odtOne, 1, "11;12", c10 + c11, "11;12"},
      {odtOne, 1, "013", "", ""},
      {odtOne, 1, "01", "0", "1"},
      // base 0
      {odtZero, 0, "3", "", ""},
      {odtZero, 0, "2", "2", "2"},
      {odtZero, 1, "11", c11, "11"},
      {odtZero, 1, "10;0", c10 + "0", "10;0"},
      // all values
      {odtOne, 0, "", "*", "*"},
      {odtOne, 0, "*", "*", "*"},
      {odtText, 1, "*", "*", "*"},
      // rows without a scale keep their fields, concatenated
      {odtText, 2, "a;b", "ab", "a;b"},
      {odtOne, 2, "a;b", "ab", "50;51"},
      {odtZero, 2, "#", "#", "#"},
      {odtText, 3, "x;y", "xy", "x;y"},
      {odtOne, 3, "7", "7", "8"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.Text + " in form " + std::to_string(c.Type) + " row " + std::to_string(c.Row));
    Use(c.Type);
    TZolmOptData t;
    t.LoadFromStringList({"\tA", "price", "comfort", "zz", "note"}, &model);
    ASSERT_EQ(t.AttCount(), 4);
    t.SetVal(c.Row, 0, "old");
    if (c.Stored.empty()) {
      EXPECT_THROW(t.SetText(c.Row, 0, c.Text), EZolmError);
      EXPECT_EQ(t.GetVal(c.Row, 0), "old");
    } else {
      t.SetText(c.Row, 0, c.Text);
      EXPECT_EQ(t.GetVal(c.Row, 0), c.Stored);
      EXPECT_EQ(t.GetText(c.Row, 0), c.Shown);
    }
  }
}

TEST_F(OptDataTest, ReadErrorNamesTableIndicesAndWholeText) {
  Use(odtText, /*Transpose=*/true);
  TZolmOptData t;
  // Transposed: line 2 is option 1, field 2 attribute 1.
  try {
    t.LoadFromStringList({"\tprice\tsafety", "A\tlow\tmid", "B\thigh\tlow;Mid"}, &model);
    FAIL() << "no read error";
  } catch (const EZolmError& e) {
    EXPECT_STREQ(e.what(), "Data read error: [Attribute 1, Option 1] Value \"low;Mid\"");
  }
  // The load stops there and keeps what was read before.
  EXPECT_EQ(t.OptCount(), 2);
  EXPECT_EQ(t.GetVal(0, 1), "2");
  EXPECT_EQ(t.GetVal(1, 1), "");
}

TEST_F(OptDataTest, EmptyCellShowsAllAndForeignCharacterRaisesScaleError) {
  Use(odtText);
  TZolmOptData t;
  t.LoadFromStringList({"\tA", "price"}, &model);
  EXPECT_EQ(t.GetVal(0, 0), "");
  EXPECT_EQ(t.GetText(0, 0), "*");
  t.SetVal(0, 0, "7");  // index 7 on a three-value scale
  EXPECT_THROW(t.GetText(0, 0), EListError);
  Use(odtOne);
  EXPECT_EQ(t.GetText(0, 0), "8");
}

TEST_F(OptDataTest, IndicesOutsideTheTableFail) {
  TZolmOptData t;
  t.LoadFromStringList({"\tA", "price"}, &model);
  EXPECT_THROW(t.GetVal(1, 0), ERangeError);
  EXPECT_THROW(t.GetVal(0, -1), ERangeError);
  EXPECT_THROW(t.SetVal(0, 1, "0"), ERangeError);
  EXPECT_THROW(t.SetText(-1, 0, "1"), ERangeError);
  EXPECT_THROW(t.GetAttName(1), EListError);
  EXPECT_THROW(t.GetOptName(-1), EListError);
  EXPECT_EQ(t.GetAtt(5), nullptr);
  EXPECT_EQ(t.GetAtt(-1), nullptr);
  EXPECT_EQ(t.GetAtt(0), price);
  EXPECT_EQ(t.GetGridText(-1, -1), "");
}

// ---- Names, matching and indentation ----

struct NameCase {
  bool Levels;
  std::string Text;
  std::string Name;     // row name after reading
  std::string Matched;  // matched attribute ("" for none)
  std::string Shown;    // header text written back
};

TEST_F(OptDataTest, AttributeNamesLoseIndentationAndMatchExactly) {
  const NameCase cases[] = {
      {true, ". . comfort", "comfort", "comfort", ". . comfort"},
      {true, "comfort", "comfort", "comfort", ". . comfort"},
      {true, ". . . . price", "price", "price", ". price"},
      {true, ". car", "car", "car", "car"},
      {true, "..car", "..car", "", "..car"},
      {true, ". .car", ".car", "", ".car"},
      {true, " . car", " . car", "", " . car"},
      {true, ". ", "", "", ""},
      {false, ". . comfort", ". . comfort", "", ". . comfort"},
      {false, "comfort", "comfort", "comfort", "comfort"},
      {true, "Car", "Car", "", "Car"},
      {true, "Root", "Root", "", "Root"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Use(odtOne, false, c.Levels);
    TZolmOptData t;
    t.LoadFromStringList({"\tA", c.Text}, &model);
    EXPECT_EQ(t.GetAttName(0), c.Name);
    EXPECT_EQ(t.GetAtt(0) ? t.GetAtt(0)->Name() : "", c.Matched);
    EXPECT_EQ(t.GetGridText(0, -1), c.Shown);
    EXPECT_EQ(t.UnmatchedAttributes(), c.Matched.empty() ? "\"" + c.Name + "\"" : "");
  }
}

TEST_F(OptDataTest, UnmatchedNamesAreQuotedAndJoined) {
  model.AddOption("Car");
  model.AddOption("bus");
  TZolmOptData t;
  EXPECT_EQ(t.UnmatchedOptions(), "");
  t.LoadFromStringList({"\tcar\tTrain\tBUS\tShip", "A", "price", "B"}, &model);
  EXPECT_EQ(t.UnmatchedAttributes(), "\"A\";\"B\"");
  EXPECT_EQ(t.UnmatchedOptions(), "\"Train\";\"Ship\"");

  // Letter case is ignored beyond ASCII too: "\xC3\x84PFEL" is "\xC3\xA4pfel".
  model.AddOption("\xC3\xA4pfel");
  t.LoadFromStringList({"\t\xC3\x84PFEL\t\xC3\x84pfelbaum"}, &model);
  EXPECT_EQ(t.UnmatchedOptions(), "\"\xC3\x84pfelbaum\"");
}

// ---- Grid and saves ----

TEST_F(OptDataTest, GridInBothOrientationsWithIndentation) {
  AddOptionsAB();
  Use(odtOne, /*Transpose=*/false, /*Levels=*/true);
  TZolmOptData t;
  t.LoadFromModel(&model);
  TextLines lines;
  t.SaveToStringList(lines);
  EXPECT_THAT(lines, ElementsAre("\tA\tB", "car\t*\t*", ". price\t1\t2", ". tech\t*\t*",
                                 ". . comfort\t3\t*", ". . safety\t1;3\t*", "note\t*\t*"));
  TextLines streamed;
  t.ForEachLine(false, [&streamed](const std::string& L) { streamed.push_back(L); });
  EXPECT_EQ(streamed, lines);
  t.SaveToCSVStringList(lines);
  EXPECT_EQ(lines[0], "\"\",\"A\",\"B\"");
  EXPECT_EQ(lines[5], "\". . safety\",\"1;3\",\"*\"");

  Use(odtText, /*Transpose=*/true, /*Levels=*/false);
  EXPECT_EQ(t.RowCount(), 2);
  EXPECT_EQ(t.ColCount(), 6);
  t.SaveToStringList(lines);
  EXPECT_THAT(lines, ElementsAre("\tcar\tprice\ttech\tcomfort\tsafety\tnote",
                                 "A\t*\tlow\t*\tc2\tlow;high\t*", "B\t*\tmid\t*\t*\t*\t*"));
}

TEST_F(OptDataTest, LoadFromModelTakesSelectedOptionsAndUnlinkedBasicAttributes) {
  AddOptionsAB();
  model.AddOption("C");
  price->SetOptVal(2, "2");
  model.SetSelected(1, false);
  safety->SetLink(price);  // linked: not a row of a basic-only table
  Use(odtZero, false, false, /*All=*/false);
  TZolmOptData t;
  t.LoadFromModel(&model);
  EXPECT_EQ(t.Model(), &model);
  TextLines lines;
  t.SaveToStringList(lines);
  EXPECT_THAT(lines, ElementsAre("\tA\tC", "price\t0\t2", "comfort\t2\t*", "note\t*\t*"));
  EXPECT_EQ(t.GetAtt(1), comfort);

  t.LoadFromModel(nullptr);
  EXPECT_EQ(t.AttCount(), 0);
  EXPECT_EQ(t.Model(), nullptr);
}

TEST_F(OptDataTest, FieldsThatWouldBreakTheGridAreWrittenSafely) {
  model.AddOption("say \"hi\"");
  model.AddOption("a,b");
  model.AddOption("tab\there");
  Use(odtOne, false, false, false);
  TZolmOptData t;
  t.LoadFromModel(&model);
  TextLines csv, tab;
  t.SaveToCSVStringList(csv);
  t.SaveToStringList(tab);
  EXPECT_EQ(csv[0], R"("","say ""hi""","a,b","tab here")");
  EXPECT_EQ(tab[0], "\tsay \"hi\"\ta,b\ttab here");
  // Read back, the commas stay inside their field; the doubled quotes
  // disappear as every double quote of a CSV line does.
  TZolmOptData back;
  back.LoadFromCSVStringList(csv, &model);
  ASSERT_EQ(back.OptCount(), 3);
  EXPECT_EQ(back.GetOptName(0), "say hi");
  EXPECT_EQ(back.GetOptName(1), "a,b");
}

TEST_F(OptDataTest, ValueTextsThatWouldBreakTheGridAreWrittenSafely) {
  // Stored characters written as they stand (no scale, or below "0" in the
  // base forms) and value names are made safe as names are.
  auto* odd = Add(model.Root(), "odd", {"say \"hi\"", "a\tb"});
  model.AddOption("A");
  struct Case {
    TOptDataType Type;
    TZolmAttribute* Att;
    std::string Stored;
    std::string Tab, Csv;  // the value field as written
  };
  const Case cases[] = {
      {odtText, odd, "01", "say \"hi\";a b", "\"say \"\"hi\"\";a b\""},
      {odtOne, price, "\t\"", " ;\"", "\" ;\"\"\""},
      {odtText, note, "x\ty\"", "x; ;y;\"", "\"x; ;y;\"\"\""},
      {odtZero, note, "1\r\n", "1; ; ", "\"1; ; \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tab);
    Use(c.Type, false, false, /*All=*/true);
    c.Att->SetOptVal(0, c.Stored);
    TZolmOptData t;
    t.LoadFromModel(&model);
    int row = -1;
    for (int a = 0; a < t.AttCount(); ++a) {
      if (t.GetAtt(a) == c.Att) row = a;
    }
    ASSERT_GE(row, 0);
    TextLines tab, csv;
    t.SaveToStringList(tab);
    t.SaveToCSVStringList(csv);
    const std::string name = c.Att->Name();
    EXPECT_EQ(tab[static_cast<std::size_t>(row) + 1], name + "\t" + c.Tab);
    EXPECT_EQ(csv[static_cast<std::size_t>(row) + 1], "\"" + name + "\"," + c.Csv);
    c.Att->SetOptVal(0, "");
  }
}

// ---- Reading tab and CSV lines ----

TEST(CsvLineTest, ConvertsByReverseScan) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("a,b","c")", "a,b\tc"},
      {R"(a,"b,c",d)", "a\tb,c\td"},
      {R"("1;2")", "1;2"},
      {R"("a""b")", "ab"},
      {"\"a\tb\"", "a\tb"},
      {R"(a,b"c,d)", "a,bc\td"},
      {R"("",,)", "\t\t"},
      {"", ""},
      {"x\xC3\xA9,\"\xE2\x82\xAC,\"", "x\xC3\xA9\t\xE2\x82\xAC,"},
  };
  for (const auto& [csv, tab] : cases) {
    EXPECT_EQ(TZolmOptData::CsvLineToTabLine(csv), tab) << csv;
  }
}

TEST_F(OptDataTest, LinesBecomeRowsAndFieldsBecomeColumns) {
  Use(odtOne);
  struct Case {
    std::vector<std::string> Lines;
    std::vector<std::string> Atts;
    std::vector<std::string> Opts;
  };
  const Case cases[] = {
      // trailing empty line: one more unmatched row with an empty name
      {{"\tA", "price\t1", ""}, {"price", ""}, {"A"}},
      // more fields than the header: options with empty names
      {{"\tA", "price\t1\t2\t3"}, {"price"}, {"A", "", ""}},
      // a trailing tab gives no empty last field, two tabs an empty one
      {{"\tA\t", "price\t\t2"}, {"price"}, {"A", ""}},
      // header only
      {{"\tA\tB"}, {}, {"A", "B"}},
      // a line shorter than the header leaves its cells empty
      {{"\tA\tB", "price", "comfort\t1"}, {"price", "comfort"}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines.size());
    TZolmOptData t;
    t.LoadFromStringList(c.Lines, &model);
    std::vector<std::string> atts, opts;
    for (int a = 0; a < t.AttCount(); ++a) atts.push_back(t.GetAttName(a));
    for (int o = 0; o < t.OptCount(); ++o) opts.push_back(t.GetOptName(o));
    EXPECT_EQ(atts, c.Atts);
    EXPECT_EQ(opts, c.Opts);
  }
  TZolmOptData t;
  t.LoadFromStringList({"\tA\tB", "price\t\t2", "comfort"}, &model);
  EXPECT_EQ(t.GetVal(0, 0), "*");  // an empty field is read as all values
  EXPECT_EQ(t.GetVal(0, 1), "1");
  EXPECT_EQ(t.GetVal(1, 1), "");  // no field at all: the cell stays empty
}

TEST_F(OptDataTest, EmptyInputOrNoModelLeavesTableEmptyAndDetached) {
  TZolmOptData t;
  t.LoadFromStringList({"\tA", "price\t1"}, &model);
  t.LoadFromStringList({}, &model);
  EXPECT_EQ(t.AttCount(), 0);
  EXPECT_EQ(t.OptCount(), 0);
  EXPECT_EQ(t.Model(), nullptr);
  t.LoadFromStringList({"\tA", "price\t1"}, nullptr);
  EXPECT_EQ(t.OptCount(), 0);
  EXPECT_EQ(t.Model(), nullptr);

  // Nothing is transferred and nothing evaluated.
  model.SetEvaluate(true);
  t.SaveToModel(false);
  EXPECT_EQ(model.OptionCount(), 0);
  EXPECT_TRUE(model.GetEvaluate());
}

TEST_F(OptDataTest, TabAndCsvRoundTripInBothOrientations) {
  AddOptionsAB();
  comfort->SetOptVal(1, ":;");  // indices 10 and 11
  for (bool transpose : {false, true}) {
    for (TOptDataType type : {odtZero, odtOne, odtText}) {
      SCOPED_TRACE(std::to_string(transpose) + " " + std::to_string(type));
      Use(type, transpose, /*Levels=*/true);
      TZolmOptData t;
      t.LoadFromModel(&model);
      TextLines tab, csv, again;
      t.SaveToStringList(tab);
      t.SaveToCSVStringList(csv);

      TZolmOptData fromTab, fromCsv;
      fromTab.LoadFromStringList(tab, &model);
      fromCsv.LoadFromCSVStringList(csv, &model);
      for (const TZolmOptData* back : {&fromTab, &fromCsv}) {
        ASSERT_EQ(back->AttCount(), t.AttCount());
        ASSERT_EQ(back->OptCount(), t.OptCount());
        EXPECT_EQ(back->UnmatchedAttributes(), "");
        for (int a = 0; a < t.AttCount(); ++a) {
          EXPECT_EQ(back->GetAtt(a), t.GetAtt(a));
          for (int o = 0; o < t.OptCount(); ++o) {
            // An empty model value comes back as "*": both mean every value.
            const std::string v = t.GetVal(a, o);
            EXPECT_EQ(back->GetVal(a, o), v.empty() ? "*" : v) << a << "," << o;
          }
        }
        back->SaveToStringList(again);
        EXPECT_EQ(again, tab);
      }
    }
  }
}

TEST_F(OptDataTest, TransposedReadingSwapsRolesOfLinesAndFields) {
  Use(odtOne);
  const TextLines normal = {"\tA\tB", "price\t1\t2", "comfort\t3\t*"};
  Use(odtOne, /*Transpose=*/true);
  TZolmOptData t;
  t.LoadFromStringList(normal, &model);
  EXPECT_EQ(t.AttCount(), 2);
  EXPECT_EQ(t.GetAttName(0), "A");
  EXPECT_EQ(t.GetAtt(0), nullptr);
  EXPECT_EQ(t.OptCount(), 2);
  EXPECT_EQ(t.GetOptName(1), "comfort");
  EXPECT_EQ(t.GetVal(1, 0), "2");
  EXPECT_EQ(t.UnmatchedAttributes(), "\"A\";\"B\"");
}

// ---- Transfer to the model ----

TEST_F(OptDataTest, SaveToModelStoresBasicUnlinkedRowsAndEvaluates) {
  Use(odtText);
  auto* extra = Add(model.Root(), "extra", {"no", "yes"});
  extra->SetLink(price);  // a linked row is not transferred
  TZolmOptData t;
  t.LoadFromStringList(
      {"\tCar\tVan\tcar\t", "price\tlow\tmid\thigh\tlow", "car\tgood\tgood\tgood",
       "extra\tyes\tyes", "nothing\tx", "safety\tlow\tlow;mid\tmid", "safety\thigh\tmid\tlow"},
      &model);
  model.SetEvaluate(true);
  t.SaveToModel(false);
  // "car" updates the option made for "Car"; the unnamed column adds one.
  ASSERT_EQ(model.OptionCount(), 3);
  EXPECT_EQ(model.Options().Strings(0), "Car");
  EXPECT_EQ(model.Options().Strings(1), "Van");
  EXPECT_EQ(model.Options().Strings(2), "");
  EXPECT_EQ(price->GetOptVal(0), "2");
  EXPECT_EQ(price->GetOptVal(1), "1");
  EXPECT_EQ(price->GetOptVal(2), "0");
  // The later of two rows of one attribute stands, and of two columns of one
  // option the later one.
  EXPECT_EQ(safety->GetOptVal(0), "0");
  EXPECT_EQ(safety->GetOptVal(1), "1");
  EXPECT_EQ(safety->GetOptVal(2), "");
  // Aggregate and linked rows are not transferred; evaluation ran.
  EXPECT_EQ(car->GetOptVal(0), "");
  EXPECT_EQ(extra->GetOptVal(0), "");
  EXPECT_FALSE(model.GetEvaluate());
}

TEST_F(OptDataTest, SaveToModelUpdatesKnownOptionsOrAppendsAll) {
  Use(odtOne);
  model.AddOption("Old");
  price->SetOptVal(0, "0");
  comfort->SetOptVal(0, "5");
  TZolmOptData t;
  t.LoadFromStringList({"\tOLD\tNew", "price\t3\t2"}, &model);
  t.SaveToModel(false);
  ASSERT_EQ(model.OptionCount(), 2);
  EXPECT_EQ(price->GetOptVal(0), "2");
  EXPECT_EQ(comfort->GetOptVal(0), "5");  // not in the file: kept
  EXPECT_EQ(price->GetOptVal(1), "1");

  t.SaveToModel(true);
  ASSERT_EQ(model.OptionCount(), 4);
  EXPECT_EQ(model.Options().Strings(2), "OLD");
  EXPECT_EQ(price->GetOptVal(2), "2");
  EXPECT_EQ(price->GetOptVal(3), "1");
}

TEST_F(OptDataTest, SaveToModelCopiesEachColumnToItsOwnOption) {
  // Model options X, Y, Z; the file's columns match them out of order and
  // add one option twice (new1, NEW1). A cell left empty (no field) is
  // stored as it is, so it empties the model's value.
  Use(odtOne);
  for (const char* name : {"X", "Y", "Z"}) model.AddOption(name);
  price->SetOptVal(0, "0");
  price->SetOptVal(1, "0");
  comfort->SetOptVal(1, "5");
  comfort->SetOptVal(2, "5");
  TZolmOptData t;
  t.LoadFromStringList({"\tz\tnew1\tx\ty\tNEW1", "price\t1\t2\t3\t\t1", "comfort\t2\t3"}, &model);
  t.SaveToModel(false);
  ASSERT_EQ(model.OptionCount(), 4);
  EXPECT_EQ(model.Options().Strings(3), "new1");
  struct Expect {
    TZolmAttribute* Att;
    std::vector<std::string> Values;  // options X, Y, Z, new1
  };
  const Expect expected[] = {
      {price, {"2", "*", "0", "0"}},  // "" read as "*"; NEW1 overwrites new1
      {comfort, {"", "", "1", ""}},   // empty cells of x, y and NEW1
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.Att->Name());
    std::vector<std::string> got;
    for (int m = 0; m < 4; ++m) got.push_back(e.Att->GetOptVal(m));
    EXPECT_EQ(got, e.Values);
  }
}

TEST_F(OptDataTest, HeaderOnlyAddsOptionsWithoutValues) {
  TZolmOptData t;
  t.LoadFromStringList({"\tA\tB"}, &model);
  t.SaveToModel(false);
  EXPECT_EQ(model.OptionCount(), 2);
  EXPECT_EQ(price->GetOptVal(1), "");
}

TEST_F(OptDataTest, SparseGridBeyondTheCellLimitIsRefused) {
  Use(odtOne, /*Transpose=*/true);
  // Each option line names the options; the last one reaches far to the
  // right, so every attribute would be padded to all options.
  TextLines lines = {"\tprice"};
  for (int i = 0; i < 100; ++i) lines.push_back("o" + std::to_string(i));
  lines.push_back("last" + std::string(200, '\t') + "1");
  TZolmOptData t;
  t.SetCellLimit(5000);
  EXPECT_THROW(t.LoadFromStringList(lines, &model), EZolmError);
  t.SetCellLimit(50000);
  EXPECT_NO_THROW(t.LoadFromStringList(lines, &model));
  EXPECT_EQ(t.AttCount(), 200);
}

// ---- Files ----

class OptDataFileTest : public OptDataTest {
 protected:
  void SetUp() override {
    OptDataTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("optdata_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static std::string Bytes(const std::filesystem::path& P) {
    std::ifstream in(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir;
};

TEST_F(OptDataFileTest, WritesExactTabAndCsvFilesAndReadsThemBack) {
  model.AddOption("A");
  model.AddOption("B");
  price->SetOptVal(0, "0");
  price->SetOptVal(1, "1");
  comfort->SetOptVal(0, "2");
  comfort->SetOptVal(1, "*");
  Use(odtOne, false, false, /*All=*/false);
  safety->SetLink(price);
  TZolmOptData t;
  t.LoadFromModel(&model);
  // price, comfort and note remain; note's cells are empty.
  const std::string tabPath = (dir / "out.tab").string();
  const std::string csvPath = (dir / "out.csv").string();
  t.SaveToTabFile(tabPath);
  t.SaveToCSVFile(csvPath);
  EXPECT_EQ(Bytes(tabPath), "\tA\tB\r\nprice\t1\t2\r\ncomfort\t3\t*\r\nnote\t*\t*\r\n");
  EXPECT_EQ(Bytes(csvPath),
            "\"\",\"A\",\"B\"\r\n\"price\",\"1\",\"2\"\r\n\"comfort\",\"3\",\"*\"\r\n"
            "\"note\",\"*\",\"*\"\r\n");

  TZolmOptData fromTab, fromCsv;
  fromTab.LoadFromTabFile(tabPath, &model);
  fromCsv.LoadFromCSVFile(csvPath, &model);
  for (const TZolmOptData* back : {&fromTab, &fromCsv}) {
    EXPECT_EQ(back->OptCount(), 2);
    EXPECT_THAT(Column(*back, 0), ElementsAre("0", "2", "*"));
    EXPECT_THAT(Column(*back, 1), ElementsAre("1", "*", "*"));
  }
}

TEST_F(OptDataFileTest, FileLinesEndAtCrLfCrOrLfAndAtACharacterZero) {
  Use(odtOne);
  struct Case {
    std::string Content;
    std::vector<std::string> Rows;  // names of the attribute rows read
  };
  const Case cases[] = {
      {"\tA\r\nprice\t1\r\ncomfort\t2\r\n", {"price", "comfort"}},
      {"\tA\nprice\t1\ncomfort", {"price", "comfort"}},
      {"\tA\rprice\t1\r\rcomfort\r", {"price", "", "comfort"}},
      {"\tA\n\r\nprice\n", {"", "price"}},
      {"\tA\r\nprice\r\n\r\n", {"price", ""}},
      {std::string("\tA\nprice\0\ncomfort\n", 19), {"price"}},
      {"\tA", {}},
  };
  const std::string path = (dir / "lines.tab").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Content));
    std::ofstream(path, std::ios::binary) << c.Content;
    TZolmOptData t;
    t.LoadFromTabFile(path, &model);
    std::vector<std::string> rows;
    for (int a = 0; a < t.AttCount(); ++a) rows.push_back(t.GetAttName(a));
    EXPECT_EQ(rows, c.Rows);
    ASSERT_EQ(t.OptCount(), 1);
    EXPECT_EQ(t.GetOptName(0), "A");
  }
}

TEST_F(OptDataFileTest, CsvFileLinesConvertOneByOne) {
  // Quotes never pair across lines: each line is converted on its own.
  Use(odtOne, /*Transpose=*/true);
  const std::string path = (dir / "in.csv").string();
  std::ofstream(path, std::ios::binary)
      << "\"\",\"price\",\"comfort\"\r\n\"a,b\",\"1\",\"11;12\"\r\n\"x\"\"y\",1\nodd,x\"y,1\r\n";
  TZolmOptData t;
  t.LoadFromCSVFile(path, &model);
  ASSERT_EQ(t.OptCount(), 3);
  EXPECT_EQ(t.GetOptName(0), "a,b");
  EXPECT_EQ(t.GetOptName(1), "xy");
  EXPECT_EQ(t.GetOptName(2), "odd,xy");  // a comma left of an unpaired quote
  EXPECT_THAT(Column(t, 0), ElementsAre("0", ":;"));
  EXPECT_THAT(Column(t, 1), ElementsAre("0", ""));
  EXPECT_THAT(Column(t, 2), ElementsAre("0", ""));
}

TEST_F(OptDataFileTest, MissingInputAndUncreatableOutputAreFileErrors) {
  TZolmOptData t;
  t.LoadFromStringList({"\tA", "price\t1"}, &model);
  const std::string missing = (dir / "missing.tab").string();
  try {
    t.LoadFromTabFile(missing, &model);
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_THAT(e.what(), ::testing::StartsWith("Cannot open file \"" + missing + "\". "));
  }
  EXPECT_EQ(t.OptCount(), 1);  // nothing was loaded, the table is as it was
  EXPECT_THROW(t.LoadFromCSVFile(missing, &model), EFileError);
  EXPECT_THROW(t.SaveToTabFile((dir / "no" / "x.tab").string()), EFileError);
  EXPECT_THROW(t.SaveToCSVFile((dir / "no" / "x.csv").string()), EFileError);

  // An empty file, or one holding only a byte-order mark, has no lines.
  for (const char* content : {"", "\xEF\xBB\xBF"}) {
    const std::string empty = (dir / "empty.csv").string();
    std::ofstream(empty, std::ios::binary) << content;
    t.LoadFromCSVFile(empty, &model);
    EXPECT_EQ(t.OptCount(), 0);
    EXPECT_EQ(t.Model(), nullptr);
  }
}

TEST_F(OptDataFileTest, ReadsByteOrderMarksAndCodePagesWritesUtf8) {
  // größe {klein, groß}; files name the options Škoda or Citroën.
  Add(model.Root(),
      "gr\xC3\xB6\xC3\x9F"
      "e",
      {"klein", "gro\xC3\x9F"});
  Use(odtText, false, false);
  struct Case {
    std::string File;
    bool Csv;
    std::string Option;
  };
  const std::string skoda = "\xC5\xA0koda", citroen = "Citro\xC3\xABn";
  const Case cases[] = {
      {"utf8_bom.tab", false, skoda},   {"utf8_plain.csv", true, skoda},
      {"utf16le_bom.csv", true, skoda}, {"utf16be_bom.tab", false, skoda},
      {"cp1252.tab", false, citroen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = std::string(ZOLM_TEST_DATA) + "/optdata/" + c.File;
    TZolmOptData t;
    if (c.Csv) {
      t.LoadFromCSVFile(path, &model);
    } else {
      t.LoadFromTabFile(path, &model);
    }
    ASSERT_EQ(t.OptCount(), 1);
    EXPECT_EQ(t.GetOptName(0), c.Option);
    EXPECT_EQ(t.UnmatchedAttributes(), "");
    EXPECT_EQ(t.GetVal(0, 0), "1");
    const std::string out = (dir / "out.tab").string();
    t.SaveToTabFile(out);
    EXPECT_EQ(Bytes(out), "\t" + c.Option +
                              "\r\ngr\xC3\xB6\xC3\x9F"
                              "e\tgro\xC3\x9F\r\n");
  }
}

}  // namespace
}  // namespace zolm
