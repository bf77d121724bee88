#!/usr/bin/env python3
"""check_exports.py: the shared library exports exactly the functions of
exports/exports.list, kavrel.h declares no function the list lacks, and an
exported function is defined in exports/ unless the list names its home.

usage: check_exports.py LIBRARY LIST HEADER SOURCE_DIR [OBJECTS]
OBJECTS, when given, are the core's object files joined by '|': outside
exports/ they may refer to no exported name but those the list gives a home
(the core calls its own C++ names; the exports wrap them).
Exit status 1 with one line per difference when they disagree."""
import pathlib
import re
import subprocess
import sys

# Nothing the toolchain adds needs filtering: the version script's "local: *"
# also hides what the sanitizers put into an instrumented library (the
# __odr_asan.* indicators of its globals) and the linker's section markers
# (_edata, _end, __bss_start), so the asan build exports exactly the list too.


def listed(path):
    """name -> its home (a source file) when the list gives one, else None."""
    names = {}
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line:
            home = re.search(r"\bhome=([^;\s]+)", line)
            names[line.split()[1]] = home.group(1) if home else None
    return names


def defined_homes(source_dir):
    """name -> the source file outside exports/ that defines it with KAVREL_API."""
    homes = {}
    root = pathlib.Path(source_dir)
    for area in ("base", "vars", "kernel", "present", "imaging", "media", "system", "platform"):
        for src in sorted((root / area).rglob("*.cpp")):
            text = src.read_text(encoding="utf-8", errors="replace")
            for m in re.finditer(r"\bKAVREL_API\b[^;{]*?\b(\w+)\s*\([^;]*?\)\s*\{", text, flags=re.S):
                homes[m.group(1)] = src.relative_to(root).as_posix()
    return homes


def declared_names(path):
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return [re.findall(r"[A-Za-z_]\w*", m.group(1))[-1]
            for m in re.finditer(r"\bKAVREL_API\b(.*?)\(", text, flags=re.S)]


def exported_names(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                         capture_output=True, text=True).stdout
    names = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            names.append(parts[2].split("@", 1)[0])
    return names


def main():
    library, list_file, header, source_dir = sys.argv[1:5]
    homes = listed(list_file)
    listed_names = set(homes)
    declared = set(declared_names(header))
    exported = set(exported_names(library))
    problems = []
    problems += [f"exported but not in the list: {n}" for n in sorted(exported - listed_names)]
    problems += [f"in the list but not exported: {n}" for n in sorted(listed_names - exported)]
    problems += [f"declared in kavrel.h but not in the list: {n}" for n in sorted(declared - listed_names)]
    problems += [f"in the list but not declared in kavrel.h: {n}" for n in sorted(listed_names - declared)]
    found = defined_homes(source_dir)
    for name in sorted(set(found) | {n for n, h in homes.items() if h}):
        if found.get(name) != homes.get(name):
            problems.append(f"{name}: defined in {found.get(name, 'exports/')}, the list says "
                            f"{homes.get(name) or 'exports/'}")
    if len(sys.argv) > 5 and sys.argv[5]:
        exported_here = {n for n, h in homes.items() if not h}
        for obj in sys.argv[5].split("|"):
            if "/exports/" in obj.replace("\\", "/"):
                continue
            out = subprocess.run(["nm", "-u", obj], check=True, capture_output=True, text=True).stdout
            for line in out.splitlines():
                name = line.split()[-1].split("@", 1)[0]
                if name in exported_here:
                    problems.append(f"{pathlib.Path(obj).name}: the core calls the export {name}; "
                                    f"call its C++ name")
    for p in problems:
        print(p)
    if not declared:
        print("no KAVREL_API declaration found in", header)
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
