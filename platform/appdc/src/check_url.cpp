#include "check_url.h"

#include "curl_library.h"

#include <memory>

namespace vumo::appdc {
namespace {

struct UrlDeleter {
  void operator()(CURLU *url) const { curlLibrary()->url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlTextDeleter {
  void operator()(char *text) const { curlLibrary()->free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

std::optional<std::string> text(const CurlLibrary &curl, CURLU *url) {
  char *raw = nullptr;
  if (curl.url_get(url, CURLUPART_URL, &raw, 0) != CURLUE_OK) return std::nullopt;
  const CurlText owned(raw);
  return std::string(owned.get());
}

}  // namespace

std::optional<std::string> buildCheckUrl(const std::string &base, const std::string &app,
                                         const std::string &version) {
  const CurlLibrary *curl = curlLibrary();
  if (!curl) return std::nullopt;
  const UrlHandle url(curl->url());
  if (!url || curl->url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // With URLENCODE, everything after the first '=' is escaped.
  const unsigned flags = CURLU_APPENDQUERY | CURLU_URLENCODE;
  if (curl->url_set(url.get(), CURLUPART_QUERY, ("app=" + app).c_str(), flags) != CURLUE_OK ||
      curl->url_set(url.get(), CURLUPART_QUERY, ("version=" + version).c_str(), flags) != CURLUE_OK) {
    return std::nullopt;
  }
  return text(*curl, url.get());
}

std::string urlForLog(const std::string &full) {
  const CurlLibrary *curl = curlLibrary();
  if (!curl) return "(not a URL)";
  const UrlHandle url(curl->url());
  if (!url || curl->url_set(url.get(), CURLUPART_URL, full.c_str(), 0) != CURLUE_OK) return "(not a URL)";
  curl->url_set(url.get(), CURLUPART_USER, nullptr, 0);
  curl->url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl->url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
  return text(*curl, url.get()).value_or("(not a URL)");
}

}  // namespace vumo::appdc
