// LogPrint throughput and caller latency against a plain spdlog async logger set up the same way:
// its own thread pool of 8192 entries, one worker, blocking when full, flushing every line, here
// into spdlog's rotating file sink with the capture log's limits (three files of 5 MiB), so that both
// sides rename and delete the same amount of old log. Each message carries `extra` more bytes of
// text (0 up to 8 KiB); runs with long messages log fewer of them, so that every run writes about the
// same amount. Prints a table; the figures that matter are the ratios.
//
//   capture_log_bench [--messages N] [--repeat R] [--dir FOLDER] [--extra 0,100,500,2000,8192]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <string>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "screencapture/log/LogFacility.h"
#include "screencapture/log/LogHolder.h"
#include "screencapture/log/LogPrint.h"
#include "vumo_test/temp_dir.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct run_result {
  double written_per_second;  // until the last line is in the file
  double calls_per_second;    // until the last call returned
  std::int64_t p50_ns;
  std::int64_t p99_ns;
};

// One side of the comparison: start() prepares a fresh log, log(thread, i) is the timed call,
// finish() drains it.
struct side {
  const char *name;
  std::function<void(const std::string &folder)> start;
  std::function<void(int thread, int i, const std::string &extra)> log;
  std::function<void()> finish;
};

run_result measure(const side &s, const std::string &folder, int threads, int messages,
                   const std::string &extra) {
  s.start(folder);
  const int per_thread = messages / threads;
  std::vector<std::vector<std::int64_t>> latencies(threads);
  const auto begin = clock_type::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<std::int64_t> &mine = latencies[t];
      mine.reserve(per_thread);
      for (int i = 0; i < per_thread; ++i) {
        const auto before = clock_type::now();
        s.log(t, i, extra);
        mine.push_back((clock_type::now() - before).count());
      }
    });
  }
  for (std::thread &worker : workers) {
    worker.join();
  }
  const auto called = clock_type::now();
  s.finish();
  const auto written = clock_type::now();

  std::vector<std::int64_t> all;
  for (const auto &mine : latencies) {
    all.insert(all.end(), mine.begin(), mine.end());
  }
  auto percentile = [&all](double p) {
    const std::size_t index = static_cast<std::size_t>(p * static_cast<double>(all.size() - 1));
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(index), all.end());
    return all[index];
  };
  const double total = static_cast<double>(per_thread) * threads;
  return {total / std::chrono::duration<double>(written - begin).count(),
          total / std::chrono::duration<double>(called - begin).count(), percentile(0.50),
          percentile(0.99)};
}

