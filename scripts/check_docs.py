#!/usr/bin/env python3
"""check_docs.py: runs the examples of the manual in docs/ and checks that the
language reference names every command word the runtime knows.

Fenced blocks are marked by their info string:

  ```par runnable [name=F]  a PAR file run with `kavrel exec` in a scratch folder
                           (named F, else after its place in the document);
  ```output [status=N]     the next block: its expected standard output (and
                           exit status, 0 unless given)
  ```LANG file=PATH        a file written into the document's scratch folder
                           (PATH relative to it) before later blocks run
  ```sh runnable           shell commands run with bash in that folder, with
                           kavrel and the tools on PATH; the next output block
                           holds standard output and standard error together
  ```c runnable            a host program compiled against the library and run
                           in that folder; the next output block is its output

Every command of kernel/command_table.cpp must have a heading (a line starting
with '#') in docs/language.md that names it in backticks, and exactly the
commands that still raise "not available yet" carry that mark in their heading.

--update rewrites the output blocks with what the runtime printed (review the
difference before committing it).
"""
import argparse
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(.*)$")


def blocks(text):
    """Yields (info, body, start, end) for each fenced block; start and end
    are the offsets of the body in text."""
    lines = text.splitlines(keepends=True)
    pos = 0
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i].rstrip("\n"))
        if not m:
            pos += len(lines[i])
            i += 1
            continue
        info = m.group(1).strip()
        pos += len(lines[i])
        start = pos
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            pos += len(lines[i])
            i += 1
        end = pos
        yield info, text[start:end], start, end
        if i < len(lines):
            pos += len(lines[i])
        i += 1


def attrs(info):
    words = info.split()
    lang = words[0] if words else ""
    flags = {w for w in words[1:] if "=" not in w}
    values = dict(w.split("=", 1) for w in words[1:] if "=" in w)
    return lang, flags, values


def run_doc(path, args, failures, updates):
    text = open(path, encoding="utf-8").read()
    found = list(blocks(text))
    scratch = tempfile.mkdtemp(prefix="kavrel-docs-")
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join(args.bin_dirs + [env.get("PATH", "")])
    env.pop("KAVREL_DIAGNOSTICS", None)
    env["XDG_CONFIG_HOME"] = os.path.join(scratch, ".config")
    env["XDG_DATA_HOME"] = os.path.join(scratch, ".local")
    count = 0
    for n, (info, body, _, _) in enumerate(found):
        lang, flags, values = attrs(info)
        if "file" in values:
            target = os.path.join(scratch, values["file"])
            os.makedirs(os.path.dirname(target), exist_ok=True)
            # PAR files are written with CR LF, as the guide recommends.
            data = body.replace("\n", "\r\n") if lang == "par" else body
            with open(target, "w", encoding="latin-1", newline="") as f:
                f.write(data)
        if "runnable" not in flags:
            continue
        line = text.count("\n", 0, found[n][2])
        where = f"{os.path.basename(path)}:{line}"
        if n + 1 >= len(found) or attrs(found[n + 1][0])[0] != "output":
            failures.append(f"{where}: a runnable block without an output block after it")
            continue
        out_info, expected, out_start, out_end = found[n + 1]
        expected_status = int(attrs(out_info)[2].get("status", "0"))
        try:
            actual, status = run_block(lang, body, scratch, env, args, n, values.get("name"))
        except subprocess.TimeoutExpired:
            failures.append(f"{where}: timed out")
            continue
        except RuntimeError as e:
            failures.append(f"{where}: {e}")
            continue
        count += 1
        if actual != expected or status != expected_status:
            if args.update:
                updates.append((out_start, out_end, actual))
            failures.append(f"{where}: {lang} example differs (status {status}, expected {expected_status})\n"
                            f"--- expected:\n{expected}--- actual:\n{actual}")
    if args.update and updates:
        for start, end, actual in sorted(updates, reverse=True):
            text = text[:start] + actual + text[end:]
        open(path, "w", encoding="utf-8").write(text)
        updates.clear()
    return count


