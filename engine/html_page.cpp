// Writing the HTML report: escaping, the run header, the table of results, the shared charts
// and the heat-map helper.
#include "engine/html_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "engine/report_file.h"
#include "engine/result_list.h"
#include "engine/tsv_report.h"

namespace mining {

namespace {

// Screen and print style: readable type, a scrolling table with a fixed header on screen,
// neither on paper, and charts no wider than the page.
constexpr const char* kStyle = R"(
:root{--ink:#1d2733;--muted:#5b6673;--line:#d5dbe3;--top:#fff3c4;--accent:#1f5fa8}
*{box-sizing:border-box}
body{font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;
color:var(--ink);margin:0 auto;padding:1.2em 1.5em 3em;max-width:1180px;background:#fff}
h1{font-size:1.55em;margin:.2em 0 .6em}
h2{font-size:1.2em;margin:1.6em 0 .5em;border-bottom:1px solid var(--line);padding-bottom:.2em}
dl{display:grid;grid-template-columns:max-content 1fr;gap:.2em 1.2em;margin:0}
dt{color:var(--muted)}
dd{margin:0;overflow-wrap:anywhere}
code,pre{font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;font-size:.92em}
pre#errors{background:#fdecec;border-left:4px solid #c0392b;padding:.6em .8em;white-space:pre-wrap;
overflow-wrap:anywhere}
.status-failed{color:#b22222;font-weight:600}
figure{margin:1em 0 1.6em;break-inside:avoid}
figcaption{color:var(--muted);font-size:.92em;margin-top:.3em}
svg.chart{display:block;width:100%;max-width:760px;height:auto;font-size:11px}
svg.chart text{fill:var(--ink)}
.scroll{max-height:75vh;overflow:auto;border:1px solid var(--line)}
table{border-collapse:collapse;font-size:.88em;width:100%}
th,td{padding:.25em .5em;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
td[data-v]{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
thead th{position:sticky;top:0;background:#eef2f7;cursor:pointer;user-select:none;
white-space:nowrap}
thead th[aria-sort=ascending]::after{content:" \25B2"}
thead th[aria-sort=descending]::after{content:" \25BC"}
tr.top td{background:var(--top)}
button#show-all{font:inherit;padding:.1em .6em;cursor:pointer}
#results td:nth-child(2),#results td:nth-child(3){overflow-wrap:break-word;min-width:10em;
max-width:28em}
ol#groups li{margin:.2em 0}
@media print{
button#show-all{display:none}
body{max-width:none;padding:0;font-size:11px}
.scroll{max-height:none;overflow:visible;border:0}
thead th{position:static}
svg.chart{max-width:100%}
tr{break-inside:avoid}
}
)";

// Sorts the table by the clicked column: by data-v numerically where the cells have it (not
// a number lowest), by text otherwise; a second click on the same column turns the order
// round; rows that compare equal keep their order. The "show all" button lifts the screen's
// row limit.
constexpr const char* kSortScript = R"(
(function(){
var t=document.getElementById("results");if(!t)return;
var hs=t.tHead.rows[0].cells,b=t.tBodies[0],all=document.getElementById("show-all");
if(all)all.addEventListener("click",function(){t.classList.add("all");
all.parentNode.removeChild(all);});
function num(x){return isNaN(x)?-Infinity:x;}
Array.prototype.forEach.call(hs,function(h,i){h.addEventListener("click",function(){
var up=h.getAttribute("aria-sort")!=="ascending";
Array.prototype.forEach.call(hs,function(o){o.removeAttribute("aria-sort");});
h.setAttribute("aria-sort",up?"ascending":"descending");
var rs=Array.prototype.map.call(b.rows,function(r,k){var c=r.cells[i],v=c.getAttribute("data-v");
return {r:r,k:k,v:v===null?c.textContent:num(parseFloat(v))};});
rs.sort(function(p,q){var a=p.v,c=q.v;
var d=typeof a==="number"?(a<c?-1:a>c?1:0):String(a).localeCompare(String(c));
return (up?d:-d)||p.k-q.k;});
var f=document.createDocumentFragment();rs.forEach(function(o){f.appendChild(o.r);});
b.appendChild(f);});});
})();
)";

// The width of every chart's view box.
constexpr double kChartWidth = 760.0;

// The low and high end of an axis holding every value and 0, never of zero width.
struct Range {
  double low = 0.0;
  double high = 1.0;
  double span() const { return high - low; }
};

Range range_with_zero(const std::vector<double>& values) {
  Range r{0.0, 0.0};
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    r.low = std::min(r.low, v);
    r.high = std::max(r.high, v);
  }
  if (r.span() <= 0.0) r.high = r.low + 1.0;
  return r;
}

// A value for a tooltip: six significant digits.
std::string short_value(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// A value for an axis label: three significant digits.
std::string tick_value(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return text;
}

// SVG text at (x, y) with the given anchor and extra attributes; text is escaped.
std::string svg_text(double x, double y, const std::string& anchor, const std::string& text,
                     const std::string& extra = "") {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" text-anchor=\"" + anchor +
         "\"" + extra + ">" + html_escape(text) + "</text>";
}

std::string svg_line(double x1, double y1, double x2, double y2, const std::string& stroke) {
  return "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1) + "\" x2=\"" +
         svg_number(x2) + "\" y2=\"" + svg_number(y2) + "\" stroke=\"" + stroke + "\"/>";
}

// The text a chart shows instead of its marks when it has nothing to show.
std::string empty_chart_text(double width, double height, const std::string& text) {
  return svg_text(width / 2, height / 2, "middle", text, " class=\"empty\" font-size=\"16\"");
}

// A colour of the heat scale: share 0 a pale blue, share 1 a dark one.
std::string heat_colour(double share) {
  if (!std::isfinite(share)) share = 0.0;
  share = std::clamp(share, 0.0, 1.0);
  const double from[3] = {239, 246, 252};
  const double to[3] = {8, 48, 107};
  char text[8];
  int c[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = static_cast<int>(std::lround(from[k] + (to[k] - from[k]) * share));
  }
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c[0], c[1], c[2]);
  return text;
}

// The most characters of a heat-map label shown; the whole label is its tooltip.
constexpr std::size_t kLabelChars = 40;

// The byte offset nearest at (not after it) that starts a UTF-8 character of text.
std::size_t character_start(const std::string& text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
    --at;
  }
  return at;
}

// A label of at most kLabelChars bytes: a longer one keeps its beginning and its end, where
// labels that share a beginning differ, with "…" between them.
std::string cut_label(const std::string& label) {
  if (label.size() <= kLabelChars) return label;
  const std::size_t head = character_start(label, kLabelChars / 2);
  const std::size_t tail = character_start(label, label.size() - (kLabelChars / 2 - 1));
  return label.substr(0, head) + "\u2026" + label.substr(tail);
}

// A side of a result as cell text: escaped, with a line-break chance after each ";".
std::string side_cell(const std::string& side) {
  std::string out;
  for (std::size_t k = 0; k < side.size(); ++k) {
    out += html_escape(std::string_view(side).substr(k, 1));
    if (side[k] == ';') out += "<wbr>";
  }
  return out;
}

// A numeric cell of the table: the number as the main report writes it (six significant
// digits), in full (as the table of --tsv writes it) in data-v. The cell's end tag is left
// out, as HTML allows, which keeps a page of many results small.
void numeric_cell(std::ostream& out, double value) {
  out << "<td data-v=" << shortest_number(value) << '>' << short_value(value);
}

void write_run_section(std::ostream& out, const RunFacts& f) {
  const auto fact = [&out](const char* name, const char* label, const std::string& value) {
    out << "<dt>" << label << "</dt><dd data-fact=\"" << name << "\">" << html_escape(value)
        << "</dd>\n";
  };
  const auto count = [](long long n) {
    return n < 0 ? std::string("not read") : std::to_string(n);
  };
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f s", f.seconds);
  out << "<section id=\"run\">\n<h2>Run</h2>\n<dl>\n";
  fact("program", "program", f.program);
  fact("version", "version", f.version);
  fact("input", "input file", f.input_file.empty() ? "not given" : f.input_file);
  out << "<dt>command line</dt><dd data-fact=\"command-line\"><code>" << html_escape(f.command_line)
      << "</code></dd>\n";
  fact("rows", "rows read", count(f.rows));
  fact("attributes", "attributes", count(f.attributes));
  fact("total-weight", "total weight",
       f.total_weight < 0 ? std::string("not read") : shortest_number(f.total_weight));
  fact("threads", "threads", std::to_string(f.threads));
  fact("run-time", "run time", seconds);
  out << "<dt>exit status</dt><dd data-fact=\"exit-status\""
      << (f.exit_status != 0 ? " class=\"status-failed\"" : "") << ">" << f.exit_status
      << (f.exit_status == 0 ? " (success)" : " (failed)") << "</dd>\n";
  out << "</dl>\n";
  if (!f.error_lines.empty()) {
    out << "<h3>Error lines</h3>\n<pre id=\"errors\">";
    for (const std::string& line : f.error_lines) out << html_escape(line) << "\n";
    out << "</pre>\n";
  }
  out << "</section>\n";
}

void write_results_table(std::ostream& out, const HtmlPage& page) {
  static const char* const kColumns[] = {
      "rank",           "x",     "y",          "mi",
      "support",        "count", "confidence", "reverse_confidence",
      "all_confidence", "lift",  "entropy",    "ratio"};
  const int count = page.results == nullptr ? 0 : page.results->result_count;
  out << "<section id=\"table\">\n<h2>Results</h2>\n<p>" << count
      << (count == 1 ? " result" : " results") << ", best first; the " << kTopRows
      << " best are highlighted. Click a column heading to sort by it.";
  if (count > kScreenRows) {
    out << " The screen shows the first " << kScreenRows
        << " rows in the current order (paper shows all): <button id=\"show-all\" "
           "type=\"button\">show all "
        << count << " rows</button>";
  }
  out << "</p>\n"
         "<div class=\"scroll\">\n<table id=\"results\">\n<thead><tr>";
  for (const char* column : kColumns) out << "<th scope=\"col\">" << column << "</th>";
  out << "</tr></thead>\n<tbody>\n";
  for (int i = 0; i < count; ++i) {
    const ResultRecord& r = page.results->results[i];
    out << (i < kTopRows ? "<tr class=\"top\">" : "<tr>");
    out << "<td data-v=" << i + 1 << '>' << i + 1 << "<td>"
        << side_cell(
               tsv_side(r.x_attrs, r.x_low, r.x_high, r.x_size, page.names, page.with_intervals))
        << "<td>"
        << side_cell(
               tsv_side(r.y_attrs, r.y_low, r.y_high, r.y_size, page.names, page.with_intervals));
    for (double v : {r.mi, r.p, r.joint_weight, r.recall, r.opp_recall, r.allconf,
                     result_lift(r, page.total_weight), r.entropy, r.ratio}) {
      numeric_cell(out, v);
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</div>\n</section>\n";
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default: {
        // Control characters other than tab and line ends have no place in a page.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool control = (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F;
        out += control ? std::string("\uFFFD") : std::string(1, c);
      }
    }
  }
  return out;
}

std::string svg_number(double value) {
  if (!std::isfinite(value)) return "0";
  const double rounded = std::round(value * 10.0) / 10.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", rounded == 0.0 ? 0.0 : rounded);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

std::string command_line_text(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
      const unsigned char u = static_cast<unsigned char>(c);
      return std::isalnum(u) != 0 ||
             std::string_view("_./=:,+-@%").find(c) != std::string_view::npos;
    });
    if (i > 0) line += ' ';
    if (plain) {
      line += word;
      continue;
    }
    line += '\'';
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

std::string chart_figure(const std::string& kind, const std::string& title,
                         const std::string& caption, double width, double height,
                         const std::string& body) {
  return "<figure>\n<svg class=\"chart\" data-chart=\"" + html_escape(kind) +
         "\" role=\"img\" viewBox=\"0 0 " + svg_number(width) + " " + svg_number(height) +
         "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title>" + html_escape(title) + "</title>\n" +
         body + "</svg>\n<figcaption>" + html_escape(caption) + "</figcaption>\n</figure>\n";
}

std::string mi_bars_chart(const ResultList& list) {
  const double width = kChartWidth;
  const double height = 280.0;
  const double left = 64.0, right = 12.0, top = 14.0, bottom = 36.0;
  const int shown = std::min(list.result_count, kMostBars);
  std::string caption = "The mutual information (mi, in bits) of each result, in rank order";
  if (list.result_count > kMostBars) {
    caption += ": the best " + std::to_string(kMostBars) + " of " +
               std::to_string(list.result_count) + " results";
  }
  caption += ".";
  if (shown == 0) {
    return chart_figure("mi-bars", "mi of each result", caption, width, height,
                        empty_chart_text(width, height, "no results"));
  }
  std::vector<double> values;
  for (int i = 0; i < shown; ++i) values.push_back(list.results[i].mi);
  const Range r = range_with_zero(values);
  const double plot_w = width - left - right;
  const double plot_h = height - top - bottom;
  const auto y_of = [&](double v) { return top + plot_h * (r.high - v) / r.span(); };
  std::string body;
  for (int t = 0; t <= 4; ++t) {
    const double v = r.low + r.span() * t / 4.0;
    body += svg_line(left, y_of(v), width - right, y_of(v), "#e3e7ec");
    body += svg_text(left - 6, y_of(v) + 4, "end", tick_value(v));
  }
  const double slot = plot_w / shown;
  const double bar = std::max(slot * 0.8, 0.5);
  for (int i = 0; i < shown; ++i) {
    const double v = std::isfinite(values[i]) ? values[i] : 0.0;
    const double y0 = y_of(std::max(v, 0.0));
    const double y1 = y_of(std::min(v, 0.0));
    body += "<rect x=\"" + svg_number(left + slot * i + (slot - bar) / 2) + "\" y=\"" +
            svg_number(y0) + "\" width=\"" + svg_number(bar) + "\" height=\"" +
            svg_number(std::max(y1 - y0, 0.5)) + "\" fill=\"#1f5fa8\"><title>rank " +
            std::to_string(i + 1) + ": mi " + short_value(values[i]) + "</title></rect>";
  }
  body += svg_line(left, y_of(0.0), width - right, y_of(0.0), "#5b6673");
  body += svg_text(left + plot_w / 2, height - 6, "middle",
                   "rank (1 to " + std::to_string(shown) + ")");
  body += svg_text(14, top + plot_h / 2, "middle", "mi",
                   " transform=\"rotate(-90 14 " + svg_number(top + plot_h / 2) + ")\"");
  body += '\n';
  return chart_figure("mi-bars", "mi of each result", caption, width, height, body);
}

std::string support_confidence_chart(const ResultList& list, double total_weight) {
  const double width = kChartWidth;
  const double height = 380.0;
  const double left = 56.0, right = 20.0, top = 18.0, bottom = 40.0;
  const int shown = std::min(list.result_count, kMostPoints);
  std::string caption =
      "Each result as a circle at its support (x) and confidence (y); the circle's area grows "
      "with its lift";
  if (list.result_count > shown) {
    caption += "; the best " + std::to_string(shown) + " of " + std::to_string(list.result_count) +
               " results";
  }
  caption += ".";
  if (list.result_count == 0) {
    return chart_figure("support-confidence", "support against confidence", caption, width, height,
                        empty_chart_text(width, height, "no results"));
  }
  std::vector<double> support, confidence;
  double max_lift = 0.0;
  for (int i = 0; i < shown; ++i) {
    support.push_back(list.results[i].p);
    confidence.push_back(list.results[i].recall);
    const double lift = result_lift(list.results[i], total_weight);
    if (std::isfinite(lift)) max_lift = std::max(max_lift, lift);
  }
  Range xs = range_with_zero(support);
  Range ys = range_with_zero(confidence);
  xs.high = std::max(xs.high, 0.0) * 1.05;
  if (xs.span() <= 0.0) xs.high = xs.low + 1.0;
  ys.high = std::max(ys.high, 1.0);
  const double plot_w = width - left - right;
  const double plot_h = height - top - bottom;
  const auto x_of = [&](double v) { return left + plot_w * (v - xs.low) / xs.span(); };
  const auto y_of = [&](double v) { return top + plot_h * (ys.high - v) / ys.span(); };
  std::string body;
  for (int t = 0; t <= 4; ++t) {
    const double xv = xs.low + xs.span() * t / 4.0;
    const double yv = ys.low + ys.span() * t / 4.0;
    body += svg_line(x_of(xv), top, x_of(xv), top + plot_h, "#eef1f4");
    body += svg_line(left, y_of(yv), left + plot_w, y_of(yv), "#eef1f4");
    body += svg_text(x_of(xv), top + plot_h + 14, "middle", tick_value(xv));
    body += svg_text(left - 6, y_of(yv) + 4, "end", tick_value(yv));
  }
  body += "<rect x=\"" + svg_number(left) + "\" y=\"" + svg_number(top) + "\" width=\"" +
          svg_number(plot_w) + "\" height=\"" + svg_number(plot_h) +
          "\" fill=\"none\" stroke=\"#9aa4af\"/>\n";
  const double most_radius = 10.0;
  body += "<g fill=\"#1f5fa8\" fill-opacity=\"0.45\" stroke=\"#0d3a6e\" stroke-width=\"0.6\">\n";
  // Worst first, so that the best results are drawn on top.
  for (int i = shown - 1; i >= 0; --i) {
    const ResultRecord& rec = list.results[i];
    const double lift = result_lift(rec, total_weight);
    const double share =
        max_lift > 0.0 && std::isfinite(lift) ? std::max(lift, 0.0) / max_lift : 0.0;
    const double radius = std::max(1.5, most_radius * std::sqrt(share));
    body += "<circle cx=\"" + svg_number(x_of(std::isfinite(rec.p) ? rec.p : 0.0)) + "\" cy=\"" +
            svg_number(y_of(std::isfinite(rec.recall) ? rec.recall : 0.0)) + "\" r=\"" +
            svg_number(radius) + "\"><title>rank " + std::to_string(i + 1) + ": support " +
            short_value(rec.p) + ", confidence " + short_value(rec.recall) + ", lift " +
            short_value(lift) + "</title></circle>\n";
  }
  body += "</g>\n";
  body += svg_text(left + plot_w / 2, height - 6, "middle", "support");
  body += svg_text(14, top + plot_h / 2, "middle", "confidence",
                   " transform=\"rotate(-90 14 " + svg_number(top + plot_h / 2) + ")\"");
  body += '\n';
  return chart_figure("support-confidence", "support against confidence", caption, width, height,
                      body);
}

std::string heat_map_chart(const HeatMap& map) {
  const std::size_t rows = map.row_labels.size();
  const std::size_t columns = map.column_labels.size();
  if (rows == 0 || columns == 0) {
    return chart_figure(map.kind, map.title, map.caption, kChartWidth, 200.0,
                        empty_chart_text(kChartWidth, 200.0, map.empty_text));
  }
  const auto value_at = [&](std::size_t r, std::size_t c) {
    const std::size_t k = r * columns + c;
    return k < map.values.size() && std::isfinite(map.values[k]) ? map.values[k] : 0.0;
  };
  double low = value_at(0, 0), high = low;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      low = std::min(low, value_at(r, c));
      high = std::max(high, value_at(r, c));
    }
  }
  const double span = high > low ? high - low : 1.0;
  // Room for the row labels and the slanted column labels, by the longest shown (about 7
  // units a character, the marker included); the last column's label reaches out right.
  const auto longest = [](const std::vector<std::string>& labels) {
    std::size_t most = 1;
    for (const std::string& label : labels) {
      most = std::max(most, std::min(label.size(), kLabelChars) + 2);
    }
    return 7.0 * static_cast<double>(most);
  };
  const double label_w = std::clamp(longest(map.row_labels) + 8.0, 30.0, 300.0);
  const double header_h = std::clamp(0.82 * longest(map.column_labels) + 10.0, 24.0, 250.0);
  const double left = label_w + 22.0;  // 22: the row axis name
  const double top = header_h + 18.0;  // 18: the column axis name
  const double cell =
      std::clamp((kChartWidth - left - 20.0) / static_cast<double>(columns), 8.0, 36.0);
  const double grid_w = cell * static_cast<double>(columns);
  const double grid_h = cell * static_cast<double>(rows);
  const double legend_top = top + grid_h + 26.0;
  const double last_label = 0.58 * longest({map.column_labels.back()});
  const double width = std::max(kChartWidth, left + grid_w + last_label + 10.0);
  const double height = legend_top + 44.0;
  const auto marked = [](const std::vector<bool>& flags, std::size_t k) {
    return k < flags.size() && flags[k];
  };

  std::string body;
  body += svg_text(left + grid_w / 2, 14, "middle", map.column_axis, " font-weight=\"600\"");
  body += svg_text(
      12, top + grid_h / 2, "middle", map.row_axis,
      " font-weight=\"600\" transform=\"rotate(-90 12 " + svg_number(top + grid_h / 2) + ")\"");
  for (std::size_t c = 0; c < columns; ++c) {
    const double x = left + cell * (static_cast<double>(c) + 0.5);
    const bool mark = marked(map.marked_columns, c);
    const std::string label =
        (mark ? "\u25B8 " : "") + cut_label(map.column_labels[c]);
    body += "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(top - 6) +
            "\" transform=\"rotate(-55 " + svg_number(x) + " " + svg_number(top - 6) + ")\"" +
            (mark ? " class=\"marked\" font-weight=\"700\"" : "") + "><title>" +
            html_escape(map.column_labels[c]) + "</title>" + html_escape(label) + "</text>";
  }
  body += '\n';
  for (std::size_t r = 0; r < rows; ++r) {
    const double y = top + cell * (static_cast<double>(r) + 0.5) + 4;
    const bool mark = marked(map.marked_rows, r);
    const std::string label = cut_label(map.row_labels[r]) + (mark ? " \u25C2" : "");
    body += "<text x=\"" + svg_number(left - 4) + "\" y=\"" + svg_number(y) +
            "\" text-anchor=\"end\"" + (mark ? " class=\"marked\" font-weight=\"700\"" : "") +
            "><title>" + html_escape(map.row_labels[r]) + "</title>" + html_escape(label) +
            "</text>";
  }
  body += "\n<g stroke=\"#ffffff\" stroke-width=\"0.5\">\n";
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      const double v = value_at(r, c);
      body += "<rect x=\"" + svg_number(left + cell * static_cast<double>(c)) + "\" y=\"" +
              svg_number(top + cell * static_cast<double>(r)) + "\" width=\"" + svg_number(cell) +
              "\" height=\"" + svg_number(cell) + "\" fill=\"" + heat_colour((v - low) / span) +
              "\"><title>" + html_escape(map.row_labels[r]) + " / " +
              html_escape(map.column_labels[c]) + ": " + html_escape(map.value_name) + " " +
              short_value(v) + "</title></rect>";
    }
    body += '\n';
  }
  body += "</g>\n";
  if (map.outlined_row >= 0 && map.outlined_column >= 0 &&
      static_cast<std::size_t>(map.outlined_row) < rows &&
      static_cast<std::size_t>(map.outlined_column) < columns) {
    body += "<rect class=\"outlined\" x=\"" + svg_number(left + cell * map.outlined_column) +
            "\" y=\"" + svg_number(top + cell * map.outlined_row) + "\" width=\"" +
            svg_number(cell) + "\" height=\"" + svg_number(cell) +
            "\" fill=\"none\" stroke=\"#d62728\" stroke-width=\"2.5\"/>\n";
  }
  // The legend: ten steps of the scale from the lowest value to the highest.
  const int steps = 10;
  const double step_w = 22.0;
  body += "<g class=\"legend\">";
  body += svg_text(left, legend_top - 6, "start", map.value_name);
  for (int s = 0; s < steps; ++s) {
    body += "<rect x=\"" + svg_number(left + step_w * s) + "\" y=\"" + svg_number(legend_top) +
            "\" width=\"" + svg_number(step_w) + "\" height=\"12\" fill=\"" +
            heat_colour(s / static_cast<double>(steps - 1)) + "\"/>";
  }
  body += svg_text(left, legend_top + 26, "start", short_value(low));
  body += svg_text(left + step_w * steps, legend_top + 26, "end", short_value(high));
  body += "</g>\n";
  return chart_figure(map.kind, map.title, map.caption, width, height, body);
}

