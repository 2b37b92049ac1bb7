// The editor's JSON API over the model library.
#pragma once

#include <map>
#include <string>

#include "foundation/errors.h"

namespace zolm {

class TEditSession;

// A refused request: the HTTP status to answer with and a message a user can act on.
class EApiError : public Exception {
 public:
  EApiError(int AStatus, const std::string& Msg) : Exception(Msg), FStatus(AStatus) {}
  int Status() const { return FStatus; }

 private:
  int FStatus;
};

// One answer of the API: status, body and its content type; a download also names its file.
struct TApiResponse {
  int Status = 200;
  std::string Body;
  std::string ContentType = "application/json";
  std::string FileName;
};

// TEditorApi answers the editor's requests on one session, independent of the HTTP server:
// reads (Get) return views of the model as JSON, changes (Post) go through the session's Edit
// so that a refused change leaves the model unchanged, and answer with the new state. A change
// reads its fields and makes one typed edit of the toolkit (toolkit::TModelEdit); the answer to
// an entered rule that contradicts other entered rules names them ("conflicts").
//
// Attributes, scale values and options are named by their ids in the session (TModelIds),
// which stay while other things change. A change that carries "revision" is refused with 409
// (and the current revision) unless it is the session's revision: the page made it on an
// older view. Failures never escape: one place turns them into responses with
// {"error": message} and status 400 (malformed request), 404 (unknown path or object, the
// toolkit's ENoSuchObject), 405 (wrong method), 409 (stale revision) or 422 (an edit the model
// cannot take: the library's other errors).
class TEditorApi {
 public:
  using TQuery = std::map<std::string, std::string>;

  explicit TEditorApi(TEditSession& ASession) : FSession(ASession) {}

  // Path is the part after "/api/".
  TApiResponse Get(const std::string& Path, const TQuery& Query);
  TApiResponse Post(const std::string& Path, const std::string& Body);
  // Whether Path names a read (Get) or a change (Post).
  static bool IsRead(const std::string& Path);
  static bool IsChange(const std::string& Path);

 private:
  TEditSession& FSession;
};

}  // namespace zolm
