#!/usr/bin/env python3
"""check_exports.py: the shared library exports exactly the functions of
exports/exports.list, and kavrel.h declares no function the list lacks.

usage: check_exports.py LIBRARY LIST HEADER
Exit status 1 with one line per difference when they disagree."""
import re
import subprocess
import sys

# Nothing the toolchain adds needs filtering: the version script's "local: *"
# also hides what the sanitizers put into an instrumented library (the
# __odr_asan.* indicators of its globals) and the linker's section markers
# (_edata, _end, __bss_start), so the asan build exports exactly the list too.


def listed_names(path):
    names = []
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line:
            names.append(line.split()[1])
    return names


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
    library, list_file, header = sys.argv[1:4]
    listed = set(listed_names(list_file))
    declared = set(declared_names(header))
    exported = set(exported_names(library))
    problems = []
    problems += [f"exported but not in the list: {n}" for n in sorted(exported - listed)]
    problems += [f"in the list but not exported: {n}" for n in sorted(listed - exported)]
    problems += [f"declared in kavrel.h but not in the list: {n}" for n in sorted(declared - listed)]
    problems += [f"in the list but not declared in kavrel.h: {n}" for n in sorted(listed - declared)]
    for p in problems:
        print(p)
    if not declared:
        print("no KAVREL_API declaration found in", header)
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
