// Small helpers the benchmark programs share: timing and medians.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace tovrik::bench {

inline double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the named workloads in turn, `rounds` times (so that noise on the shared machine hits
// them alike), after one untimed warm-up round; returns the median seconds of each.
inline std::vector<double> alternate(int rounds, const std::vector<std::function<void()>>& workloads) {
  for (const auto& work : workloads) work();
  std::vector<std::vector<double>> times(workloads.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < workloads.size(); ++i) times[i].push_back(secondsOf(workloads[i]));
  }
  std::vector<double> medians;
  for (const auto& series : times) medians.push_back(median(series));
  return medians;
}

}  // namespace tovrik::bench
