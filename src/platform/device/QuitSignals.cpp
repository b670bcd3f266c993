#include "platform/device/QuitSignals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace eggfall {

namespace {
volatile std::sig_atomic_t received = 0;

extern "C" void OnQuitSignal(int signal) {
  received = signal;
}
}  // namespace

void QuitSignals::Install() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // One request is enough; the next signal takes the default way out.
  // Interrupted calls resume, so a save or a request in progress finishes.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);
}

int QuitSignals::Received() {
  return received;
}

const char* QuitSignals::ReceivedName() {
  switch (received) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "";
  }
}

}  // namespace eggfall
