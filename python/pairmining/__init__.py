"""Mutual-information searches of pairmerge and pairsift, from pandas.

``pairmerge`` finds pairs of attribute sets of a table whose value intervals inform
about each other; ``pairsift`` finds pairs of item sets of transactions (baskets).
Both run the same search code as the programs of the same names and return the
final results as a :class:`pandas.DataFrame` with the columns of the programs'
``--tsv`` table::

    rank x y mi support count confidence reverse_confidence all_confidence
    lift entropy ratio

``x`` and ``y`` are tuples of attribute names (numbers for input without names);
``pairmerge`` adds ``x_intervals`` and ``y_intervals``: per attribute its low and
high value, or its category texts.  ``DataFrame.attrs`` holds the facts of the run.

No console text is written.  ``reports_to=FOLDER`` writes the report files of the
program into that folder; without it no file is written.  The search runs with the
interpreter lock released; Ctrl-C stops it (``KeyboardInterrupt``) and leaves no file
half written.  Settings or data the programs refuse raise ``ValueError`` with the
programs' error line; a value of the wrong kind raises ``TypeError``.
"""

from __future__ import annotations

import math
import os
import sys
import warnings
from typing import Any, Iterable, Optional, Sequence, Union

import numpy as np
import pandas as pd

from . import _pairmining

__all__ = ["pairmerge", "pairsift"]

PathLike = Union[str, "os.PathLike[str]"]

_TSV_COLUMNS = [
    "rank", "x", "y", "mi", "support", "count", "confidence", "reverse_confidence",
    "all_confidence", "lift", "entropy", "ratio",
]


def _whole(value: Any, what: str) -> int:
    """An int from value (bools refused), or TypeError naming what."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{what} must be a whole number, got {type(value).__name__}")
    return int(value)


def _threads(threads: Optional[int]) -> int:
    if threads is None:
        return os.cpu_count() or 1
    return _whole(threads, "threads")


def _number_text(value: Any, what: str) -> str:
    """The text of a number as a command line would give it, exact for floats."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{what} must be a number, got bool")
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if isinstance(value, (float, np.floating)):
        return repr(float(value))
    raise TypeError(f"{what} must be a number, got {type(value).__name__}")


def _names(values: Any, what: str) -> list:
    """A list of attribute names or numbers as texts; one name alone is a list of one."""
    if values is None:
        return []
    if isinstance(values, (str, int, np.integer)) and not isinstance(values, bool):
        values = [values]
    out = []
    for v in values:
        if isinstance(v, (bool, np.bool_)):
            raise TypeError(f"{what}: expected column names or numbers, got bool")
        if isinstance(v, (int, np.integer)):
            out.append(str(int(v)))
        elif isinstance(v, str):
            out.append(v)
        else:
            raise TypeError(f"{what}: expected column names or numbers, got {type(v).__name__}")
    return out


def _folder(reports_to: Optional[PathLike]) -> str:
    if reports_to is None:
        return ""
    folder = os.fspath(reports_to)
    if not isinstance(folder, str):
        raise TypeError("reports_to must be a folder name")
    if not os.path.isdir(folder):
        raise ValueError(f"reports_to: {folder} is not a folder")
    return folder


def _column(series: pd.Series) -> Any:
    """A column for the reader: float64 numbers (NaN missing), or texts (None missing)."""
    dtype = series.dtype
    if pd.api.types.is_bool_dtype(dtype):
        # As a CSV file holds them: the texts True and False.
        return [None if pd.isna(v) else str(bool(v)) for v in series.tolist()]
    if pd.api.types.is_numeric_dtype(dtype) and not pd.api.types.is_complex_dtype(dtype):
        return series.to_numpy(dtype=np.float64, na_value=np.nan)
    out = []
    for v in series.tolist():
        if v is None or (isinstance(v, float) and math.isnan(v)) or v is pd.NA or v is pd.NaT:
            out.append(None)
        elif isinstance(v, (float, np.floating)):
            out.append(repr(float(v)))
        else:
            out.append(str(v))
    return out


