#!/usr/bin/env python3
"""An independent, deliberately naive model of a pairsift run, used to work out the expected
files of the end-to-end cases under tests/e2e/pairsift_*.

Usage: pairsift_model.py CASE_DIR
Reads CASE_DIR/cmd and CASE_DIR/input/, prints what the run should write (standard output
and every report file) for comparison with CASE_DIR/expected/. It does not write into the
case. Rows are Python sets; every restriction is a set intersection, every absent value an
explicit set of rows; the arithmetic follows the same expressions in the same order.

Only well-formed transaction files and command lines are modelled (no error paths).
"""
import math
import os
import sys


def g(v):
    """A double as a default-formatted C++ output stream writes it."""
    if v != v:
        return "-nan"  # the 0/0 of this machine
    return "%g" % v


def c_atoi(text):
    text = text.lstrip()
    sign, i = 1, 0
    if i < len(text) and text[i] in "+-":
        sign = -1 if text[i] == "-" else 1
        i += 1
    digits = ""
    while i < len(text) and text[i].isdigit():
        digits += text[i]
        i += 1
    return sign * int(digits) if digits else 0


def read_rows(path):
    data = open(path, "rb").read().decode()
    lines = data.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    rows = []
    for line in lines:
        numbers = sorted({int(float(tok)) for tok in line.split(" ") if tok != ""})
        rows.append(numbers)
    largest = max([0] + [max(r) for r in rows if r])
    return rows, largest + 1


