#!/usr/bin/env python3
# Opens one HTML report of pairmerge or pairsift in headless Chromium and checks it: no
# console error, exception or outside request; one table row per result of the run's TSV
# table, cell by cell; the charts of each kind; every column sorts; no two texts of a chart
# overlap and none reaches out of it; the table of results fits windows 1400 and 1000 px
# wide; charts fit a printed page; a screenshot that is not blank. Exit status 0 when all
# holds, 1 with one line per fault otherwise, 2 when the browser cannot be run.
import argparse
import math
import os
import re
import sys

# The tests run from the source folder: no byte-code caches written there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, BrowserError  # noqa: E402
from png_pixels import colour_counts  # noqa: E402

# The best rows of the table are highlighted; every result up to this many has its circle
# in the scatter; pairmerge draws the cells of this many best results.
TOP_ROWS = 10
SHOWN_RESULTS = 100
BEST_CELLS = 5
# Tables up to this long are sorted by every column in the check; longer ones by two.
SORT_EVERY_COLUMN_UP_TO = 1000
# A printed A4 page at 96 pixels per inch, without its margins, is about this wide.
PRINT_WIDTH = 700
# A drawn page has text and lines: many colours, and not almost every pixel the background.
MIN_COLOURS = 8
MIN_DRAWN_SHARE = 0.003

FACTS = r"""(() => {
  const all = s => [...document.querySelectorAll(s)];
  const text = e => (e ? e.textContent.trim() : '');
  const cell = td => ({t: text(td), v: td.getAttribute('data-v')});
  return {
    charset: document.characterSet,
    mode: document.compatMode,
    runFacts: all('section#run dl dt').length,
    errors: document.getElementById('errors') ? text(document.getElementById('errors')) : null,
    errorsTag: document.getElementById('errors')?.tagName ?? null,
    tables: all('table#results').length,
    heads: all('#results thead th').length,
    rows: all('#results tbody tr').map(tr => [...tr.cells].map(cell)),
    top: all('#results tbody tr').map(tr => tr.classList.contains('top')),
    charts: all('svg.chart').map(svg => ({
      kind: svg.getAttribute('data-chart'),
      role: svg.getAttribute('role'),
      title: text(svg.querySelector(':scope > title')),
      caption: text(svg.closest('figure')?.querySelector(':scope > figcaption')),
      words: svg.textContent.toLowerCase(),
      tipped: svg.querySelectorAll('circle > title').length})),
    groupLists: all('ol#groups').length,
    groups: all('ol#groups > li').length,
    outside: all('script[src], link[href], img, iframe, object, embed, base, [style*="url("]')
             .map(e => e.outerHTML.slice(0, 80)),
    handlers: all('*').flatMap(e => [...e.attributes].filter(a => /^on/i.test(a.name))
             .map(a => e.tagName.toLowerCase() + ' ' + a.name)),
    scriptLines: all('script').reduce((n, s) => n + s.textContent.trim().split('\n').length, 0),
    bodyText: document.body.innerText
  };
})()"""

# Clicks the header of column j and returns the rows' ranks and the column's values.
SORT = r"""(async (j) => {
  document.querySelectorAll('#results thead th')[j].click();
  await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
  return [...document.querySelectorAll('#results tbody tr')].map(tr =>
    [tr.cells[0].textContent.trim(), tr.cells[j].getAttribute('data-v'),
     tr.cells[j].textContent.trim()]);
})(%d)"""

TEXT_ORDERED = r"""((v) => {
  const by = (cmp) => v.every((x, i) => i == 0 || cmp(v[i - 1], x) <= 0) ||
                      v.every((x, i) => i == 0 || cmp(v[i - 1], x) >= 0);
  return by((a, b) => a.localeCompare(b)) ||
         by((a, b) => a.localeCompare(b, undefined, {numeric: true})) ||
         by((a, b) => (a < b ? -1 : a > b ? 1 : 0));
})(%s)"""

