#!/usr/bin/env python3
"""Writes the Iris transactions (examples/iris_transactions.txt) with item names, as baskets and
as a one-hot table, and the file of the class items that pairsift's --left takes.

Usage: make_iris_baskets.py   (writes examples/iris.basket, examples/iris_onehot.csv and
                               examples/iris_left.txt)

Item k of iris_transactions.txt is named as make_iris_transactions.py made it: items 0-2 are
class=setosa, class=versicolor and class=virginica, then each measurement cut into three
equal-width bins, as sepal_length=low, sepal_length=middle, sepal_length=high, and so on for
sepal_width, petal_length and petal_width.
- iris.basket: one line per flower, its items' names separated by commas, in the order of
  iris_transactions.txt.
- iris_onehot.csv: a header of the fifteen names in item order, then per flower a 0 or 1 for
  each item.
- iris_left.txt: the three class items, one per line, in item order; with --left they are the
  left items 0 to 2, as in iris_transactions.txt.
"""
import os

CLASSES = ["setosa", "versicolor", "virginica"]
MEASUREMENTS = ["sepal_length", "sepal_width", "petal_length", "petal_width"]
BINS = ["low", "middle", "high"]


def item_names():
    names = ["class=" + c for c in CLASSES]
    for measurement in MEASUREMENTS:
        names += [measurement + "=" + b for b in BINS]
    return names


def main() -> None:
    here = os.path.dirname(os.path.abspath(__file__))
    names = item_names()
    with open(os.path.join(here, "iris_transactions.txt")) as source:
        rows = [[int(token) for token in line.split()] for line in source.read().splitlines()]
    with open(os.path.join(here, "iris.basket"), "w", newline="\n") as baskets:
        for row in rows:
            baskets.write(",".join(names[item] for item in row) + "\n")
    with open(os.path.join(here, "iris_onehot.csv"), "w", newline="\n") as table:
        table.write(",".join(names) + "\n")
        for row in rows:
            present = set(row)
            table.write(",".join("1" if k in present else "0" for k in range(len(names))) + "\n")
    with open(os.path.join(here, "iris_left.txt"), "w", newline="\n") as left:
        for name in names[: len(CLASSES)]:
            left.write(name + "\n")


if __name__ == "__main__":
    main()
