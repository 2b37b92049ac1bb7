/*
 * Accepted connections are handed off rather than served on the accepting thread.
 * process_and_close_socket parks each one in FIncoming and wakes the gate thread. The gate thread
 * polls every waiting socket, peeks until a whole request header is buffered, and moves ready
 * connections to FQueue. Worker threads take them from FQueue and answer one request each through
 * TGateStream; a connection that stays open is parked again, so every kept-alive request passes
 * back through the gate. FLock guards FIncoming, FQueue and the start and stop flags, and the
 * eventfd FWakeFd interrupts the gate's poll. Park closes any connection that arrives before Start
 * or once Shutdown has begun.
 */
#include "serve/http_gate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

namespace zolm {

namespace {

using TClock = std::chrono::steady_clock;

// Set by a handler on the worker thread that runs it (see CloseAfterAnswer).
thread_local bool tCloseAfter = false;

// Clamps to 0..2^30 whole milliseconds, so a passed deadline gives 0 and a poll timeout never
// overflows int.
int Millis(TClock::duration D) {
  const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(D).count();
  return static_cast<int>(std::clamp<long long>(Ms, 0, 1 << 30));
}

// Waits until Fd is ready for Events, at most Ms milliseconds.
bool WaitFor(int Fd, short Events, int Ms) {
  // An interrupted poll is retried with the full Ms again; a timeout or any other error gives
  // false.
  pollfd P{Fd, Events, 0};
  for (;;) {
    const int N = ::poll(&P, 1, Ms);
    if (N < 0 && errno == EINTR) continue;
    return N > 0;
  }
}

// Text of the peer's address, or with Local the socket's own; a failed call returns empty without
// touching Port, and a family other than IPv4 or IPv6 gives empty text and port 0.
std::string PeerAddress(int Fd, int* Port = nullptr, bool Local = false) {
  sockaddr_storage Addr{};
  socklen_t Len = sizeof(Addr);
  const int Got = Local ? ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Addr), &Len)
                        : ::getpeername(Fd, reinterpret_cast<sockaddr*>(&Addr), &Len);
  if (Got != 0) return {};
  char Text[INET6_ADDRSTRLEN] = {};
  int P = 0;
  if (Addr.ss_family == AF_INET) {
    const auto* A = reinterpret_cast<const sockaddr_in*>(&Addr);
    ::inet_ntop(AF_INET, &A->sin_addr, Text, sizeof(Text));
    P = ntohs(A->sin_port);
  } else if (Addr.ss_family == AF_INET6) {
    const auto* A = reinterpret_cast<const sockaddr_in6*>(&Addr);
    ::inet_ntop(AF_INET6, &A->sin6_addr, Text, sizeof(Text));
    P = ntohs(A->sin6_port);
  }
  if (Port != nullptr) *Port = P;
  return Text;
}

// The length of the request header at the start of Bytes (through its empty line), or 0 when
// the header is not complete yet.
std::size_t HeaderLength(std::string_view Bytes) {
  // Both CRLF and bare-LF endings are accepted and whichever ends first wins; for "GET /
  // HTTP/1.1\r\nHost: a\r\n\r\n", CrLf is 23 and no "\n\n" occurs, giving 27.
  const std::size_t CrLf = Bytes.find("\r\n\r\n");
  const std::size_t Lf = Bytes.find("\n\n");
  if (CrLf == std::string_view::npos && Lf == std::string_view::npos) return 0;
  return std::min(CrLf == std::string_view::npos ? Bytes.size() : CrLf + 4,
                  Lf == std::string_view::npos ? Bytes.size() : Lf + 2);
}

// On Linux, SO_RCVLOWAT keeps poll from reporting POLLIN until that many bytes are buffered; 0 is
// raised to 1.
void SetLowWater(int Fd, std::size_t Bytes) {
  const int V = static_cast<int>(std::max<std::size_t>(Bytes, 1));
  ::setsockopt(Fd, SOL_SOCKET, SO_RCVLOWAT, &V, sizeof(V));
}

// One connection as the library's stream: the header (known to be whole in the socket's
// buffer) is taken in one read, the rest is read and written directly with the gate's
// timeouts, never beyond what the library asks for, so a following request stays in the
// socket for the gate.
class TGateStream : public httplib::Stream {
 public:
  // The body deadline starts at construction, so BodyTimeout bounds everything read for this one
  // request after its header.
  TGateStream(int AFd, std::size_t AHeaderBytes, const TGateLimits& ALimits)
      : FFd(AFd),
        FHeaderBytes(AHeaderBytes),
        FLimits(ALimits),
        FDeadline(TClock::now() + ALimits.BodyTimeout) {}

