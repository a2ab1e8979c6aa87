#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "process_table.h"
#include "raw_http.h"
#include "vumo_test/http_server.h"
#include "vumo_test/temp_dir.h"

using namespace vumo::test;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsSubsetOf;

namespace fs = std::filesystem;

namespace {

std::string randomBytes(size_t size) {
  std::mt19937 generator(7);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(generator());
  return data;
}

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = base_ / "root";
    writeFile(root_ / "pkg" / "data.bin", data_);
    writeFile(root_ / "check.json", R"({"code":0})");
    writeFile(base_ / "outside.txt", "not to be served");
    server_ = HttpServer::start(root_.string());
  }
  void TearDown() override { server_.reset(); }

  const std::string data_ = randomBytes(10000);
  TempDir temp_{"vumo-http-test"};
  const fs::path base_ = temp_.path();
  fs::path root_;
  std::unique_ptr<HttpServer> server_;
};

}  // namespace

TEST_F(HttpServerTest, ServesFilesInsideItsRootOnly) {
  const RawReply get = rawRequest(server_->port(), "GET", "/pkg/data.bin");
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.header("content-length"), "10000");
  EXPECT_TRUE(get.body == data_);

  const RawReply head = rawRequest(server_->port(), "HEAD", "/pkg/data.bin");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), "10000");
  EXPECT_EQ(head.body, "");

  const RawReply post = rawRequest(server_->port(), "POST", "/check.json?app=vumo&version=1000", "app=vumo");
  EXPECT_EQ(post.status, 200);
  EXPECT_EQ(post.body, R"({"code":0})");
  EXPECT_EQ(post.header("content-type"), "application/json");

  EXPECT_EQ(rawRequest(server_->port(), "GET", "/missing.bin").status, 404);
  EXPECT_EQ(rawRequest(server_->port(), "GET", "/pkg").status, 404) << "folders are not listed";
  EXPECT_EQ(rawRequest(server_->port(), "GET", "/../outside.txt").status, 404);
  EXPECT_EQ(rawRequest(server_->port(), "GET", "/pkg/%2e%2e/%2e%2e/outside.txt").status, 404);
  EXPECT_EQ(server_->url("/pkg/data.bin?drop=5"), "http://127.0.0.1:" + std::to_string(server_->port()) + "/pkg/data.bin?drop=5");
}

