// The run from start to exit: find the list, settle the outcome, check each script.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/line_decision.h"
#include "check/text_reader.h"
#include "console/console.h"
#include "console/messages.h"

namespace check {

/// Opens the files of a run. The names stay with the opener, in the system's own
/// spelling: the run asks for a file by what it is, never by bytes it built, so a name
/// that the shown bytes cannot hold (a character outside the code page, a path too long
/// for the system's byte calls) still opens.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  /// The file `name` in the directory of the running program; null when it does not
  /// open (missing, a directory, no access).
  virtual std::unique_ptr<ByteSource> OpenBesideProgram(std::string_view name) = 0;
  /// The file that command-line argument `index` names (1 for the first script); null
  /// when it does not open.
  virtual std::unique_ptr<ByteSource> OpenArgument(std::size_t index) = 0;
};

/// How the platform reads a path held as bytes.
struct PathSyntax {
  /// The one byte that separates path components.
  char separator;
  /// True for a byte that begins a double-byte character: the byte after it belongs to
  /// that character and is never a separator. Null when every byte stands alone.
  bool (*is_lead_byte)(unsigned char byte) = nullptr;
};

/// Position of the last separator of `path`, or none. The path is read from its first
/// byte the way the platform reads it: a lead byte takes the next byte with it, so a
/// second byte equal to the separator (the 0x5C of 表 in Shift-JIS) does not count. A
/// lead byte at the very end stands alone.
std::optional<std::size_t> FindLastSeparator(std::string_view path, const PathSyntax& syntax);

/// `path` without everything up to and including its last separator; all of `path`
/// when it has none.
std::string_view FileHeading(std::string_view path, const PathSyntax& syntax);

/// The list's file name, looked up next to the program.
inline constexpr std::string_view kListFileName = "list.txt";

/// What the run does with script argument `index` of `args` (after its heading): a file
/// whose own name (not its folders') holds ".txt" is opened by the argument and scanned
/// with `decision` (ScanScript); any other gets the not-text line, and one that does not
/// open the line that it is missing.
void ScanScriptArgument(const std::vector<std::string>& args, std::size_t index,
                        const PathSyntax& syntax, LineDecision& decision, FileOpener& files,
                        console::Console& out);

/// Reads the whole text of `list.txt` and gives the way display lines are decided
/// against it; never null. Runs out of memory by throwing std::bad_alloc, or
/// std::length_error for a length that no string or vector can hold.
using DecisionLoader = std::unique_ptr<LineDecision> (*)(TextReader& list);

/// The tool's way: the list's entries streamed straight into a Matcher.
std::unique_ptr<LineDecision> LoadMatcher(TextReader& list);

/// The check by whole words: the same entries into a WordMatcher, which passes a line
/// only when an entry's tokens are three of its words, in order.
std::unique_ptr<LineDecision> LoadWordMatcher(TextReader& list);

/// What sets one checking program apart from another: how it decides lines, and the
/// start message that tells the writer which program ran.
struct CheckRule {
  DecisionLoader load = LoadMatcher;
  std::string_view start = console::kStart;
};

/// The whole run. `args` are the command-line arguments as the tool shows them (prints
/// and tests): `args[0]` names the program, the others are the script paths in order,
/// and `files.OpenArgument(i)` opens the file of `args[i]`. `list.txt` is looked up
/// next to the program and, when there are scripts to check, handed to `rule.load` once,
/// after `rule.start`.
/// Writes the messages and reports, the closing prompt, waits for one key, and returns
/// the exit status, which is always 0.
///
/// A list that cannot be used whole is given up: one message follows the start message
/// and no script is checked, so none of their headings is written either. In this
/// order: a list that does not fit in memory (`load` runs out; what it took is given
/// back), a list whose reading failed part-way, a list saved as UTF-8 or UTF-16 (see
/// SavedEncodingTest).
int RunCheck(const std::vector<std::string>& args, const PathSyntax& syntax, FileOpener& files,
             console::Console& out, const CheckRule& rule = CheckRule{});

}  // namespace check