  // Header bytes not yet handed out count as readable without polling the socket.
  bool is_readable() const override {
    return FPos < FHeader.size() || WaitFor(FFd, POLLIN, Millis(FLimits.ReadTimeout));
  }
  bool is_writable() const override { return WaitFor(FFd, POLLOUT, Millis(FLimits.ReadTimeout)); }

  ssize_t read(char* Ptr, size_t Size) override {
    // The first read takes exactly FHeaderBytes from the socket, which the gate already saw by
    // peeking; EOF or an error here returns -1.
    if (!FHeaderRead) {
      FHeaderRead = true;
      FHeader.resize(FHeaderBytes);
      std::size_t Got = 0;
      while (Got < FHeaderBytes) {
        const ssize_t N = ::recv(FFd, FHeader.data() + Got, FHeaderBytes - Got, 0);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return -1;
        Got += static_cast<std::size_t>(N);
      }
    }
    if (FPos < FHeader.size()) {
      const std::size_t N = std::min(Size, FHeader.size() - FPos);
      std::memcpy(Ptr, FHeader.data() + FPos, N);
      FPos += N;
      return static_cast<ssize_t>(N);
    }
    // Each body read waits at most ReadTimeout and never past the body deadline; with ReadTimeout
    // 5000 and 1200 ms left, it waits 1200.
    const int Left = Millis(FDeadline - TClock::now());
    if (Left <= 0 || !WaitFor(FFd, POLLIN, std::min(Left, Millis(FLimits.ReadTimeout)))) return -1;
    for (;;) {
      // Asks for no more than Size, so bytes of a following request remain in the socket.
      const ssize_t N = ::recv(FFd, Ptr, Size, 0);
      if (N < 0 && errno == EINTR) continue;
      return N;
    }
  }

  ssize_t write(const char* Ptr, size_t Size) override {
    if (!WaitFor(FFd, POLLOUT, Millis(FLimits.ReadTimeout))) return -1;
    for (;;) {
      // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE;
      // a partial count may be returned.
      const ssize_t N = ::send(FFd, Ptr, Size, MSG_NOSIGNAL);
      if (N < 0 && errno == EINTR) continue;
      return N;
    }
  }

  void get_remote_ip_and_port(std::string& Ip, int& Port) const override {
    Ip = PeerAddress(FFd, &Port);
  }
  void get_local_ip_and_port(std::string& Ip, int& Port) const override {
    Ip = PeerAddress(FFd, &Port, true);
  }
  socket_t socket() const override { return FFd; }

 private:
  int FFd;
  std::size_t FHeaderBytes;
  // A reference into the server, so the server must outlive the stream, which Serve keeps on its
  // stack.
  const TGateLimits& FLimits;
  TClock::time_point FDeadline;
  bool FHeaderRead = false;
  std::string FHeader;
  std::size_t FPos = 0;
};

}  // namespace

THttpGateServer::THttpGateServer(TGateLimits ALimits) : FLimits(ALimits) {
  // The accepting thread only hands connections over.
  new_task_queue = [] { return new httplib::ThreadPool(1); };
  // Keeps the descriptor the library passes to its socket-options hook; WidenBacklog and
  // StopListening use it as the listening socket.
  set_socket_options([this](socket_t Sock) {
    httplib::default_socket_options(Sock);
    FListenFd = Sock;
  });
}

THttpGateServer::~THttpGateServer() { Shutdown(); }

void THttpGateServer::WidenBacklog() {
  // Calling listen again on a listening socket resets its backlog; nothing happens before the
  // socket exists.
  if (FListenFd >= 0) ::listen(FListenFd, SOMAXCONN);
}

void THttpGateServer::StopListening() {
  {
    const TMutexLock G(FLock);
    // Once only: the library closes the socket, and its number may then be reused.
    if (FListenFd >= 0 && !FListenStopped) ::shutdown(FListenFd, SHUT_RDWR);
    FListenStopped = true;
  }
  stop();
}

// Serve reads this flag on the same worker thread after process_request returns, and then closes
// the connection instead of parking it.
void THttpGateServer::CloseAfterAnswer() { tCloseAfter = true; }

void THttpGateServer::Start() {
  const TMutexLock G(FLock);
  if (FStarted) return;
  FStarted = true;
  // Wake adds 1 to the counter and the gate reads it back to zero; non-blocking, so neither side
  // ever blocks on it.
  FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  FGate = std::thread([this] { GateLoop(); });
  // At least one worker runs even when Workers is 0 or negative.
  for (int i = 0; i < std::max(1, FLimits.Workers); ++i)
    FWorkers.emplace_back([this] { WorkerLoop(); });
}

