#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vumo::bench {

// The console table, then each comparison asked for: one benchmark's real time over the sum of others'.
class SumReporter : public benchmark::ConsoleReporter {
 public:
  struct Comparison {
    std::string whole;
    std::vector<std::string> parts;
  };
  explicit SumReporter(std::vector<Comparison> comparisons) : comparisons_(std::move(comparisons)) {}

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  std::vector<Comparison> comparisons_;
  std::map<std::string, double> medians_;  // per benchmark, the median over repetitions (or the only run)
};

}  // namespace vumo::bench
