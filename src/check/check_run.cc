#include "check/check_run.h"

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#include "check/engine/matcher.h"
#include "check/engine/word_matcher.h"
#include "check/picture_list.h"
#include "check/saved_encoding.h"
#include "check/script_scan.h"
#include "console/messages.h"

namespace check {

namespace {

constexpr std::string_view kTextFileMarker = ".txt";

void CheckScript(const std::vector<std::string>& args, std::size_t index, const PathSyntax& syntax,
                 LineDecision& decision, FileOpener& files, console::Console& out) {
  out.WriteText(FileHeading(args[index], syntax));
  out.EndLine();
  ScanScriptArgument(args, index, syntax, decision, files, out);
}

// What loading the list came to: a way to decide lines, or the message that stands in
// for the whole check.
struct LoadedList {
  std::unique_ptr<LineDecision> decision;  // null when `problem` is set
  std::string_view problem;
};

// What `load` makes of the list file, or null when the list does not fit in memory. By
// then the stack has given back all that loading took, so the run can go on to its
// closing and wait.
std::unique_ptr<LineDecision> LoadOrNull(TextReader& text, DecisionLoader load) {
  try {
    return load(text);
  } catch (const std::bad_alloc&) {
    // Out of memory while reading the tokens or building on them.
  } catch (const std::length_error&) {
    // A token or a table longer than a string or a vector can be: in a 32-bit build a
    // token of a few gigabytes gets here before the memory runs out.
  }
  return nullptr;
}

// The list as the check needs it. Part of a list, or a list in an encoding that no
// script line can match, would report registered lines: then no script is checked.
// The encoding is told from the bytes that loading reads, as it reads them.
LoadedList LoadForCheck(ByteSource& list_file, DecisionLoader load) {
  SavedEncodingTest encoding;
  TextReader text(list_file, &encoding);
  std::unique_ptr<LineDecision> decision = LoadOrNull(text, load);
  if (!decision) {
    return {nullptr, console::kListTooLarge};
  }
  if (text.faulted()) {
    return {nullptr, console::kListIncomplete};
  }
  switch (encoding.result()) {
    case SavedEncoding::kUtf8:
      return {nullptr, console::kListSavedAsUtf8};
    case SavedEncoding::kUtf16:
      return {nullptr, console::kListSavedAsUtf16};
    case SavedEncoding::kShiftJis:
      break;
  }
  return {std::move(decision), {}};
}

// The list's entries streamed straight into the builder of `Decision`: the table of
// entries is never held whole, each entry goes into the index as it is read.
template <typename Decision>
std::unique_ptr<LineDecision> LoadInto(TextReader& list) {
  typename Decision::Builder entries;
  ListReader reader(list);
  ListReader::Batch tokens;
  while (const std::size_t count = reader.Next(tokens)) {
    entries.Add(tokens, count);
  }
  return std::make_unique<Decision>(std::move(entries));
}

}  // namespace

std::optional<std::size_t> FindLastSeparator(std::string_view path, const PathSyntax& syntax) {
  // A byte's role depends on every byte before it (a second byte may also be a valid
  // first byte), so the path is walked from its start, not searched from its end.
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(path[i]);
    if (syntax.is_lead_byte != nullptr && syntax.is_lead_byte(byte) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == syntax.separator) {
      last = i;
    }
  }
  return last;
}

std::string_view FileHeading(std::string_view path, const PathSyntax& syntax) {
  std::optional<std::size_t> last = FindLastSeparator(path, syntax);
  return last ? path.substr(*last + 1) : path;
}

void ScanScriptArgument(const std::vector<std::string>& args, std::size_t index,
                        const PathSyntax& syntax, LineDecision& decision, FileOpener& files,
                        console::Console& out) {
  const std::string& path = args[index];
  // Only the file's own name counts: a ".txt" in a directory name does not.
  if (FileHeading(path, syntax).find(kTextFileMarker) == std::string_view::npos) {
    out.WriteText(console::kNotText);
    out.EndLine();
    return;
  }
  // By the argument, not by the shown bytes: those may have lost characters.
  std::unique_ptr<ByteSource> file = files.OpenArgument(index);
  if (!file) {
    out.WriteText(console::kIndent);
    out.WriteText(path);
    out.WriteText(console::kFileMissingSuffix);
    out.EndLine();
    return;
  }
  TextReader text(*file);
  ScanScript(text, decision, out);
}

std::unique_ptr<LineDecision> LoadMatcher(TextReader& list) { return LoadInto<Matcher>(list); }

std::unique_ptr<LineDecision> LoadWordMatcher(TextReader& list) {
  return LoadInto<WordMatcher>(list);
}

int RunCheck(const std::vector<std::string>& args, const PathSyntax& syntax, FileOpener& files,
             console::Console& out, const CheckRule& rule) {
  // Held until the very end: in the no-files outcome the list stays open, unread.
  std::unique_ptr<ByteSource> list_file = files.OpenBesideProgram(kListFileName);
  if (!list_file) {
    out.WriteText(console::kListMissing);
    out.EndLine();
  } else if (args.size() < 2) {
    out.WriteText(console::kNoFiles);
    out.EndLine();
  } else {
    out.WriteText(rule.start);
    out.EndLine();
    out.EndLine();
    LoadedList list = LoadForCheck(*list_file, rule.load);
    list_file.reset();
    if (!list.decision) {
      out.WriteText(list.problem);
      out.EndLine();
    } else {
      for (std::size_t i = 1; i < args.size(); ++i) {
        CheckScript(args, i, syntax, *list.decision, files, out);
      }
    }
  }
  out.WriteClosing();
  out.WaitForKey();
  return 0;
}

}  // namespace check
