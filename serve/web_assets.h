// The editor's page and files, compiled into the program from serve/web/.
#pragma once

#include <string_view>

namespace zolm {

struct TWebAsset {
  std::string_view Path;  // "/index.html", "/app.js", ...
  std::string_view Bytes;
};

// The file served at Path, or nullptr.
const TWebAsset* FindWebAsset(std::string_view Path);

}  // namespace zolm
