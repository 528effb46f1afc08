#!/usr/bin/python3
"""Generates data/hanyin_chars.inc, the built-in character table of the pronunciation dictionary.

For every syllable of the dictionary's 413-syllable table (in table order) the output holds one
string of the characters that have that syllable as a reading.

Sources (Unicode Han Database, file Unihan_Readings.txt and Unihan_OtherMappings.txt as shipped
by Debian's `unicode-data` package):
  - kTGHZ2013: readings of the 8105 characters of the 2013 Table of General Standard Chinese
    Characters (通用规范汉字表);
  - kGB0: membership of GB 2312; GB 2312 characters missing from the 2013 table take their
    customary reading from kMandarin, or when that is missing, the readings of kHanyuPinyin
    (which lists classical readings too, e.g. zhā/zhài for 膪, whose modern reading is chuài).
Readings lose their tones and are written in the dictionary's syllable notation (initial in
capitals, ü as v); readings outside the syllable table (ê, hm, hng, ...) are dropped.

Usage: tools/gen_hanyin_table.py [--unihan DIR] [--out FILE] [--stats]
"""

import argparse
import bz2
import collections
import os
import sys
import unicodedata

# The dictionary's syllable table, in its fixed order (ascending alphabetical, ignoring case).
# It must stay identical to the table compiled into the program: readings are stored and
# compared as these strings.
SYLLABLES = """
a ai an ang ao Ba Bai Ban Bang Bao Bei Ben Beng Bi Bian Biao Bie Bin Bing Bo Bu Ca Cai Can Cang
Cao Ce Cen Ceng CHa CHai CHan CHang CHao CHe CHen CHeng CHi CHong CHou CHu CHua CHuai CHuan
CHuang CHui CHun CHuo Ci Cong Cou Cu Cuan Cui Cun Cuo Da Dai Dan Dang Dao De Dei Den Deng Di Dia
Dian Diao Die Ding Diu Dong Dou Du Duan Dui Dun Duo e ei en eng er Fa Fan Fang Fei Fen Feng Fo
Fou Fu Ga Gai Gan Gang Gao Ge Gei Gen Geng Gong Gou Gu Gua Guai Guan Guang Gui Gun Guo Ha Hai Han
Hang Hao He Hei Hen Heng Hong Hou Hu Hua Huai Huan Huang Hui Hun Huo Ji Jia Jian Jiang Jiao Jie
Jin Jing Jiong Jiu Jv Jvan Jve Jvn Ka Kai Kan Kang Kao Ke Kei Ken Keng Kong Kou Ku Kua Kuai Kuan
Kuang Kui Kun Kuo La Lai Lan Lang Lao Le Lei Leng Li Lia Lian Liang Liao Lie Lin Ling Liu Lo Long
Lou Lu Luan Lun Luo Lv Lve M Ma Mai Man Mang Mao Me Mei Men Meng Mi Mian Miao Mie Min Ming Miu Mo
Mou Mu n Na Nai Nan Nang Nao Ne Nei Nen Neng ng Ni Nian Niang Niao Nie Nin Ning Niu Nong Nou Nu
Nuan Nun Nuo Nv Nve o ou Pa Pai Pan Pang Pao Pei Pen Peng Pi Pian Piao Pie Pin Ping Po Pou Pu Qi
Qia Qian Qiang Qiao Qie Qin Qing Qiong Qiu Qv Qvan Qve Qvn Ran Rang Rao Re Ren Reng Ri Rong Rou Ru
Ruan Rui Run Ruo Sa Sai San Sang Sao Se Sen Seng SHa SHai SHan SHang SHao SHe SHei SHen SHeng SHi
SHou SHu SHua SHuai SHuan SHuang SHui SHun SHuo Si Song Sou Su Suan Sui Sun Suo Ta Tai Tan Tang
Tao Te Teng Ti Tian Tiao Tie Ting Tong Tou Tu Tuan Tui Tun Tuo Wa Wai Wan Wang Wei Wen Weng Wo Wu
Xi Xia Xian Xiang Xiao Xie Xin Xing Xiong Xiu Xv Xvan Xve Xvn Ya Yan Yang Yao Ye Yi Yin Ying Yo
Yong You Yv Yvan Yve Yvn Za Zai Zan Zang Zao Ze Zei Zen Zeng ZHa ZHai ZHan ZHang ZHao ZHe ZHei
ZHen ZHeng ZHi ZHong ZHou ZHu ZHua ZHuai ZHuan ZHuang ZHui ZHun ZHuo Zi Zong Zou Zu Zuan Zui Zun
Zuo
""".split()

COMBINING_DIAERESIS = "\u0308"
COMBINING_CIRCUMFLEX = "\u0302"


def read_unihan(path, fields):
    """Returns {char: {field: value}} for the wanted fields of one Unihan file (.txt or .txt.bz2)."""
    opener = bz2.open if path.endswith(".bz2") else open
    result = collections.defaultdict(dict)
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field in fields:
                result[chr(int(code[2:], 16))][field] = value
    return result


