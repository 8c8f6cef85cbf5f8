#pragma once
// The recovery files a run left in a package directory, by name in order.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> recoveryFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.starts_with("letters-recovered-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}
