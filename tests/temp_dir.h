// A fresh, empty folder for a test that works with real files, removed with everything in it
// when the object goes out of scope (also when an assertion ends the test early).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zolm::test {

class TTempDir {
 public:
  TTempDir() {
    std::string Templ = (std::filesystem::temp_directory_path() / "zolm_test_XXXXXX").string();
    if (::mkdtemp(Templ.data()) == nullptr) throw std::runtime_error("cannot create " + Templ);
    FPath = Templ;
  }
  ~TTempDir() {
    std::error_code Ec;
    std::filesystem::remove_all(FPath, Ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The path of Name inside the folder.
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }

 private:
  std::filesystem::path FPath;
};

}  // namespace zolm::test
