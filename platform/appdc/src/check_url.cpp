#include "check_url.h"

#include <curl/curl.h>
#include <memory>

namespace vumo::appdc {
namespace {

struct UrlDeleter {
  void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlTextDeleter {
  void operator()(char *text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

std::optional<std::string> text(CURLU *url) {
  char *raw = nullptr;
  if (curl_url_get(url, CURLUPART_URL, &raw, 0) != CURLUE_OK) return std::nullopt;
  const CurlText owned(raw);
  return std::string(owned.get());
}

}  // namespace

std::optional<std::string> buildCheckUrl(const std::string &base, const std::string &app,
                                         const std::string &version) {
  const UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // With URLENCODE, everything after the first '=' is escaped.
  const unsigned flags = CURLU_APPENDQUERY | CURLU_URLENCODE;
  if (curl_url_set(url.get(), CURLUPART_QUERY, ("app=" + app).c_str(), flags) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_QUERY, ("version=" + version).c_str(), flags) != CURLUE_OK) {
    return std::nullopt;
  }
  return text(url.get());
}

std::string urlForLog(const std::string &full) {
  const UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, full.c_str(), 0) != CURLUE_OK) return "(not a URL)";
  curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
  return text(url.get()).value_or("(not a URL)");
}

}  // namespace vumo::appdc
