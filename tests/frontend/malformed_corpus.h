// The table of rejected inputs: every file in malformed/ holds one defect. The reader tests feed
// each one in process, the command-line test through the executable.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace binpack::testing {

inline std::filesystem::path malformed_dir() {
  return std::filesystem::path(BINPACK_TEST_DATA) / "malformed";
}

// The file names, sorted, so the tests come out in the same order everywhere.
inline std::vector<std::string> malformed_files() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(malformed_dir())) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A file name as a test name: without its extension.
inline std::string malformed_case_name(const std::string& file) {
  return file.substr(0, file.size() - 4);
}

}  // namespace binpack::testing
