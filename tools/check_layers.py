#!/usr/bin/env python3
"""Checks that the source tree keeps its layers.

Each folder of src/ is one library; a library may use only the ones below it:

    base < terminal < toolkit < files < directory < screen < help < editor
         < commands < app

host/ is the only POSIX code (the terminfo library's headers included): it
sits above base/, terminal/ and toolkit/ (whose interfaces it implements)
and below app/; only app/, src/main.cpp and tools/ may use it. Fails, naming every offending line, when
  - an #include "..." under src/ (or tools/) reaches a folder its own may not use,
  - a file outside src/host/ includes a POSIX header or writes to a file
    descriptor or a standard stream itself,
  - a folder under src/ has no README.md, or no library of its own in
    CMakeLists.txt, or its library links one it may not use.

    check_layers.py [SOURCE_DIR]
"""
import pathlib
import re
import sys

ORDER = ["base", "terminal", "toolkit", "files", "directory", "screen", "help", "editor", "commands", "app"]

# What each folder may include, its own folder always allowed.
ALLOWED = {folder: set(ORDER[: i + 1]) for i, folder in enumerate(ORDER)}
ALLOWED["host"] = {"base", "terminal", "toolkit", "host"}
ALLOWED["app"] = set(ORDER) | {"host"}
# src/main.cpp builds the real host and runs the program.
MAIN_ALLOWED = {"app", "host"}
# The companion tools may use any library, the host's included.
TOOLS_ALLOWED = set(ORDER) | {"host"}

POSIX_HEADERS = re.compile(
    r"^(unistd|fcntl|termios|termio|signal|dirent|poll|pthread|dlfcn|ucontext|pty|utmp|"
    r"spawn|sched|semaphore|mqueue|aio|pwd|grp|glob|fnmatch|wordexp|libgen|strings|syslog|"
    r"netdb|ftw|langinfo|iconv|execinfo|link|regex|time|utime|sys/.*|netinet/.*|arpa/.*|"
    r"curses|ncurses|ncursesw/.*|term|termcap)\.h$")
# Output that bypasses the program's own layers: only host/ writes to a
# descriptor or a standard stream.
DIRECT_OUTPUT = re.compile(
    r"(::\s*(write|read|open|close)\s*\(|\b(f?printf|fputs|puts|fwrite|putchar|perror)\s*\(|"
    r"\bstd::(cout|cerr|clog)\b|\b(stdout|stderr)\b)")

QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>")


def code_only(line):
    """The line without its // comment and string literals."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def check_file(path, folder, allowed, problems, root):
    rel = path.relative_to(root)
    in_block_comment = False
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, 1):
        where = f"{rel}:{number}"
        quoted = QUOTED_INCLUDE.match(line)
        if quoted:
            target = quoted.group(1)
            target_folder = target.split("/", 1)[0] if "/" in target else folder
            if target_folder not in allowed:
                problems.append(f"{where}: {folder} may not include {target}")
            continue
        system = SYSTEM_INCLUDE.match(line)
        if system and folder not in ("host", "tools") and POSIX_HEADERS.match(system.group(1)):
            problems.append(f"{where}: POSIX header <{system.group(1)}> outside src/host/")
            continue
        if folder in ("host", "tools"):
            continue
        text = line
        if in_block_comment:
            if "*/" not in text:
                continue
            text = text.split("*/", 1)[1]
            in_block_comment = False
        if "/*" in text and "*/" not in text.split("/*", 1)[1]:
            in_block_comment = True
            text = text.split("/*", 1)[0]
        if DIRECT_OUTPUT.search(code_only(text)):
            problems.append(f"{where}: writes to a descriptor or stream outside src/host/")


def check_cmake(root, folders, problems):
    cmake = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    libraries = {}
    for m in re.finditer(r"drx_library\(\s*(\w+)\s+(\w+)(?:\s+DEPS\s+([^)]*))?\)", cmake):
        libraries[m.group(2)] = (m.group(1), (m.group(3) or "").split())
    for folder in folders:
        if folder not in libraries:
            problems.append(f"CMakeLists.txt: src/{folder}/ is no library of its own")
            continue
        name, deps = libraries[folder]
        if name != f"drx_{folder}":
            problems.append(f"CMakeLists.txt: src/{folder}/ is {name}, not drx_{folder}")
        for dep in deps:
            if not dep.startswith("drx_"):
                continue
            dep_folder = dep[len("drx_"):]
            if dep_folder not in ALLOWED.get(folder, set()):
                problems.append(f"CMakeLists.txt: {name} may not link {dep}")
    for folder in libraries:
        if folder not in folders:
            problems.append(f"CMakeLists.txt: the library of src/{folder}/ has no folder")
    if re.search(r"REMOVE_ITEM", cmake):
        problems.append("CMakeLists.txt: a library takes files out of a folder (REMOVE_ITEM)")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    src = root / "src"
    problems = []
    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    for folder in folders:
        if folder not in ALLOWED:
            problems.append(f"src/{folder}/: a folder the library order does not know")
            continue
        if not (src / folder / "README.md").is_file():
            problems.append(f"src/{folder}/: no README.md")
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        parts = path.relative_to(src).parts
        if len(parts) == 1:
            check_file(path, "main", MAIN_ALLOWED, problems, root)
        elif parts[0] in ALLOWED:
            check_file(path, parts[0], ALLOWED[parts[0]], problems, root)
    tools = root / "tools"
    for path in sorted(tools.glob("*.cpp")) + sorted(tools.glob("*.h")):
        check_file(path, "tools", TOOLS_ALLOWED, problems, root)
    check_cmake(root, folders, problems)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s)")
        return 1
    print(f"layers kept: {len(folders)} folders under src/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
