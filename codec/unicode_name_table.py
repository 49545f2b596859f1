#!/usr/bin/env python3
"""Writes the character names table (codec/unicode_name_table.h) as C++.

    unicode_name_table.py <Unicode data folder> <output .cpp>

Reads UnicodeData.txt and NameAliases.txt of the Unicode Character Database
(Debian's unicode-data puts them in /usr/share/unicode). Runs at build time on
the build host, so the table always matches the data the build was given and
nothing generated is kept in the repository. Standard library only.
"""

import collections
import os
import re
import sys

# A lookup decodes at most this many names to reach its own.
NAMES_PER_BLOCK = 32
# Words numbered below this take one byte in a name, the rest two.
ONE_BYTE_WORDS = 192
TWO_BYTE_WORDS = (256 - ONE_BYTE_WORDS) * 256
# Shared and new words of a name each fit a nibble.
MAX_WORDS = 15
LAST_CODE_POINT = 0x10FFFF


def fail(message):
    sys.exit(f"unicode_name_table.py: {message}")


def read_fields(path):
    """Each data line of a UCD file as its fields, comments dropped."""
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.split("#", 1)[0].strip()
            if line:
                yield number, [field.strip() for field in line.split(";")]


def data_version(path):
    """The version in a UCD file's first line: '# NameAliases-15.0.0.txt'."""
    with open(path, encoding="utf-8") as lines:
        match = re.match(r"#\s*\w+-([\d.]+)\.txt", lines.readline())
    return match.group(1) if match else "unknown"


def control_names(path):
    """The name a control character goes by, from its aliases: its first
    alias of type control, else its first figment (three C1 controls have
    only that)."""
    aliases = collections.defaultdict(dict)
    for _, fields in read_fields(path):
        code_point, alias, kind = int(fields[0], 16), fields[1], fields[2]
        aliases[code_point].setdefault(kind, alias)
    return {
        code_point: kinds.get("control") or kinds.get("figment")
        for code_point, kinds in aliases.items()
        if kinds.get("control") or kinds.get("figment")
    }


def range_rule(label):
    """What a <..., First>/<..., Last> range of UnicodeData.txt is called:
    ('prefix_and_hex', prefix), ('hangul_syllable', '') or None for no name
    (surrogates, private use). A range of a kind not known here stops the
    build rather than naming it wrongly."""
    if label.startswith("CJK Ideograph"):
        return ("prefix_and_hex", "CJK UNIFIED IDEOGRAPH-")
    if label.startswith("Tangut Ideograph"):
        return ("prefix_and_hex", "TANGUT IDEOGRAPH-")
    if label == "Hangul Syllable":
        return ("hangul_syllable", "")
    if "Surrogate" in label or "Private Use" in label:
        return None
    fail(f"UnicodeData.txt: no rule known for the range <{label}>")


def read_names(data_dir):
    """The listed names by code point, and the ranges named by a rule as
    (first, last, rule, prefix)."""
    controls = control_names(os.path.join(data_dir, "NameAliases.txt"))
    listed = {}
    ruled = []
    range_start = None
    for number, fields in read_fields(os.path.join(data_dir, "UnicodeData.txt")):
        code_point, name, old_name = int(fields[0], 16), fields[1], fields[10]
        if code_point > LAST_CODE_POINT or code_point in listed:
            fail(f"UnicodeData.txt line {number}: code point beyond U+10FFFF or listed twice")
        range_label = re.fullmatch(r"<(.+), (First|Last)>", name)
        if range_label:
            label, end = range_label.groups()
            if end == "First":
                range_start = (label, code_point)
                continue
            if range_start is None or range_start[0] != label:
                fail(f"UnicodeData.txt line {number}: a Last without its First")
            rule = range_rule(label)
            if rule:
                ruled.append((range_start[1], code_point) + rule)
            range_start = None
            continue
        if name == "<control>":
            name = controls.get(code_point) or old_name
            if not name:
                continue
        elif name.startswith("<"):
            fail(f"UnicodeData.txt line {number}: unknown label {name}")
        # Names that end in their own code point, such as the CJK
        # compatibility ideographs, follow the prefix rule though listed.
        prefix, _, suffix = name.rpartition("-")
        if prefix and suffix == f"{code_point:04X}":
            ruled.append(
                (code_point, code_point, "prefix_and_hex", prefix + "-"))
            continue
        listed[code_point] = name
    return listed, merge_ranges(ruled)


