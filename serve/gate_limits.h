// Limits the editor's HTTP server puts on its clients.
#pragma once

#include <chrono>
#include <cstddef>

namespace zolm {

// Limits of THttpGateServer; the defaults suit one person's editor on one machine.
struct TGateLimits {
  // A request header must arrive whole within this time of the connection (or of the last
  // answer on it) starting to send it.
  std::chrono::milliseconds HeaderTimeout{10000};
  // A kept-alive connection that sends nothing for this long is closed.
  std::chrono::milliseconds IdleTimeout{5000};
  // Each read of a body and each write of an answer must make progress within this time, and
  // one request's body must arrive within BodyTimeout.
  std::chrono::milliseconds ReadTimeout{5000};
  std::chrono::milliseconds BodyTimeout{60000};
  std::size_t MaxHeader = 16 * 1024;
  // Connections waiting for a request, in all and from one address; beyond them the one that
  // has waited longest is closed.
  std::size_t MaxWaiting = 512;
  std::size_t MaxWaitingPerClient = 128;
  // Requests answered on one connection before it is closed.
  int KeepAliveMax = 100;
  // Threads that answer requests.
  int Workers = 8;
};

}  // namespace zolm