def run_block(lang, body, scratch, env, args, n, name):
    if lang == "par":
        name = name or f"example{n}.par"
        with open(os.path.join(scratch, name), "w", encoding="latin-1", newline="") as f:
            f.write(body.replace("\n", "\r\n"))
        r = subprocess.run([args.kavrel, "exec", name], cwd=scratch, env=env, capture_output=True, timeout=60)
        return r.stdout.decode("latin-1"), r.returncode
    if lang == "sh":
        r = subprocess.run(["bash", "-e", "-c", body], cwd=scratch, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=120)
        return r.stdout.decode("latin-1"), r.returncode
    if lang == "c":
        source = os.path.join(scratch, f"host{n}.c")
        program = os.path.join(scratch, f"host{n}")
        with open(source, "w", encoding="utf-8") as f:
            f.write(body)
        cc = shlex.split(args.cc) + [source, "-o", program, "-I", args.include, "-L", args.libdir,
                                     "-lkvrlkern", "-Wl,-rpath," + args.libdir] + shlex.split(args.cflags)
        c = subprocess.run(cc, capture_output=True, text=True)
        if c.returncode != 0:
            raise RuntimeError(f"the host program does not compile:\n{c.stderr}")
        r = subprocess.run([program], cwd=scratch, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=60)
        return r.stdout.decode("latin-1"), r.returncode
    raise RuntimeError(f"no way to run a '{lang}' block")


def command_words(table):
    src = open(table, encoding="utf-8").read()
    families = set(re.findall(r'constexpr Family \w+ = \{"([^"]+)"', src))
    names = set(re.findall(r'\{"[^"]*", (?:true|false), \{"([^"]+)"\}', src))
    return sorted(names - families)


def not_available(kavrel, word, scratch):
    path = os.path.join(scratch, re.sub(r"\W", "_", word) + ".par")
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(word + "\r\n")
    r = subprocess.run([kavrel, "exec", os.path.basename(path)], cwd=scratch, capture_output=True, timeout=60)
    return b"is not available yet" in r.stdout + r.stderr


def check_reference(language, table, kavrel, failures):
    words = command_words(table)
    headings = [l for l in open(language, encoding="utf-8").read().splitlines() if l.startswith("#")]
    named = {}
    for h in headings:
        for w in re.findall(r"`([^`]+)`", h):
            named[w] = "not available yet" in h
    scratch = tempfile.mkdtemp(prefix="kavrel-words-")
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        unbuilt = dict(zip(words, pool.map(lambda w: not_available(kavrel, w, scratch), words)))
    for w in words:
        if w not in named:
            failures.append(f"language.md: no heading names the command `{w}`")
        elif named[w] != unbuilt[w]:
            state = "raises" if unbuilt[w] else "no longer raises"
            failures.append(f"language.md: `{w}` {state} \"not available yet\"; its heading says otherwise")
    return len(words)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--kavrel", required=True)
    p.add_argument("--bin-dir", dest="bin_dirs", action="append", default=[])
    p.add_argument("--cc", default="cc")
    p.add_argument("--cflags", default="")
    p.add_argument("--include", required=True)
    p.add_argument("--libdir", required=True)
    p.add_argument("--command-table", required=True)
    p.add_argument("--update", action="store_true")
    p.add_argument("docs", nargs="+")
    args = p.parse_args()
    args.kavrel = os.path.abspath(args.kavrel)
    args.bin_dirs = [os.path.abspath(d) for d in args.bin_dirs]
    args.libdir = os.path.abspath(args.libdir)
    args.include = os.path.abspath(args.include)
    failures = []
    total = 0
    for doc in args.docs:
        total += run_doc(doc, args, failures, [])
    language = [d for d in args.docs if os.path.basename(d) == "language.md"]
    if language:
        check_reference(language[0], args.command_table, args.kavrel, failures)
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{total} examples run, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
