"""The Python module against the programs: the same results (--tsv), the same report files,
the same error lines, for every kind of input and thread count."""

import csv
import math
import os
import re
import signal
import subprocess
import threading
import time
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import pairmining as pm

PAIRMERGE = os.environ["PAIRMERGE"]
PAIRSIFT = os.environ["PAIRSIFT"]
EXAMPLES = Path(os.environ["PAIRMINING_EXAMPLES"])
TSV_HEADER = ("rank\tx\ty\tmi\tsupport\tcount\tconfidence\treverse_confidence\t"
              "all_confidence\tlift\tentropy\tratio")
NUMBERS = ["mi", "support", "count", "confidence", "reverse_confidence", "all_confidence",
           "lift", "entropy", "ratio"]


def run_program(program, options, positional, cwd):
    """Runs a program in cwd; returns (status, stdout, stderr)."""
    done = subprocess.run([program, "--quiet", "--no-progress", *options, *map(str, positional)],
                          cwd=cwd, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def program_tsv(program, options, positional, folder):
    """The --tsv table of a program run in folder (which receives its reports)."""
    folder.mkdir(exist_ok=True)
    status, _, err = run_program(program, ["--tsv=table.tsv", *options], positional, folder)
    assert status == 0, err
    return (folder / "table.tsv").read_text()


def split_interval(part, low, high):
    """The two bound texts of "name=[low,high]" whose bounds are low and high (a text bound
    may hold a comma; a number's text holds none)."""
    inside = part[part.index("=[") + 2:-1]
    low_text = low if isinstance(low, str) else inside.split(",")[0]
    assert inside.startswith(low_text + ",")
    return low_text, inside[len(low_text) + 1:]


def same_number(value, text):
    return (math.isnan(value) and text == "nan") or value == float(text)


def assert_matches_tsv(frame, tsv, intervals):
    """Every value of the frame equals the one the --tsv text shows, exactly."""
    assert frame.attrs["tsv"] == tsv
    lines = tsv.splitlines()
    assert lines[0] == TSV_HEADER
    assert len(frame) == len(lines) - 1
    for row, line in zip(frame.to_dict("records"), lines[1:]):
        fields = line.split("\t")
        assert row["rank"] == int(fields[0])
        for side, text in (("x", fields[1]), ("y", fields[2])):
            parts = text.split(";")
            assert len(parts) == len(row[side])
            for k, (name, part) in enumerate(zip(row[side], parts)):
                if not intervals:
                    assert part == str(name)
                    continue
                assert part.startswith(f"{name}=[") and part.endswith("]")
                low, high = row[side + "_intervals"][k]
                for value, shown in zip((low, high), split_interval(part, low, high)):
                    assert value == shown if isinstance(value, str) else same_number(
                        value, shown)
        for column, text in zip(NUMBERS, fields[3:]):
            assert same_number(row[column], text), (column, row[column], text)


def seeded_table(seed, rows=60):
    """A table of numbers, whole numbers, texts (one with a comma, a quote and blanks) and
    integer weights."""
    rng = np.random.default_rng(seed)
    colours = np.array(["red", "green", 'dark "blue", deep', " teal "])
    frame = pd.DataFrame({
        "a": np.round(rng.normal(size=rows), 2),
        "b": rng.integers(0, 5, size=rows),
        "colour": colours[rng.integers(0, 4, size=rows)],
        "c": np.round(rng.uniform(-1, 1, size=rows), 3) * 1e-3,
        "target": rng.integers(0, 3, size=rows),
        "w": rng.integers(1, 4, size=rows),
    })
    return frame


# ---------------------------------------------------------------- pairmerge


MERGE_CASES = [
    # (name, module call arguments, program options and positional arguments after out)
    ("wine table", lambda: dict(data=str(EXAMPLES / "wine.txt"), right=[12], results=20,
                                threshold=0.5),
     lambda: ([], [EXAMPLES / "wine.txt", "out.txt", 0.5, 20, 1, 12, 0])),
    ("wine frame", lambda: dict(data=pd.read_csv(EXAMPLES / "wine.tsv", sep="\t"),
                                right=["class"], results=15, threshold=0.3),
     lambda: (["--format=tsv"], [EXAMPLES / "wine.tsv", "out.txt", 0.3, 15, 1, "class", 0])),
    ("iris csv path", lambda: dict(data=str(EXAMPLES / "iris.csv"), right=["class"],
                                   categorical=["petal_width"], results=10),
     lambda: (["--format=csv"], [EXAMPLES / "iris.csv", "out.txt", 0.5, 10, 1, "class", 1,
                                 "petal_width"])),
]


@pytest.mark.parametrize("threads", [1, 3])
@pytest.mark.parametrize("case", MERGE_CASES, ids=[c[0] for c in MERGE_CASES])
def test_pairmerge_equals_program_tsv(case, threads, tmp_path):
    _, call, command = case
    options, positional = command()
    expected = program_tsv(PAIRMERGE, ["--no-evaluation", f"--threads={threads}", *options],
                           positional, tmp_path / "program")
    frame = pm.pairmerge(threads=threads, **call())
    assert_matches_tsv(frame, expected, intervals=True)
    assert len(frame) > 0


@pytest.mark.parametrize("threads", [1, 4])
def test_pairmerge_seeded_frame_with_texts_and_weights(threads, tmp_path):
    frame = seeded_table(7)
    path = tmp_path / "table.csv"
    frame.to_csv(path, index=False)
    expected = program_tsv(
        PAIRMERGE, ["--no-evaluation", "--format=csv", "--weight=w", f"--threads={threads}"],
        [path, "out.txt", 0.5, 40, 1, "target", 1, "b"], tmp_path / "program")
    result = pm.pairmerge(frame, right="target", categorical=["b"], weight="w", results=40,
                          threads=threads)
    assert_matches_tsv(result, expected, intervals=True)
    # The texts of the categorical column come back as texts.
    texts = {b for row in result["x_intervals"] for pair in row for b in pair
             if isinstance(b, str)}
    assert texts <= {"red", "green", 'dark "blue", deep', " teal "} and texts


def test_pairmerge_inputs_of_one_table_agree(tmp_path):
    table = np.loadtxt(EXAMPLES / "wine.txt", skiprows=2)[:, :-1]  # the weights are all 1
    by_path = pm.pairmerge(str(EXAMPLES / "wine.txt"), right=[12], categorical=[0],
                           results=25, threads=2)
    by_array = pm.pairmerge(table, right=[12], categorical=[0], results=25, threads=2)
    by_frame = pm.pairmerge(pd.DataFrame(table), right=[12], categorical=[0], results=25,
                            threads=1)
    path = tmp_path / "wine.csv"
    pd.DataFrame(table).to_csv(path, index=False)
    by_csv = pm.pairmerge(path, right=["12"], categorical=["0"], results=25)
    for other in (by_array, by_frame, by_csv):
        assert other.attrs["tsv"] == by_path.attrs["tsv"]
        pd.testing.assert_frame_equal(other.drop(columns=["x", "y"]),
                                      by_path.drop(columns=["x", "y"]))
    assert by_path["x"].iloc[0] == tuple(int(v) for v in by_frame["x"].iloc[0])


def test_pairmerge_reports_equal_program_reports(tmp_path):
    program = tmp_path / "program"
    program.mkdir()
    status, _, err = run_program(
        PAIRMERGE, ["--threads=3", f"--classes={EXAMPLES / 'iris_rowid.classes'}"],
        [EXAMPLES / "iris_rowid.txt", "results.txt", 0.5, 30, 1, 1, 0], program)
    assert status == 0, err
    module = tmp_path / "module"
    module.mkdir()
    frame = pm.pairmerge(str(EXAMPLES / "iris_rowid.txt"), right=[1], results=30, threads=3,
                         classes=pd.read_csv(EXAMPLES / "iris_rowid.classes", sep=" ",
                                             header=None)[1],
                         reports_to=module)
    written = sorted(p.name for p in program.iterdir())
    assert written == sorted(p.name for p in module.iterdir())
    assert "results.txtmerge.txt" in written and "recall.txt" in written
    for name in written:
        assert (module / name).read_bytes() == (program / name).read_bytes(), name
    clusters = frame.attrs["clusters"]
    assert clusters["evaluated"] and frame.attrs["purity"] == clusters["average_purity"]


def test_no_file_is_written_without_reports_to(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    rated = pm.pairmerge(str(EXAMPLES / "iris_rowid.txt"), right=[1], results=30, threads=2,
                         classes=[1] * 50 + [2] * 50 + [3] * 50)
    assert rated.attrs["clusters"]["evaluated"]
    pm.pairsift(str(EXAMPLES / "iris_transactions.txt"), left=3, results=20)
    assert list(tmp_path.iterdir()) == []


# ---------------------------------------------------------------- pairsift


def read_baskets(path):
    with open(path, newline="") as f:
        return [row for row in csv.reader(f)]


def seeded_baskets(seed, rows=300):
    rng = np.random.default_rng(seed)
    items = ["edible", "poisonous", "a,b", 'say "hi"', "long name", "x", "y", "z", "q"]
    baskets = []
    for _ in range(rows):
        basket = [items[int(rng.integers(0, 2))]]
        basket += [i for i in items[2:] if rng.random() < 0.35]
        baskets.append(basket)
    return baskets


def write_baskets(baskets, path):
    with open(path, "w", newline="") as f:
        csv.writer(f, quoting=csv.QUOTE_ALL).writerows(baskets)


@pytest.mark.parametrize("threads", [1, 2, 5])
def test_pairsift_baskets_equal_program_tsv(threads, tmp_path):
    baskets = seeded_baskets(11)
    path = tmp_path / "input.basket"
    write_baskets(baskets, path)
    left = tmp_path / "left.txt"
    left.write_text("edible\npoisonous\n")
    expected = program_tsv(
        PAIRSIFT, ["--format=baskets", f"--left={left}", f"--threads={threads}"],
        [path, "out.txt", 0, 0, 0, 0, 1, 1, 50, 2, 0], tmp_path / "program")
    frame = pm.pairsift(baskets, left=["edible", "poisonous"], prune=(0, 0, 0, 0),
                        results=50, threads=threads)
    assert_matches_tsv(frame, expected, intervals=False)
    assert len(frame) > 0


def test_pairsift_inputs_of_one_data_set_agree(tmp_path):
    left = ["class=setosa", "class=versicolor", "class=virginica"]
    call = dict(left=left, results=20, prune=(0, 1, 1, 0), threads=2)
    by_path = pm.pairsift(EXAMPLES / "iris.basket", **call)
    by_list = pm.pairsift(read_baskets(EXAMPLES / "iris.basket"), **call)
    onehot = pd.read_csv(EXAMPLES / "iris_onehot.csv")
    by_frame = pm.pairsift(onehot.astype(bool), **call)
    by_sparse = pm.pairsift(onehot.astype(pd.SparseDtype(int, 0)), **call)
    by_onehot_path = pm.pairsift(EXAMPLES / "iris_onehot.csv", format="onehot", **call)
    for other in (by_list, by_frame, by_sparse, by_onehot_path):
        assert other.attrs["tsv"] == by_path.attrs["tsv"]
        pd.testing.assert_frame_equal(other, by_path)
    # Numbered transactions: from a list of numbers and from their file.
    numbered = [[int(v) for v in line.split()]
                for line in (EXAMPLES / "iris_transactions.txt").read_text().splitlines()]
    by_numbers = pm.pairsift(numbered, left=3, results=20, threads=3)
    by_file = pm.pairsift(EXAMPLES / "iris_transactions.txt", left=3, results=20, threads=1)
    pd.testing.assert_frame_equal(by_numbers, by_file)
    expected = program_tsv(PAIRSIFT, [], [EXAMPLES / "iris_transactions.txt", "out.txt",
                                          0, 1, 1, 1, 1, 1, 20, 3, 0], tmp_path / "program")
    assert_matches_tsv(by_numbers, expected, intervals=False)


def test_pairsift_reports_equal_program_reports(tmp_path):
    program = tmp_path / "program"
    program.mkdir()
    status, _, err = run_program(
        PAIRSIFT, ["--format=baskets", f"--left={EXAMPLES / 'iris_left.txt'}", "--threads=2"],
        [EXAMPLES / "iris.basket", "results.txt", 0, 1, 1, 0, 1, 1, 20, 3, 0], program)
    assert status == 0, err
    module = tmp_path / "module"
    module.mkdir()
    pm.pairsift(EXAMPLES / "iris.basket", left=["class=setosa", "class=versicolor",
                                                "class=virginica"],
                prune=(0, 1, 1, 0), results=20, threads=2, reports_to=module)
    written = sorted(p.name for p in program.iterdir())
    assert written == sorted(p.name for p in module.iterdir())
    for name in written:
        assert (module / name).read_bytes() == (program / name).read_bytes(), name


# ---------------------------------------------------------------- errors


ERROR_CASES = [
    # (name, module call, program options, program positional arguments)
    ("right name not a column",
     lambda: pm.pairmerge(EXAMPLES / "iris.csv", right=["clas"]),
     ["--format=csv"], [EXAMPLES / "iris.csv", "out.txt", 0.5, 100, 1, "clas", 0]),
    ("right number beyond the table",
     lambda: pm.pairmerge(EXAMPLES / "wine.txt", right=[40]),
     [], [EXAMPLES / "wine.txt", "out.txt", 0.5, 100, 1, 40, 0]),
    ("results below one",
     lambda: pm.pairmerge(EXAMPLES / "wine.txt", right=[1], results=0),
     [], [EXAMPLES / "wine.txt", "out.txt", 0.5, 0, 1, 1, 0]),
    ("right attribute twice",
     lambda: pm.pairmerge(EXAMPLES / "wine.txt", right=[3, 3]),
     [], [EXAMPLES / "wine.txt", "out.txt", 0.5, 100, 2, 3, 3, 0]),
    ("threads zero",
     lambda: pm.pairmerge(EXAMPLES / "wine.txt", right=[1], threads=0),
     ["--threads=0"], [EXAMPLES / "wine.txt", "out.txt", 0.5, 100, 1, 1, 0]),
    ("max_x zero",
     lambda: pm.pairmerge(EXAMPLES / "wine.txt", right=[1], max_x=0),
     ["--max-x=0"], [EXAMPLES / "wine.txt", "out.txt", 0.5, 100, 1, 1, 0]),
    ("exclude not an attribute",
     lambda: pm.pairmerge(EXAMPLES / "iris.csv", right="class", exclude=["petal"]),
     ["--format=csv", "--exclude=petal"],
     [EXAMPLES / "iris.csv", "out.txt", 0.5, 100, 1, "class", 0]),
    ("missing input file",
     lambda: pm.pairmerge("no such file.txt", right=[1]),
     [], ["no such file.txt", "out.txt", 0.5, 100, 1, 1, 0]),
    ("sift results below one",
     lambda: pm.pairsift(EXAMPLES / "iris_transactions.txt", left=3, results=0),
     [], [EXAMPLES / "iris_transactions.txt", "out.txt", 0, 1, 1, 1, 1, 1, 0, 3, 0]),
    ("sift left count beyond the items",
     lambda: pm.pairsift(EXAMPLES / "iris_transactions.txt", left=99),
     [], [EXAMPLES / "iris_transactions.txt", "out.txt", 0, 1, 1, 1, 1, 1, 100, 99, 0]),
    ("sift left item no basket holds",
     lambda: pm.pairsift(EXAMPLES / "iris.basket", left=["class=setosa", "class=rose"]),
     None, None),
]


@pytest.mark.parametrize("case", ERROR_CASES, ids=[c[0] for c in ERROR_CASES])
def test_errors_raise_the_programs_line(case, tmp_path):
    name, call, options, positional = case
    with pytest.raises(ValueError) as raised:
        call()
    if options is None:
        assert "class=rose" in str(raised.value)
        return
    program = PAIRSIFT if name.startswith("sift") else PAIRMERGE
    status, _, err = run_program(program, options, positional, tmp_path)
    assert status != 0
    assert str(raised.value) == err.rstrip("\n").splitlines()[-1]


@pytest.mark.parametrize("call", [
    lambda: pm.pairmerge(42, right=[1]),
    lambda: pm.pairmerge(EXAMPLES / "wine.txt", right=[1.5]),
    lambda: pm.pairmerge(EXAMPLES / "wine.txt", right=[1], threads="4"),
    lambda: pm.pairsift([["a", None]]),
    lambda: pm.pairsift(pd.DataFrame({"a": ["yes", "no"]})),
])
def test_values_of_the_wrong_kind_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_frame_with_missing_value_names_its_cell():
    frame = pd.DataFrame({"a": [1.0, np.nan, 3.0], "b": [1, 2, 3]})
    with pytest.raises(ValueError, match=r"line 3, column 1 \(a\): missing value"):
        pm.pairmerge(frame, right=["b"])
    dropped = pm.pairmerge(frame, right=["b"], missing="drop")
    assert dropped.attrs["rows"] == 2


# ---------------------------------------------------------------- interrupt and progress


def long_table():
    rng = np.random.default_rng(3)
    return pd.DataFrame(rng.integers(0, 6, size=(400, 22)).astype(float),
                        columns=[f"c{k}" for k in range(22)])


@pytest.mark.parametrize("threads", [1, 3])
def test_interrupt_stops_the_search_and_leaves_no_temporaries(threads, tmp_path):
    frame = long_table()
    timer = threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            pm.pairmerge(frame, right=["c0"], results=50, threads=threads, reports_to=tmp_path)
    finally:
        timer.cancel()
    assert time.monotonic() - started < 0.5 + 1.5
    leftovers = [p.name for p in tmp_path.iterdir() if ".tmp-" in p.name]
    assert leftovers == []
    # The interrupted search leaves no final report: only whole rewrites of the search.
    assert not (tmp_path / "results.txt").exists()


def test_progress_line_goes_to_stderr(capsys):
    pm.pairmerge(str(EXAMPLES / "wine.txt"), right=[12], results=10, threads=2, progress=True)
    err = capsys.readouterr().err
    assert "pairs" in err and err.endswith("\n")


def test_help_shows_an_example():
    assert "Example" in pm.pairmerge.__doc__ and "Example" in pm.pairsift.__doc__