run_result median_of(std::vector<run_result> runs) {
  auto middle = [&runs](auto field) {
    std::vector<std::decay_t<decltype(runs[0].*field)>> values;
    for (const run_result &r : runs) {
      values.push_back(r.*field);
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  return {middle(&run_result::written_per_second), middle(&run_result::calls_per_second),
          middle(&run_result::p50_ns), middle(&run_result::p99_ns)};
}

side capture_log_side() {
  auto &facility = vumo::log::LogFacility::shared();
  return {"capture log (LogPrint)",
          [&facility](const std::string &folder) {
            facility.SetLogFolder(folder.c_str());
            facility.SetLevel(vumo::kLogNotice);
          },
          [](int thread, int i, const std::string &extra) {
            LogPrint(vumo::kLogNotice, vumo::log_module::kCaptureSession, __LINE__,
                     "bench message %d from thread %d%s", i, thread, extra.c_str());
          },
          [&facility] { facility.Shutdown(); }};
}

side plain_spdlog_side() {
  struct state {
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::async_logger> logger;
  };
  auto shared = std::make_shared<state>();
  return {"plain spdlog async",
          [shared](const std::string &folder) {
            shared->pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
            // spdlog counts the rotated files only, the capture log all of them.
            auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                folder + "/plain.txt", vumo::log::kMaxLogFileSize, vumo::log::kMaxLogFiles - 1);
            shared->logger = std::make_shared<spdlog::async_logger>(
                "plain", sink, shared->pool, spdlog::async_overflow_policy::block);
            shared->logger->set_level(spdlog::level::trace);
            shared->logger->flush_on(spdlog::level::trace);
          },
          [shared](int thread, int i, const std::string &extra) {
            shared->logger->info("bench message {} from thread {}{}", i, thread, extra);
          },
          [shared] {
            shared->logger.reset();
            shared->pool.reset();  // waits for the queue
          }};
}

std::string make_folder(const std::string &parent, const std::string &name) {
  const std::string path = parent + "/" + name;
  if (std::system(("mkdir -p '" + path + "'").c_str()) != 0) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  return path;
}

std::vector<int> parse_sizes(const char *list) {
  std::vector<int> sizes;
  for (const char *p = list; *p != '\0';) {
    char *end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p) {
      break;
    }
    sizes.push_back(static_cast<int>(std::max(0L, std::min(value, 1L << 20))));
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

}  // namespace

int main(int argc, char **argv) {
  int messages = 400000;
  int repeat = 5;
  std::string parent;
  std::vector<int> extras = {0, 100, 500, 2000, 8192};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--messages") == 0) {
      messages = std::max(1, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--repeat") == 0) {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--dir") == 0) {
      parent = argv[i + 1];
    } else if (std::strcmp(argv[i], "--extra") == 0) {
      extras = parse_sizes(argv[i + 1]);
    }
  }
  std::optional<vumo::test::TempDir> own_folder;
  if (parent.empty()) {
    own_folder.emplace("vumo-capture-log-bench");
    parent = own_folder->path();
  }

  const side sides[] = {plain_spdlog_side(), capture_log_side()};
  std::printf("up to %d messages per run (at most ~100 MB of text), median of %d runs, files under %s\n\n",
              messages, repeat, parent.c_str());
  std::printf("%-7s %-6s %-24s %8s %14s %14s %10s %10s\n", "threads", "extra", "logger", "messages",
              "written msg/s", "calls/s", "p50 ns", "p99 ns");
  int run = 0;
  for (const int threads : {1, 4}) {
    for (const int extra_size : extras) {
      const std::string extra = " " + std::string(static_cast<std::size_t>(extra_size), 'x');
      const int count = std::max(threads, std::min(messages, 100000000 / (extra_size + 64)));
      std::vector<run_result> runs[2];
      for (int r = 0; r < repeat; ++r) {
        // Alternate the sides so that drifting machine load hits both alike.
        for (int s = 0; s < 2; ++s) {
          const std::string folder = make_folder(parent, std::to_string(run++));
          runs[s].push_back(measure(sides[s], folder, threads, count, extra));
          std::filesystem::remove_all(folder);
        }
      }
      run_result medians[2];
      for (int s = 0; s < 2; ++s) {
        medians[s] = median_of(runs[s]);
        std::printf("%-7d %-6d %-24s %8d %14.0f %14.0f %10lld %10lld\n", threads, extra_size, sides[s].name,
                    count, medians[s].written_per_second, medians[s].calls_per_second,
                    static_cast<long long>(medians[s].p50_ns), static_cast<long long>(medians[s].p99_ns));
      }
      std::printf("%-7d %-6d %-24s %8s %14.2f %14.2f %10.2f %10.2f\n", threads, extra_size,
                  "ratio capture/plain", "", medians[1].written_per_second / medians[0].written_per_second,
                  medians[1].calls_per_second / medians[0].calls_per_second,
                  static_cast<double>(medians[1].p50_ns) / static_cast<double>(medians[0].p50_ns),
                  static_cast<double>(medians[1].p99_ns) / static_cast<double>(medians[0].p99_ns));
    }
  }
  std::printf("\ngoal: written msg/s ratio >= 0.9 and p50 ratio <= 1.5 at every size\n");
  return 0;
}
