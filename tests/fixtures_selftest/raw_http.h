#pragma once

#include <chrono>
#include <map>
#include <string>

// A bare HTTP/1.1 exchange over a plain socket, so that the server's faults show exactly as sent.
struct RawReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string header(const std::string& lowerCaseName) const {
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
  }
  std::string body;
  bool closedByServer = false;  // false: the server went quiet for `idle` with the socket open
  std::chrono::steady_clock::duration firstByteAfter{}, lastByteAfter{};
};

// Sends one request to 127.0.0.1:port and reads until the server closes or sends nothing for `idle`.
RawReply rawRequest(int port, const std::string& method, const std::string& target, const std::string& body = {},
                    std::chrono::milliseconds idle = std::chrono::seconds(30));
