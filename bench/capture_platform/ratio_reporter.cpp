#include "ratio_reporter.h"

#include <cstdio>

namespace vumo::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Iteration && medians_.count(run.run_name.function_name) == 0) {
      medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    } else if (median) {
      medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\n");
  for (const auto& [ours, theirs] : ratios_) {
    if (!medians_.count(ours) || !medians_.count(theirs)) continue;
    std::printf("%-36s / %-36s = %.3f\n", ours.c_str(), theirs.c_str(), medians_[ours] / medians_[theirs]);
  }
}

}  // namespace vumo::bench
