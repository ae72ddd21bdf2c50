#!/usr/bin/env python3
"""Checks what `brev json` prints against the installed JSON Schema of an effect.

Usage: check_schema.py BREV SCHEMA FILE...

Each FILE, and many files made from them with odd bytes put in, must give JSON that
the schema takes; documents of another shape must be refused by it, so that the
schema says something."""

import json
import random
import subprocess
import sys
import tempfile
from pathlib import Path

import jsonschema


def brev_json(brev, path):
    done = subprocess.run([brev, "json", str(path)], capture_output=True, check=False)
    if done.returncode != 0:
        sys.exit(f"FAIL: brev json {path}: exit {done.returncode}: {done.stderr.decode()}")
    return json.loads(done.stdout)


def main(brev, schema_path, files):
    schema = json.loads(Path(schema_path).read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    sources = [Path(f).read_bytes() for f in files]
    # Odd bytes where a hand-edited or damaged file has them.
    odd = [b",", b"$", b"#", b" ", b"-", b".", b"\r", b"\n", b"\r\n", b"\0", b"x", b"999",
           b"\xc3\xa9", b"\xff", b"SM", b"EDG", b"0x1F", b"70000"]
    rng = random.Random(26)
    checked = 0
    with tempfile.TemporaryDirectory() as folder:
        texts = list(sources)
        for _ in range(300):
            text = bytearray(rng.choice(sources))
            for _ in range(rng.randint(1, 6)):
                at = rng.randint(0, len(text))
                text[at:at] = rng.choice(odd)
            texts.append(bytes(text))
        for k, text in enumerate(texts):
            path = Path(folder) / f"effect{k}.brev"
            path.write_bytes(text)
            doc = brev_json(brev, path)
            errors = sorted(validator.iter_errors(doc), key=str)
            if errors:
                sys.exit(f"FAIL: brev json of {text[:200]!r} does not fit the schema: {errors[0]}")
            checked += 1

    good = {"header": True, "name": "Sunrise", "slot": "2", "repeat": "3",
            "rows": [["200", "255", "SMOOTH", "128", "EDGE", "0", "SMOOTH", "6500", "SMOOTH",
                      "100"]]}
    if not validator.is_valid(good):
        sys.exit("FAIL: the schema refuses the worked example")
    refused = {
        "nine cells": {**good, "rows": [good["rows"][0][:9]]},
        "a number for a cell": {**good, "rows": [[200] + good["rows"][0][1:]]},
        "slot 7": {**good, "slot": "7"},
        "repeat 65001": {**good, "repeat": "65001"},
        "a blank in the name": {**good, "name": "Sun rise"},
        "white 2750": {**good, "rows": [good["rows"][0][:7] + ["2750"] + good["rows"][0][8:]]},
        "an unknown key": {**good, "extra": 1},
        "no rows": {k: v for k, v in good.items() if k != "rows"},
    }
    for what, doc in refused.items():
        if validator.is_valid(doc):
            sys.exit(f"FAIL: the schema takes a document with {what}")
    print(f"brev json schema: {checked} files checked, {len(refused)} other shapes refused")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