// Repeated calls, or calls without Start, return at once. The descriptors left in the queues are
// closed only after both loops have been joined, so no thread still uses them.
void THttpGateServer::Shutdown() {
  {
    const TMutexLock G(FLock);
    if (!FStarted || FStopping) return;
    FStopping = true;
  }
  Wake();
  FReady.notify_all();
  if (FGate.joinable()) FGate.join();
  for (std::thread& W : FWorkers) {
    if (W.joinable()) W.join();
  }
  const TMutexLock G(FLock);
  for (TConnection& C : FIncoming) Close(C);
  for (TConnection& C : FQueue) Close(C);
  FIncoming.clear();
  FQueue.clear();
  if (FWakeFd >= 0) ::close(FWakeFd);
  FWakeFd = -1;
}

void THttpGateServer::Wake() {
  if (FWakeFd < 0) return;
  const std::uint64_t One = 1;
  [[maybe_unused]] const ssize_t N = ::write(FWakeFd, &One, sizeof(One));
}

void THttpGateServer::Close(TConnection& C) {
  if (C.Fd >= 0) ::close(C.Fd);
  C.Fd = -1;
}

// Takes over the accepted descriptor and returns at once, freeing the single accepting thread;
// Park closes the descriptor when the server is not running.
bool THttpGateServer::process_and_close_socket(socket_t Sock) {
  TConnection C;
  C.Fd = Sock;
  C.Address = PeerAddress(Sock);
  C.Since = TClock::now();
  Park(std::move(C));
  return true;
}

void THttpGateServer::Park(TConnection C) {
  {
    const TMutexLock G(FLock);
    if (FStarted && !FStopping) {
      FIncoming.push_back(std::move(C));
      // Marks the connection as handed over, so the check below closes only one that was refused.
      C.Fd = -1;
    }
  }
  if (C.Fd >= 0) {
    Close(C);
  } else {
    Wake();
  }
}

