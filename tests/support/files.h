// Scratch directories and whole-file reading and writing, the one way every test does them.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace binpack::testing {

// A private directory under the system's temporary directory, removed with everything in it when
// the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path path(std::string_view name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
};

// The bytes of a file, or nothing when it cannot be opened (absent, a directory, unreadable).
std::optional<std::string> read_file(const std::filesystem::path& path);

// Creates or truncates `path` and writes `text` to it; throws if that fails.
void write_file(const std::filesystem::path& path, std::string_view text);

// The names of the entries of a directory.
std::set<std::string> file_names(const std::filesystem::path& dir);

// The names in `dir` that are not among `known`: a file a run left behind, say.
std::vector<std::string> names_added(const std::filesystem::path& dir,
                                     const std::set<std::string>& known);

}  // namespace binpack::testing
