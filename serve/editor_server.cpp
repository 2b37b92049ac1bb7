#include "serve/editor_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string_view>
#include <utility>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/thread_annotations.h"
#include "model/object.h"
#include "serve/edit_session.h"
#include "serve/editor_api.h"
#include "serve/http_gate.h"
#include "serve/web_assets.h"

namespace zolm {

namespace {

constexpr std::string_view kTokenPlaceholder = "__ZOLM_TOKEN__";
constexpr int kWaitSeconds = 20;

std::string ErrorJson(const std::string& Msg) {
  std::string Out = "{\"error\":\"";
  for (char C : Msg) {
    if (C == '"' || C == '\\') Out += '\\';
    if (static_cast<unsigned char>(C) < 32) continue;
    Out += C;
  }
  return Out + "\"}";
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameSecret(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  unsigned char Diff = 0;
  for (std::size_t i = 0; i < A.size(); ++i) Diff |= static_cast<unsigned char>(A[i] ^ B[i]);
  return Diff == 0;
}

bool IsLoopback(const std::string& Host) { return IsLoopbackHost(Host); }

// The host name of a Host header, without the port.
std::string HostName(const std::string& Header) {
  if (!Header.empty() && Header[0] == '[') {
    const std::size_t End = Header.find(']');
    return End == std::string::npos ? Header : Header.substr(0, End + 1);
  }
  return Header.substr(0, Header.find(':'));
}

std::string ContentType(std::string_view Path) {
  if (Path.ends_with(".html")) return "text/html; charset=utf-8";
  if (Path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (Path.ends_with(".css")) return "text/css; charset=utf-8";
  if (Path.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace

bool IsLoopbackHost(const std::string& Host) {
  return Host == "127.0.0.1" || Host == "localhost" || Host == "::1" || Host == "[::1]";
}

std::string NewEditorToken() {
  std::random_device Rd;
  std::string Out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t V = Rd();
    for (int k = 0; k < 8; ++k) Out += kHex[(V >> (4 * k)) & 15];
  }
  return Out;
}

struct TEditorServer::Impl {
  THttpGateServer Http;
  // One lock for every request: the model, its session and the registry of its objects are
  // used by one request at a time.
  TMutex Lock;
  TEditSession& Session ZOLM_GUARDED_BY(Lock);
  TEditorApi Api ZOLM_GUARDED_BY(Lock);
  // Signalled after every change and at stop, for the pages waiting for news.
  std::condition_variable_any Changed;
  bool Stopping ZOLM_GUARDED_BY(Lock) = false;
  int Waiters ZOLM_GUARDED_BY(Lock) = 0;
  Impl(TEditSession& S, const TGateLimits& L) : Http(L), Session(S), Api(S) {}
};

TEditorServer::TEditorServer(TEditSession& ASession, TServeOptions AOptions)
    : FImpl(std::make_unique<Impl>(ASession, AOptions.Gate)), FOptions(std::move(AOptions)) {
  if (FOptions.Token.empty()) FOptions.Token = NewEditorToken();
  httplib::Server& H = FImpl->Http;
  H.set_payload_max_length(FOptions.MaxBody);
  H.set_default_headers({{"Cache-Control", "no-store"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"X-Frame-Options", "DENY"},
                         {"Referrer-Policy", "no-referrer"}});

  const bool CheckHost = IsLoopback(FOptions.Host);
  H.set_pre_routing_handler([this, CheckHost](const httplib::Request& Req, httplib::Response& Res) {
    if (CheckHost && !IsLoopback(HostName(Req.get_header_value("Host")))) {
      Res.status = 403;
      Res.set_content(ErrorJson(std::string(msg::kServeBadHost)), "application/json");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (Req.path.starts_with("/api/") &&
        !SameSecret(Req.get_header_value("X-Zolm-Token"), FOptions.Token)) {
      Res.status = 403;
      Res.set_content(ErrorJson(std::string(msg::kServeForbidden)), "application/json");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // The page: only with the token, which it then carries to its script.
  H.Get("/", [this](const httplib::Request& Req, httplib::Response& Res) {
    if (!SameSecret(Req.get_param_value("token"), FOptions.Token)) {
      Res.status = 403;
      Res.set_content(std::string(msg::kServeForbidden) + "\n", "text/plain; charset=utf-8");
      return;
    }
    std::string Page(FindWebAsset("/index.html")->Bytes);
    if (const std::size_t At = Page.find(kTokenPlaceholder); At != std::string::npos) {
      Page.replace(At, kTokenPlaceholder.size(), FOptions.Token);
    }
    Res.set_header(
        "Content-Security-Policy",
        "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
        "frame-ancestors 'none'");
    Res.set_content(Page, "text/html; charset=utf-8");
  });
  H.Get(R"(/(\w+\.(js|css|svg)))", [](const httplib::Request& Req, httplib::Response& Res) {
    const TWebAsset* A = FindWebAsset(Req.path);
    if (A == nullptr) {
      Res.status = 404;
      return;
    }
    Res.set_content(std::string(A->Bytes), ContentType(A->Path));
  });

  auto Reply = [](httplib::Response& Res, const TApiResponse& R) {
    Res.status = R.Status;
    if (!R.FileName.empty()) {
      Res.set_header("Content-Disposition", "attachment; filename=\"" + R.FileName + "\"");
    }
    Res.set_content(R.Body, R.ContentType);
  };
  // A page waits here for a change of the session (any change, saves included) after the
  // count it knows: the answer comes at once when there is one, else within kWaitSeconds. At
  // most half the workers wait at a time; beyond that the answer says "busy" at once and the
  // page asks again a second later.
  H.Get("/api/wait", [this](const httplib::Request& Req, httplib::Response& Res) {
    std::uint64_t Seen = 0;
    try {
      Seen = std::stoull(Req.get_param_value("changes"));
    } catch (const std::exception&) {
      Res.status = 400;
      Res.set_content(ErrorJson(Format(msg::kServeMissingField, "changes")), "application/json");
      return;
    }
    TMutexLock G(FImpl->Lock);
    bool Busy = FImpl->Waiters >= std::max(1, FOptions.Gate.Workers / 2);
    if (!Busy) {
      ++FImpl->Waiters;
      // The condition runs with the lock held (the wait takes it back first).
      FImpl->Changed.wait_for(G, std::chrono::seconds(kWaitSeconds),
                              [&]() ZOLM_NO_THREAD_SAFETY_ANALYSIS {
                                return FImpl->Stopping || FImpl->Session.Changes() != Seen;
                              });
      --FImpl->Waiters;
    }
    Res.set_content("{\"changes\":" + std::to_string(FImpl->Session.Changes()) +
                        ",\"revision\":" + std::to_string(FImpl->Session.Revision()) +
                        ",\"busy\":" + (Busy ? "true" : "false") +
                        ",\"stopping\":" + (FImpl->Stopping ? "true" : "false") + "}",
                    "application/json");
  });
  H.Get(R"(/api/(.+))", [this, Reply](const httplib::Request& Req, httplib::Response& Res) {
    TEditorApi::TQuery Q;
    for (const auto& [K, V] : Req.params) Q[K] = V;
    const TMutexLock G(FImpl->Lock);
    Reply(Res, FImpl->Api.Get(Req.matches[1], Q));
  });
  // The body is taken piecewise, so that a chunked body (which the library does not measure)
  // meets the same limit as one of a declared length.
  const std::size_t MaxBody = FOptions.MaxBody;
  H.Post(R"(/api/(.+))", [this, Reply, MaxBody](const httplib::Request& Req, httplib::Response& Res,
                                                const httplib::ContentReader& Reader) {
    std::string Body;
    bool TooLarge = false;
    const bool Whole = Reader([&](const char* Data, std::size_t N) {
      if (Body.size() + N > MaxBody) {
        TooLarge = true;
        return false;
      }
      Body.append(Data, N);
      return true;
    });
    // A declared length beyond the limit is refused by the library before reading (413).
    TooLarge = TooLarge || (!Whole && Res.status == 413);
    if (TooLarge || !Whole) {
      THttpGateServer::CloseAfterAnswer();
      Res.status = TooLarge ? 413 : 400;
      Res.set_content(
          ErrorJson(TooLarge ? Format(msg::kServeTooLarge, static_cast<long long>(MaxBody))
                             : Format(msg::kServeMalformedJson, std::string("incomplete body"))),
          "application/json");
      return;
    }
    const TMutexLock G(FImpl->Lock);
    // Once stopping, nothing more is changed: the unsaved state is about to be kept.
    if (FImpl->Stopping) {
      Res.status = 503;
      Res.set_content(ErrorJson(std::string(msg::kServeStopped)), "application/json");
      return;
    }
    Reply(Res, FImpl->Api.Post(Req.matches[1], Body));
    FImpl->Changed.notify_all();
  });
  auto WrongMethod = [](const httplib::Request& Req, httplib::Response& Res) {
    Res.status = 405;
    Res.set_content(ErrorJson(Format(msg::kServeNotFound, Req.method, Req.path)),
                    "application/json");
  };
  H.Put(R"(/api/(.+))", WrongMethod);
  H.Delete(R"(/api/(.+))", WrongMethod);
  H.Patch(R"(/api/(.+))", WrongMethod);

  H.set_error_handler([MaxBody](const httplib::Request& Req, httplib::Response& Res) {
    if (!Res.body.empty()) return;
    if (Res.status == 413) {
      // A declared length beyond the limit: the body stays unread, so the connection ends.
      THttpGateServer::CloseAfterAnswer();
      Res.set_content(ErrorJson(Format(msg::kServeTooLarge, static_cast<long long>(MaxBody))),
                      "application/json");
    } else if (Res.status == 404) {
      Res.set_content(ErrorJson(Format(msg::kServeNotFound, Req.method, Req.path)),
                      "application/json");
    }
  });
}

TEditorServer::~TEditorServer() { Stop(); }

int TEditorServer::Bind() {
  THttpGateServer& H = FImpl->Http;
  if (FOptions.Port == 0) {
    FPort = H.bind_to_any_port(FOptions.Host);
  } else {
    FPort = H.bind_to_port(FOptions.Host, FOptions.Port) ? FOptions.Port : -1;
  }
  if (FPort <= 0) throw EZolmError(Format(msg::kServeCannotListen, FOptions.Host, FOptions.Port));
  H.WidenBacklog();
  H.Start();
  return FPort;
}

void TEditorServer::Run() { FImpl->Http.listen_after_bind(); }

void TEditorServer::Stop() {
  if (!FImpl) return;
  {
    const TMutexLock G(FImpl->Lock);
    FImpl->Stopping = true;
  }
  FImpl->Changed.notify_all();
  FImpl->Http.StopListening();
  FImpl->Http.Shutdown();
}

bool TEditorServer::Running() const { return FImpl->Http.is_running(); }

std::string TEditorServer::Url() const {
  const std::string Host =
      FOptions.Host.find(':') != std::string::npos ? "[" + FOptions.Host + "]" : FOptions.Host;
  return "http://" + Host + ":" + std::to_string(FPort) + "/?token=" + FOptions.Token;
}

}  // namespace zolm