PRINT_LAYOUT = r"""(() => {
  const faults = [];
  const width = document.documentElement.clientWidth;
  for (const svg of document.querySelectorAll('svg.chart')) {
    const box = svg.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0)
      faults.push('chart ' + svg.dataset.chart + ' is not drawn in print');
    else if (box.left < -1 || box.right > width + 1)
      faults.push('chart ' + svg.dataset.chart + ' spans ' + Math.round(box.left) + '..' +
                  Math.round(box.right) + ' px, wider than the printed page (' + width + ')');
  }
  for (const e of document.querySelectorAll('body *')) {
    const style = getComputedStyle(e);
    if (style.position == 'sticky' || style.position == 'fixed')
      faults.push(e.tagName.toLowerCase() + ' is ' + style.position + ' in print');
    if (/auto|scroll/.test(style.overflowX + style.overflowY) &&
        (e.scrollHeight > e.clientHeight + 1 || e.scrollWidth > e.clientWidth + 1))
      faults.push(e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') +
                  ' scrolls in print: part of it would not be printed');
  }
  return faults;
})()"""


# Every text of a chart as the quadrilateral it covers on screen (its box turned with it), and
# the pairs of one chart that overlap by more than a pixel, or a text that reaches out of its
# chart. Boxes are compared by the separating axis test: two convex shapes are apart when their
# shadows on some edge's normal are apart.
TEXT_LAYOUT = r"""(() => {
  const faults = [];
  const quad = e => {
    const b = e.getBBox(), m = e.getScreenCTM();
    if (!m || b.width <= 0 || b.height <= 0) return null;
    return [[b.x, b.y], [b.x + b.width, b.y], [b.x + b.width, b.y + b.height],
            [b.x, b.y + b.height]].map(([x, y]) => [m.a * x + m.c * y + m.e,
                                                   m.b * x + m.d * y + m.f]);
  };
  const shadow = (q, n) => {
    const p = q.map(([x, y]) => x * n[0] + y * n[1]);
    return [Math.min(...p), Math.max(...p)];
  };
  const depth = (p, q) => {
    let least = Infinity;
    for (const poly of [p, q]) {
      for (let i = 0; i < 4; i++) {
        const [x1, y1] = poly[i], [x2, y2] = poly[(i + 1) % 4];
        const len = Math.hypot(x2 - x1, y2 - y1);
        if (len === 0) continue;
        const n = [(y1 - y2) / len, (x2 - x1) / len];
        const [a, b] = shadow(p, n), [c, d] = shadow(q, n);
        least = Math.min(least, Math.min(b, d) - Math.max(a, c));
      }
    }
    return least;
  };
  const name = e => JSON.stringify([...e.childNodes].filter(n => n.nodeType === Node.TEXT_NODE)
                                    .map(n => n.textContent).join('').trim().slice(0, 40));
  for (const svg of document.querySelectorAll('svg.chart')) {
    const kind = svg.dataset.chart, frame = svg.getBoundingClientRect();
    const texts = [...svg.querySelectorAll('text')]
      .map(e => ({e, q: quad(e)})).filter(t => t.q);
    for (const t of texts) {
      const xs = t.q.map(c => c[0]), ys = t.q.map(c => c[1]);
      if (Math.min(...xs) < frame.left - 1 || Math.max(...xs) > frame.right + 1 ||
          Math.min(...ys) < frame.top - 1 || Math.max(...ys) > frame.bottom + 1)
        faults.push('chart ' + kind + ': text ' + name(t.e) + ' reaches out of the chart');
    }
    let found = 0;
    for (let i = 0; i < texts.length && found < 5; i++) {
      for (let j = i + 1; j < texts.length && found < 5; j++) {
        if (depth(texts[i].q, texts[j].q) > 1) {
          faults.push('chart ' + kind + ': texts ' + name(texts[i].e) + ' and ' +
                      name(texts[j].e) + ' overlap');
          found++;
        }
      }
    }
  }
  return faults;
})()"""

# At a window of the given width the page does not scroll sideways and the table of results
# is not clipped: no column reaches past the box it scrolls in.
SCREEN_FIT = r"""((width) => {
  const faults = [];
  const page = document.documentElement;
  if (page.scrollWidth > page.clientWidth + 1)
    faults.push('at ' + width + ' px the page is ' + page.scrollWidth + ' px wide');
  const table = document.getElementById('results');
  const box = table && table.closest('.scroll');
  if (box && box.scrollWidth > box.clientWidth + 1) {
    const cells = table.tHead ? [...table.tHead.rows[0].cells] : [];
    const right = box.getBoundingClientRect().right;
    const cut = cells.filter(c => c.getBoundingClientRect().right > right + 1)
                     .map(c => c.textContent.trim());
    faults.push('at ' + width + ' px the table of results is ' + box.scrollWidth +
                ' px wide in a box of ' + box.clientWidth + ' px; clipped: ' + cut.join(', '));
  }
  return faults;
})(%d)"""

