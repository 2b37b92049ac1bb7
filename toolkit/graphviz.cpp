#include "toolkit/graphviz.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/object.h"

namespace zolm::toolkit {

namespace {

// Graphviz keeps global state (error level, last error text, plugin tables); calls are
// serialised so that a server may render from several threads.
std::mutex gGraphvizMutex;

struct TGraphCloser {
  void operator()(Agraph_t* G) const { agclose(G); }
};
using TGraphPtr = std::unique_ptr<Agraph_t, TGraphCloser>;

// The text of Graphviz's last error, without its line break.
std::string LastError() {
  // The last error comes as a copy the caller releases.
  char* Last = aglasterr();
  std::string Error = Last != nullptr ? Last : "";
  std::free(Last);
  while (!Error.empty() && (Error.back() == '\n' || Error.back() == ' ')) Error.pop_back();
  if (Error.empty()) Error = std::string(msg::kToolDotUnreadable);
  return Error;
}

// Reads dot text without Graphviz printing on standard error; the reason of a failure in
// AError.
TGraphPtr ReadGraph(const std::string& ADot, std::string& AError) {
  agseterr(AGMAX);
  agreseterrors();
  TGraphPtr G(agmemread(ADot.c_str()));
  if (!G) AError = LastError();
  return G;
}

}  // namespace

bool ReadsAsDot(const std::string& ADot, std::string* AError) {
  std::lock_guard<std::mutex> Lock(gGraphvizMutex);
  std::string Error;
  TGraphPtr G = ReadGraph(ADot, Error);
  if (AError != nullptr) *AError = Error;
  return G != nullptr;
}

namespace {

struct TContextCloser {
  void operator()(GVC_t* C) const { gvFreeContext(C); }
};

// The one Graphviz context of the process, made at the first rendering. Graphviz's text layout
// remembers the last font by a pointer into its context's font table, so a later context would
// compare against freed memory: every rendering (the editor renders many) shares this one.
// Called with gGraphvizMutex held.
GVC_t* SharedContext() {
  static std::unique_ptr<GVC_t, TContextCloser> Context(gvContext());
  return Context.get();
}

}  // namespace

std::string RenderDot(const std::string& ADot, const std::string& AFormat) {
  std::lock_guard<std::mutex> Lock(gGraphvizMutex);
  GVC_t* const Context = SharedContext();
  if (Context == nullptr)
    throw EZolmError(Format(msg::kToolGraphvizFailed, std::string(msg::kToolDotUnreadable)));
  std::string Error;
  TGraphPtr G = ReadGraph(ADot, Error);
  if (!G) throw EZolmError(Format(msg::kToolGraphvizFailed, Error));
  if (gvLayout(Context, G.get(), "dot") != 0) {
    throw EZolmError(Format(msg::kToolGraphvizFailed, "layout"));
  }
  // A label Graphviz refuses is only an error message: the node is drawn with its id instead.
  // Anything refused fails the rendering rather than draw something else.
  if (agerrors() >= AGERR) {
    const std::string Error = LastError();
    gvFreeLayout(Context, G.get());
    throw EZolmError(Format(msg::kToolGraphvizFailed, Error));
  }
  char* Data = nullptr;
  unsigned int Length = 0;
  const int Rc = gvRenderData(Context, G.get(), AFormat.c_str(), &Data, &Length);
  std::string Result;
  if (Rc == 0 && Data != nullptr) Result.assign(Data, Length);
  if (Data != nullptr) gvFreeRenderData(Data);
  gvFreeLayout(Context, G.get());
  if (Rc != 0) throw EZolmError(Format(msg::kToolRenderFormat, AFormat));
  return Result;
}

}  // namespace zolm::toolkit
