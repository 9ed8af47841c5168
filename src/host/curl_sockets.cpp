/*
 * Gives a curl handle its own socket-opening callback, which curl runs for each connection.
 */
#include "host/curl_sockets.h"

#include <sys/socket.h>

namespace zindra {

namespace {

curl_socket_t openCloseOnExec(void*, curlsocktype, curl_sockaddr* address) {
  // Setting the flag afterwards would leave a gap for another thread's fork and exec.
  int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return socket < 0 ? CURL_SOCKET_BAD : socket;
}

}  // namespace

void openSocketsCloseOnExec(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openCloseOnExec);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, nullptr);
}

}  // namespace zindra