# Window widths at which the table of results must fit.
FIT_WIDTHS = (1400, 1000)


def read_tsv(path):
    """Returns the header and the rows of a --tsv table."""
    with open(path, encoding="utf-8") as table:
        lines = table.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    rows = [line.split("\t") for line in lines]
    return rows[0], rows[1:]


def same_number(shown, expected):
    try:
        a, b = float(shown), float(expected)
    except ValueError:
        return False
    return a == b or (math.isnan(a) and math.isnan(b))


def expected_charts(program, results):
    charts = {"mi-bars": 1, "support-confidence": 1}
    if program == "pairmerge":
        charts.update({"contingency": min(BEST_CELLS, results), "clusters": 1})
    else:
        charts["pairwise"] = 1
    return {kind: n for kind, n in charts.items() if n}


def check_structure(facts, args, header, expected_rows, faults):
    if facts["charset"] != "UTF-8":
        faults.append("document is read as %s, not UTF-8" % facts["charset"])
    if facts["mode"] != "CSS1Compat":
        faults.append("document is in quirks mode (no <!DOCTYPE html>)")
    if facts["runFacts"] < 10:
        faults.append("section#run lists %d facts, not the 10 of the run" % facts["runFacts"])
    if args.program not in facts["bodyText"]:
        faults.append("the page does not name the program %s" % args.program)
    if args.failed:
        if facts["errorsTag"] != "PRE" or not facts["errors"]:
            faults.append("the run failed but there is no <pre id=errors> with its error lines")
        elif args.failed.strip() not in facts["errors"]:
            faults.append("#errors does not hold \"%s\": %r" % (args.failed, facts["errors"]))
    elif facts["errors"] is not None:
        faults.append("#errors is there although the run had no error: %r" % facts["errors"])

    for text in args.shows:
        if text not in facts["bodyText"]:
            faults.append("the page does not show %r" % text)
    if facts["tables"] != 1:
        faults.append("%d table#results, not 1" % facts["tables"])
    if facts["heads"] != len(header):
        faults.append("%d column headers, not %d" % (facts["heads"], len(header)))
    rows = facts["rows"]
    if len(rows) != len(expected_rows):
        faults.append("%d result rows in the table, %d in the TSV table"
                      % (len(rows), len(expected_rows)))
    for i, (row, expected) in enumerate(zip(rows, expected_rows)):
        if len(row) != len(expected):
            faults.append("row %d has %d cells, not %d" % (i + 1, len(row), len(expected)))
            continue
        for name, cell, value in zip(header, row, expected):
            if cell["v"] is not None:
                if not same_number(cell["v"], value):
                    faults.append("row %d %s: data-v %s, TSV %s" % (i + 1, name, cell["v"], value))
            elif cell["t"] != value:
                faults.append("row %d %s: shows %r, TSV %r" % (i + 1, name, cell["t"], value))
    wrong_top = [i + 1 for i, top in enumerate(facts["top"]) if top != (i < TOP_ROWS)]
    if wrong_top:
        faults.append("rows %s wrongly (un)marked as top rows" % wrong_top[:10])

    wanted = expected_charts(args.program, len(expected_rows))
    found = {}
    for chart in facts["charts"]:
        found[chart["kind"]] = found.get(chart["kind"], 0) + 1
        kind = chart["kind"]
        if chart["role"] != "img":
            faults.append("chart %s without role=img" % kind)
        if not chart["title"]:
            faults.append("chart %s without a <title>" % kind)
        if not chart["caption"]:
            faults.append("chart %s is not in a <figure> with a <figcaption>" % kind)
        if not expected_rows and kind in ("mi-bars", "support-confidence") \
                and "no results" not in chart["words"]:
            faults.append("chart %s of a run without results does not say \"no results\"" % kind)
        if kind == "mi-bars" and len(expected_rows) > SHOWN_RESULTS \
                and not re.search(r"\b%d\b" % SHOWN_RESULTS, chart["caption"]):
            faults.append("the caption of mi-bars does not say it shows the best %d"
                          % SHOWN_RESULTS)
        if kind == "support-confidence" and len(expected_rows) <= SHOWN_RESULTS \
                and chart["tipped"] != len(expected_rows):
            faults.append("scatter has %d circles with a tooltip for %d results"
                          % (chart["tipped"], len(expected_rows)))
    if found != wanted:
        faults.append("charts by kind %s, expected %s" % (found, wanted))
    if args.program == "pairsift":
        if facts["groupLists"] != 1 or facts["groups"] != args.groups:
            faults.append("%d ol#groups with %d items, expected one with %d (the merge report)"
                          % (facts["groupLists"], facts["groups"], args.groups))
    if facts["outside"]:
        faults.append("elements that load something: %s" % facts["outside"])
    if facts["handlers"]:
        faults.append("inline event handlers (input not escaped?): %s" % facts["handlers"][:5])
    if facts["scriptLines"] > 60:
        faults.append("%d lines of script, more than a few dozen" % facts["scriptLines"])


