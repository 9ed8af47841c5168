#include "app/interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace zindra {

namespace {

void listen(CancelToken* token) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  int received = 0;
  while (sigwait(&set, &received) == 0) {
    if (received != SIGINT) continue;
    if (token->fired()) {
      static const char bye[] = "\n已强制退出。\n";
      (void)!write(STDERR_FILENO, bye, sizeof bye - 1);
      _exit(130);
    }
    static const char note[] = "\n正在停止，用已拿到的数据写不完整的 brief（再按一次 Ctrl-C 立即退出）…\n";
    (void)!write(STDERR_FILENO, note, sizeof note - 1);
    token->fire();
  }
}

}  // namespace

InterruptGuard::InterruptGuard(CancelToken& token) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The listener lives as long as the process; it never touches the token
  // after the process has decided to exit, because exit ends it.
  std::thread(listen, &token).detach();
}

InterruptGuard::~InterruptGuard() = default;

}  // namespace zindra