def find_unihan_file(directory, name):
    for candidate in (name, name + ".bz2"):
        path = os.path.join(directory, candidate)
        if os.path.exists(path):
            return path
    sys.exit(f"missing {name} in {directory} (Debian package unicode-data)")


def toneless_key(pinyin):
    """Lower-case toneless spelling with ü as v, or None for a reading with ê."""
    decomposed = unicodedata.normalize("NFD", pinyin.strip().lower())
    if COMBINING_CIRCUMFLEX in decomposed:
        return None  # ê and its tones: no syllable of the table
    out = []
    for ch in decomposed:
        if ch == COMBINING_DIAERESIS:
            if out and out[-1] == "u":
                out[-1] = "v"
            continue
        if unicodedata.combining(ch):
            continue
        out.append(ch)
    key = "".join(out)
    # After j, q, x and y a written u is ü.
    if len(key) >= 2 and key[0] in "jqxy" and key[1] == "u":
        key = key[0] + "v" + key[2:]
    return key


def tghz_readings(value):
    # "036.140:chán 064.090:dān 325.010:shàn"
    return [item.split(":", 1)[1] for item in value.split()]


def hanyu_pinyin_readings(value):
    # "21521.030:zēng,céng 21522.010:zēng"
    readings = []
    for item in value.split():
        readings.extend(item.split(":", 1)[1].split(","))
    return readings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", default="/usr/share/unicode", help="folder of the Unihan files")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "data", "hanyin_chars.inc"))
    parser.add_argument("--stats", action="store_true", help="print the table's counts")
    args = parser.parse_args()

    assert len(SYLLABLES) == 413, len(SYLLABLES)
    assert len({s.lower() for s in SYLLABLES}) == 413
    assert SYLLABLES == sorted(SYLLABLES, key=str.lower)
    syllable_index = {s.lower(): i for i, s in enumerate(SYLLABLES)}

    readings = read_unihan(find_unihan_file(args.unihan, "Unihan_Readings.txt"),
                           {"kTGHZ2013", "kMandarin", "kHanyuPinyin"})
    gb = read_unihan(find_unihan_file(args.unihan, "Unihan_OtherMappings.txt"), {"kGB0"})

    dropped = collections.Counter()
    char_syllables = {}  # char -> sorted list of syllable indexes

    def add(ch, pinyins):
        indexes = set()
        for p in pinyins:
            key = toneless_key(p)
            if key is not None and key in syllable_index:
                indexes.add(syllable_index[key])
            else:
                dropped[p] += 1
        if indexes:
            char_syllables[ch] = sorted(indexes)

    tghz = [ch for ch, fields in readings.items() if "kTGHZ2013" in fields]
    for ch in tghz:
        add(ch, tghz_readings(readings[ch]["kTGHZ2013"]))
    gb_only = [ch for ch in gb if "kTGHZ2013" not in readings.get(ch, {})]
    for ch in gb_only:
        fields = readings.get(ch, {})
        if "kMandarin" in fields:
            add(ch, fields["kMandarin"].split())
        elif "kHanyuPinyin" in fields:
            add(ch, hanyu_pinyin_readings(fields["kHanyuPinyin"]))

    for ch in char_syllables:
        assert unicodedata.category(ch) == "Lo", hex(ord(ch))

    per_syllable = [[] for _ in SYLLABLES]
    for ch in sorted(char_syllables):
        for i in char_syllables[ch]:
            per_syllable[i].append(ch)

    with open(args.out, "w", encoding="utf-8", newline="\n") as out:
        out.write("// Generated by tools/gen_hanyin_table.py from the Unicode Han Database; do not edit.\n")
        out.write("// Per syllable of the dictionary's syllable table, in table order: the characters\n")
        out.write("// that have the syllable as a reading. See data/README.md for source and licence.\n")
        for s, chars in zip(SYLLABLES, per_syllable):
            out.write(f'{{u"{s}", u"{"".join(chars)}"}},\n')

    if args.stats:
        pairs = sum(len(v) for v in char_syllables.values())
        by_count = collections.Counter(len(v) for v in char_syllables.values())
        print(f"2013 table characters: {len(tghz)}, GB 2312 characters: {len(gb)}, "
              f"GB 2312 characters outside the 2013 table: {len(gb_only)}")
        print(f"characters: {len(char_syllables)}, character-syllable pairs: {pairs}")
        for n in sorted(by_count):
            print(f"  {n} reading(s): {by_count[n]}")
        print(f"polyphonic characters: {sum(c for n, c in by_count.items() if n > 1)}")
        lacking = [s for s, chars in zip(SYLLABLES, per_syllable) if not chars]
        single = [s for s, chars in zip(SYLLABLES, per_syllable) if len(chars) == 1]
        print(f"syllables without characters: {len(lacking)} {' '.join(lacking)}")
        print(f"syllables with one character: {len(single)} {' '.join(single)}")
        print(f"dropped readings: {sum(dropped.values())} {dict(dropped)}")
        missing = [ch for ch in tghz + gb_only if ch not in char_syllables]
        print(f"characters without a reading in the table: {len(missing)} {''.join(missing)}")


if __name__ == "__main__":
    main()
