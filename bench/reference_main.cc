// standcheck_reference: the check done the plain way, for comparing outputs with the
// tool on benchmark corpora. Same arguments, list.txt next to the program, same output
// bytes; but the list is held as a table, lines come one by one from a reader that
// drops every CR, the markers are plain substring searches and every entry is tried in
// list order (MatchesAnyEntry). Slow at large lists by design; never shipped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_run.h"
#include "check/matcher.h"
#include "check/picture_list.h"
#include "check/script_scan.h"
#include "console/console.h"
#include "console/messages.h"
#include "platform/platform.h"
#include "system_io.h"

namespace {

void Scan(check::TextReader& text, const check::PictureList& list, console::Console& out) {
  check::LineReader lines(text);
  std::int64_t number = 0;
  std::string_view line;
  while (lines.Next(line)) {
    ++number;
    if (line.find(check::kEraseMarker) != std::string_view::npos ||
        line.find(check::kDisplayMarker) == std::string_view::npos ||
        check::MatchesAnyEntry(line, list)) {
      continue;
    }
    out.WriteText(console::kIndent);
    out.WriteNumber(number);
    out.WriteText(console::kNumberSeparator);
    out.WriteText(line);
    out.EndLine();
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitProcess();
  const check::PathSyntax syntax = system_io::SystemPathSyntax();
  system_io::SystemFiles files(platform::ExecutablePath(argc > 0 ? argv[0] : nullptr),
                               std::vector<platform::NativeName>(argv, argv + argc));
  system_io::SystemTerminal terminal;
  console::Console out(terminal);
  std::unique_ptr<check::ByteSource> list_file = files.OpenBesideProgram("list.txt");
  if (!list_file) {
    out.WriteText(console::kListMissing);
    out.EndLine();
  } else if (argc < 2) {
    out.WriteText(console::kNoFiles);
    out.EndLine();
  } else {
    out.WriteText(console::kStart);
    out.EndLine();
    out.EndLine();
    check::PictureList list;
    {
      check::TextReader text(*list_file);
      list = check::LoadList(text);
    }
    list_file.reset();
    for (int i = 1; i < argc; ++i) {
      const std::string path = argv[i];
      std::string_view heading = check::FileHeading(path, syntax);
      out.WriteText(heading);
      out.EndLine();
      if (heading.find(".txt") == std::string_view::npos) {
        out.WriteText(console::kNotText);
        out.EndLine();
        continue;
      }
      std::unique_ptr<check::ByteSource> file = files.OpenArgument(static_cast<std::size_t>(i));
      if (!file) {
        out.WriteText(console::kIndent);
        out.WriteText(path);
        out.WriteText(console::kFileMissingSuffix);
        out.EndLine();
        continue;
      }
      check::TextReader text(*file);
      Scan(text, list, out);
    }
  }
  out.WriteClosing();
  out.WaitForKey();
  return 0;
}
