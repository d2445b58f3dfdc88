// The run from start to exit: find the list, settle the outcome, check each script.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/text_reader.h"
#include "console/console.h"

namespace check {

/// Opens files for the run.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  /// The opened file, or null when it does not open (missing, a directory, no access).
  virtual std::unique_ptr<ByteSource> Open(const std::string& path) = 0;
};

/// Position of the last byte of `bytes` equal to `value`, or none.
std::optional<std::size_t> FindLastByte(std::string_view bytes, char value);

/// Everything before the last `separator` of `program_path`; empty when it has none.
std::string ProgramDirectory(std::string_view program_path, char separator);

/// `path` without everything up to and including its last `separator`.
std::string_view FileHeading(std::string_view path, char separator);

/// The whole run. `args[0]` is the full path of the executable; the others are the
/// script paths in command-line order. `list.txt` is looked up next to the executable.
/// Writes the messages and reports, the closing prompt, waits for one key, and returns
/// the exit status, which is always 0.
int RunCheck(const std::vector<std::string>& args, char separator, FileOpener& files,
             console::Console& out);

}  // namespace check