void THttpGateServer::GateLoop() {
  std::vector<TConnection> Waiting;
  std::vector<pollfd> Polls;
  std::string Peek(FLimits.MaxHeader + 1, '\0');
  // Erasing shifts every later entry down by one.
  const auto Drop = [&](std::size_t k) {
    Close(Waiting[k]);
    Waiting.erase(Waiting.begin() + static_cast<std::ptrdiff_t>(k));
  };
  for (;;) {
    std::vector<TConnection> Ready;
    {
      const TMutexLock G(FLock);
      if (FStopping) break;
      for (TConnection& C : FIncoming) {
        // Room for the newcomer: the longest waiting connection of its address, or of all,
        // makes way.
        std::size_t Same = 0, Oldest = Waiting.size(), OldestSame = Waiting.size();
        for (std::size_t k = 0; k < Waiting.size(); ++k) {
          if (Oldest == Waiting.size() || Waiting[k].Since < Waiting[Oldest].Since) Oldest = k;
          if (Waiting[k].Address == C.Address) {
            ++Same;
            if (OldestSame == Waiting.size() || Waiting[k].Since < Waiting[OldestSame].Since)
              OldestSame = k;
          }
        }
        if (Same >= FLimits.MaxWaitingPerClient && OldestSame < Waiting.size()) {
          Drop(OldestSame);
        } else if (Waiting.size() >= FLimits.MaxWaiting && Oldest < Waiting.size()) {
          Drop(Oldest);
        }
        SetLowWater(C.Fd, 1);
        Waiting.push_back(std::move(C));
      }
      FIncoming.clear();
    }

    const TClock::time_point Now = TClock::now();
    // Sleeps at most a second; the +1 makes poll wake just after the nearest deadline, e.g. 2.5 ms
    // left gives Millis 2, so 3.
    int Timeout = 1000;
    for (std::size_t k = 0; k < Waiting.size();) {
      const TConnection& C = Waiting[k];
      // A kept-alive connection that has sent nothing since its last answer gets IdleTimeout;
      // fresh connections and partial headers get HeaderTimeout, both counted from Since.
      const auto Limit = C.Seen == 0 && C.Served > 0 ? FLimits.IdleTimeout : FLimits.HeaderTimeout;
      const TClock::time_point End = C.Since + Limit;
      if (End <= Now) {
        Drop(k);
        continue;
      }
      Timeout = std::min(Timeout, Millis(End - Now) + 1);
      ++k;
    }

    // The wake descriptor is at Polls[0], so Waiting[k] is at Polls[k + 1].
    Polls.assign(1, pollfd{FWakeFd, POLLIN, 0});
    for (const TConnection& C : Waiting) Polls.push_back(pollfd{C.Fd, POLLIN, 0});
    const int N = ::poll(Polls.data(), Polls.size(), Timeout);
    // Any poll error other than EINTR ends the loop, and the waiting connections are closed.
    if (N < 0 && errno != EINTR) break;
    if (N <= 0) continue;
    if (Polls[0].revents != 0) {
      std::uint64_t Count = 0;
      // Reading clears the eventfd counter so the next poll can block again.
      [[maybe_unused]] const ssize_t R = ::read(FWakeFd, &Count, sizeof(Count));
    }
    // Backwards, so that dropping keeps the indices of the rest.
    for (std::size_t k = Waiting.size(); k-- > 0;) {
      const short Ev = Polls[k + 1].revents;
      if (Ev == 0) continue;
      TConnection& C = Waiting[k];
      // Error or hang-up without data to read.
      if ((Ev & POLLIN) == 0) {
        Drop(k);
        continue;
      }
      // Peeking leaves the bytes for TGateStream; a buffer of MaxHeader + 1 shows an over-long
      // header, e.g. 16385 bytes with no header end get the 431 answer.
      const ssize_t Got = ::recv(C.Fd, Peek.data(), Peek.size(), MSG_PEEK | MSG_DONTWAIT);
      if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (Got <= 0) {
        Drop(k);
        continue;
      }
      const std::string_view Bytes(Peek.data(), static_cast<std::size_t>(Got));
      const std::size_t Header = HeaderLength(Bytes);
      if (Header > 0 && Header <= FLimits.MaxHeader) {
        C.HeaderBytes = Header;
        SetLowWater(C.Fd, 1);
        Ready.push_back(std::move(C));
        Waiting.erase(Waiting.begin() + static_cast<std::ptrdiff_t>(k));
      } else if (Bytes.size() > FLimits.MaxHeader || Header > FLimits.MaxHeader) {
        static constexpr std::string_view kTooLarge =
            "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: "
            "close\r\n\r\n";
        [[maybe_unused]] const ssize_t W =
            ::send(C.Fd, kTooLarge.data(), kTooLarge.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        Drop(k);
      } else {
        // Only more bytes than seen wake the gate again.
        C.Seen = Bytes.size();
        // Poll stays quiet until a new byte arrives; 300 bytes seen gives a low-water mark of 301.
        SetLowWater(C.Fd, C.Seen + 1);
      }
    }
    if (!Ready.empty()) {
      const TMutexLock G(FLock);
      for (TConnection& C : Ready) FQueue.push_back(std::move(C));
      FReady.notify_all();
    }
  }
  for (TConnection& C : Waiting) Close(C);
}

void THttpGateServer::WorkerLoop() {
  for (;;) {
    TConnection C;
    {
      TMutexLock G(FLock);
      while (!FStopping && FQueue.empty()) FReady.wait(G);
      if (FStopping) return;
      C = std::move(FQueue.front());
      FQueue.pop_front();
    }
    Serve(std::move(C));
  }
}

void THttpGateServer::Serve(TConnection C) {
  TGateStream Stream(C.Fd, C.HeaderBytes, FLimits);
  // With KeepAliveMax 100, the hundredth request on a connection is the last.
  const bool Last = ++C.Served >= FLimits.KeepAliveMax;
  bool Closed = false;
  // The flag is thread-local, so it is cleared before each request this worker answers.
  tCloseAfter = false;
  // Last is the library's close-connection flag and Closed reports whether the library closed the
  // connection.
  const bool Ok = process_request(Stream, Last, Closed, nullptr);
  bool Stopping = false;
  {
    const TMutexLock G(FLock);
    Stopping = FStopping;
  }
  if (Ok && !Closed && !Last && !tCloseAfter && !Stopping) {
    // A fresh Since and Seen 0 put the parked connection under IdleTimeout in the gate.
    C.Since = TClock::now();
    C.Seen = 0;
    C.HeaderBytes = 0;
    Park(std::move(C));
    return;
  }
  if (tCloseAfter) {
    // The client may still be sending what was refused: say goodbye, then read and drop it
    // for a moment, so that it reads the answer instead of a reset.
    ::shutdown(C.Fd, SHUT_WR);
    // The drain lasts at most two seconds and ends early on EOF, an error or two seconds without
    // data.
    const TClock::time_point End = TClock::now() + std::chrono::seconds(2);
    char Sink[65536];
    while (TClock::now() < End && WaitFor(C.Fd, POLLIN, Millis(End - TClock::now()))) {
      if (::recv(C.Fd, Sink, sizeof(Sink), 0) <= 0) break;
    }
  }
  Close(C);
}

}  // namespace zolm
