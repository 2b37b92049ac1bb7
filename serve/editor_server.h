// The editor's local web server: the page, its files and the JSON API.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "serve/gate_limits.h"

namespace zolm {

class TEditSession;

struct TServeOptions {
  std::string Host = "127.0.0.1";
  int Port = 7340;  // 0: any free port
  std::size_t MaxBody = std::size_t{16} << 20;
  std::string Token;  // empty: a fresh random token
  TGateLimits Gate;
};

// Whether Host names the loopback interface (127.0.0.1, ::1, localhost).
bool IsLoopbackHost(const std::string& Host);

// A fresh random token of 32 hexadecimal digits (128 bits from the system's random source).
std::string NewEditorToken();

// TEditorServer serves one editing session over HTTP.
//
// Security: the page is served only to a request that carries the run's token in its query
// (the address printed at start holds it), and the page hands the token to its script in a
// meta element; every API request must carry it in the X-Zolm-Token header, else 403. So
// neither another local user nor another web page (which can neither read the page nor set
// the header) can read or drive the model. While bound to the loopback address, requests whose
// Host is not a loopback name are refused, which defeats DNS rebinding. Request bodies beyond
// MaxBody (declared or chunked) get 413. Reads are GET, changes POST; the API names no file:
// the session's own files are the only ones it writes.
//
// Requests are served by THttpGateServer's workers, so slow and idle clients cannot starve the
// page; one mutex serializes every API call, since the model and its registry are
// single-threaded.
class TEditorServer {
 public:
  TEditorServer(TEditSession& ASession, TServeOptions AOptions);
  ~TEditorServer();
  TEditorServer(const TEditorServer&) = delete;
  TEditorServer& operator=(const TEditorServer&) = delete;

  // Binds the socket (the port of the options, any free one for 0) and returns the port.
  // EZolmError when it cannot.
  int Bind();
  // Serves until Stop (from another thread or a signal handler's helper thread).
  void Run();
  void Stop();
  // Whether the server accepts requests.
  bool Running() const;

  int Port() const { return FPort; }
  const std::string& Token() const { return FOptions.Token; }
  // The address to open, token included.
  std::string Url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  TServeOptions FOptions;
  int FPort = 0;
};

}  // namespace zolm
