/*
 * Checks EvaluateRules and the reusable TRuleEvaluator against the literal scan LiteralEvaluate.
 * Both give the union of the intervals of every rule whose argument values all appear in the
 * argument texts. A fixture of two inputs with 2 and 3 values and an own scale of 3 traces chosen
 * cases: plain matching, stopping once the whole scale is covered, range and list errors,
 * malformed bytes, and value characters that need two UTF-8 bytes. A seeded generator then builds
 * 600 random functions with 25 argument sets each. For each set, the one-shot call, a reused
 * evaluator and the literal scan must give the same result text, or the same error class and
 * message.
 */
#include "model/rule_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "model/rule_scan_reference.h"

namespace zolm {
namespace {

using reference::DecodeUtf8;
using reference::EncodeUtf8;
using reference::LiteralEvaluate;

// Result text, or a marker naming the error class.
std::string Outcome(const std::function<std::string()>& run) {
  // ERangeError is caught first so that it gets its own marker even where the Exception handler
  // would also catch it; comparing these strings checks the message as well as the class.
  try {
    // The "=" prefix keeps an empty result ("=") apart from every error marker; the random test
    // counts outcomes by it.
    return "=" + run();
  } catch (const ERangeError& e) {
    return std::string("ERangeError: ") + e.what();
  } catch (const Exception& e) {
    return std::string("Exception: ") + e.what();
  }
}

// ---- The worked example: inputs of 2 and 3 values, own scale of 3 ----

class RuleEvalExample : public ::testing::Test {
 protected:
  // 00 -> 0, 01 -> 0, 02 -> 1, 10 -> 1, 11 -> 1..2, 12 -> 2
  std::vector<TRuleValue> rules{{0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 2}, {2, 2}};
  // The rule index is the mixed-radix number of the argument values, with the last input varying
  // fastest: rule 4 is input values 1 and 1, read as 1*3 + 1.
  std::vector<int> counts{2, 3};
};

TEST_F(RuleEvalExample, UnionOfMatchingRules) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // An argument matches every value whose character it contains; "" and a lone "*" match all.
  // {"1","12"} matches rules 11 and 12, and the union 1..2 gives "12". {"01","012"} matches all
  // six rules, the union covers 0..2, and the result is empty. In {"0*","0"} the star is an
  // ordinary character, so only rule 00 matches. In {"1","2x/"}, x and / match nothing, leaving
  // rule 12.
  const Case cases[] = {
      {{"1", "12"}, "12"}, {{"0", "*"}, "01"},  {{"", "2"}, "12"},   {{"01", "012"}, ""},
      {{"5", "0"}, ""},    {{"10", "2"}, "12"}, {{"01", "2"}, "12"}, {{"1", "12", "0"}, "12"},
      {{"0", "0"}, "0"},   {{"1", "1"}, "12"},  {{"*", "*"}, ""},    {{"", ""}, ""},
      {{"0*", "0"}, "0"},  {{"1", "2x/"}, "2"}, {{"11", "22"}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(EvaluateRules(rules, counts, 3, c.args), c.expected);
    // Each case is also held to the reference scan, so the expectations describe both.
    EXPECT_EQ(LiteralEvaluate(rules, counts, 3, c.args), c.expected);
  }
}

// Rules are read in index order, and the scan returns as soon as the union equals the scale: with
// {"01","012"}, rule 11 completes 0..2 at index 4, so index 5 is skipped.
TEST_F(RuleEvalExample, StopsOnceTheWholeScaleIsCovered) {
  // Rule 12 is never read: a bad value there must not raise.
  rules[5] = {300, 300};
  EXPECT_EQ(EvaluateRules(rules, counts, 3, std::vector<std::string>{"01", "012"}), "");
  // Read when the union has not yet covered the scale.
  EXPECT_THROW(EvaluateRules(rules, counts, 3, std::vector<std::string>{"1", "2"}), ERangeError);
  // Not read either when it does not match.
  EXPECT_EQ(EvaluateRules(rules, counts, 3, std::vector<std::string>{"0", "*"}), "01");
}

TEST_F(RuleEvalExample, RangeErrors) {
  const std::vector<std::string> none{"5", "5"};
  // The own scale is checked before any rule, even when nothing matches.
  for (int own : {0, -1, 257, 1000}) {
    EXPECT_THROW(EvaluateRules(rules, counts, own, none), ERangeError) << own;
  }
  // 256 is the largest own scale accepted; with no matching rule the union stays empty.
  EXPECT_EQ(EvaluateRules(rules, counts, 256, none), "");
  // A rule value outside 0..255 raises only when the rule matches.
  for (TRuleValue bad : {TRuleValue{-1, 0}, TRuleValue{0, 256}, TRuleValue{2, -1}}) {
    // rules[4] is rule 11: {"1","1"} matches only it and raises, while {"1","2"} matches only rule
    // 12 and never reads the bad value.
    rules[4] = bad;
    EXPECT_THROW(EvaluateRules(rules, counts, 3, std::vector<std::string>{"1", "1"}), ERangeError);
    EXPECT_EQ(EvaluateRules(rules, counts, 3, std::vector<std::string>{"1", "2"}), "2");
  }
  try {
    EvaluateRules(rules, counts, 0, none);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "Range check error");
  }
}

TEST_F(RuleEvalExample, RuleValuesOutsideTheOwnScaleAndEmptyIntervals) {
  rules[0] = {1, 0};  // Low > High adds nothing
  rules[1] = {4, 5};  // above the own scale: kept, so the union never equals it
  // {"0","0"} matches only rule 00, now an empty interval, so nothing is added and the result is
  // empty, the same text as a covered scale.
  EXPECT_EQ(EvaluateRules(rules, counts, 3, std::vector<std::string>{"0", "0"}), "");
  EXPECT_EQ(EvaluateRules(rules, counts, 3, std::vector<std::string>{"0", "01"}), "45");
  // All six rules match: nothing, 4..5, 1, 1, 1..2 and 2 give 1,2,4,5. Value 0 is missing, so the
  // union never equals the scale, and each value's character is listed.
  EXPECT_EQ(EvaluateRules(rules, counts, 3, std::vector<std::string>{"*", "*"}), "1245");
}

TEST_F(RuleEvalExample, EvaluatorIsReusableAcrossCalls) {
  // Each setter replaces one argument and keeps the others, so each expectation below follows from
  // the arguments set so far.
  TRuleEvaluator eval(rules, counts, 3);
  eval.SetArg(0, "1");
  eval.SetArg(1, "12");
  EXPECT_EQ(eval.Evaluate(), "12");
  eval.SetArg(1, "0");
  // The arguments are now "1" and "0": only rule 10 matches, giving value 1.
  EXPECT_EQ(eval.Evaluate(), "1");
  eval.SetArgAll(0);
  // SetArgAll makes input 0 match both its values: rules 00 and 10 give 0 and 1.
  EXPECT_EQ(eval.Evaluate(), "01");
  const char32_t cps[] = {U'2', U'*'};
  eval.SetArgCodePoints(1, cps);
  // Code points '2','*' act like the text "2*": the inner star is an ordinary character, so rules
  // 02 and 12 give 1 and 2.
  EXPECT_EQ(eval.Evaluate(), "12");
  const char32_t star[] = {U'*'};
  eval.SetArgCodePoints(1, star);
  eval.SetArg(0, "0");
  // A lone '*' code point matches all values like the text "*", and SetArg replaces the match-all
  // of input 0: rules 00, 01 and 02 give 0 and 1.
  EXPECT_EQ(eval.Evaluate(), "01");
  eval.SetArgCodePoints(1, {});
  // An empty code point list also matches every value.
  EXPECT_EQ(eval.Evaluate(), "01");
}

TEST_F(RuleEvalExample, MalformedBytesMatchNothing) {
  // A lone continuation byte, a truncated sequence and an overlong "1".
  for (std::string junk : {"\x80", "\xC3", "\xC0\xB1", "\xF8"}) {
    SCOPED_TRACE(junk);
    EXPECT_EQ(EvaluateRules(rules, counts, 3, std::vector<std::string>{junk, "0"}), "");
    // Bytes after a malformed sequence are still decoded, so the appended "1" matches rule 10.
    EXPECT_EQ(EvaluateRules(rules, counts, 3, std::vector<std::string>{junk + "1", "0"}), "1");
  }
}

TEST_F(RuleEvalExample, TooFewArguments) {
  try {
    EvaluateRules(rules, counts, 3, std::vector<std::string>{"1"});
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
  // The own scale is checked before the argument count, so the range error wins over the list
  // error.
  EXPECT_THROW(EvaluateRules(rules, counts, 300, std::vector<std::string>{"1"}), ERangeError);
}

TEST(RuleEval, TableMustMatchTheInputs) {
  std::vector<TRuleValue> rules(5);
  // Five rules cannot cover the 2 x 3 argument combinations.
  EXPECT_THROW(TRuleEvaluator(rules, std::vector<int>{2, 3}, 3), EAssertionFailed);
  // The product of -5 and -1 is 5, yet negative counts are rejected.
  EXPECT_THROW(TRuleEvaluator(rules, std::vector<int>{-5, -1}, 3), EAssertionFailed);
  EXPECT_NO_THROW(TRuleEvaluator(rules, std::vector<int>{5}, 3));
}

TEST(RuleEval, LargeScalesUseTwoByteValueCharacters) {
  // One input of 120 values: rule v gives value v % 100 of a 100-value scale.
  std::vector<TRuleValue> rules;
  for (int v = 0; v < 120; ++v) rules.push_back({v % 100, v % 100});
  const std::vector<int> counts{120};
  // Value characters are code point 48 + value; from value 80 on they are at least 128 and take
  // two UTF-8 bytes.
  const std::string v90 = EncodeUtf8(48 + 90), v110 = EncodeUtf8(48 + 110);
  EXPECT_EQ(EvaluateRules(rules, counts, 100, std::vector<std::string>{v90}), v90);
  // Input value 110 reads rule 110, which gives value 10 (code point 58), and "0" reads rule 0,
  // which gives value 0; the result lists values in ascending order.
  EXPECT_EQ(EvaluateRules(rules, counts, 100, std::vector<std::string>{v110 + "0"}),
            "0" + EncodeUtf8(48 + 10));
  // Value 255 of a 256-value own scale is code point 303.
  std::vector<TRuleValue> top{{255, 255}, {0, 0}};
  EXPECT_EQ(EvaluateRules(top, std::vector<int>{2}, 256, std::vector<std::string>{"0"}),
            EncodeUtf8(303));
}

TEST(RuleEval, InputScalesOver256Values) {
  std::vector<TRuleValue> rules;
  for (int v = 0; v < 300; ++v) rules.push_back({v % 3, v % 3});
  const std::vector<int> counts{300};
  const std::string v280 = EncodeUtf8(48 + 280), v299 = EncodeUtf8(48 + 299);
  EXPECT_EQ(EvaluateRules(rules, counts, 4, std::vector<std::string>{v280}), "1");
  // 299 % 3 = 2 and 280 % 3 = 1; with an own scale of 4, the union 1..2 is not complete, so both
  // values are listed.
  EXPECT_EQ(EvaluateRules(rules, counts, 4, std::vector<std::string>{v299 + v280 + v299}), "12");
  // Code point 348 stands for value 300, past the 300-value input, so no rule matches.
  EXPECT_EQ(EvaluateRules(rules, counts, 4, std::vector<std::string>{EncodeUtf8(48 + 300)}), "");
}

// ---- Random functions and arguments, fast against literal ----

struct RandomFunction {
  std::vector<int> counts;
  int own = 0;
  std::vector<TRuleValue> rules;
};

// Builds 1 to 5 inputs, mostly of 2 to 5 values with some of up to 300. The own scale is out of
// range (0 or 257) in 1 of 20 functions. There is one rule per argument combination, so the table
// size always equals the product of the counts.
RandomFunction MakeFunction(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  RandomFunction f;
  const int k = pick(1, 5);
  std::size_t product = 1;
  for (int b = 0; b < k; ++b) {
    const int kind = pick(0, 19);
    int c = kind < 14   ? pick(2, 5)
            : kind < 17 ? pick(1, 12)
            : kind < 19 ? pick(81, 130)
                        : pick(200, 300);
    // Keeps the table at 4000 rules or fewer by turning an input that would pass that limit into a
    // one-value input.
    if (product * c > 4000) c = 1;
    f.counts.push_back(c);
    product *= c;
  }
  const int ownKind = pick(0, 39);
  f.own = ownKind < 30    ? pick(2, 6)
          : ownKind < 35  ? pick(1, 3)
          : ownKind < 38  ? pick(80, 256)
          : ownKind == 38 ? 0
                          : 257;
  // Clamped so the picks below have a valid range when the own scale is 0 or 257.
  const int scale = std::clamp(f.own, 1, 256);
  for (std::size_t r = 0; r < product; ++r) {
    const int kind = pick(0, 199);
    TRuleValue v;
    if (kind < 150) {
      v.Low = v.High = pick(0, scale - 1);
    } else if (kind < 175) {
      v.Low = pick(0, scale - 1);
      v.High = pick(v.Low, scale - 1);
    } else if (kind < 188) {
      v = {0, scale - 1};  // undetermined
    } else if (kind < 194) {
      v.Low = pick(1, scale);
      v.High = pick(0, v.Low - 1);  // Low > High
    } else if (kind < 197) {
      v.Low = pick(0, 255);
      v.High = pick(v.Low, 255);  // beyond the own scale, still a value
    } else {
      // Values outside 0..255 raise only when their rule is matched and read.
      const int bad[] = {-1, 256, 303, -100000};
      v.Low = pick(0, 1) ? bad[pick(0, 3)] : pick(0, scale - 1);
      v.High = pick(0, 1) ? bad[pick(0, 3)] : pick(0, scale - 1);
    }
    v.Entered = pick(0, 1) == 1;
    f.rules.push_back(v);
  }
  return f;
}

// Gives empty or "*" (match all), a single value, or 2 to 4 pieces mixing values, stars,
// characters just past the scale, ASCII below '0' and code points 0x100..0x3000; the last can
// equal value characters of inputs with more than 208 values.
std::string MakeArgument(std::mt19937& rng, int count) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto value = [&] { return EncodeUtf8(static_cast<char32_t>(48 + pick(0, count - 1))); };
  const int kind = pick(0, 19);
  if (kind < 2) return "";
  if (kind < 4) return "*";
  if (kind < 10) return value();
  std::string s;
  const int n = pick(2, 4);
  for (int i = 0; i < n; ++i) {
    const int what = pick(0, 9);
    if (what < 6) {
      s += value();
    } else if (what == 6) {
      s += "*";
    } else if (what == 7) {
      s += EncodeUtf8(static_cast<char32_t>(48 + count + pick(0, 3)));  // past the scale
    } else if (what == 8) {
      s += static_cast<char>(pick(32, 47));  // below every value character
    } else {
      s += EncodeUtf8(static_cast<char32_t>(pick(0x100, 0x3000)));
    }
  }
  return s;
}

TEST(RuleEval, MatchesTheLiteralScanOnRandomFunctions) {
  // The seed is fixed, so a failing function and call index can be replayed.
  std::mt19937 rng(20240611);
  int compared = 0, errors = 0, empties = 0;
  for (int fn = 0; fn < 600; ++fn) {
    const RandomFunction f = MakeFunction(rng);
    std::unique_ptr<TRuleEvaluator> reused;
    // One evaluator per function is reused across all 25 calls, so anything left over from an
    // earlier call would show as a mismatch.
    reused = std::make_unique<TRuleEvaluator>(f.rules, f.counts, f.own);
    for (int call = 0; call < 25; ++call) {
      std::vector<std::string> args;
      for (int c : f.counts) args.push_back(MakeArgument(rng, c));
      // Every fifth call passes one argument more than there are inputs; the reference reads only
      // the first counts.size() arguments.
      if (call % 5 == 0) args.push_back("extra");
      const std::string expected =
          Outcome([&] { return LiteralEvaluate(f.rules, f.counts, f.own, args); });
      const std::string oneShot =
          Outcome([&] { return EvaluateRules(f.rules, f.counts, f.own, args); });
      // Every argument is set on each call, alternately from bytes and from decoded code points,
      // so both setters face the same expectation. DecodeUtf8 suffices because the generated texts
      // are well-formed.
      const std::string again = Outcome([&] {
        for (int b = 0; b < reused->ArgCount(); ++b) {
          if (call % 2 == 0) {
            reused->SetArg(b, args[b]);
          } else {
            const std::u32string cps = DecodeUtf8(args[b]);
            reused->SetArgCodePoints(b, cps);
          }
        }
        return std::string(reused->Evaluate());
      });
      ASSERT_EQ(oneShot, expected)
          << "function " << fn << " call " << call << " args " << ::testing::PrintToString(args);
      ASSERT_EQ(again, expected) << "function " << fn << " call " << call;
      ++compared;
      // A leading '=' marks a result; "=" alone is an empty result.
      errors += expected[0] != '=';
      empties += expected == "=";
    }
  }
  // The generator must exercise every outcome, or the comparison proves little.
  EXPECT_EQ(compared, 15000);
  EXPECT_GT(errors, 300);
  EXPECT_GT(empties, 1500);
  EXPECT_GT(compared - errors - empties, 5000);
}

}  // namespace
}  // namespace zolm
