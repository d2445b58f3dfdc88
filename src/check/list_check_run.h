// The list check from start to exit: read list.txt, find what will make the tool's
// report wrong, say it.
#pragma once

#include <string>
#include <vector>

#include "check/check_run.h"
#include "console/console.h"

namespace check {

/// The whole run of the list check. `args` are as for RunCheck: `args[0]` names the
/// program, the others are scripts (files dropped on it), read only to find the
/// entries that none of their display lines matches.
///
/// Writes the start message and an empty line, then either one problem that stops the
/// check (list.txt missing, too large for memory, not read to its end, or saved as
/// UTF-8 or UTF-16, in that order of precedence as the tool has them; each with what to
/// do), or the findings, each kind a group of report lines under a line that says
/// what it is and what to do, in this order: lines of other than three tokens (with
/// where the grouping goes off), tokens left over at the end, an empty list, entries
/// registered twice, tokens with separators the list does not know, tokens that hold
/// another token of their field; with scripts, the scripts not read whole and the
/// entries no display line matches. A group ends with an empty line; with no group,
/// one line says that nothing was found. Last the counts of entries, characters, poses
/// and expressions, then the tool's closing, and waits for one key. Returns 0.
int RunListCheck(const std::vector<std::string>& args, const PathSyntax& syntax, FileOpener& files,
                 console::Console& out);

}  // namespace check
