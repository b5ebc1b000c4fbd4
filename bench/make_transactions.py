#!/usr/bin/env python3
"""Writes a seeded random transaction file for pairsift benchmarks.

Usage: make_transactions.py ROWS ITEMS DENSITY [SEED] > file.txt

Each of ROWS lines lists, ascending, the items 0 .. ITEMS-1 that are present in that row;
every item is present independently with probability DENSITY. The same arguments always
give the same file.
"""
import random
import sys


def main() -> None:
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    rows, items, density = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    rng = random.Random(seed)
    out = sys.stdout
    for _ in range(rows):
        out.write(" ".join(str(i) for i in range(items) if rng.random() < density))
        out.write("\n")


if __name__ == "__main__":
    main()
