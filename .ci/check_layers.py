#!/usr/bin/env python3
"""Fails, naming the file, the line and the include, where src/ breaks its layers:

- src/console/ includes only the C++ standard library and its own headers;
- src/check/ includes the standard library, its own headers and src/console/, never
  src/platform/ nor anything of the system, and has no #ifdef (but one question to the
  compiler, COMPILER_CAPABILITY, which no system difference hides behind);
- the engine, src/check/engine/, is reached from the rest of src/check/ only through
  engine/matcher.h and engine/word_matcher.h, and itself takes from src/check/ only the
  shared pieces (ENGINE_USES);
- src/platform/ includes the standard library, the system's headers and its own,
  nothing of the check or the console;
- only the programs' entry points (src/main.cc, src/*_main.cc) and src/system_io.h join
  them.
"""

import os
import re
import sys

# The headers of the C++17 standard library, the C ones in their <cname> form.
STANDARD = set("""
algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt complex condition_variable csetjmp csignal
cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution filesystem forward_list fstream functional future initializer_list
iomanip ios iosfwd iostream istream iterator limits list locale map memory
memory_resource mutex new numeric optional ostream queue random ratio regex
scoped_allocator set shared_mutex sstream stack stdexcept streambuf string string_view
system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
utility valarray variant vector
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CONDITIONAL = re.compile(r"^\s*#\s*(ifdef|ifndef|if|elif)\b")
# What src/check/ may ask the compiler, as it asks no system: whether it has an arithmetic
# type wider than the build's words (the 64-bit builds' 128-bit product). The code must
# give the same values either way.
COMPILER_CAPABILITY = re.compile(r"^\s*#\s*if\s+defined\(__SIZEOF_INT128__\)\s*$")

# Per layer: which quoted folders it may include, whether system headers are allowed,
# whether conditional compilation is allowed.
LAYERS = {
    "console": ({"console"}, False, True),
    "check": ({"check", "console"}, False, False),
    "platform": ({"platform"}, True, True),
}
JOINERS = {"main.cc", "system_io.h"}

# The engine's doors (the loose rule's matcher and the word rule's), and what of the rest
# of check/ the engine may use.
ENGINE_DOORS = {"check/engine/matcher.h", "check/engine/word_matcher.h"}
ENGINE_USES = {"check/byte_search.h", "check/line_decision.h", "check/picture_list.h",
               "check/shift_jis.h"}


def engine_problem(relative, header):
    """Why `relative` (under src/) may not include `header`, or None."""
    if not relative.startswith("check/") or not header.startswith("check/"):
        return None
    inside = relative.startswith("check/engine/")
    if inside and not header.startswith("check/engine/") and header not in ENGINE_USES:
        return f"the engine takes from check/ only {sorted(ENGINE_USES)}"
    if not inside and header.startswith("check/engine/") and header not in ENGINE_DOORS:
        return f"check/ reaches the engine only through {sorted(ENGINE_DOORS)}"
    return None


def problems(root):
    src = os.path.join(root, "src")
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith((".h", ".cc")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            layer = relative.split("/")[0] if "/" in relative else None
            if layer is None and (name in JOINERS or name.endswith("_main.cc")):
                continue
            if layer not in LAYERS:
                yield f"src/{relative}: a file outside the layers {sorted(LAYERS)}"
                continue
            allowed, system, conditional = LAYERS[layer]
            with open(path, encoding="utf-8") as f:
                for number, text in enumerate(f, 1):
                    where = f"src/{relative}:{number}: {text.strip()}"
                    if (not conditional and CONDITIONAL.match(text) and "#pragma" not in text
                            and not COMPILER_CAPABILITY.match(text)):
                        yield f"{where}: no conditional compilation in src/{layer}/"
                    m = INCLUDE.match(text)
                    if not m:
                        continue
                    kind, header = m.groups()
                    if kind == '"':
                        top = header.split("/")[0] if "/" in header else None
                        if top not in allowed:
                            yield f"{where}: src/{layer}/ may include only {sorted(allowed)}"
                        why = engine_problem(relative, header)
                        if why:
                            yield f"{where}: {why}"
                    elif header not in STANDARD and not system:
                        yield f"{where}: src/{layer}/ includes only the standard library"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = list(problems(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) break the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
