/*
 * Tests Format against a table of expected texts. The table covers each conversion, the '-' flag,
 * widths, precisions, %%, a missing argument and unknown specs. A second test checks that %f keeps
 * "." under a decimal-comma locale, and is skipped when no such locale is installed.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace zolm {
namespace {

TEST(FormatTest, Conversions) {
  struct Case {
    std::string Got;
    const char* Expected;
  };
  const std::string Name = "price";
  const Case Cases[] = {
      {Format("Missing tag \"</%s>\"", Name), "Missing tag \"</price>\""},
      {Format("line %d: %s", 12, "bad"), "line 12: bad"},
      {Format("%f", 2.5), "2.50"},
      {Format("%f", 3), "3.00"},
      {Format("%.3f|%.0f", 1.23456, 2.5), "1.235|2"},
      {Format("%f", -0.004), "-0.00"},
      {Format("[%5d][%-5d]", 42, 42), "[   42][42   ]"},
      {Format("[%-6s][%6s]", "äb", "äb"), "[äb    ][    äb]"},  // width counts characters
      {Format("100%% of %s", "x"), "100% of x"},
      {Format("%s and %s", "one"), "one and "},  // a missing argument is empty
      {Format("%x %", 1), "%x %"},               // unknown conversions stay as written
      {Format("%d", 7.9), "7"},
      {Format("%s", 1.5), "1.50"},
      {Format("%d", true), "1"},
      {Format("no args"), "no args"},
  };
  // Each Got was formatted when the table was built; only the comparison happens here.
  for (const Case& C : Cases) EXPECT_EQ(C.Got, C.Expected);
}

TEST(FormatTest, DecimalPointIgnoresTheLocale) {
  for (const char* L : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"}) {
    // The first installed locale is tested, then the C locale is restored before returning.
    if (!std::setlocale(LC_ALL, L)) continue;
    EXPECT_EQ(Format("%f", 1234.5), "1234.50");
    std::setlocale(LC_ALL, "C");
    return;
  }
  GTEST_SKIP() << "no locale with a decimal comma installed";
}

}  // namespace
}  // namespace zolm
