/*
 * Provides the list templates' out-of-line helpers: a short, demangled class name used in
 * messages, and the functions that raise EListError with a formatted or given message.
 */
#include "foundation/lists.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define ZOLM_HAVE_CXXABI 1
#endif

#include <cstdlib>

namespace zolm::detail {

std::string ListClassName(const std::type_info& Info) {
  std::string Name = Info.name();
#ifdef ZOLM_HAVE_CXXABI
  int Status = 0;
  // Status 0 means the name was demangled; otherwise the mangled name from type_info is kept. free
  // accepts a null pointer.
  char* Demangled = abi::__cxa_demangle(Info.name(), nullptr, nullptr, &Status);
  if (Status == 0 && Demangled) Name = Demangled;
  std::free(Demangled);
#endif
  // "zolm::TObjList<zolm::TXmlItem>" -> "TObjList": drop the template
  // arguments, then the namespaces.
  if (auto Lt = Name.find('<'); Lt != std::string::npos) Name.erase(Lt);
  // For example, "zolm::TObjList<zolm::TXmlItem>" loses "<...>" first, so the "::" inside the
  // arguments cannot be the one found.
  if (auto Colon = Name.rfind("::"); Colon != std::string::npos) Name.erase(0, Colon + 2);
  return Name;
}

void ThrowListIndex(long long Idx) { throw EListError(Format(msg::kListIndexOutOfBounds, Idx)); }

void ThrowListError(std::string_view Msg) { throw EListError(std::string(Msg)); }

}  // namespace zolm::detail
