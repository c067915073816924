#!/usr/bin/env python3
"""Generate a realistic, empty-file RAW library for benchmarking the match.

Layout under OUT:
  raw/YYYY/MM/YYYY-MM-DD_<shoot>/   a few hundred pictures each: a RAW file,
                                    often an XMP sidecar, sometimes a JPEG
  raw/YYYY/MM/.../.thumbnails/      hidden folders that must not be entered
  raw/.Trash/                       a hidden folder at the top
  selects/                          a few thousand exported pictures, most
                                    with a RAW twin, some with -Edit or (2)
                                    additions, some without any twin

Every file is empty: the match reads names only. ENTRIES is the number of
entries below raw/ (files and folders, hidden ones included), the figure
that `find raw` lists.
"""

import argparse
import os
import random

CAMERAS = [("IMG_", ".CR3"), ("DSC_", ".NEF"), ("_DSC", ".ARW"), ("DSCF", ".RAF"),
           ("P", ".ORF"), ("IMG_", ".DNG")]


def touch(path):
    os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))


def generate(out, entries, selects_count, seed):
    rng = random.Random(seed)
    raw = os.path.join(out, "raw")
    os.makedirs(os.path.join(raw, ".Trash"), exist_ok=True)
    made = 1
    for i in range(50):
        touch(os.path.join(raw, ".Trash", f"IMG_{i:07d}.CR3"))
        made += 1

    pictures = []  # (shoot folder, base name, raw extension)
    counter = 0
    year, month, day = 2012, 1, 1
    while made < entries:
        shoot_dir = os.path.join(raw, f"{year}", f"{month:02d}",
                                 f"{year}-{month:02d}-{day:02d}_shoot{counter % 97}")
        if not os.path.isdir(os.path.dirname(shoot_dir)):
            made += 1 if os.path.isdir(os.path.join(raw, f"{year}")) else 2
        os.makedirs(shoot_dir, exist_ok=True)
        made += 1
        prefix, extension = CAMERAS[rng.randrange(len(CAMERAS))]
        for _ in range(rng.randint(150, 450)):
            if made >= entries:
                break
            counter += 1
            base = f"{prefix}{counter:07d}"
            touch(os.path.join(shoot_dir, base + extension))
            made += 1
            pictures.append(base + extension)
            if rng.random() < 0.4 and made < entries:
                touch(os.path.join(shoot_dir, base + ".xmp"))
                made += 1
            if rng.random() < 0.3 and made < entries:
                touch(os.path.join(shoot_dir, base + ".JPG"))
                made += 1
        if rng.random() < 0.2 and made + 21 < entries:
            thumbs = os.path.join(shoot_dir, ".thumbnails")
            os.makedirs(thumbs, exist_ok=True)
            made += 1
            for i in range(20):
                touch(os.path.join(thumbs, f"{prefix}{counter - i:07d}{extension}"))
                made += 1
        day += rng.randint(1, 6)
        if day > 28:
            day, month = day - 28, month + 1
        if month > 12:
            month, year = 1, year + 1

    selects = os.path.join(out, "selects")
    os.makedirs(selects, exist_ok=True)
    for picture in rng.sample(pictures, min(selects_count, len(pictures))):
        base = os.path.splitext(picture)[0]
        roll = rng.random()
        if roll < 0.70:
            name = base + ".jpg"
        elif roll < 0.85:
            name = base + "-Edit.jpg"
        elif roll < 0.90:
            name = base + " (2).JPG"
        elif roll < 0.95:
            name = base + ".tif"
        else:
            name = "Export_" + base + ".jpg"  # no RAW twin
        touch(os.path.join(selects, name))
    touch(os.path.join(selects, "notes.txt"))
    return made


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", help="folder to create the library in (raw/ and selects/)")
    parser.add_argument("entries", type=int, help="entries below raw/, folders included")
    parser.add_argument("--selects", type=int, default=3000, help="pictures in selects/")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    made = generate(args.out, args.entries, args.selects, args.seed)
    print(f"{args.out}: {made} entries below raw/")


if __name__ == "__main__":
    main()
