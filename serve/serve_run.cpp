#include "serve/serve_run.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "serve/edit_session.h"

extern char** environ;

namespace zolm {

namespace {

// Starts the desktop's opener for Url without a shell; a missing opener is no error.
void OpenBrowser(const std::string& Url) {
  std::string Prog = "xdg-open";
  char* Argv[] = {Prog.data(), const_cast<char*>(Url.c_str()), nullptr};
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, Prog.c_str(), nullptr, nullptr, Argv, environ) == 0) {
    // The opener returns at once; reap it in the background.
    std::thread([Pid] { waitpid(Pid, nullptr, 0); }).detach();
  }
}

}  // namespace

void RunEditor(const std::string& ModelFile, const std::string& DataFile,
               const TServeOptions& AOptions, bool AOpen, std::ostream& Out, std::ostream& Err) {
  TEditSession Session(ModelFile, DataFile);
  for (const std::string& W : Session.Warnings()) Err << "zolm: warning: " << W << '\n';

  // SIGINT and SIGTERM are taken by a thread of their own (sigwait), so that stopping the
  // server happens outside a signal handler. They are blocked before any other thread starts,
  // and every thread inherits the mask.
  sigset_t Stop;
  sigemptyset(&Stop);
  sigaddset(&Stop, SIGINT);
  sigaddset(&Stop, SIGTERM);
  sigset_t Old;
  pthread_sigmask(SIG_BLOCK, &Stop, &Old);
  // A background job starts with SIGINT ignored, and an ignored signal never reaches sigwait.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);

  if (Session.IsNew()) Out << Format(msg::kServeNewModel, ModelFile) << '\n';
  if (std::error_code Ec; std::filesystem::exists(Session.RecoveryFile(), Ec)) {
    Err << "zolm: warning: "
        << Format(msg::kServeRecoveryFound, Session.RecoveryFile(), Session.RecoveryFile()) << '\n';
  }
  TEditorServer Server(Session, AOptions);
  try {
    Server.Bind();
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    throw;
  }
  std::thread Waiter([&] {
    int Sig = 0;
    sigwait(&Stop, &Sig);
    Server.Stop();
  });
  Out << Format(msg::kServeListening, Server.Url()) << '\n' << msg::kServeStop << std::endl;
  if (!IsLoopbackHost(AOptions.Host)) {
    Err << "zolm: warning: " << Format(msg::kServeNetworkWarning, AOptions.Host) << std::endl;
  }
  if (AOpen) OpenBrowser(Server.Url());
  Server.Run();
  // Wakes the waiter when the server ended on its own.
  pthread_kill(Waiter.native_handle(), SIGTERM);
  Waiter.join();
  pthread_sigmask(SIG_SETMASK, &Old, nullptr);
  // The server has stopped taking edits: what was not saved goes to the recovery file.
  if (Session.Dirty()) {
    try {
      Session.WriteRecovery();
      Err << "zolm: warning: "
          << Format(msg::kServeRecoveryWritten, Session.RecoveryFile(), Session.RecoveryFile())
          << '\n';
    } catch (const std::exception& E) {
      Err << "zolm: warning: "
          << Format(msg::kServeRecoveryFailed, Session.RecoveryFile(), E.what()) << '\n';
    }
  }
}

}  // namespace zolm