def _frame_columns(frame: pd.DataFrame) -> tuple:
    names = [str(c) for c in frame.columns]
    columns = [_column(frame.iloc[:, k]) for k in range(frame.shape[1])]
    return names, columns


def _result_frame(out: dict, intervals: bool) -> pd.DataFrame:
    columns = list(_TSV_COLUMNS)
    if intervals:
        columns += ["x_intervals", "y_intervals"]
    frame = pd.DataFrame({c: out["columns"][c] for c in columns}, columns=columns)
    frame["rank"] = frame["rank"].astype(np.int64)
    for c in _TSV_COLUMNS[3:]:
        frame[c] = frame[c].astype(np.float64)
    facts = dict(out["facts"])
    facts["tsv"] = out["tsv"]
    frame.attrs.update(facts)
    if facts.get("failed"):
        # The run went to its end, but a report could not be written or the clusters could
        # not all be rated (the program ends with status 1 then).
        warnings.warn(facts["notes"].strip() or "the run failed", RuntimeWarning, stacklevel=3)
    elif facts.get("notes"):
        sys.stderr.write(facts["notes"])
    return frame


def pairmerge(
    data: Union[pd.DataFrame, np.ndarray, PathLike],
    right: Union[str, int, Sequence[Union[str, int]]],
    threshold: float = 0.5,
    results: int = 100,
    categorical: Sequence[Union[str, int]] = (),
    weight: Optional[str] = None,
    threads: Optional[int] = None,
    max_x: Optional[int] = None,
    max_y: Optional[int] = None,
    exclude: Sequence[Union[str, int]] = (),
    classes: Optional[Union[pd.Series, np.ndarray, Sequence[int]]] = None,
    reports_to: Optional[PathLike] = None,
    report_name: str = "results.txt",
    missing: str = "error",
    format: Optional[str] = None,
    progress: bool = False,
) -> pd.DataFrame:
    """Searches a table for pairs of attribute sets (X, Y) whose intervals inform about each other.

    Parameters
    ----------
    data:
        A DataFrame (numeric columns; text, category or bool columns are coded as texts
        and taken as categorical), a 2-D NumPy array (columns named 0, 1, ...), or the path
        of a file the program reads: a weighted table, or CSV/TSV with a header line
        (``format`` "table", "csv" or "tsv"; by default from the name's ending).
    right:
        The right attributes (Y side), by column name or number.
    threshold:
        The merging threshold of the result clustering.
    results:
        The most results kept (number_of_result).
    categorical:
        Attributes whose values are categories, not ordered numbers.
    weight:
        The column of integer row weights (not an attribute); None: every row weighs 1.
    threads:
        Worker threads; None: one per processor.  The results are the same for every count.
    max_x, max_y:
        The most attributes of a pair's X and Y side; None: no bound.
    exclude:
        Attributes that take part in no pair.
    classes:
        Class labels by document (document k labelled ``classes[k-1]``): the result
        clusters are rated against them; their summary and purity go to ``.attrs``.
    reports_to:
        A folder that receives the program's report files (the main report named
        ``report_name``); None writes no file.
    missing:
        "error" refuses a row with a missing value; "drop" leaves such rows out.
    progress:
        Draw a progress line on standard error (a notebook shows it under the cell).

    Returns
    -------
    pandas.DataFrame
        One row per result, best first, with the ``--tsv`` columns and ``x_intervals``,
        ``y_intervals``.  ``.attrs``: rows, attributes, total_weight, threads,
        pairs_evaluated, read_seconds, search_seconds, clusters and purity (with
        ``classes``), tsv (the ``--tsv`` text).

    Example
    -------
    >>> import pandas as pd, pairmining as pm
    >>> wine = pd.read_csv("examples/wine.tsv", sep="\\t")
    >>> res = pm.pairmerge(wine, right=["class"], results=20, threads=4)
    >>> res.sort_values("lift", ascending=False).head()[["x", "y", "mi", "lift"]]
    """
    if missing not in ("error", "drop"):
        raise ValueError(f'option --missing: expected error or drop, got "{missing}"')
    args: dict = {
        "columns": None,
        "column_names": [],
        "weight": "",
        "drop_missing": missing == "drop",
    }
    if isinstance(data, pd.DataFrame):
        args["name"] = "data frame"
        args["format"] = "csv"
        args["column_names"], args["columns"] = _frame_columns(data)
    elif isinstance(data, np.ndarray):
        if data.ndim != 2:
            raise ValueError(f"an array of data must have two dimensions, not {data.ndim}")
        args["name"] = "array"
        args["format"] = "csv"
        args["column_names"], args["columns"] = _frame_columns(pd.DataFrame(data))
    elif isinstance(data, (str, os.PathLike)):
        path = os.fspath(data)
        args["name"] = path
        if format is None:
            lower = path.lower()
            format = "csv" if lower.endswith(".csv") else "tsv" if lower.endswith(".tsv") else "table"
        if format not in ("table", "csv", "tsv"):
            raise ValueError(f'option --format: expected table, csv or tsv, got "{format}"')
        args["format"] = format
    else:
        raise TypeError(
            f"data must be a DataFrame, a 2-D array or a path, got {type(data).__name__}")
    if weight is not None:
        if args["format"] == "table":
            raise ValueError("option --weight: only a table with a header line has a weight "
                             "column (--format=csv or --format=tsv)")
        args["weight"] = str(weight)
    if missing == "drop" and args["format"] == "table":
        raise ValueError("option --missing: only a table with a header line has missing values "
                         "(--format=csv or --format=tsv)")
    labels = None
    if classes is not None:
        labels = [int(v) for v in np.asarray(classes).tolist()]
    args.update(
        right=_names(right, "right"),
        categorical=_names(categorical, "categorical"),
        threshold=_number_text(threshold, "threshold"),
        results=_number_text(results, "results"),
        threads=_threads(threads),
        max_x=None if max_x is None else _whole(max_x, "max_x"),
        max_y=None if max_y is None else _whole(max_y, "max_y"),
        exclude=_names(exclude, "exclude"),
        classes=labels,
        reports_to=_folder(reports_to),
        report_name=str(report_name),
        progress=bool(progress),
    )
    return _result_frame(_pairmining.merge(args), intervals=True)