TEST_F(HttpServerTest, LogsEveryRequestBeforeAnswering) {
  rawRequest(server_->port(), "GET", "/pkg/data.bin?x=1");
  rawRequest(server_->port(), "POST", "/check.json?app=vumo&version=1000", "app=vumo&v=\"1\"");
  rawRequest(server_->port(), "GET", "/missing.bin?status=500");
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_THAT(requests[0], HasSubstr(R"("method": "GET", "path": "/pkg/data.bin", "query": "x=1")"));
  EXPECT_THAT(requests[1], HasSubstr(R"("method": "POST", "path": "/check.json", "query": "app=vumo&version=1000")"));
  EXPECT_THAT(requests[1], HasSubstr(R"("Content-Length": "14")"));
  EXPECT_THAT(requests[1], HasSubstr(R"("body": "app=vumo&v=\"1\"")"));
  EXPECT_THAT(requests[2], HasSubstr(R"("path": "/missing.bin", "query": "status=500")"));
}

struct FaultCase {
  std::string query;
  int status;
  std::string announced;  // Content-Length
  size_t bodyBytes;
  bool closed;  // false: the server keeps the socket open and silent
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << "?" << fault.query; }

class HttpFaultTest : public HttpServerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HttpFaultTest, FaultModeShapesTheAnswer) {
  const FaultCase& fault = GetParam();
  const RawReply reply = rawRequest(server_->port(), "GET", "/pkg/data.bin?" + fault.query, {}, fault.closed ? 30s : 1s);
  EXPECT_EQ(reply.status, fault.status);
  EXPECT_EQ(reply.header("content-length"), fault.announced);
  EXPECT_EQ(reply.body.size(), fault.bodyBytes);
  EXPECT_EQ(reply.closedByServer, fault.closed);
  if (fault.status == 200) {
    EXPECT_TRUE(data_.compare(0, reply.body.size(), reply.body) == 0) << "the file's own bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HttpFaultTest,
    ::testing::Values(FaultCase{"status=503", 503, "11", 11, true},  // "status 503\n"
                      FaultCase{"status=404&x=1", 404, "11", 11, true},
                      FaultCase{"drop=1000", 200, "10000", 1000, true},
                      FaultCase{"drop=0", 200, "10000", 0, true},
                      FaultCase{"status=500&drop=3", 500, "11", 3, true},
                      FaultCase{"stall=100", 200, "10000", 100, false},
                      FaultCase{"length=50", 200, "50", 10000, true},
                      FaultCase{"length=20000", 200, "20000", 10000, true},
                      FaultCase{"length=20000&drop=500", 200, "20000", 500, true},
                      FaultCase{"slow=1000000", 200, "10000", 10000, true}));

TEST_F(HttpServerTest, RedirectsAndRejectsMalformedFaults) {
  const RawReply reply = rawRequest(server_->port(), "GET", "/pkg/data.bin?redirect=/check.json");
  EXPECT_EQ(reply.status, 302);
  EXPECT_EQ(reply.header("location"), "/check.json");
  for (const char* bad : {"drop=abc", "slow=0", "status=42", "stall=-1"}) {
    EXPECT_EQ(rawRequest(server_->port(), "GET", std::string("/pkg/data.bin?") + bad).status, 400) << bad;
  }
}

// Lower bounds only: a loaded machine makes the answer later, never earlier.
TEST_F(HttpServerTest, DelayAndSlowHoldTheAnswerBack) {
  const RawReply delayed = rawRequest(server_->port(), "GET", "/check.json?delay=0.5");
  EXPECT_EQ(delayed.status, 200);
  EXPECT_GE(delayed.firstByteAfter, 450ms);

  const RawReply slow = rawRequest(server_->port(), "GET", "/pkg/data.bin?slow=20000");  // 10000 bytes: 0.5 s
  EXPECT_EQ(slow.status, 200);
  EXPECT_TRUE(slow.body == data_);
  EXPECT_GE(slow.lastByteAfter, 400ms);
}

TEST_F(HttpServerTest, StalledAnswerDoesNotHoldUpOthers) {
  auto stalled = std::async(std::launch::async, [&] {
    return rawRequest(server_->port(), "GET", "/pkg/data.bin?stall=10", {}, 2s);
  });
  std::vector<std::future<RawReply>> others;
  for (int i = 0; i < 8; ++i)
    others.push_back(std::async(std::launch::async, [&] { return rawRequest(server_->port(), "GET", "/pkg/data.bin"); }));
  for (auto& other : others) {
    const RawReply reply = other.get();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), data_.size());
  }
  const RawReply reply = stalled.get();
  EXPECT_EQ(reply.body.size(), 10u);
  EXPECT_FALSE(reply.closedByServer);
}

TEST_F(HttpServerTest, StreamsLargeFilesWhole) {
  const fs::path big = root_ / "big.bin";
  { std::ofstream(big, std::ios::binary); }
  fs::resize_file(big, 200u << 20);  // sparse: reads as zeros
  const RawReply reply = rawRequest(server_->port(), "GET", "/big.bin");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("content-length"), std::to_string(200u << 20));
  EXPECT_EQ(reply.body.size(), 200u << 20);
}

TEST(HttpServer, StopsWithItsObjectAndRefusesAMissingRoot) {
  const std::vector<pid_t> before = childrenOf(::getpid());
  TempDir root("vumo-http-test");
  {
    const auto server = HttpServer::start(root.path());
    EXPECT_GT(server->port(), 0);
    EXPECT_EQ(childrenOf(::getpid()).size(), before.size() + 1);
  }
  EXPECT_THAT(childrenOf(::getpid()), IsSubsetOf(before));
  root.remove();
  EXPECT_THROW(HttpServer::start(root.path()), std::runtime_error);
}
