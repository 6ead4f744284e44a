// The console table of a benchmark program, then ratios between its figures.
// The table honours --benchmark_color (a reporter handed to the library gets
// no colour setting of its own), and the ratios take a benchmark's median
// when only aggregates are reported (--benchmark_report_aggregates_only).
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using Times = std::map<std::string, double>;  // seconds by benchmark name
  // color: ColorWanted(), read before benchmark::Initialize takes the flags out.
  RatioReporter(bool color, std::function<void(const Times&)> ratios)
      : ConsoleReporter(color ? OO_Defaults : OO_Tabular), ratios_(std::move(ratios)) {}

  // --benchmark_color=auto|true|false (and yes/no, 1/0), auto by default.
  static bool ColorWanted(int argc, char** argv) {
    bool color = isatty(STDOUT_FILENO);
    for (int i = 1; i < argc; i++) {
      const char* flag = "--benchmark_color=";
      if (std::strncmp(argv[i], flag, std::strlen(flag)) != 0) continue;
      const std::string value = argv[i] + std::strlen(flag);
      if (value != "auto") color = value == "true" || value == "yes" || value == "1";
    }
    return color;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Iteration && !medians_.count(name)) {
        times_[name] = run.GetAdjustedRealTime() * Unit(run.time_unit);
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedRealTime() * Unit(run.time_unit);
        medians_[name] = true;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    ratios_(times_);
  }

 private:
  static double Unit(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }
  std::function<void(const Times&)> ratios_;
  Times times_;
  std::map<std::string, bool> medians_;
};