def _is_number(item: Any) -> bool:
    return isinstance(item, (int, np.integer)) and not isinstance(item, (bool, np.bool_))


def pairsift(
    data: Union[Iterable[Iterable[Union[str, int]]], pd.DataFrame, PathLike],
    left: Union[int, Sequence[str]] = (),
    results: int = 100,
    prune: Sequence[int] = (0, 1, 1, 1),
    l: int = 1,
    r: int = 1,
    categorical: int = 0,
    threads: Optional[int] = None,
    max_x: Optional[int] = None,
    max_y: Optional[int] = None,
    exclude: Sequence[Union[str, int]] = (),
    grow: str = "best",
    rank: str = "increment",
    reports_to: Optional[PathLike] = None,
    report_name: str = "results.txt",
    format: Optional[str] = None,
    separator: str = ",",
    progress: bool = False,
) -> pd.DataFrame:
    """Searches transactions for pairs of item sets (X, Y) that inform about each other.

    Parameters
    ----------
    data:
        Baskets (an iterable of iterables of item names, or of item numbers), a one-hot
        DataFrame (bool or 0/1 columns, sparse ones too; a column per item), or the path
        of a file the program reads (``format`` "transactions", "baskets" or "onehot";
        by default baskets for .basket/.baskets names, else transactions).
    left:
        The left items (X side): their names for named items, numbered first in this
        order; or for numbered items n, the left items 0 .. n-1.
    results:
        The most results kept (number_of_result).
    prune:
        The four pruning switches (p1 p2 p3 p4).
    l, r:
        Minimum sizes l and r of the search.
    categorical:
        m: items 0 .. m-1 are categorical.
    threads, max_x, max_y, exclude:
        As for :func:`pairmerge`.
    grow, rank:
        "best" or "all"; "increment" or "set" (the options --grow and --rank).
    reports_to:
        A folder that receives the program's report files; None writes no file.
    progress:
        Draw a progress line on standard error.

    Returns
    -------
    pandas.DataFrame
        One row per result, best first, with the ``--tsv`` columns.  ``.attrs``: rows,
        attributes, threads, sets_evaluated, counts, read_seconds, search_seconds, tsv.

    Example
    -------
    >>> import pairmining as pm
    >>> baskets = [["milk", "bread"], ["milk", "eggs"], ["bread", "eggs", "milk"]]
    >>> pm.pairsift(baskets, left=["milk"], results=10, threads=1)
    """
    if grow not in ("best", "all"):
        raise ValueError(f'option --grow: expected best or all, got "{grow}"')
    if rank not in ("increment", "set"):
        raise ValueError(f'option --rank: expected increment or set, got "{rank}"')
    args: dict = {"baskets": None, "column_names": [], "held": [], "rows": 0,
                  "separator": separator}
    if isinstance(data, (str, os.PathLike)):
        path = os.fspath(data)
        if format is None:
            lower = path.lower()
            format = "baskets" if lower.endswith((".basket", ".baskets")) else "transactions"
        if format not in ("transactions", "baskets", "onehot"):
            raise ValueError(
                f'option --format: expected transactions, baskets or onehot, got "{format}"')
        args.update(kind="path", name=path, format=format)
    elif isinstance(data, pd.DataFrame):
        names = [str(c) for c in data.columns]
        held = []
        for k in range(data.shape[1]):
            column = data.iloc[:, k]
            if isinstance(column.dtype, pd.SparseDtype):
                column = column.sparse.to_dense()
            values = column.to_numpy()
            if values.dtype == object or not (np.issubdtype(values.dtype, np.number)
                                              or values.dtype == bool):
                raise TypeError(f"one-hot column {names[k]!r}: expected bool or 0/1 cells")
            cells = values.astype(np.float64)
            if not np.all((cells == 0) | (cells == 1)):
                raise ValueError(f"one-hot column {names[k]!r}: a cell is not 0, 1, true or false")
            held.append(np.flatnonzero(cells).astype(np.int64))
        args.update(kind="onehot", name="data frame", format="baskets", column_names=names,
                    held=held, rows=int(data.shape[0]))
    else:
        try:
            baskets = [list(b) for b in data]
        except TypeError:
            raise TypeError("data must be baskets (iterables of items), a one-hot DataFrame "
                            f"or a path, got {type(data).__name__}") from None
        numbers = all(_is_number(i) for b in baskets for i in b)
        if not numbers:
            for b in baskets:
                for i in b:
                    if not isinstance(i, (str, int, np.integer)) or isinstance(i, bool):
                        raise TypeError(
                            f"an item must be a name or a number, got {type(i).__name__}")
            baskets = [[str(i) for i in b] for b in baskets]
        args.update(kind="numbers" if numbers else "names", name="baskets",
                    format="transactions" if numbers else "baskets", baskets=baskets)
    named = args["format"] != "transactions"
    if named:
        if _is_number(left):
            raise TypeError("left: named items take the names of the left items")
        left_items = _names(left, "left") if not isinstance(left, str) else [left]
        left_count = len(left_items)
    else:
        if _is_number(left):
            left_count = int(left)
        else:
            given = list(left)
            if any(not _is_number(v) for v in given) or [int(v) for v in given] != list(
                    range(len(given))):
                raise TypeError("left: numbered items take n, the left items 0 .. n-1")
            left_count = len(given)
        left_items = []
    prune = list(prune)
    if len(prune) != 4:
        raise ValueError("prune: expected four switches (p1 p2 p3 p4)")
    args.update(
        left_items=left_items,
        left_count=left_count,
        categorical=_whole(categorical, "categorical"),
        prune=[bool(p) for p in prune],
        l=_whole(l, "l"),
        r=_whole(r, "r"),
        results=_number_text(results, "results"),
        grow_all=grow == "all",
        rank_set=rank == "set",
        threads=_threads(threads),
        max_x=None if max_x is None else _whole(max_x, "max_x"),
        max_y=None if max_y is None else _whole(max_y, "max_y"),
        exclude=_names(exclude, "exclude"),
        reports_to=_folder(reports_to),
        report_name=str(report_name),
        progress=bool(progress),
    )
    return _result_frame(_pairmining.sift(args), intervals=False)
