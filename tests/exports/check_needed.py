#!/usr/bin/env python3
"""check_needed.py: the shared library does not link the libraries the core
opens on first use, so loading it stays quick (a run that shows no window,
plays no movie and prints nothing loads none of them).

usage: check_needed.py LIBRARY SONAME...
Exit status 1 with one line per such library found among its NEEDED entries."""
import re
import subprocess
import sys


def main():
    library, opened = sys.argv[1], set(sys.argv[2:])
    dump = subprocess.run(["objdump", "-p", library], check=True, capture_output=True, text=True).stdout
    needed = re.findall(r"^\s*NEEDED\s+(\S+)", dump, flags=re.M)
    if not needed:
        print(f"{library}: no NEEDED entries read")
        return 1
    faults = [name for name in needed if name in opened]
    for name in faults:
        print(f"{library} links {name}, which the core opens when first used")
    if not faults:
        print(f"{len(needed)} libraries linked, none of the {len(opened)} opened on first use")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
