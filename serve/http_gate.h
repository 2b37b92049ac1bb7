// An HTTP server that slow, idle or flooding clients cannot starve.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/thread_annotations.h"
#include "serve/gate_limits.h"

namespace zolm {

// THttpGateServer is the HTTP library's server with the waiting taken off its threads.
//
// The library gives every connection a thread from accepting it to closing it, so sixteen
// clients trickling a header a byte a second, or a thousand idle connections, leave nobody to
// answer. Here an accepted connection is parked with a gate thread that polls all waiting
// connections at once and looks at their bytes without taking them (MSG_PEEK, with the low
// water mark raised past what was seen, so that only new bytes wake it). A connection reaches
// a worker only with a whole request header in its buffer; the worker answers that one request
// through a stream of its own that enforces the read and write timeouts and the body deadline,
// and parks the connection again. Connections that take too long for a header, stay idle, or
// exceed the number of waiting connections (in all, and from one address) are closed, the
// longest waiting first.
//
// Call Start before listening and Shutdown after the library's stop (the destructor does).
class THttpGateServer : public httplib::Server {
 public:
  explicit THttpGateServer(TGateLimits ALimits = {});
  ~THttpGateServer() override;

  void Start();
  // Closes every waiting connection and joins the gate and the workers (each after its
  // present request). Idempotent.
  void Shutdown();
  // Ends listening, also before the library's loop has started (its own stop then does
  // nothing, and the loop would wait for a connection forever).
  void StopListening();
  // The listening socket's backlog raised, so that bursts of connections are not dropped.
  void WidenBacklog();

  // A handler marks the present connection to be closed after its answer, draining what the
  // client still sends (a body that was refused) for a short while so that it reads the
  // answer instead of a reset.
  static void CloseAfterAnswer();

  const TGateLimits& Limits() const { return FLimits; }

 private:
  struct TConnection {
    int Fd = -1;
    std::string Address;
    std::chrono::steady_clock::time_point Since;
    std::size_t Seen = 0;         // bytes of an incomplete header seen so far
    std::size_t HeaderBytes = 0;  // length of the complete header, once seen
    int Served = 0;               // requests answered on it
  };

  // The library hands each accepted connection over here (a private virtual of the library,
  // overridden: it is the library's own seam for servers of other transports).
  bool process_and_close_socket(socket_t Sock) override;

  void Park(TConnection C);
  void GateLoop();
  void WorkerLoop();
  void Serve(TConnection C);
  void Close(TConnection& C);
  void Wake();

  TGateLimits FLimits;
  int FListenFd = -1;  // set by the library before it listens
  int FWakeFd = -1;    // set in Start, before the threads that use it; closed after them
  TMutex FLock;
  std::condition_variable_any FReady;  // FQueue filled, or FStopping set
  bool FListenStopped ZOLM_GUARDED_BY(FLock) = false;
  bool FStarted ZOLM_GUARDED_BY(FLock) = false;
  bool FStopping ZOLM_GUARDED_BY(FLock) = false;
  // Handed over, not yet in the gate's set.
  std::vector<TConnection> FIncoming ZOLM_GUARDED_BY(FLock);
  // With a whole header, for the workers.
  std::deque<TConnection> FQueue ZOLM_GUARDED_BY(FLock);
  // Started in Start, joined in Shutdown (by the one thread that sets FStopping).
  std::thread FGate;
  std::vector<std::thread> FWorkers;
};

}  // namespace zolm
