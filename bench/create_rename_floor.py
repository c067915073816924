#!/usr/bin/env python3
"""The least a safe rating run of a folder's sidecars must ask of its file
system: for every sidecar NAME.xmp in FOLDER, create a new hidden file beside
it and rename that over it, THREADS at a time (default 16). No reading, no
flushing, no checking: a floor to hold a run against, not a way to rate.

    create_rename_floor.py FOLDER [THREADS]
"""
import concurrent.futures
import os
import sys


def replace(folder, name):
    temporary = os.path.join(folder, "." + name + ".floor.tmp")
    os.close(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
    return temporary


def main():
    folder = sys.argv[1]
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    names = sorted(n for n in os.listdir(folder) if n.endswith(".xmp") and not n.startswith("."))
    if not names:
        sys.exit("create_rename_floor.py: no sidecars in " + folder)
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        temporaries = list(pool.map(lambda name: replace(folder, name), names))
        list(pool.map(lambda pair: os.rename(pair[0], os.path.join(folder, pair[1])),
                      zip(temporaries, names)))


main()
