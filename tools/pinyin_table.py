#!/usr/bin/env python3
"""Writes src/util/pinyin_table.cpp, the syllable table of the pinyin converter.

The converter works on a fixed list of 476 syllables in a fixed order; each row holds the Chinese
characters (U+4E00 to U+9FA5) read with that syllable. The characters come from the Unicode Han
reading data that Debian's unicode-data package installs: the kMandarin readings first, then those
of kHanyuPinyin and kXHC1983. Tones are dropped, u-umlaut is written v, and readings that name no
syllable of the list are skipped.

The first reading found is the character's principal one. The converter's cache keeps, for each
character, the LAST row that holds it, and names are sorted by what the cache gives; so a character
stands under its principal syllable and under those of its other readings that come BEFORE it in
the table. A later one (a rare reading such as yu for the surname wang) would hide the principal
reading from every name. Within a row the characters are in code point order.

Run by hand when the list or the data changes:
    python3 tools/pinyin_table.py [--unihan DIR] [--out src/util/pinyin_table.cpp]
"""

import argparse
import bz2
import os
import sys
import unicodedata
import zipfile

SYLLABLES = """
A Ai An Ang Ao Ba Bai Ban Bang Bao Be Bei Ben Beng Bi Bia Bian Biao Bie Bin Bing Bo Bu Ca Cai Can
Cang Cao Ce Cen Ceng Ceok Ceom Ceon Ceor Cha Chai Chan Chang Chao Che Chen Cheng Chi Chong Chou Chu
Chua Chuai Chuan Chuang Chui Chun Chuo Ci Cis Cong Cou Cu Cuan Cui Cun Cuo Da Dai Dan Dang Dao De
Dei Dem Den Deng Di Dia Dian Diao Die Dim Ding Diu Dong Dou Du Duan Dui Dul Dun Duo E En Eng Eo Eol
Eom Eos Er Fa Fan Fang Fei Fen Feng Fo Fou Fu Ga Gad Gai Gan Gang Gao Ge Gei Gen Geng Gib Go Gong
Gou Gu Gua Guai Guan Guang Gui Gun Guo Ha Hai Hal Han Hang Hao He Hei Hen Heng Ho Hol Hong Hou Hu
Hua Huai Huan Huang Hui Hun Huo Hwa I Ji Jia Jian Jiang Jiao Jie Jin Jing Jiong Jiu Jou Ju Juan Jue
Jun Ka Kai Kal Kan Kang Kao Ke Kei Ken Keng Ki Kong Kos Kou Ku Kua Kuai Kuan Kuang Kui Kun Kuo
Kweok Kwi La Lai Lan Lang Lao Le Lei Li Lia Lian Liang Liao Lie Lin Ling Liu Lo Long Lou Lu Luan
Lue Lun Luo Lv M Ma Mai Man Mang Mao Me Mei Men Meng Meo Mi Mian Miao Mie Min Ming Miu Mo Mou Mu
Myeo Myeon Myeong N Na Nai Nan Nang Nao Ne Nei Nem Nen Neng Neus Ng Ngag Ngai Ngam Ni Nian Niao Nie
Nin Ning Niu Nong Nou Nu Nuan Nue Nun Nung Nuo Nv Nve O Oes Ol On Ou Pa Pai Pak Pan Pang Pao Pei
Pen Peng Peol Phas Phdeng Phoi Phos Pi Pian Piao Pie Pin Ping Po Pou Ppun Pu Q Qi Qia Qian Qiang
Qiao Qie Qin Qing Qiong Qiu Qu Quan Que Qun Ra Ram Ran Rang Rao Re Ren Ri Rong Rou Ru Rua Ruan Rui
Run Ruo Sa Saeng Sai Sal San Sang Sao Se Sed Sei Sen Seng Seo Seon Sha Shai Shan Shang Shao She
Shen Sheng Shi Shou Shu Shua Shuai Shuan Shuang Shui Shun Shuo Shw Si So Sol Song Sou Su Suan Sui
Sun Suo Ta Tae Tai Tan Tang Tao Te Teng Ti Tian Tiao Tie Ting Tol Ton Tong Tou Tu Tuan Tui Tun Tuo
Uu Wa Wai Wan Wang Wei Wen Weng Wie Wo Wu Xi Xia Xian Xiang Xiao Xie Xin Xing Xiong Xiu Xu Xuan Xue
Xun Ya Yan Yang Yao Ye Yi Yin Ying Yo Yong You Yu Yuan Yue Yun Za Zad Zai Zan Zang Zao Ze Zei Zen
Zeng Zha Zhai Zhan Zhang Zhao Zhe Zhen Zheng Zhi Zhong Zhou Zhu Zhua Zhuai Zhuan Zhuang Zhui Zhun
Zhuo Zi Zo Zong Zou Zu Zuan Zui Zun Zuo
""".split()

