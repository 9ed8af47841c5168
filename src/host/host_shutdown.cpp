/*
 * Hands every caller the same token, built on first use.
 */
#include "host/host_shutdown.h"

namespace zindra {

CancelToken& hostShutdown() {
  static CancelToken token;
  return token;
}

}  // namespace zindra