void write_html_page(std::ostream& out, const HtmlPage& page) {
  const RunFacts& f = page.facts;
  const std::string title =
      f.program + " report" + (f.input_file.empty() ? std::string() : ": " + f.input_file);
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"generator\" content=\""
      << html_escape(f.program) << " " << html_escape(f.version) << "\">\n<title>"
      << html_escape(title) << "</title>\n<style>" << kStyle
      << "@media screen{#results:not(.all) tbody tr:nth-child(n+" << kScreenRows + 1
      << "){display:none}}\n</style>\n</head>\n<body>\n"
      << "<h1>" << html_escape(title) << "</h1>\n";
  write_run_section(out, f);
  const ResultList empty;
  const ResultList& list = page.results == nullptr ? empty : *page.results;
  out << "<section id=\"charts\">\n<h2>Charts</h2>\n"
      << mi_bars_chart(list) << support_confidence_chart(list, page.total_weight);
  for (const std::string& chart : page.charts) out << chart;
  out << "</section>\n";
  write_results_table(out, page);
  for (const std::string& section : page.sections) out << section;
  out << "<script>" << kSortScript << "</script>\n</body>\n</html>\n";
}

bool write_html_file(const std::string& file_name, const HtmlPage& page) {
  ReportFile report(file_name);
  if (!report.good()) return false;
  write_html_page(report.stream(), page);
  return report.commit();
}

}  // namespace mining