def merge_ranges(ranges):
    merged = []
    for first, last, rule, prefix in sorted(ranges):
        if merged and merged[-1][1] >= first:
            fail(f"ranges overlap at U+{first:04X}")
        if (merged and merged[-1][1] + 1 == first and merged[-1][2] == rule
                and merged[-1][3] == prefix):
            merged[-1] = (merged[-1][0], last, rule, prefix)
        else:
            merged.append((first, last, rule, prefix))
    return merged


def split_words(name):
    words = name.split(" ")
    if not all(words) or not name.isascii():
        fail(f"name {name!r}: not plain ASCII words, one space apart")
    if len(words) > MAX_WORDS:
        fail(f"name {name!r}: more than {MAX_WORDS} words")
    return words


def encode(listed):
    """The names as blocks, a byte stream and the words."""
    words_of = {code_point: split_words(name) for code_point, name in listed.items()}
    frequency = collections.Counter(
        word for words in words_of.values() for word in words)
    # Most frequent first, ties by spelling so that the output is stable.
    words = sorted(frequency, key=lambda word: (-frequency[word], word))
    if len(words) > ONE_BYTE_WORDS + TWO_BYTE_WORDS:
        fail(f"{len(words)} distinct words, more than the table can number")
    number = {word: index for index, word in enumerate(words)}

    blocks = []
    stream = bytearray()
    previous = []
    for code_point in sorted(words_of):
        block = blocks[-1] if blocks else None
        if (block is None or block[0] + block[2] != code_point
                or block[2] == NAMES_PER_BLOCK):
            blocks.append([code_point, len(stream), 0])
            previous = []
        blocks[-1][2] += 1
        current = words_of[code_point]
        shared = 0
        while (shared < min(len(previous), len(current))
               and previous[shared] == current[shared]):
            shared += 1
        fresh = current[shared:]
        stream.append(shared << 4 | len(fresh))
        for word in fresh:
            index = number[word]
            if index < ONE_BYTE_WORDS:
                stream.append(index)
            else:
                high, low = divmod(index - ONE_BYTE_WORDS, 256)
                stream += bytes((ONE_BYTE_WORDS + high, low))
        previous = current
    return blocks, bytes(stream), words


def array_lines(values, per_line=16):
    values = list(values)
    return "\n".join(
        "    " + ", ".join(values[i:i + per_line]) + ","
        for i in range(0, len(values), per_line))


def cpp_text(version, listed, ruled):
    blocks, stream, words = encode(listed)
    ends = []
    total = 0
    for word in words:
        total += len(word)
        ends.append(total)
    text = "".join(words)
    ranges = "\n".join(
        f"    {{0x{first:X}, 0x{last:X}, NameRule::{rule}, \"{prefix}\"}},"
        for first, last, rule, prefix in ruled)
    block_rows = "\n".join(
        f"    {{0x{first:X}, {offset}, {count}}}," for first, offset, count in blocks)
    return f"""\
// Generated at build time by codec/unicode_name_table.py from the Unicode
// Character Database {version}: {len(listed)} listed names, {len(ruled)} ranges
// named by rule. Not kept in the repository.
#include <cstdint>

#include "codec/unicode_name_table.h"

namespace tavrolin::detail {{
namespace {{

constexpr RuleRange kRuleRanges[] = {{
{ranges}
}};

constexpr NameBlock kBlocks[] = {{
{block_rows}
}};

constexpr std::uint8_t kNames[] = {{
{array_lines((str(byte) for byte in stream), 24)}
}};

constexpr std::uint32_t kWordEnds[] = {{
{array_lines((str(end) for end in ends), 12)}
}};

constexpr char kWords[] = {{
{array_lines((str(ord(c)) for c in text), 24)}
}};

}}  // namespace

constinit const Table kUnicodeNameTable = {{
    kRuleRanges, kBlocks, kNames, kWordEnds,
    std::string_view(kWords, sizeof kWords), {ONE_BYTE_WORDS}}};

}}  // namespace tavrolin::detail
"""


def main():
    if len(sys.argv) != 3:
        fail("usage: unicode_name_table.py <Unicode data folder> <output .cpp>")
    data_dir, output = sys.argv[1:]
    listed, ruled = read_names(data_dir)
    text = cpp_text(data_version(os.path.join(data_dir, "NameAliases.txt")),
                    listed, ruled)
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


if __name__ == "__main__":
    main()
