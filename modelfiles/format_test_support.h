// Test support for the model formats, one copy for every test of this folder: where the
// source tree is, the bytes of a file, a model's complete text in the saved-list and model file
// forms, a model file's text without its time of writing, and a check that a call throws exactly
// the expected error.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "foundation/textfile.h"
#include "model/model.h"
#include "modelfiles/model_file.h"

namespace zolm::test {

// The root of the source tree (the test data lie in its tests/data).
inline const std::string kSourceDir =
    std::filesystem::path(ZOLM_TEST_DATA).parent_path().parent_path();

inline std::string ReadBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The lines, each followed by LF.
inline std::string Join(const TextLines& Lines) {
  std::string S;
  for (const std::string& L : Lines) S += L + "\n";
  return S;
}

// The lines of a model file with the CREATED line taken out (after checking its form): two
// writings of one model differ in it when a second turns between them.
inline std::string WithoutCreated(const std::string& Bytes) {
  static const std::regex Created(
      "  <CREATED>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d</CREATED>\r\n");
  std::smatch Match;
  EXPECT_TRUE(std::regex_search(Bytes, Match, Created)) << Bytes.substr(0, 200);
  return std::regex_replace(Bytes, Created, "");
}

// The saved-list form, the model's complete content as text.
inline std::string SavedText(TZolmModel& M) {
  TextLines Lines;
  SaveAllToStringList(M, Lines);
  return Join(Lines);
}

// The model file form, with a fixed creation time so that two texts compare.
inline std::string ModelFileText(TZolmModel& M) {
  TextLines Lines;
  SaveModelFileToStringList(M, Lines, "2026-01-01T00:00:00");
  return Join(Lines);
}

// Runs Call and checks that it throws E with exactly Message.
template <class E, class F>
void ExpectThrows(F&& Call, const std::string& Message) {
  try {
    Call();
    ADD_FAILURE() << "no exception, expected: " << Message;
  } catch (const E& Ex) {
    EXPECT_EQ(Ex.what(), Message);
  } catch (const std::exception& Ex) {
    ADD_FAILURE() << "wrong exception type: " << Ex.what();
  }
}

}  // namespace zolm::test
