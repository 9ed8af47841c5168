#pragma once
// Who may talk to the loopback server: requests addressed to this server by
// its loopback name (no DNS rebinding), not sent by another site's page, and
// carrying the launch token, in the address or in the cookie the server set.
// Commands must come as JSON, which no plain cross-site form can send.
#include <optional>
#include <string>
#include <vector>

namespace zindra {

// What the gate looks at; absent headers are nullopt.
struct RequestFacts {
  std::string method;
  std::optional<std::string> host;
  std::optional<std::string> origin;
  std::optional<std::string> contentType;
  std::optional<std::string> tokenParameter;  // ?token=… in the address
  std::vector<std::string> cookieHeaders;
};

struct Refusal {
  int status;        // 403 or 415
  std::string text;  // one line for the user
};

class RequestGate {
 public:
  RequestGate(int port, std::string token);

  // nullopt lets the request through.
  std::optional<Refusal> check(const RequestFacts& request) const;

  // Set-Cookie value that lets the page's later requests carry the token.
  // The name holds the port: cookies ignore ports, and a second server on
  // another port must not overwrite this one's.
  std::string tokenCookie() const;
  const std::string& cookieName() const { return cookieName_; }

 private:
  bool carriesToken(const RequestFacts& request) const;

  std::string token_;
  std::string cookieName_;
  std::vector<std::string> hosts_;    // "127.0.0.1:PORT", "localhost:PORT"
  std::vector<std::string> origins_;  // "http://" + each host
};

}  // namespace zindra
