#!/usr/bin/env python3
"""Turns the Iris table (examples/iris.txt with examples/iris.classes) into transactions.

Usage: make_iris_transactions.py > examples/iris_transactions.txt

Items 0, 1 and 2 are the class of the flower (setosa, versicolor, virginica); then every
measurement (sepal length, sepal width, petal length, petal width) is cut into three bins of
equal width between its smallest and largest value, low, middle and high: items 3 to 5 for
sepal length, 6 to 8 for sepal width, 9 to 11 for petal length, 12 to 14 for petal width.
Each row lists its class item and its four bin items, ascending. With 3 left attributes
pairsift then looks for sets of bins that inform about the class.
"""
import os

BINS = 3
CLASSES = 3


def main() -> None:
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "iris.txt")) as table:
        lines = table.read().split("\n")
    rows, attributes = int(lines[0]), int(lines[1])
    values = [[float(v) for v in lines[2 + r].split(" ")[:attributes]] for r in range(rows)]
    with open(os.path.join(here, "iris.classes")) as labels:
        classes = [int(line.split()[1]) for line in labels if line.strip()]
    lows = [min(v[a] for v in values) for a in range(attributes)]
    highs = [max(v[a] for v in values) for a in range(attributes)]
    for r in range(rows):
        items = [classes[r]]
        for a in range(attributes):
            width = (highs[a] - lows[a]) / BINS
            b = min(BINS - 1, int((values[r][a] - lows[a]) / width))
            items.append(CLASSES + a * BINS + b)
        print(" ".join(str(i) for i in sorted(items)))


if __name__ == "__main__":
    main()
