#!/usr/bin/env python3
"""Checks that #include lines follow the layers of the core.

    base <- vars <- kernel <- present, imaging, media, system <- exports, host

A file may include its own layer, the layers below it, the other areas of
its own level, the platform
interface (platform/) and the public headers (include/).  platform/ is the
seam to the operating system: it includes nothing of the core, and only it
includes operating-system and media-library headers.  Besides the
layering, no two units (a header and its source file) may include each
other through any chain of includes.

Usage: check_layers.py [SOURCE_ROOT]; exits 1 and lists every fault.
"""
import os
import re
import sys

RANK = {"base": 0, "vars": 1, "kernel": 2,
        "present": 3, "imaging": 3, "media": 3, "system": 3,
        "exports": 4, "host": 4}
CHECKED = list(RANK) + ["platform"]
PUBLIC = {"kavrel.h", "kavrel_export.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
# Operating-system and media-library headers: only platform/ may include them.
OS_HEADERS = re.compile(r'^(unistd|strings|fcntl|dlfcn|pthread|signal|dirent|poll|spawn|termios|'
                        r'windows|winbase|mmsystem|sched|sys/.*|SDL2?/.*|SDL.*|ft2build|freetype/.*|'
                        r'fontconfig/.*|cairo.*|cups/.*|fluidsynth.*|sndfile.*|samplerate|'
                        r'libav.*/.*|libsw.*/.*|X11/.*|png|pngconf|zlib)(\.h)?$')


def layer_of(path):
    return path.split("/", 1)[0] if "/" in path else None


def allowed(src_layer, target):
    if target in PUBLIC:
        return True
    # The runner shares the tools' command-line code, which is outside the
    # core and uses nothing of it.
    if src_layer == "host" and target.startswith("tools/common/"):
        return True
    tl = layer_of(target)
    if src_layer == "platform":
        return tl == "platform"
    if tl == "platform":
        return True
    if tl not in RANK:
        return False
    # The areas of one level may use each other; the cycle check below keeps
    # that from turning into a tangle.
    return RANK[tl] <= RANK[src_layer]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    faults = []
    edges = {}
    for top in CHECKED:
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                unit = os.path.splitext(path)[0]
                if top not in ("platform", "exports", "host"):
                    for header in SYSTEM_INCLUDE.findall(text):
                        if OS_HEADERS.match(header):
                            faults.append(f"{path}: includes <{header}>, an operating-system header "
                                          "(only platform/ may)")
                for target in INCLUDE.findall(text):
                    if not allowed(top, target):
                        faults.append(f"{path}: includes {target}, which is above {top}/")
                    if target in PUBLIC:
                        continue
                    tunit = os.path.splitext(target)[0]
                    if tunit != unit:
                        edges.setdefault(unit, set()).add(tunit)
    # Cycles between units: strongly connected components of the include graph.
    index, low, stack, on, comps = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    for comp in comps:
        faults.append("units include each other: " + ", ".join(comp))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include faults")
        return 1
    print("includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
