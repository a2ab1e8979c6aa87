#include "sum_reporter.h"

#include <cstdio>

namespace vumo::bench {

void SumReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const std::string& name = run.run_name.function_name;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if ((run.run_type == Run::RT_Iteration && medians_.count(name) == 0) || median) {
      medians_[name] = run.GetAdjustedRealTime();
    }
  }
}

void SumReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\n");
  for (const Comparison& c : comparisons_) {
    if (!medians_.count(c.whole)) continue;
    double sum = 0;
    std::string names;
    bool complete = true;
    for (const std::string& part : c.parts) {
      complete = complete && medians_.count(part);
      sum += medians_.count(part) ? medians_[part] : 0;
      names += (names.empty() ? "" : " + ") + part;
    }
    if (!complete || sum <= 0) continue;
    std::printf("%s / (%s) = %.3f\n", c.whole.c_str(), names.c_str(), medians_[c.whole] / sum);
  }
}

}  // namespace vumo::bench