FIRST, LAST = 0x4E00, 0x9FA5
FIELDS = ("kMandarin", "kHanyuPinyin", "kXHC1983")
CHARS_PER_LINE = 64


def open_readings(folder):
    """The text of Unihan_Readings.txt, plain, bzip2-compressed or inside Unihan.zip."""
    plain = os.path.join(folder, "Unihan_Readings.txt")
    if os.path.exists(plain):
        with open(plain, encoding="utf-8") as f:
            return f.read()
    if os.path.exists(plain + ".bz2"):
        with bz2.open(plain + ".bz2", "rt", encoding="utf-8") as f:
            return f.read()
    archive = os.path.join(folder, "Unihan.zip")
    if os.path.exists(archive):
        with zipfile.ZipFile(archive) as z:
            return z.read("Unihan_Readings.txt").decode("utf-8")
    sys.exit(f"no Unihan_Readings.txt under {folder} (install the unicode-data package)")


def readings_of(field, value):
    """The readings a field lists, in its order, tones still on."""
    if field == "kMandarin":
        return value.split()
    out = []
    for entry in value.split():
        _, _, listed = entry.partition(":")
        out.extend(r for r in listed.split(",") if r)
    return out


def syllable(reading, known):
    """The table syllable of one reading, or None when the list has none for it."""
    decomposed = unicodedata.normalize("NFD", reading.strip("*").lower())
    letters = []
    for ch in decomposed:
        if ch == "\u0308":  # the umlaut of u
            if letters and letters[-1] == "u":
                letters[-1] = "v"
        elif not unicodedata.combining(ch):
            letters.append(ch)
    plain = "".join(letters)
    if not plain.isascii() or not plain.isalpha():
        return None
    name = plain.capitalize()
    if name in known:
        return name
    # The list writes lue (not lve) while it writes nve: fall back to u where v is unknown.
    name = name.replace("v", "u")
    return name if name in known else None


def build(text):
    known = set(SYLLABLES)
    rows = {s: set() for s in SYLLABLES}
    readings = {}
    for line in text.splitlines():
        if not line.startswith("U+"):
            continue
        code, field, value = line.split("\t", 2)
        cp = int(code[2:], 16)
        if FIRST <= cp <= LAST and field in FIELDS:
            readings.setdefault(cp, {})[field] = readings_of(field, value)
    order = {s: i for i, s in enumerate(SYLLABLES)}
    for cp, fields in readings.items():
        names = [syllable(r, known) for field in FIELDS for r in fields.get(field, ())]
        names = [n for n in names if n]
        if not names:
            continue
        principal = order[names[0]]
        for name in names:
            if order[name] <= principal:
                rows[name].add(cp)
    return [(s, sorted(rows[s])) for s in SYLLABLES]


def render(table):
    total = sum(len(chars) for _, chars in table)
    distinct = len({cp for _, chars in table for cp in chars})
    out = [
        "// Generated by tools/pinyin_table.py from the Unicode Han reading data. Do not edit.",
        f"// {len(table)} syllables, {total} characters in all, {distinct} distinct.",
        '#include "src/util/py_pinyin.h"',
        "",
        "namespace {",
        "",
        "constexpr PYPinyin::Pair kTable[] = {",
    ]
    for name, chars in table:
        text = "".join(chr(cp) for cp in chars)
        if len(text) <= CHARS_PER_LINE:
            out.append(f'    {{"{name}", "{text}"}},')
            continue
        out.append(f'    {{"{name}",')
        pieces = [text[i:i + CHARS_PER_LINE] for i in range(0, len(text), CHARS_PER_LINE)]
        for i, piece in enumerate(pieces):
            end = "}," if i == len(pieces) - 1 else ""
            out.append(f'     "{piece}"{end}')
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const PYPinyin::Pair> PYPinyin::pinyinTable() { return kTable; }",
        "",
    ]
    return "\n".join(out), total, distinct


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", default="/usr/share/unicode")
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "src", "storage", "pinyin_table.cpp")))
    args = parser.parse_args()
    if len(SYLLABLES) != 476 or len(set(SYLLABLES)) != 476:
        sys.exit("the syllable list must hold 476 distinct syllables")
    source, total, distinct = render(build(open_readings(args.unihan)))
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(source)
    print(f"{args.out}: {total} characters, {distinct} distinct")


if __name__ == "__main__":
    main()
