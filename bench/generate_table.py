#!/usr/bin/env python3
"""Writes a seeded weighted table for pairmerge to standard output.

Every row belongs to one of a few hidden groups; each attribute draws its value index from a
window of its own around the group's centre, so the attributes carry information about each
other. Values are index * step with an uneven step per attribute, so the gaps between
neighbouring values differ; weights are small integers.
"""
import argparse
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rows", type=int, required=True)
    parser.add_argument("--attributes", type=int, required=True)
    parser.add_argument("--distinct", type=int, required=True,
                        help="distinct values per attribute (about)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--groups", type=int, default=5)
    parser.add_argument("--max-weight", type=int, default=3)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    d = max(1, args.distinct)
    centres = [[rng.randrange(d) for _ in range(args.groups)] for _ in range(args.attributes)]
    steps = [[0.0] for _ in range(args.attributes)]
    for a in range(args.attributes):
        for _ in range(d - 1):
            steps[a].append(round(steps[a][-1] + rng.choice((0.5, 1.0, 1.25, 2.0, 3.5)), 2))
    window = max(1, d // 3)
    lines = [str(args.rows), str(args.attributes)]
    for _ in range(args.rows):
        group = rng.randrange(args.groups)
        values = []
        for a in range(args.attributes):
            index = (centres[a][group] + rng.randrange(window)) % d
            if rng.random() < 0.2:
                index = rng.randrange(d)
            values.append("%g" % steps[a][index])
        values.append(str(rng.randint(1, args.max_weight)))
        lines.append(" ".join(values))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
