#!/usr/bin/env python3
"""check_needed.py: the shared library neither links nor calls by name the
libraries the core opens on first use, so loading it stays quick (a run that
shows no window, plays no movie and prints nothing loads none of them) and
no call bypasses the tables their functions are reached through.

usage: check_needed.py LIBRARY OPENED_FILE...
Exit status 1 with one line per such library among its NEEDED entries and
per function of one that it leaves undefined."""
import os
import re
import subprocess
import sys


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def main():
    library, opened = sys.argv[1], sys.argv[2:]
    needed = re.findall(r"^\s*NEEDED\s+(\S+)", run("objdump", "-p", library), flags=re.M)
    if not needed:
        print(f"{library}: no NEEDED entries read")
        return 1
    undefined = {line.split()[-1].split("@", 1)[0] for line in run("nm", "-D", "--undefined-only", library).splitlines()
                 if line.strip()}
    faults = []
    for path in opened:
        name = os.path.basename(path)
        if name in needed:
            faults.append(f"{library} links {name}, which the core opens when first used")
        if not os.path.exists(path):
            continue
        exported = {line.split()[-1].split("@", 1)[0]
                    for line in run("nm", "-D", "--defined-only", path).splitlines() if line.strip()}
        for symbol in sorted(undefined & exported):
            faults.append(f"{library} calls {symbol} of {name} by name, not through its table")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(needed)} libraries linked, none of the {len(opened)} opened on first use, none called by name")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
