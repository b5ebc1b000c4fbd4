#!/usr/bin/env python3
# Proves the page checker catches what it is there to catch: it passes the hand-made page
# of fixture/ and fails each broken copy of it, naming the fault.
# Usage: checker_test.py CASE   (CASE from the table below; "good" for the page as it is)
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "fixture", "page.html")
TSV = os.path.join(HERE, "fixture", "page.tsv")
END = "</body>"

# case: (text (or pattern) replaced in the page, its replacement, what the checker must report
# [, what it must not report])
CASES = {
    "good": ("", "", None),
    "throw": (END, '<script>throw new Error("injected")</script>' + END,
              "uncaught exception: Error: injected"),
    "late_throw": (END, '<script>setTimeout(() => { throw new Error("late") })</script>' + END,
                   "uncaught exception: Error: late"),
    "console_error": (END, '<script>console.error("injected")</script>' + END,
                      "console error: injected"),
    "outside_file": (END, '<img src="missing.png" alt="">' + END, "missing.png"),
    "top_unmarked": ('<tr class="top"><td data-v="3">', '<tr><td data-v="3">',
                     "rows [3] wrongly (un)marked as top rows"),
    "row_lost": (re.compile('<tr class="top"><td data-v="2">.*?</tr>'), "",
                 "2 result rows in the table, 3 in the TSV table"),
    "name_not_escaped": ("&lt;b&gt;&amp;amp;", "<b>&amp;amp;</b>",
                         "row 3 x: shows '&amp;', TSV '<b>&amp;'"),
    "number_rounded": ('data-v="0.9182958340544896"', 'data-v="0.918296"',
                       "row 1 mi: data-v 0.918296"),
    "chart_missing": ('class="chart" data-chart="clusters"', 'class="plot" data-chart="clusters"',
                      "charts by kind"),
    "no_sort": ("th.addEventListener", "th.removeEventListener",
                "a click on support does not sort the rows by it"),
    "blank": (END, "<style>body { visibility: hidden }</style>" + END,
              "the screenshot is blank"),
    "too_wide_in_print": (END, "<style>@media print { svg.chart { width: 2000px;"
                          " max-width: none } }</style>" + END,
                          "wider than the printed page"),
    "scroll_box_in_print": (END, "<style>table { display: block; height: 40px;"
                            " overflow: auto }</style>" + END, "scrolls in print"),
    "errors_shown": ('<section id="run">', '<pre id="errors">boom</pre><section id="run">',
                     "#errors is there although the run had no error"),
    "texts_overlap": ("</text></svg>", '</text><text x="40" y="34">cluster 1</text></svg>',
                      '"cluster 1" overlap'),
    # Slanted labels: a and b stand apart although their upright boxes overlap; b and c do not.
    "slanted_texts_overlap": ('fill="#36c"/></svg>', 'fill="#36c"/>' + "".join(
        '<text x="%d" y="95" transform="rotate(-55 %d 95)">label %s</text>' % (x, x, name)
        for x, name in ((150, "a"), (170, "b"), (178, "c"))) + "</svg>",
        'chart mi-bars: texts "label b" and "label c" overlap', '"label a"'),
    "text_out_of_chart": ("</text></svg>", '</text><text x="250" y="50">cut at the edge</text>'
                          "</svg>", 'chart clusters: text "cut at the edge" reaches out'),
    "table_clipped": (re.compile('(<table id="results">.*?</table>)', re.S),
                      r'<div class="scroll" style="overflow:auto">'
                      r"<style>#results td { min-width: 125px }</style>\1</div>",
                      "at 1400 px the table of results is"),
}


def main():
    find, replace, expected, *unexpected = CASES[sys.argv[1]]
    with open(PAGE, encoding="utf-8") as page:
        html = page.read()
    if isinstance(find, re.Pattern):
        html, found = find.subn(replace, html, count=1)
    else:
        found = html.count(find) if find else 1
        html = html.replace(find, replace, 1)
    if not found:
        print("FAILED: the fixture page no longer holds %r" % find)
        return 1
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "page.html")
        with open(path, "w", encoding="utf-8") as out:
            out.write(html)
        run = subprocess.run([sys.executable, os.path.join(HERE, "check_page.py"), path,
                              "--program", "pairmerge", "--tsv", TSV],
                             capture_output=True, text=True)
    print(run.stdout + run.stderr, end="")
    if expected is None:
        return 0 if run.returncode == 0 else 1
    if run.returncode != 1 or expected not in run.stdout:
        print("FAILED: the checker did not report \"%s\" (status %d)" % (expected, run.returncode))
        return 1
    for text in unexpected:
        if text in run.stdout:
            print("FAILED: the checker reported %s, which is no fault" % text)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
