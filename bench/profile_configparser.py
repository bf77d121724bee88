#!/usr/bin/env python3
"""Reads 1 000 keys from a 5 000-line profile file with configparser: the
comparison figure for system_bench's BM_ProfileRead1000Keys (same file
layout, same number of keys; parsing included, as our reader checks and
uses its index on every read)."""
import configparser
import os
import random
import tempfile
import time

with tempfile.TemporaryDirectory() as d:
    path = os.path.join(d, "big.ini")
    with open(path, "w", newline="") as f:
        for s in range(50):
            f.write("[Section%d]\r\n" % s)
            for k in range(99):
                f.write("Key%d=value %d.%d\r\n" % (k, s, k))
    rnd = random.Random(7)
    keys = [("Section%d" % rnd.randrange(50), "key%d" % rnd.randrange(99)) for _ in range(1000)]
    runs = 20
    start = time.perf_counter()
    for _ in range(runs):
        parser = configparser.ConfigParser(interpolation=None)
        parser.read(path)
        for section, key in keys:
            parser.get(section, key)
    elapsed = (time.perf_counter() - start) / runs
    print("configparser: 1000 keys from 5000 lines in %.2f ms" % (elapsed * 1000))
