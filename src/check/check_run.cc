#include "check/check_run.h"

#include <utility>

#include "check/matcher.h"
#include "check/picture_list.h"
#include "check/script_scan.h"
#include "console/messages.h"

namespace check {

namespace {

constexpr std::string_view kListFileName = "list.txt";
constexpr std::string_view kTextFileMarker = ".txt";

void CheckScript(const std::string& path, char separator, Matcher& matcher, FileOpener& files,
                 console::Console& out) {
  std::string_view heading = FileHeading(path, separator);
  out.WriteText(heading);
  out.EndLine();
  // Only the file's own name counts: a ".txt" in a directory name does not.
  if (heading.find(kTextFileMarker) == std::string_view::npos) {
    out.WriteText(console::kNotText);
    out.EndLine();
    return;
  }
  std::unique_ptr<ByteSource> file = files.Open(path);
  if (!file) {
    out.WriteText(console::kIndent);
    out.WriteText(path);
    out.WriteText(console::kFileMissingSuffix);
    out.EndLine();
    return;
  }
  TextReader text(*file, CarriageReturns::kKeepBeforeLineFeed);
  ScanScript(text, matcher, out);
}

}  // namespace

std::optional<std::size_t> FindLastByte(std::string_view bytes, char value) {
  std::size_t position = bytes.rfind(value);
  if (position == std::string_view::npos) {
    return std::nullopt;
  }
  return position;
}

std::string ProgramDirectory(std::string_view program_path, char separator) {
  std::optional<std::size_t> last = FindLastByte(program_path, separator);
  return std::string(program_path.substr(0, last.value_or(0)));
}

std::string_view FileHeading(std::string_view path, char separator) {
  std::optional<std::size_t> last = FindLastByte(path, separator);
  return last ? path.substr(*last + 1) : path;
}

int RunCheck(const std::vector<std::string>& args, char separator, FileOpener& files,
             console::Console& out) {
  std::string list_path = ProgramDirectory(args.empty() ? "" : args[0], separator);
  list_path += separator;
  list_path += kListFileName;
  // Held until the very end: in the no-files outcome the list stays open, unread.
  std::unique_ptr<ByteSource> list_file = files.Open(list_path);
  if (!list_file) {
    out.WriteText(console::kListMissing);
    out.EndLine();
  } else if (args.size() < 2) {
    out.WriteText(console::kNoFiles);
    out.EndLine();
  } else {
    out.WriteText(console::kStart);
    out.EndLine();
    out.EndLine();
    // The list goes straight into the matcher, built once for all scripts: the table
    // of entries is never held whole.
    Matcher::Builder entries;
    {
      TextReader text(*list_file);
      ReadEntries(text, [&entries](const StringList& entry) { entries.Add(entry); });
    }
    list_file.reset();
    Matcher matcher(std::move(entries));
    for (std::size_t i = 1; i < args.size(); ++i) {
      CheckScript(args[i], separator, matcher, files, out);
    }
  }
  out.WriteClosing();
  out.WaitForKey();
  return 0;
}

}  // namespace check
