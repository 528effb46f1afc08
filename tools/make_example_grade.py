#!/usr/bin/env python3
"""Writes examples/grade.csv: a realistic sample grade for the run command.

480 students with Chinese names (a few that sound alike: 林平/凌平/林苹, 王阳/汪洋 …),
sex, six subjects with correlated marks, a few forced (限定) and wished (优先) students.
Deterministic: the same file every run.  Usage:
    tools/make_example_grade.py [output] [--students N] [--classes C] [--seed S]
The defaults (480 students over 8 classes) give examples/grade.csv; larger grades, for measuring
time and memory of a division, come from the same recipe with more names (some of them alike by
chance, as in a real grade of that size).
The .xls beside it, which the run command divides, is converted from the CSV once with
LibreOffice (package libreoffice-calc-nogui; not needed to build or test):
    HOME=$(mktemp -d) soffice --headless --infilter="CSV:44,34,76,1" --convert-to xls \
        --outdir examples examples/grade.csv
"""
import argparse
import csv
import random

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
GIVEN = "伟芳娜秀敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华建文辉玲红梅鑫宇浩然子涵欣怡梓轩雨萱思远嘉怡俊杰佳琪晨阳一诺若曦博文雅婷志强"
SUBJECTS = ["语文", "数学", "英语", "物理", "化学", "生物"]


def main():
    parser = argparse.ArgumentParser(description="Writes a sample grade as CSV.")
    parser.add_argument("output", nargs="?", default="examples/grade.csv")
    parser.add_argument("--students", type=int, default=480)
    parser.add_argument("--classes", type=int, default=8, help="range of the preset classes")
    parser.add_argument("--seed", type=int, default=20261215, help="another seed gives another grade of the same kind")
    args = parser.parse_args()
    out, size, classes = args.output, args.students, args.classes
    rng = random.Random(args.seed)
    names = set()
    rows = []
    alike = ["林平", "凌平", "林苹", "王阳", "汪洋", "张静", "章静", "李娜", "黎娜"]
    for name in alike:
        names.add(name)
    while len(names) < size:
        given = "".join(rng.choice(GIVEN) for _ in range(rng.choice([1, 2, 2])))
        names.add(rng.choice(SURNAMES) + given)
    # Set order follows Python's per-process string hashing: sort before shuffling.
    rest = sorted(names - set(alike))
    rng.shuffle(rest)
    ordered = (alike + rest)[:size]
    for i, name in enumerate(ordered):
        ability = rng.gauss(0, 1)
        marks = []
        for s in SUBJECTS:
            full = 120 if s in ("语文", "数学", "英语") else 100
            m = round(full * 0.68 + full * 0.12 * (ability + rng.gauss(0, 0.6)))
            marks.append(str(max(0, min(full, m))))
        sex = "男" if rng.random() < 0.52 else "女"
        marker, preset = "", ""
        if i % 97 == 50:
            marker, preset = "限定", str(rng.randint(1, classes))
        elif i % 41 == 20:
            marker, preset = "优先", str(rng.randint(1, classes))
        rows.append([name, sex, marker, preset] + marks)
    with open(out, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f)
        w.writerow(["姓名", "性别", "预设标识", "预设班级"] + SUBJECTS)
        w.writerows(rows)


if __name__ == "__main__":
    main()