class Run:
    def __init__(self, args, workdir):
        self.input_file, self.output_file = args[0], args[1]
        sw = [c_atoi(a) != 0 for a in args[2:6]]
        self.p2, self.p3, self.p4 = sw[1], sw[2], sw[3]
        self.l, self.r = c_atoi(args[6]), c_atoi(args[7])
        self.capacity = c_atoi(args[8])
        self.n = c_atoi(args[9])
        self.out = []
        self.files = {}
        rows, self.A = read_rows(os.path.join(workdir, self.input_file))
        self.N = len(rows)
        self.R = {a: {r for r, row in enumerate(rows) if a in row} for a in range(self.A)}
        self.left = list(range(self.n))
        self.right = list(range(self.n, self.A))
        self.best = [[0.0] * (len(self.right) + 1) for _ in range(self.n + 1)]
        self.results = []  # dicts: x, y (sorted lists), mi, p, entropy, ratio, recall, opp, allconf

    def rows_of_value(self, a, v):
        return set(self.R[a]) if v == 1 else set(range(self.N)) - self.R[a]

    # pairwise information
    def pair_term(self, x, y):
        c = len(self.R[x] & self.R[y])
        if c == 0:
            return 0.0
        p = c / self.N
        return p * (math.log((c * self.N) / (len(self.R[x]) * len(self.R[y]))) / math.log(2))

    def compute_pairwise(self):
        P = len(self.left) * len(self.right)
        S = 0.0
        self.pmax = 0.0
        self.pw = {}
        for x in self.left:
            self.out.append("x:%d\n" % x)
            for y in self.right:
                self.pw[(x, y)] = 0.0
                if not self.R[x] or not self.R[y]:
                    continue
                v = self.pair_term(x, y)
                self.pw[(x, y)] = v
                S += v
                if self.pmax < v:
                    self.pmax = v
        mean = S / P if P else float("nan")
        self.out.append("avgPairwiseMi:%s\n" % g(mean))
        if self.n >= 1 and len(self.right) >= 1:
            self.best[1][1] = self.pmax
        sq = 0.0
        for x in self.left:
            for y in self.right:
                sq += (self.pw[(x, y)] - mean) ** 2
        sd = math.sqrt(sq / P) if P else float("nan")
        self.out.append("standard deviation: %s\n" % g(sd))

    # increment
    def add_term(self, a, b, f, c):
        self.cur += (f / self.N) * (math.log((f * c) / (a * b)) / math.log(2))

    def cond_terms(self, x, y, C):
        Dx, Dy = self.rows_of_value(x, 1), self.rows_of_value(y, 1)
        d = C & Dx
        if not d:
            return
        e = C & Dy
        if not e:
            return
        gg = Dx & Dy
        if not gg:
            return
        f = gg & C
        if not f:
            return
        self.add_term(len(d), len(e), len(f), len(C))

    def terms(self, newest, other, C):
        if self.kind == 1:
            self.cond_terms(newest, other, C)
        else:
            self.cond_terms(other, newest, C)

    def walk_other(self, C, d):
        s = C & self.rows_of_value(self.O[d], 1)
        if not s:
            return
        self.terms(self.E[-1], self.O[d + 1], s)
        if d < len(self.O) - 2:
            self.walk_other(s, d + 1)

    def walk_ext(self, C, d):
        m = len(self.E) - 1
        for v in (0, 1):
            s = C & self.rows_of_value(self.E[d], v)
            if not s:
                continue
            if d == m - 1:
                self.terms(self.E[m], self.O[0], s)
                if len(self.O) - 1 >= 1:
                    self.walk_other(s, 0)
            else:
                self.walk_ext(s, d + 1)

    def set_increment(self, kind, X, Y):
        if kind == 0:
            self.cur = self.pw[(X[0], Y[0])]
            return
        self.kind = kind
        self.E, self.O = (X, Y) if kind == 1 else (Y, X)
        m = len(self.E) - 1
        C0 = self.rows_of_value(self.E[0], 1)
        if m == 1:
            self.terms(self.E[1], self.O[0], C0)
            if len(self.O) - 1 >= 1:
                self.walk_other(C0, 0)
        else:
            self.walk_ext(C0, 1)

    # result list
    @staticmethod
    def covers(a, b):
        return set(b["x"]) <= set(a["x"]) and set(b["y"]) <= set(a["y"])

    def offer(self, cand):
        res = self.results
        if len(res) >= self.capacity and not (cand["mi"] > res[-1]["mi"]):
            return
        i = 0
        while i < len(res):
            if not self.covers(res[i], cand):
                i += 1
                continue
            if cand["mi"] < res[i]["mi"]:
                return
            del res[i]
        i = 0
        while i < len(res):
            if not self.covers(cand, res[i]):
                i += 1
                continue
            if cand["mi"] <= res[i]["mi"]:
                return
            del res[i]
        q = 0
        while q < len(res) and not (cand["mi"] > res[q]["mi"]):
            q += 1
        res.insert(q, cand)
        del res[self.capacity:]

    def measures(self, X, Y, J):
        SX = set(range(self.N))
        for x in X:
            SX &= self.R[x]
        SY = set(range(self.N))
        for y in Y:
            SY &= self.R[y]
        W = self.N
        q = lambda a, b: 0.0 if b == 0 else a / b
        p = q(len(J), W)
        ent = 0.0 if p == 0 else 0.0 - p * (math.log(p) / math.log(2))
        return dict(x=sorted(X), y=sorted(Y), mi=self.cur, p=p, recall=q(len(J), len(SX)),
                    opp=q(len(J), len(SY)), allconf=q(len(J), max(len(SX), len(SY))),
                    entropy=ent, ratio=q(self.cur, ent))

    # search
    def accept(self, X, Y, a, b):
        if len(X) == 1 and len(Y) == 1:
            return True
        S = 0.0
        for x in X:
            for y in Y:
                d = self.pw[(x, y)]
                S += d
                if self.p3 and a < d:
                    return False
        T = a + b
        if self.p2 and T <= S:
            return False
        if self.p4 and len(X) >= self.l and len(Y) >= self.r:
            if T <= self.best[len(X)][len(Y)]:
                return False
            self.best[len(X)][len(Y)] = T
        return True

    def extend(self, xi, yj, kind, X, Y, rows, acc):
        self.cur = 0.0
        self.set_increment(kind, X, Y)
        self.evaluated.append((list(X), list(Y)))
        if not self.accept(X, Y, self.cur, acc):
            return
        acc2 = acc + self.cur
        self.offer(self.measures(X, Y, rows))
        inc = self.cur
        if not inc > 0:
            return
        if len(X) == 1 and len(Y) == 1 and self.best[1][1] > inc:
            return
        for j2 in range(yj + 1, len(self.right)):
            y = self.right[j2]
            if not self.R[y]:
                continue
            r2 = self.R[y] & rows
            if r2:
                self.extend(xi, j2, 2, X, Y + [y], r2, acc2)
        if len(Y) == 1:
            for i2 in range(xi + 1, len(self.left)):
                x = self.left[i2]
                if not self.R[x]:
                    continue
                r2 = self.R[x] & rows
                if r2:
                    self.extend(i2, yj, 1, X + [x], Y, r2, acc2)

    def seed(self):
        self.evaluated = []
        for i, x in enumerate(self.left):
            self.out.append("a:%d\t" % i)
            if not self.R[x]:
                continue
            for j, y in enumerate(self.right):
                if not self.pw[(x, y)] > 0:
                    continue
                if not self.R[y]:
                    continue
                rows = self.R[x] & self.R[y]
                if not rows:
                    continue
                self.extend(i, j, 0, [x], [y], rows, 0.0)

    def merge_report(self):
        xs = [list(r["x"]) for r in self.results]
        ys = [list(r["y"]) for r in self.results]
        absorbed = [False] * len(xs)
        changed = True
        while changed:
            changed = False
            for side in (xs, ys):
                for i in range(len(xs)):
                    if absorbed[i]:
                        continue
                    for j in range(i + 1, len(xs)):
                        if absorbed[j]:
                            continue
                        o = len(set(side[i]) & set(side[j]))
                        s = min(len(side[i]), len(side[j]))
                        if 0.9 * s <= o:
                            xs[i] = sorted(set(xs[i]) | set(xs[j]))
                            ys[i] = sorted(set(ys[i]) | set(ys[j]))
                            absorbed[j] = True
                            changed = True
        text = ""
        for i in range(len(xs)):
            if not absorbed[i] and len(xs[i]) > 1 and len(ys[i]) > 1:
                text += "".join("%d\t" % a for a in xs[i]) + "; " + \
                        "".join("%d\t" % a for a in ys[i]) + "m\n"
        self.files[self.output_file + "merge.txt"] = text

    def reports(self):
        main = recall = mi = opp = ""
        for r in self.results:
            for a in r["x"] + r["y"]:
                main += "%d:[1, 1] \t" % a
            main += "mi:%s\t p:%s\t entropy:%s\t ratio:%s\t recall:%s\t\t allconf:%s\t\t " \
                    "oppRecall:%s\n" % (g(r["mi"]), g(r["p"]), g(r["entropy"]), g(r["ratio"]),
                                        g(r["recall"]), g(r["allconf"]), g(r["opp"]))
            recall += g(r["recall"]) + "\n"
            mi += g(r["mi"]) + "\n"
            opp += g(r["opp"]) + "\n"
        self.files[self.output_file] = main
        self.files["recall.txt"] = recall
        self.files["mi.txt"] = mi
        self.files["opp_recall.txt"] = opp

    def run(self):
        self.out.insert(0, "Reading in file\n")
        self.out.append("calculate pairwise mi\n")
        self.compute_pairwise()
        self.out.append("Start extend\n")
        self.seed()
        self.merge_report()
        self.reports()
        self.out.append("Time taken<T>")


def main():
    case = sys.argv[1]
    words = open(os.path.join(case, "cmd")).read().split()
    assert words[0] == "pairsift"
    run = Run(words[1:], os.path.join(case, "input"))
    run.run()
    print("=== stdout")
    print("".join(run.out))
    for name in sorted(run.files):
        print("=== file %s" % name)
        print(run.files[name], end="")
    print("=== evaluated set pairs, in order")
    for x, y in run.evaluated:
        print(x, y)


if __name__ == "__main__":
    main()
