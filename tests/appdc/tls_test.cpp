// The update check verifies the server's certificate and name; ca_file adds a trust anchor.
#include "appdc_fixture.h"
#include "script_server.h"

namespace vumo::appdc::test {
namespace {

struct TlsCase {
  const char *name;
  const char *subjectAltName;
  bool trustTheCertificate;
  int code;
};

void PrintTo(const TlsCase &tls, std::ostream *out) { *out << tls.name; }

class TlsTest : public AppDCTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(TlsTest, OnlyAVerifiedServerIsAnswered) {
  const TlsCase &tls = GetParam();
  const auto server = ScriptServer::start({VUMO_APPDC_HTTPS_SERVER_SCRIPT, "--dir", temp.path(), "--san", tls.subjectAltName});
  environment.set("VUMO_APPDC_UPDATE_URL", "https://127.0.0.1:" + std::to_string(server->port()) + "/check");
  if (tls.trustTheCertificate) environment.set("VUMO_APPDC_CA_FILE", temp.file("cert.pem"));
  start();
  const int seq = c213cd7635c563b1(1);
  ASSERT_GT(seq, 0);
  const auto answer = recorder.waitForCheck(static_cast<unsigned>(seq));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, tls.code);
  EXPECT_EQ(answer->json.has_value(), tls.code == 0);
}

INSTANTIATE_TEST_SUITE_P(Certificates, TlsTest,
                         ::testing::Values(TlsCase{"untrusted", "IP:127.0.0.1", false, 1060},
                                           TlsCase{"trusted", "IP:127.0.0.1", true, 0},
                                           TlsCase{"trusted_for_another_name", "DNS:updates.example", true, 1060}),
                         [](const ::testing::TestParamInfo<TlsCase> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vumo::appdc::test
