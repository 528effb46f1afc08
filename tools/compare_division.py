#!/usr/bin/env python3
"""Runs two builds of `zeb divide` on the same generated grades and seeds and compares what they
write, byte for byte: the JSON report and the result workbook. A change that is meant to make the
division faster must leave both identical for every case; the script exits with 1 otherwise.

It also gives each build's CPU user time and peak memory per case (from /usr/bin/time) and
their medians per size, so one run both checks a speed-up and measures it.

    tools/compare_division.py --old /tmp/zeb_old --new build/src/cli/zeb [--sizes 300/6,1000/20]
                              [--rosters 3] [--seeds 1,2] [--variants plain,groups,fraction,valued]
                              [--work DIR] [--zeb-args "--polish off"]

--zeb-args adds options to every `zeb divide` of both builds: `--polish off` compares the
specified run alone, as a change to polishing leaves it.

Variants of each grade (tools/make_example_grade.py, one grade per roster seed; it has a few
forced and wished students and some names that sound alike, which become dispersion groups):
  plain     as generated
  groups    with dispersion groups from a --groups file (pairs to fives of random students)
  fraction  marks with decimals that binary floating point cannot hold exactly, so that sums
            taken out and put back do not always return to the same bits
  valued    the total balanced by value (--pv-style 拟值) and segments by rank (--pb-style 名次)
Outputs of the old build are kept in the work folder under the build's digest and reused.
"""
import argparse
import hashlib
import os
import random
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "make_example_grade.py")


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()[:16]


def make_grade(work, students, classes, roster, variant):
    base = os.path.join(work, f"grade_{students}_{classes}_{roster}.csv")
    if not os.path.exists(base):
        subprocess.run([sys.executable, GENERATOR, base, "--students", str(students), "--classes",
                        str(classes), "--seed", str(1000 + roster)], check=True)
    extra = []
    if variant == "fraction":
        path = os.path.join(work, f"grade_{students}_{classes}_{roster}_fraction.csv")
        if not os.path.exists(path):
            rng = random.Random(roster)
            with open(base, encoding="utf-8") as f:
                lines = f.read().splitlines()
            out = [lines[0]]
            for line in lines[1:]:
                cells = line.split(",")
                for i in range(4, len(cells)):
                    if cells[i]:
                        cells[i] = f"{int(cells[i]) + rng.choice([0, 0.1, 0.3, 0.5, 0.7, 0.9]):g}"
                out.append(",".join(cells))
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(out) + "\n")
        return path, extra
    if variant == "groups":
        path = os.path.join(work, f"groups_{students}_{roster}.txt")
        if not os.path.exists(path):
            rng = random.Random(students * 7 + roster)
            with open(path, "w", encoding="utf-8") as f:
                for _ in range(max(2, students // 30)):
                    members = rng.sample(range(1, students + 1), rng.randint(2, 5))
                    f.write(",".join(map(str, members)) + "\n")
        extra = ["--groups", path]
    elif variant == "valued":
        extra = ["--pv-style", "拟值", "--pb-style", "名次"]
    return base, extra


def run(zeb, grade, classes, seed, extra, outdir):
    os.makedirs(outdir, exist_ok=True)
    report = os.path.join(outdir, "report.json")
    book = os.path.join(outdir, "result.xls")
    timing = os.path.join(outdir, "time.txt")
    cmd = ["/usr/bin/time", "-f", "%U %M", "-o", timing, zeb, "divide", grade, "--classes", str(classes),
           "--seed", str(seed), "--report", report, "--output", book] + extra
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if done.returncode != 0:
        raise SystemExit(f"{zeb} failed ({done.returncode}): {' '.join(cmd)}\n{done.stderr.decode()}")
    with open(timing) as f:
        user, rss = f.read().split()[-2:]
    return report, book, float(user), int(rss) / 1024


def same(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--old", required=True)
    p.add_argument("--new", required=True)
    p.add_argument("--sizes", default="300/6,1000/20,3000/60")
    p.add_argument("--rosters", type=int, default=2)
    p.add_argument("--seeds", default="1,2")
    p.add_argument("--variants", default="plain,groups,fraction,valued")
    p.add_argument("--work", default="/tmp/compare_division")
    p.add_argument("--zeb-args", default="", help="options added to every zeb divide of both builds")
    args = p.parse_args()
    os.makedirs(args.work, exist_ok=True)
    old_tag = digest(args.old)
    failures = 0
    times = {}
    for size in args.sizes.split(","):
        students, classes = map(int, size.split("/"))
        for roster in range(1, args.rosters + 1):
            for variant in args.variants.split(","):
                grade, extra = make_grade(args.work, students, classes, roster, variant)
                extra = extra + args.zeb_args.split()
                for seed in map(int, args.seeds.split(",")):
                    case = f"{students}_{classes}_{roster}_{variant}_{seed}"
                    tag = old_tag + ("_" + "_".join(args.zeb_args.split()) if args.zeb_args else "")
                    old_dir = os.path.join(args.work, "old_" + tag, case)
                    if os.path.exists(os.path.join(old_dir, "time.txt")):
                        ro, bo = os.path.join(old_dir, "report.json"), os.path.join(old_dir, "result.xls")
                        with open(os.path.join(old_dir, "time.txt")) as f:
                            u, m = f.read().split()[-2:]
                        uo, mo = float(u), int(m) / 1024
                    else:
                        ro, bo, uo, mo = run(args.old, grade, classes, seed, extra, old_dir)
                    rn, bn, un, mn = run(args.new, grade, classes, seed, extra, os.path.join(args.work, "new", case))
                    ok = same(ro, rn) and same(bo, bn)
                    failures += not ok
                    times.setdefault(size, []).append((uo, un, mo, mn))
                    print(f"{case:32} {'same' if ok else 'DIFFERENT':9} user {uo:6.2f} s -> {un:6.2f} s"
                          f"   peak {mo:6.1f} MB -> {mn:6.1f} MB", flush=True)
    print()
    for size, rows in times.items():
        med = [statistics.median(r[i] for r in rows) for i in range(4)]
        print(f"{size:8} median of {len(rows)}: user {med[0]:.2f} s -> {med[1]:.2f} s ({med[1] / med[0]:.2f}x),"
              f" peak {med[2]:.0f} MB -> {med[3]:.0f} MB")
    if failures:
        print(f"{failures} case(s) differ")
        return 1
    print("all cases identical")
    return 0


if __name__ == "__main__":
    sys.exit(main())
