// Every fixed text the tool prints, as the exact Shift-JIS bytes that go out.
#pragma once

#include <string_view>

namespace console {

using namespace std::string_view_literals;

/// 立ち絵リストがみつかりません (list.txt is not next to the program)
inline constexpr std::string_view kListMissing =
    "\x97\xA7\x82\xBF\x8A\x47\x83\x8A\x83\x58\x83\x67\x82\xAA\x82\xDD\x82\xC2\x82\xA9"
    "\x82\xE8\x82\xDC\x82\xB9\x82\xF1"sv;

/// 立ち絵リストが大きすぎて読み込めません (list.txt does not fit in memory; no script is checked)
inline constexpr std::string_view kListTooLarge =
    "\x97\xA7\x82\xBF\x8A\x47\x83\x8A\x83\x58\x83\x67\x82\xAA\x91\xE5\x82\xAB\x82\xB7"
    "\x82\xAC\x82\xC4\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1"sv;

/// 読み込むファイルがひとつもありません (no script file was given)
inline constexpr std::string_view kNoFiles =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDE\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xD0"
    "\x82\xC6\x82\xC2\x82\xE0\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"sv;

/// 立ち絵チェックを開始します (the check starts)
inline constexpr std::string_view kStart =
    "\x97\xA7\x82\xBF\x8A\x47\x83\x60\x83\x46\x83\x62\x83\x4E\x82\xF0\x8A\x4A\x8E\x6E"
    "\x82\xB5\x82\xDC\x82\xB7"sv;

/// "  テキストファイルではありません" (the name holds no ".txt"), with its own indent
inline constexpr std::string_view kNotText =
    "\x20\x20\x83\x65\x83\x4C\x83\x58\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC5"
    "\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"sv;

/// が見つかりません, written after the path of a script file that does not open
inline constexpr std::string_view kFileMissingSuffix =
    "\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1"sv;

/// Two spaces before a report line and a file-missing line.
inline constexpr std::string_view kIndent = "  "sv;

/// Between the line number and the line text of a report line.
inline constexpr std::string_view kNumberSeparator = ":"sv;

/// Enterキーを押すと終了します (press Enter to quit)
inline constexpr std::string_view kClosingPrompt =
    "Enter\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB7\x82\xC6\x8F\x49\x97\xB9\x82\xB5\x82\xDC"
    "\x82\xB7"sv;

}  // namespace console
