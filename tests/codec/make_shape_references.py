#!/usr/bin/env python3
"""Writes shape_references.inc: pastes as the reference tools write them,
each with the canonical digits the tools say they stand for.

Dumps come from xxd, hexdump -C and od, and are checked by turning xxd's
back into bytes with xxd -r; \\x escapes from Python's repr of bytes, checked
with bytes.fromhex; \\u escapes from Python's ascii() and json.dumps,
checked with codecs.decode(..., 'unicode_escape'); %XX from
urllib.parse.quote. Run it from the repository root; the tests read the
file it writes, not the tools.
"""
import codecs
import json
import random
import subprocess
import urllib.parse

OUT = "tests/codec/shape_references.inc"


def run(command, data):
    return subprocess.run(command, input=data, capture_output=True,
                          check=True).stdout


def samples(rng):
    texts = ["Hello, world!\n", "Grüße, 中文 😀\n", "a|b>c<d  e", "\x00\x01\x7f"]
    for text in texts:
        yield text.encode("utf-8")
        yield text.encode("utf-16-be")
    for length in (1, 15, 16, 17, 33, 64):
        yield bytes(rng.randrange(256) for _ in range(length))


def main():
    rng = random.Random(20261216)
    rows = []
    for data in samples(rng):
        digits = data.hex().upper()
        dumps = [["xxd"], ["xxd", "-g1"], ["xxd", "-g4"], ["hexdump", "-C"],
                 ["od", "-t", "x1"], ["od", "-A", "x", "-t", "x1z"]]
        if len(data) % 2 == 0:
            dumps.append(["od", "-A", "x", "-t", "x2"])
        for command in dumps:
            text = run(command + ["-v"] if command[0] != "xxd" else command,
                       data)
            if command[0] == "xxd":
                assert run(["xxd", "-r"], text) == data
            rows.append(("hex_dump", digits, text.decode("ascii")))
        python = repr(data)
        assert bytes.fromhex(digits) == eval(python)  # noqa: S307
        rows.append(("x_escapes", digits, python))
        rows.append(("percent", digits, urllib.parse.quote(data, safe="")))
    for text in ["Hi😀", "Grüße, 中文", "\u2028 tab\t", "😀😀"]:
        units = text.encode("utf-16-be").hex().upper()
        for escaped in (ascii(text), json.dumps(text)):
            # unicode_escape leaves escaped surrogate pairs as two halves.
            decoded = codecs.decode(escaped[1:-1], "unicode_escape")
            assert decoded.encode("utf-16-be", "surrogatepass").decode(
                "utf-16-be") == text
            rows.append(("u_escapes", units, escaped))
    with open(OUT, "w", encoding="utf-8", newline="\n") as out:
        out.write("// Written by make_shape_references.py: a paste as a\n"
                  "// reference tool wrote it, a row each: its shape, the\n"
                  "// canonical digits it stands for, and its UTF-8 in hex.\n")
        for shape, digits, paste in rows:
            out.write(f'{{Shape::{shape}, "{digits}",\n'
                      f' "{paste.encode("utf-8").hex().upper()}"}},\n')

if __name__ == "__main__":
    main()
