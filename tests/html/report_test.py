#!/usr/bin/env python3
# Runs pairmerge or pairsift with --html (and --tsv, the table the page is checked against)
# on one case of the table below and checks the page in headless Chromium.
# Usage: report_test.py CASE PAIRMERGE PAIRSIFT EXAMPLES_DIR
import os
import random
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TSV_HEADER = ("rank\tx\ty\tmi\tsupport\tcount\tconfidence\treverse_confidence\t"
              "all_confidence\tlift\tentropy\tratio\n")

# Names that break a page that does not escape them: markup, script, entities, quotes.
HOSTILE_NAMES = [
    '<script>throw new Error("name 0")</script>',
    '"><img src=x onerror="throw 1">',
    "&amp; &lt;b&gt; é 名 ]]> --!>",
    "</table></svg></title><b>open",
    "' onmouseover='throw 2",
]


def random_transactions(rows, items, density, seed):
    """Returns a seeded random transaction file: each item present with the given chance."""
    rng = random.Random(seed)
    return "".join(" ".join(str(i) for i in range(items) if rng.random() < density) + "\n"
                   for _ in range(rows))


# The largest page the contract allows for 10,000 results and a 30 x 30 map: a few MB.
LARGE_PAGE_BYTES = 5_000_000

# case: (program, files made in the working folder, arguments after the output options
# as a shell would split them ({ex} is the examples folder), exit status)
CASES = {
    "pairmerge_iris": ("pairmerge", {}, "{ex}/iris_rowid.txt out.txt 0.5 20 1 1 0", 0),
    "pairmerge_wine": ("pairmerge", {}, "{ex}/wine.txt out.txt 0.5 20 1 4 0", 0),
    "pairsift_iris": ("pairsift", {}, "{ex}/iris_transactions.txt out.txt 0 1 1 0 1 1 20 3 0",
                      0),
    # Every attribute on the right: no pair, no result.
    "pairmerge_no_results": ("pairmerge", {"t.txt": "2\n2\n1 2 1\n3 4 1\n"},
                             "t.txt out.txt 0.5 5 2 0 1 0", 0),
    # No left attribute: no pair, no result.
    "pairsift_no_results": ("pairsift", {"t.txt": "0 1\n1 2\n"},
                            "t.txt out.txt 0 1 1 0 1 1 20 0 0", 0),
    "pairmerge_hostile_names": ("pairmerge", {"names.txt": "\n".join(HOSTILE_NAMES) + "\n"},
                                "--names=names.txt {ex}/iris_rowid.txt out.txt 0.5 20 1 1 0",
                                0),
    "pairsift_hostile_names": ("pairsift", {"names.txt": "\n".join(HOSTILE_NAMES * 3) + "\n"},
                               "--names=names.txt {ex}/iris_transactions.txt out.txt"
                               " 0 1 1 0 1 1 20 3 0", 0),
    # 10,000 results, 150 x 150 attributes of which the map shows 30 x 30.
    "pairsift_ten_thousand": ("pairsift", {"t.txt": random_transactions(100, 300, 0.3, 7)},
                              "t.txt out.txt 1 1 1 1 1 1 10000 150 0", 0),
    # A file name with markup, in the page's header, command line and error line.
    "pairsift_hostile_file_name": ("pairsift", {"<b>'x\"&lt;.txt": "0 1\n1 2\n"},
                                   "'<b>'\\''x\"&lt;.txt' out.txt 0 1 1 0 1 1 20 1 0", 0),
    "pairmerge_hostile_file_name": ("pairmerge", {'<img src=x onerror="throw 3">.txt':
                                                  "2\n2\n1 2 1\nnan 4 1\n"},
                                    "'<img src=x onerror=\"throw 3\">.txt' out.txt 0.5 5 1 1 0", 1),
    # A table with a header: column names and the texts of the class column in the page.
    "pairmerge_iris_csv": ("pairmerge", {},
                           "--format=csv {ex}/iris.csv out.txt 0.5 20 1 sepal_width 1 class", 0),
    # Column names and texts with markup, as a CSV table may hold them.
    "pairmerge_hostile_texts": ("pairmerge", {
        "t.csv": "\"" + HOSTILE_NAMES[0].replace('"', '""') + "\",b,\"" +
                 HOSTILE_NAMES[4].replace('"', '""') + "\"\n" +
                 "".join("\"" + HOSTILE_NAMES[1 + r % 3].replace('"', '""') + "\"," +
                         str(1 + r % 2) + "," + str(1 + (r // 2) % 2) + "\n" for r in range(12)),
        "t.classes": "1 0\n2 1\n"},
        "--format=csv t.csv out.txt 0.5 20 1 2 0", 0),
    # Long names: sides of several long conditions in the table and on the contingency axes,
    # which must still fit the window and keep their texts apart.
    "pairmerge_long_names": ("pairmerge", {"names.txt": "".join(
        "measured_quantity_%d_of_the_wine_sample_in_its_units\n" % k for k in range(13))},
        "--names=names.txt {ex}/wine.txt out.txt 0.5 20 1 4 0", 0),
    # The input is rejected after the options were accepted: the page shows the error.
    "pairmerge_input_error": ("pairmerge", {"t.txt": "2\n2\n1 2 1\nnan 4 1\n"},
                              "t.txt out.txt 0.5 5 1 1 0", 1),
}


def main():
    name, pairmerge, pairsift, examples = sys.argv[1:5]
    program, files, arguments, status = CASES[name]
    binary = os.path.abspath(pairmerge if program == "pairmerge" else pairsift)
    with tempfile.TemporaryDirectory() as work:
        for file_name, text in files.items():
            with open(os.path.join(work, file_name), "w", encoding="utf-8") as out:
                out.write(text)
        command = [binary, "--quiet", "--html=report.html", "--tsv=table.tsv"]
        words = shlex.split(arguments.format(ex=os.path.abspath(examples)))
        command += words
        input_file = next(word for word in words if not word.startswith("--"))
        run = subprocess.run(command, cwd=work, capture_output=True, text=True)
        if run.returncode != status:
            print("FAILED: %s exited with %d, not %d: %s" % (" ".join(command), run.returncode,
                                                             status, run.stderr))
            return 1
        page, table = os.path.join(work, "report.html"), os.path.join(work, "table.tsv")
        if not os.path.exists(page):
            print("FAILED: %s wrote no page" % " ".join(command))
            return 1
        size = os.path.getsize(page)
        if size > LARGE_PAGE_BYTES:
            print("FAILED: the page has %d bytes, more than %d" % (size, LARGE_PAGE_BYTES))
            return 1
        if not os.path.exists(table):  # a failed run writes no table: the page has no rows
            with open(table, "w") as out:
                out.write(TSV_HEADER)
        check = [sys.executable, os.path.join(HERE, "check_page.py"), page,
                 "--program", program, "--tsv", table, "--shows", os.path.basename(input_file)]
        if program == "pairsift":
            with open(os.path.join(work, "out.txtmerge.txt")) as merge_report:
                check += ["--groups", str(len(merge_report.read().splitlines()))]
        if run.stderr:
            check += ["--failed", run.stderr.splitlines()[0]]
        return subprocess.run(check).returncode


if __name__ == "__main__":
    sys.exit(main())
