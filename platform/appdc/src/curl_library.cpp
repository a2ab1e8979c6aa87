#include "curl_library.h"

#include "logger.h"

#include <dlfcn.h>

#include <mutex>

namespace vumo::appdc {
namespace {

template <typename Function>
bool bind(void *library, const char *name, Function &function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const CurlLibrary *open() {
  // The soname the build linked against; never closed, as libcurl cannot be unloaded safely.
  void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    logLine(LogLevel::Error, "cannot open libcurl: %s", dlerror());
    return nullptr;
  }
  static CurlLibrary curl;
  const bool bound =
      bind(library, "curl_global_init", curl.global_init) && bind(library, "curl_easy_init", curl.easy_init) &&
      bind(library, "curl_easy_setopt", curl.easy_setopt) && bind(library, "curl_easy_getinfo", curl.easy_getinfo) &&
      bind(library, "curl_easy_cleanup", curl.easy_cleanup) &&
      bind(library, "curl_easy_strerror", curl.easy_strerror) && bind(library, "curl_multi_init", curl.multi_init) &&
      bind(library, "curl_multi_add_handle", curl.multi_add_handle) &&
      bind(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
      bind(library, "curl_multi_perform", curl.multi_perform) && bind(library, "curl_multi_poll", curl.multi_poll) &&
      bind(library, "curl_multi_wakeup", curl.multi_wakeup) &&
      bind(library, "curl_multi_info_read", curl.multi_info_read) &&
      bind(library, "curl_multi_cleanup", curl.multi_cleanup) && bind(library, "curl_url", curl.url) &&
      bind(library, "curl_url_set", curl.url_set) && bind(library, "curl_url_get", curl.url_get) &&
      bind(library, "curl_url_cleanup", curl.url_cleanup) && bind(library, "curl_free", curl.free);
  if (!bound || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    logLine(LogLevel::Error, "libcurl lacks a function or cannot be initialised");
    return nullptr;
  }
  return &curl;
}

}  // namespace

const CurlLibrary *curlLibrary() {
  static std::once_flag once;
  static const CurlLibrary *curl = nullptr;
  std::call_once(once, [] { curl = open(); });
  return curl;
}

}  // namespace vumo::appdc