def check_sorting(browser, columns, results, faults):
    """Clicks every column header (on a long table a text and a number column) and checks
    the rows come in that column's order."""
    if results < 2:
        return
    ranks = sorted(str(r) for r in range(1, results + 1))
    checked = columns if results <= SORT_EVERY_COLUMN_UP_TO else ("x", "support")
    for j, name in enumerate(columns):
        if name not in checked:
            continue
        rows = browser.evaluate(SORT % j)
        if sorted(r[0] for r in rows) != ranks:
            faults.append("sorting by %s lost or repeated rows" % name)
            continue
        if all(r[1] is not None for r in rows):
            values = [float(r[1]) for r in rows]
            if values != sorted(values) and values != sorted(values, reverse=True):
                faults.append("a click on %s does not sort the rows by it: %s"
                              % (name, [r[1] for r in rows][:8]))
        elif not browser.evaluate(TEXT_ORDERED % [r[2] for r in rows]):
            faults.append("a click on %s does not sort the rows by it" % name)


def check_screenshot(png, faults):
    counts = colour_counts(png)
    total = sum(counts.values())
    drawn = 1 - counts.most_common(1)[0][1] / total
    if len(counts) < MIN_COLOURS or drawn < MIN_DRAWN_SHARE:
        faults.append("the screenshot is blank: %d colours, %.2f %% off the background"
                      % (len(counts), 100 * drawn))


def main():
    parser = argparse.ArgumentParser(
        description="Checks one HTML report of pairmerge or pairsift in headless Chromium.")
    parser.add_argument("page")
    parser.add_argument("--program", required=True, choices=("pairmerge", "pairsift"))
    parser.add_argument("--tsv", required=True, help="the --tsv table of the same run")
    parser.add_argument("--groups", type=int, default=0,
                        help="pairsift: the number of groups of the merge report")
    parser.add_argument("--failed", metavar="TEXT",
                        help="the run failed: #errors must be there and hold TEXT")
    parser.add_argument("--shows", metavar="TEXT", action="append", default=[],
                        help="the page's text must hold TEXT (say, the input file name)")
    parser.add_argument("--screenshot", metavar="PNG", help="keep the screenshot here")
    parser.add_argument("--width", type=int, default=1200)
    parser.add_argument("--height", type=int, default=900)
    parser.add_argument("--full-page", type=int, metavar="MAX_HEIGHT",
                        help="the screenshot shows the whole page, at most MAX_HEIGHT px tall")
    args = parser.parse_args()

    header, expected_rows = read_tsv(args.tsv)
    faults = []
    try:
        with Browser(args.width, args.height) as browser:
            browser.open(args.page)
            check_structure(browser.evaluate(FACTS), args, header, expected_rows, faults)
            png = browser.screenshot(full_page=bool(args.full_page), max_height=args.full_page)
            if not faults:
                check_sorting(browser, header, len(expected_rows), faults)
            faults += browser.evaluate(TEXT_LAYOUT)
            for width in FIT_WIDTHS:
                browser.emulate_media("screen", width)
                faults += browser.evaluate(SCREEN_FIT % width)
            browser.emulate_media("print", PRINT_WIDTH)
            faults += browser.evaluate(PRINT_LAYOUT)
            # Whatever went wrong in the page while it was being checked counts too.
            faults = browser.problems + faults
    except BrowserError as error:
        print("%s: %s" % (args.page, error), file=sys.stderr)
        log = getattr(error, "browser_log", "")
        if log:
            print(log[-2000:], file=sys.stderr)
        return 2
    if args.screenshot:
        with open(args.screenshot, "wb") as out:
            out.write(png)
    check_screenshot(png, faults)
    for fault in faults:
        print("%s: %s" % (args.page, fault))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
