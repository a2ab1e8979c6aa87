#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  }
  return fd;
}

void parseHead(const std::string& head, RawReply& reply) {
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  std::istringstream statusLine(line);
  std::string version;
  statusLine >> version >> reply.status;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
}

}  // namespace

RawReply rawRequest(int port, const std::string& method, const std::string& target, const std::string& body,
                    std::chrono::milliseconds idle) {
  const int fd = connectTo(port);
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  const auto start = Clock::now();
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);

  RawReply reply;
  std::string received;
  std::string chunk(1 << 16, '\0');
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(idle.count())) == 0) break;  // quiet with the socket open
    const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (got <= 0) {
      reply.closedByServer = true;
      break;
    }
    if (received.empty()) reply.firstByteAfter = Clock::now() - start;
    reply.lastByteAfter = Clock::now() - start;
    received.append(chunk.data(), static_cast<size_t>(got));
  }
  ::close(fd);
  const size_t headEnd = received.find("\r\n\r\n");
  if (headEnd == std::string::npos) return reply;
  parseHead(received.substr(0, headEnd), reply);
  reply.body = received.substr(headEnd + 4);
  return reply;
}
