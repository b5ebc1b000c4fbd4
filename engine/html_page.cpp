// Writing the HTML report: escaping, the run header, the table of results, the shared charts
// and the heat-map helper.
#include "engine/html_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <utility>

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
vertical-align:bottom}
thead th[aria-sort=ascending]::after{content:" \25B2"}
thead th[aria-sort=descending]::after{content:" \25BC"}
tr.top td{background:var(--top)}
button#show-all{font:inherit;padding:.1em .6em;cursor:pointer}
#results th,#results td{padding:.25em .4em}
#results td:nth-child(2),#results td:nth-child(3){overflow-wrap:anywhere;min-width:7em;
max-width:28em}
dl#arguments dd code{margin-right:.6em}
table#clusters{width:auto;min-width:24em}
#clusters th{text-align:right}
.meaning{color:var(--muted)}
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
  // Callers divide by a span when they place marks, so a Range made for an axis must have high
  // above low; range_with_zero sees to that.
  double span() const { return high - low; }
};

// Both ends start at 0 and only move outwards, which is what keeps 0 inside: {0.2, 0.5} gives 0 to
// 0.5, and {-0.3} gives -0.3 to 0.
Range range_with_zero(const std::vector<double>& values) {
  Range r{0.0, 0.0};
  for (double v : values) {
    // An infinity let through here would make the span infinite and every position computed from
    // it meaningless.
    if (!std::isfinite(v)) continue;
    r.low = std::min(r.low, v);
    r.high = std::max(r.high, v);
  }
  // The span is zero when the list is empty or holds only zeros and skipped values; low is 0 then,
  // so the range becomes 0 to 1.
  if (r.span() <= 0.0) r.high = r.low + 1.0;
  return r;
}

// The width of a text of the charts' 11-unit type, by its bytes: a little over the average
// glyph, so that room made by it holds the text (a character of several bytes is counted
// wider than it is).
constexpr double kCharWidth = 7.2;
// The height of a line of that type, as the browser boxes it.
constexpr double kLineHeight = 13.0;
// sin and cos of the 55 degrees the column labels of a heat map are slanted by.
constexpr double kSlantSin = 0.8192;
constexpr double kSlantCos = 0.5736;

double text_width(const std::string& text) {
  // Four bytes such as "0.25" count as 28.8 units. Margins are sized from this before anything is
  // drawn.
  return kCharWidth * static_cast<double>(text.size());
}

// SVG text at (x, y) with the given anchor and extra attributes; text is escaped.
std::string svg_text(double x, double y, const std::string& anchor, const std::string& text,
                     const std::string& extra = "") {
  // Only text is escaped. The anchor and extra go into the tag as they are, so extra must be
  // well-formed attributes with a leading blank, or it would run into the closing quote before it.
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" text-anchor=\"" + anchor +
         "\"" + extra + ">" + html_escape(text) + "</text>";
}

std::string svg_line(double x1, double y1, double x2, double y2, const std::string& stroke) {
  return "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1) + "\" x2=\"" +
         svg_number(x2) + "\" y2=\"" + svg_number(y2) + "\" stroke=\"" + stroke + "\"/>";
}

// The text a chart shows instead of its marks when it has nothing to show.
std::string empty_chart_text(double width, double height, const std::string& text) {
  // The anchor "middle" centres the text across the view box; half the height is where its
  // baseline lies.
  return svg_text(width / 2, height / 2, "middle", text, " class=\"empty\" font-size=\"16\"");
}

// The colour share of the way from one colour to another.
std::string blend(const double (&from)[3], const double (&to)[3], double share) {
  // std::clamp passes a NaN through, and rounding one to an integer has no defined result. An
  // infinite share also lands on the first colour here, not on the far end.
  if (!std::isfinite(share)) share = 0.0;
  // With the share held to 0 to 1, each channel stays between its two end values, so it fits the
  // two hex digits printed below.
  share = std::clamp(share, 0.0, 1.0);
  // Room for "#", six hex digits and the terminating null.
  char text[8];
  int c[3];
  for (int k = 0; k < 3; ++k) {
    // Each channel moves on its own. Half way along the heat scale, red is 239 + (8 - 239) * 0.5 =
    // 123.5, rounded to 124 (7c); with green 147 and blue 180 the result is "#7c93b4".
    c[k] = static_cast<int>(std::lround(from[k] + (to[k] - from[k]) * share));
  }
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c[0], c[1], c[2]);
  return text;
}

// A colour of the one-sided heat scale: share 0 a pale blue, share 1 a dark one.
std::string heat_colour(double share) {
  static const double pale[3] = {239, 246, 252};
  static const double dark[3] = {8, 48, 107};
  return blend(pale, dark, share);
}

// A colour of the diverging scale: share -1 a dark red, 0 a pale grey, 1 a dark blue.
std::string diverging_colour(double share) {
  static const double red[3] = {178, 24, 43};
  static const double middle[3] = {247, 247, 247};
  static const double blue[3] = {33, 102, 172};
  if (!std::isfinite(share)) share = 0.0;
  // Both halves start from the middle colour, so the scale has no jump at 0. A negative share is
  // negated because blend takes only 0 to 1: -0.4 is 0.4 of the way from grey to red.
  return share < 0.0 ? blend(middle, red, -share) : blend(middle, blue, share);
}

// The bytes of a heat-map label shown on its axis, where shortening its values gets there;
// the whole label is its tooltip.
constexpr std::size_t kLabelChars = 40;
// Past this many bytes, once its values are short, a label leaves off its last conditions.
constexpr std::size_t kLongestLabel = 160;

// One condition of a label, "name=[low,high]", or a piece of a label without intervals (then
// interval is false and name holds it all).
struct Condition {
  std::string name;  // up to and with the "="
  std::string low;
  std::string high;
  bool interval = false;
};

// The label split after each "];": conditions with their bounds where they have them.
std::vector<Condition> label_conditions(const std::string& label) {
  // For "a=[1,2];b=[3,4]" the first pass finds "];" at 6 and takes the seven bytes "a=[1,2]", and
  // the next pass starts at 8 with "b=[3,4]". A ";" that does not follow a "]" does not split, so
  // a label without intervals stays in one piece.
  std::vector<Condition> out;
  std::size_t from = 0;
  while (from < label.size()) {
    std::size_t end = label.find("];", from);
    // The end is set just past the "]", so the bracket stays with its condition and the ";" is
    // left out.
    end = end == std::string::npos ? label.size() : end + 1;
    const std::string part = label.substr(from, end - from);
    // Both cases move from forward, so the loop ends, and a label that finishes with "];" gives no
    // empty last piece.
    from = end < label.size() ? end + 1 : end;  // past the ";"
    Condition c;
    // The last "=[" is taken, so an earlier one inside a name stays part of that name. Without any
    // "=[" the comma is not searched for, since open would not be a valid start.
    const std::size_t open = part.rfind("=[");
    const std::size_t comma = open == std::string::npos ? open : part.find(',', open);
    if (open != std::string::npos && comma != std::string::npos && part.back() == ']') {
      // For "x=[1.5,2]", open is 1, comma is 6 and the size is 9: the name is "x=", low is the 3
      // bytes from 3 ("1.5") and high the 9 - 6 - 2 = 1 byte from 7 ("2").
      c.name = part.substr(0, open + 1);
      c.low = part.substr(open + 2, comma - open - 2);
      c.high = part.substr(comma + 1, part.size() - comma - 2);
      c.interval = true;
    } else {
      // The whole piece is kept as it stands, so joining the conditions gives it back unchanged.
      c.name = part;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// A bound with at most `digits` significant digits, when it is a number and that is shorter.
std::string short_bound(const std::string& bound, int digits) {
  // strtod reads nothing from an empty text, and the test below would take that for a number read
  // to its end.
  if (bound.empty()) return bound;
  char* end = nullptr;
  const double v = std::strtod(bound.c_str(), &end);
  // The number must take up the whole bound: "12kg" is kept as it is, and so are infinities and
  // NaN.
  if (end != bound.c_str() + bound.size() || !std::isfinite(v)) return bound;
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  // Rounding can make a text longer: with 4 digits "0.123456" becomes "0.1235", but "1234567"
  // would become "1.235e+06" and is therefore kept.
  return std::strlen(text) < bound.size() ? std::string(text) : bound;
}

// The conditions joined again, the first `kept` of them, "…" for the others.
std::string join_conditions(const std::vector<Condition>& conditions, std::size_t kept) {
  std::string out;
  for (std::size_t k = 0; k < conditions.size() && k < kept; ++k) {
    const Condition& c = conditions[k];
    if (k > 0) out += ';';
    out += c.name;
    if (!c.interval) continue;
    // Equal bounds collapse to a single value, "x=[3,3]" to "x=3". The texts are compared, not the
    // numbers, so bounds that became alike through short_bound collapse too: "1.00012" and
    // "1.00034" at 4 digits are both "1".
    out += c.low == c.high ? c.low : "[" + c.low + "," + c.high + "]";
  }
  // The mark is added only when something was left off, so a full join has no trailing "…".
  if (kept < conditions.size()) out += ";\u2026";
  return out;
}

// A side of a result as cell text: escaped, with a line-break chance after each ";".
std::string side_cell(const std::string& side) {
  std::string out;
  for (std::size_t k = 0; k < side.size(); ++k) {
    // Going byte by byte leaves characters of several bytes intact, because html_escape copies
    // bytes above 0x7F unchanged.
    out += html_escape(std::string_view(side).substr(k, 1));
    // The test looks at the raw side, not at the escaped output, so the ";" that ends an entity
    // such as "&amp;" gets no break. The tag is added after escaping, or it would be shown as
    // text.
    if (side[k] == ';') out += "<wbr>";
  }
  return out;
}

// A numeric cell of the table: the number with six significant digits (a whole number
// whole), in full (as the table of --tsv writes it) in data-v. The cell's end tag is left
// out, as HTML allows, which keeps a page of many results small.
void numeric_cell(std::ostream& out, double value) {
  // data-v has no quotes around it, so the number text must not contain a blank or ">". The sort
  // script reads this attribute, which is why sorting works on the full value and not on the
  // rounded text.
  out << "<td data-v=" << shortest_number(value) << '>' << value_text(value);
}

void write_run_section(std::ostream& out, const RunFacts& f,
                       const std::vector<NamedArgument>& arguments) {
  // name and label are fixed texts written as they are; only the value is escaped.
  const auto fact = [&out](const char* name, const char* label, const std::string& value) {
    out << "<dt>" << label << "</dt><dd data-fact=\"" << name << "\">" << html_escape(value)
        << "</dd>\n";
  };
  // A negative count stands for a number that was never read, which keeps it apart from a true
  // count of 0.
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
  // The same convention as for the counts: below zero means not read, while a weight of 0 is shown
  // as 0.
  fact("total-weight", "total weight",
       f.total_weight < 0 ? std::string("not read") : shortest_number(f.total_weight));
  fact("threads", "threads", std::to_string(f.threads));
  fact("run-time", "run time", seconds);
  out << "<dt>exit status</dt><dd data-fact=\"exit-status\""
      << (f.exit_status != 0 ? " class=\"status-failed\"" : "") << ">" << f.exit_status
      << (f.exit_status == 0 ? " (success)" : " (failed)") << "</dd>\n";
  out << "</dl>\n";
  // The heading and list are written only when there are arguments, so the page has no empty list.
  if (!arguments.empty()) {
    out << "<h3>Arguments</h3>\n<dl id=\"arguments\">\n";
    for (const NamedArgument& a : arguments) {
      out << "<dt>" << html_escape(a.name) << "</dt><dd data-argument=\"" << html_escape(a.name)
          << "\"><code>" << html_escape(a.value) << "</code>";
      if (!a.meaning.empty()) out << " <span class=\"meaning\">" << html_escape(a.meaning) << "</span>";
      out << "</dd>\n";
    }
    out << "</dl>\n";
  }
  if (!f.error_lines.empty()) {
    out << "<h3>Error lines</h3>\n<pre id=\"errors\">";
    // The lines sit inside a pre element, where the line end written after each one starts a new
    // line on the page.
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
  // With null results the count is 0, so the loop below never touches page.results; the heading
  // and an empty table are still written.
  const int count = page.results == nullptr ? 0 : page.results->result_count;
  out << "<section id=\"table\">\n<h2>Results</h2>\n<p>" << count
      << (count == 1 ? " result" : " results") << ", best first; the " << kTopRows
      << " best are highlighted. Click a column heading to sort by it.";
  // The button only takes the limit off. The limit itself is the style rule write_html_page
  // writes, and the script lifts it by giving the table the class "all".
  if (count > kScreenRows) {
    out << " The screen shows the first " << kScreenRows
        << " rows in the current order (paper shows all): <button id=\"show-all\" "
           "type=\"button\">show all "
        << count << " rows</button>";
  }
  out << "</p>\n"
         "<div class=\"scroll\">\n<table id=\"results\">\n<thead><tr>";
  // A heading may break after a "_", so that narrow numbers make narrow columns.
  for (const char* column : kColumns) {
    std::string heading = column;
    for (std::size_t at = heading.find('_'); at != std::string::npos;
         at = heading.find('_', at + 6)) {
      // The tag is five bytes long, so the search goes on at at + 6, the first byte after it. In
      // "all_confidence" the "_" is at 3, the tag fills 4 to 8 and the search resumes at 9.
      heading.insert(at + 1, "<wbr>");
    }
    out << "<th scope=\"col\">" << heading << "</th>";
  }
  out << "</tr></thead>\n<tbody>\n";
  for (int i = 0; i < count; ++i) {
    const ResultRecord& r = page.results->results[i];
    // The class follows the rank, not the place on the screen: the script moves whole rows, so the
    // best results stay highlighted under any sort order.
    out << (i < kTopRows ? "<tr class=\"top\">" : "<tr>");
    // Cells must come in the order of kColumns, because the script sorts by cell index. The rank
    // has a data-v and sorts as a number; the two sides have none and sort as text.
    out << "<td data-v=" << i + 1 << '>' << i + 1 << "<td>"
        << side_cell(
               tsv_side(r.x_attrs, r.x_low, r.x_high, r.x_size, page.names, page.with_intervals))
        << "<td>"
        << side_cell(
               tsv_side(r.y_attrs, r.y_low, r.y_high, r.y_size, page.names, page.with_intervals));
    // These nine values must match the last nine names of kColumns in order: p goes under
    // "support", joint_weight under "count", recall under "confidence" and opp_recall under
    // "reverse_confidence".
    for (double v : {r.mi, r.p, r.joint_weight, r.recall, r.opp_recall, r.allconf,
                     result_lift(r, page.total_weight), r.entropy, r.ratio}) {
      numeric_cell(out, v);
    }
    // The end of the row also closes its last cell, whose end tag numeric_cell leaves out.
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</div>\n</section>\n";
}

}  // namespace

// Both kinds of quote are escaped along with the markup characters, so one result serves as
// element text and as a quoted attribute value. Text must pass through exactly once: a second pass
// would turn "&amp;" into "&amp;amp;".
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
        // The test uses the unsigned value because char may be signed, and then the bytes of
        // multi-byte characters would be negative and count as control characters.
        const bool control = (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F;
        // A control character is replaced by the Unicode replacement character, so the reader can
        // see that something was there.
        out += control ? std::string("\uFFFD") : std::string(1, c);
      }
    }
  }
  return out;
}

// One decimal is enough for drawing and keeps the page small: 61.34 gives "61.3" and 12 gives
// "12". A value that is not finite gives "0", since "nan" or "inf" would not be a valid
// coordinate.
std::string svg_number(double value) {
  if (!std::isfinite(value)) return "0";
  const double rounded = std::round(value * 10.0) / 10.0;
  char text[32];
  // Comparing with 0.0 also catches negative zero: -0.04 rounds to -0.0 and would otherwise print
  // as "-0.0".
  std::snprintf(text, sizeof text, "%.1f", rounded == 0.0 ? 0.0 : rounded);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

std::string value_text(double value) {
  char text[40];
  // Whole numbers below 1e15 are printed in full, so 123456789 does not become "1.23457e+08",
  // while 0.123456789 gives "0.123457". NaN and infinities fail the first test and are printed by
  // the other branch.
  if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    // Negative zero equals 0.0 as well, so it is printed as "0" and not "-0".
    std::snprintf(text, sizeof text, "%.0f", value == 0.0 ? 0.0 : value);
  } else {
    std::snprintf(text, sizeof text, "%.6g", value);
  }
  return text;
}

// Marks are whole multiples of a round step: 1, 2, 2.5, 5 or 10 times a power of ten. For 0 to
// 0.87 with 4 wanted, the raw step 0.2175 has the power 0.1; 2.5 is the first factor that reaches
// it, so the step is 0.25 and the marks are 0, 0.25, 0.5, 0.75 and 1. The number wanted is a
// target, not a promise.
AxisTicks axis_ticks(double low, double high, int wanted) {
  if (!std::isfinite(low) || !std::isfinite(high)) low = 0.0, high = 1.0;
  if (high < low) std::swap(low, high);
  // A span that is zero, or lost in the rounding of its own ends, is widened so that the logarithm
  // below gets a positive number: 5 to 5 becomes 5 to 10, and 0 to 0 becomes 0 to 1.
  if (!(high - low > std::fabs(high) * 1e-12)) high = low + (low == 0.0 ? 1.0 : std::fabs(low));
  // At least one step, as the span is divided by this number.
  wanted = std::max(wanted, 1);
  const double raw = (high - low) / wanted;
  // Rounding down puts the raw step between 1 and 10 powers, so one of the five factors always
  // fits.
  const int exponent = static_cast<int>(std::floor(std::log10(raw)));
  const double power = std::pow(10.0, exponent);
  // Ten stays when the raw step is more than five powers: 0.7 has the power 0.1 and gets the step
  // 1.
  double factor = 10.0;
  for (double f : {1.0, 2.0, 2.5, 5.0}) {
    // The small allowance lets a raw step that came out a hair above a round one still take it,
    // instead of jumping to the next factor.
    if (f * power >= raw * (1.0 - 1e-9)) {
      factor = f;
      break;
    }
  }
  const double step = factor * power;
  // Rounding the low end down and the high end up makes the marks enclose the data. The 1e-9 stops
  // a rounding error from adding a step: 4.0000000001 steps end at 4, not at 5.
  const double first = std::floor(low / step + 1e-9);
  const double last = std::ceil(high / step - 1e-9);
  AxisTicks ticks;
  // The comparisons are written negated so that a NaN, which fails every comparison, also takes
  // this way out. The last one limits the loop below: with 4 wanted, last - first may be at most
  // 20.
  if (!(step > 0.0) || !std::isfinite(step) || !(last - first <= 4.0 * wanted + 4.0)) {
    // Beyond what doubles step through (a span near the smallest or largest double).
    ticks.marks = {low, high};
    ticks.low = low;
    ticks.high = high;
    // A value above 12 makes tick_text print six significant digits instead of fixed decimals.
    ticks.decimals = 13;
    return ticks;
  }
  for (double k = first; k <= last; k += 1.0) {
    // Each mark is a product and not a running sum, so rounding errors do not build up along the
    // axis.
    const double mark = k * step;
    // A mark that should be zero is made exactly 0, which also removes a negative zero.
    ticks.marks.push_back(std::fabs(mark) < step * 1e-9 ? 0.0 : mark);
  }
  ticks.low = ticks.marks.front();
  ticks.high = ticks.marks.back();
  // These are the decimals the step itself needs. With exponent -1, a step of 0.2 needs 1, a step
  // of 0.25 needs one more, and factor 10 makes the step 1, which needs none.
  const int digits = factor == 2.5 ? 1 - exponent : (factor == 10.0 ? -exponent - 1 : -exponent);
  // Steps of ten and more give a negative count, which means no decimals.
  ticks.decimals = std::max(digits, 0);
  return ticks;
}

std::string tick_text(double value, const AxisTicks& ticks) {
  char text[48];
  // The allowance is relative to the value, so 3.0000000000000004, left over from a
  // multiplication, still counts as 3. A value of 0 passes as well and gives "0".
  if (std::fabs(value - std::round(value)) <= std::fabs(value) * 1e-12 &&
      std::fabs(value) < 1e15) {
    return value_text(std::round(value));  // a whole number as one: "1", not "1.0"
  }
  if (ticks.decimals > 12 || !(std::fabs(value) < 1e15)) {
    // Fixed decimals would be useless for tiny spans and too long for huge values, so these get
    // six significant digits.
    std::snprintf(text, sizeof text, "%.6g", value);
  } else {
    std::snprintf(text, sizeof text, "%.*f", ticks.decimals, value);
  }
  std::string out = text;
  // No trailing zeros ("0.5" beside "0.25"); a mark that rounds to zero has no sign.
  if (out.find('.') != std::string::npos && out.find('e') == std::string::npos) {
    // Zeros are cut only after a decimal point, or "100" would become "1". "0.50" turns into
    // "0.5", and "2.00" into "2.", whose point the next line removes.
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
  }
  // A small negative mark can round to "-0.00", trimmed to "-0" above. When nothing but zeros
  // follows the sign, the sign is dropped.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string short_label(const std::string& label, std::size_t most) {
  // A label without "=[" has no values to shorten and comes back whole, even when it is longer
  // than most. Callers must therefore measure the result and not count on the limit.
  if (label.size() <= most || label.find("=[") == std::string::npos) return label;
  std::vector<Condition> conditions = label_conditions(label);
  // Joining alone can be enough, because equal bounds collapse to one value there.
  std::string shorter = join_conditions(conditions, conditions.size());
  // Four digits are tried first and three only if the label is still too long, so that no more
  // precision is lost than needed. The second round works on the texts the first one left.
  for (int digits = 4; digits >= 3 && shorter.size() > most; --digits) {
    for (Condition& c : conditions) {
      c.low = short_bound(c.low, digits);
      c.high = short_bound(c.high, digits);
    }
    shorter = join_conditions(conditions, conditions.size());
  }
  // No name is cut: past the longest label, whole conditions are left off its end.
  for (std::size_t kept = conditions.size() - 1; kept >= 1 && shorter.size() > kLongestLabel;
       --kept) {
    // The label holds a "=[", so there is at least one condition and the starting count cannot
    // wrap below zero. The first condition always stays, even when it alone is over the limit.
    shorter = join_conditions(conditions, kept);
  }
  return shorter;
}

std::string command_line_text(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    // An empty word is not plain, so it is written as '' and does not vanish from the line.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
      // std::isalnum is defined only for values an unsigned char can hold (and EOF), so a negative
      // char must be converted first.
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
    // A single-quoted shell word cannot hold a single quote. The quote is closed, an escaped one
    // is written and a new quote is opened: it's becomes 'it'\''s'.
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

std::string chart_figure(const std::string& kind, const std::string& title,
                         const std::string& caption, double width, double height,
                         const std::string& body) {
  // Kind, title and caption are escaped here, so they are passed in raw. The body is finished SVG
  // and goes in as it is; whoever builds it has to escape its texts. Width and height only set the
  // view box, and the style scales the drawing to the page.
  return "<figure>\n<svg class=\"chart\" data-chart=\"" + html_escape(kind) +
         "\" role=\"img\" viewBox=\"0 0 " + svg_number(width) + " " + svg_number(height) +
         "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title>" + html_escape(title) + "</title>\n" +
         body + "</svg>\n<figcaption>" + html_escape(caption) + "</figcaption>\n</figure>\n";
}

std::string mi_bars_chart(const ResultList& list) {
  const double width = kChartWidth;
  const double height = 280.0;
  const double right = 12.0, top = 14.0, bottom = 36.0;
  const int shown = std::min(list.result_count, kMostBars);
  std::string caption = "The mutual information (mi, in bits) of each result, in rank order";
  if (list.result_count > kMostBars) {
    caption += ": the best " + std::to_string(kMostBars) + " of " +
               std::to_string(list.result_count) + " results";
  }
  caption += ".";
  // Returning here also keeps shown from being zero where the plot width is divided by it.
  if (shown == 0) {
    return chart_figure("mi-bars", "mi of each result", caption, width, height,
                        empty_chart_text(width, height, "no results"));
  }
  std::vector<double> values;
  for (int i = 0; i < shown; ++i) values.push_back(list.results[i].mi);
  const Range r = range_with_zero(values);
  const AxisTicks ticks = axis_ticks(r.low, r.high, 4);
  // The axis title, then the widest tick label, then the axis.
  double widest = 0.0;
  // The left margin depends on the widest tick label, so the ticks are settled before any
  // horizontal position is.
  for (double mark : ticks.marks) widest = std::max(widest, text_width(tick_text(mark, ticks)));
  const double title_x = 12.0;
  // With "0.25" as the widest label this is 12 + 6.5 + 8 + 28.8 + 6 = 61.3 units.
  const double left = title_x + kLineHeight / 2 + 8.0 + widest + 6.0;
  const double plot_w = width - left - right;
  const double plot_h = height - top - bottom;
  const double span = ticks.high - ticks.low;
  // SVG's y grows downwards, so the highest mark maps to top and the lowest to top + plot_h. The
  // span is above zero because range_with_zero never gives an axis of zero width.
  const auto y_of = [&](double v) { return top + plot_h * (ticks.high - v) / span; };
  std::string body;
  for (double mark : ticks.marks) {
    body += svg_line(left, y_of(mark), width - right, y_of(mark), "#e3e7ec");
    body += svg_text(left - 6, y_of(mark) + 4, "end", tick_text(mark, ticks));
  }
  const double slot = plot_w / shown;
  // A bar takes four fifths of its slot but is never thinner than half a unit, so that many
  // results still show.
  const double bar = std::max(slot * 0.8, 0.5);
  for (int i = 0; i < shown; ++i) {
    // A value that is not finite gets a bar at 0, but the tooltip below prints the value itself.
    const double v = std::isfinite(values[i]) ? values[i] : 0.0;
    // y0 is the upper edge and y1 the lower one for either sign: a positive bar runs from its
    // value down to the zero line, a negative one from the zero line down to its value. The height
    // is thus never negative.
    const double y0 = y_of(std::max(v, 0.0));
    const double y1 = y_of(std::min(v, 0.0));
    body += "<rect x=\"" + svg_number(left + slot * i + (slot - bar) / 2) + "\" y=\"" +
            svg_number(y0) + "\" width=\"" + svg_number(bar) + "\" height=\"" +
            svg_number(std::max(y1 - y0, 0.5)) + "\" fill=\"#1f5fa8\"><title>rank " +
            std::to_string(i + 1) + ": mi " + value_text(values[i]) + "</title></rect>";
  }
  // Drawn after the bars so that the zero line lies over their ends.
  body += svg_line(left, y_of(0.0), width - right, y_of(0.0), "#5b6673");
  body += svg_text(left + plot_w / 2, height - 6, "middle",
                   "rank (1 to " + std::to_string(shown) + ")");
  // The text turns about its own anchor, so the point in rotate must equal the x and y given to
  // svg_text; otherwise the title would swing away from the axis.
  body += svg_text(title_x + 4, top + plot_h / 2, "middle", "mi (bits)",
                   " transform=\"rotate(-90 " + svg_number(title_x + 4) + " " +
                       svg_number(top + plot_h / 2) + ")\"");
  body += '\n';
  return chart_figure("mi-bars", "mi of each result", caption, width, height, body);
}

std::string support_confidence_chart(const ResultList& list, double total_weight,
                                     const AttributeNames& names, bool with_intervals) {
  const double width = kChartWidth;
  const double height = 380.0;
  const double right = 20.0, top = 18.0, bottom = 40.0;
  // Everything below, including the largest lift, looks only at these results, so the circle sizes
  // are relative to those drawn.
  const int shown = std::min(list.result_count, kMostPoints);
  std::string caption =
      "Each result as a circle at its support (x) and confidence (y); the circle's area grows "
      "with its lift; a circle's tooltip names its rule";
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
    // One infinite lift as the maximum would shrink every other circle to the least size.
    if (std::isfinite(lift)) max_lift = std::max(max_lift, lift);
  }
  const Range xr = range_with_zero(support);
  Range yr = range_with_zero(confidence);
  // The confidence axis reaches at least 1, so charts whose values are all low are not stretched
  // to full height.
  yr.high = std::max(yr.high, 1.0);
  const AxisTicks xs = axis_ticks(xr.low, xr.high, 5);
  const AxisTicks ys = axis_ticks(yr.low, yr.high, 5);
  double widest = 0.0;
  for (double mark : ys.marks) widest = std::max(widest, text_width(tick_text(mark, ys)));
  const double title_x = 14.0;
  const double left = title_x + kLineHeight / 2 + 8.0 + widest + 6.0;
  const double plot_w = width - left - right;
  const double plot_h = height - top - bottom;
  // Positions are measured from the ends of the tick axis, not of the data. The ticks enclose the
  // data, so the circles' centres stay inside the frame.
  const auto x_of = [&](double v) { return left + plot_w * (v - xs.low) / (xs.high - xs.low); };
  const auto y_of = [&](double v) { return top + plot_h * (ys.high - v) / (ys.high - ys.low); };
  std::string body;
  for (double mark : xs.marks) {
    body += svg_line(x_of(mark), top, x_of(mark), top + plot_h, "#eef1f4");
    body += svg_text(x_of(mark), top + plot_h + 18, "middle", tick_text(mark, xs));
  }
  for (double mark : ys.marks) {
    body += svg_line(left, y_of(mark), left + plot_w, y_of(mark), "#eef1f4");
    body += svg_text(left - 6, y_of(mark) + 4, "end", tick_text(mark, ys));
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
    // Without any positive lift, max_lift is 0 and must not be a divisor; negative and non-finite
    // lifts count as 0.
    const double share =
        max_lift > 0.0 && std::isfinite(lift) ? std::max(lift, 0.0) / max_lift : 0.0;
    // Area grows with the square of the radius, hence the root: a quarter of the largest lift
    // gives radius 5 against 10. The lower limit keeps circles of little lift visible.
    const double radius = std::max(1.5, most_radius * std::sqrt(share));
    // The rule is built unescaped and escaped once, when it goes into the tooltip.
    const std::string rule =
        tsv_side(rec.x_attrs, rec.x_low, rec.x_high, rec.x_size, names, with_intervals) +
        " \u2192 " +
        tsv_side(rec.y_attrs, rec.y_low, rec.y_high, rec.y_size, names, with_intervals);
    // A value that is not finite is placed at 0, which both axes contain, while the tooltip shows
    // the value as it is.
    body += "<circle cx=\"" + svg_number(x_of(std::isfinite(rec.p) ? rec.p : 0.0)) + "\" cy=\"" +
            svg_number(y_of(std::isfinite(rec.recall) ? rec.recall : 0.0)) + "\" r=\"" +
            svg_number(radius) + "\"><title>rank " + std::to_string(i + 1) + ": " +
            html_escape(rule) + "\nsupport " + value_text(rec.p) + ", confidence " +
            value_text(rec.recall) + ", lift " + value_text(lift) + ", mi " +
            value_text(rec.mi) + "</title></circle>\n";
  }
  body += "</g>\n";
  body += svg_text(left + plot_w / 2, height - 6, "middle", "support");
  body += svg_text(title_x + 4, top + plot_h / 2, "middle", "confidence",
                   " transform=\"rotate(-90 " + svg_number(title_x + 4) + " " +
                       svg_number(top + plot_h / 2) + ")\"");
  body += '\n';
  return chart_figure("support-confidence", "support against confidence", caption, width, height,
                      body);
}

std::string heat_map_chart(const HeatMap& map) {
  const std::size_t rows = map.row_labels.size();
  const std::size_t columns = map.column_labels.size();
  // Leaving early here matters for what follows: the scale starts from cell (0, 0) and the cell
  // size is divided by the number of columns.
  if (rows == 0 || columns == 0) {
    return chart_figure(map.kind, map.title, map.caption, kChartWidth, 200.0,
                        empty_chart_text(kChartWidth, 200.0, map.empty_text));
  }
  const auto value_at = [&](std::size_t r, std::size_t c) {
    // Values lie row by row: with 5 columns, row 2 and column 3 are at 13. A cell past the end of
    // the list, or not finite, reads as 0 in the scale, the colour and the tooltip alike.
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
  // One-sided: lowest to highest. Diverging: as far below 0 as above it, 0 in the middle.
  const double reach = std::max(std::fabs(low), std::fabs(high)) > 0.0
                           ? std::max(std::fabs(low), std::fabs(high))
                           : 1.0;
  // When all cells are equal the divisor is 1, and every cell gets share 0, the palest colour.
  const double span = high > low ? high - low : 1.0;
  const auto colour = [&](double v) {
    // With values from -0.2 to 0.5, reach is 0.5 and -0.2 gets share -0.4. On the one-sided scale
    // from 0.1 to 0.5, 0.3 gets share 0.5.
    return map.signed_values ? diverging_colour(v / reach) : heat_colour((v - low) / span);
  };
  const auto marked = [](const std::vector<bool>& flags, std::size_t k) {
    // The flags may be fewer than the labels, even none; what they do not cover is unmarked.
    return k < flags.size() && flags[k];
  };
  std::vector<std::string> row_text, column_text;
  double row_w = 0.0, column_w = 0.0;
  for (std::size_t r = 0; r < rows; ++r) {
    // The marker is added after shortening, so it is never cut off. Row labels end at the grid and
    // column labels start there, so the marker goes last on a row and first on a column, next to
    // the cells in both cases.
    row_text.push_back(short_label(map.row_labels[r], kLabelChars) +
                       (marked(map.marked_rows, r) ? " \u25C2" : ""));
    row_w = std::max(row_w, text_width(row_text.back()));
  }
  for (std::size_t c = 0; c < columns; ++c) {
    column_text.push_back((marked(map.marked_columns, c) ? "\u25B8 " : "") +
                          short_label(map.column_labels[c], kLabelChars));
    column_w = std::max(column_w, text_width(column_text.back()));
  }
  // Two lines naming the axes; the slanted column labels below them, room made by the longest
  // (its rise, and the depth of a line turned with it); the row labels left of the grid. A
  // cell is at least as tall as a line and as wide as the slanted lines need to stay apart.
  const std::string rows_line = "rows: " + map.row_axis;
  const std::string columns_line = "columns: " + map.column_axis;
  // A label 100 units wide rises 81.9 when slanted and its own depth adds 7.5, so with the 44 for
  // the two axis lines and a gap of 6 the grid starts at about 139.
  const double top = 44.0 + column_w * kSlantSin + kLineHeight * kSlantCos + 6.0;
  const double left = std::max(row_w + 10.0, 24.0);
  // 13 / 0.8192 is 15.9, rounded up to 16, and the 2 added make 18 units the smallest cell.
  const double least_cell = std::ceil(kLineHeight / kSlantSin) + 2.0;
  // The columns share the width left beside the labels. With left 150 and column_w 100, 20 columns
  // get 26.6 each; 30 would get 17.8 and are raised to 18, after which the chart grows wider
  // instead of the cells narrower.
  const double cell = std::clamp(
      (kChartWidth - left - 20.0 - column_w * kSlantCos) / static_cast<double>(columns),
      least_cell, 36.0);
  const double grid_w = cell * static_cast<double>(columns);
  const double grid_h = cell * static_cast<double>(rows);
  const double legend_top = top + grid_h + 30.0;
  // The diverging scale needs an odd number of steps so that one of them falls exactly on 0.
  const int steps = map.signed_values ? 11 : 10;
  const double step_w = 22.0;
  const double legend_left = std::min(left, 24.0);
  // The view box must hold the widest of several things: the usual chart, the grid with the last
  // slanted label reaching out to the right, the two axis lines and the legend.
  const double width = std::max(
      {kChartWidth, left + grid_w - cell / 2 + column_w * kSlantCos + kLineHeight + 10.0,
       text_width(rows_line) + 12.0, text_width(columns_line) + 12.0,
       legend_left + std::max(step_w * steps, text_width(map.value_name)) + 12.0});
  const double height = legend_top + 40.0;

  std::string body;
  body += svg_text(4, 16, "start", rows_line, " font-weight=\"600\"");
  body += svg_text(4, 34, "start", columns_line, " font-weight=\"600\"");
  body += '\n';
  for (std::size_t c = 0; c < columns; ++c) {
    // The anchor is the middle of the column, moved right by part of a line height because the
    // turned text lies to the left of its baseline.
    const double x = left + cell * (static_cast<double>(c) + 0.5) + kLineHeight * 0.3;
    // The same point serves as position and as centre of rotation, so the label starts just above
    // its column and rises to the right. The title holds the full label, since the text drawn may
    // be shortened.
    body += "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(top - 6) +
            "\" transform=\"rotate(-55 " + svg_number(x) + " " + svg_number(top - 6) + ")\"" +
            (marked(map.marked_columns, c) ? " class=\"marked\" font-weight=\"700\"" : "") +
            "><title>" + html_escape(map.column_labels[c]) + "</title>" +
            html_escape(column_text[c]) + "</text>";
  }
  body += '\n';
  for (std::size_t r = 0; r < rows; ++r) {
    // The 4 added puts the baseline below the middle of the row, which makes the text look centred
    // on it.
    const double y = top + cell * (static_cast<double>(r) + 0.5) + 4;
    body += "<text x=\"" + svg_number(left - 4) + "\" y=\"" + svg_number(y) +
            "\" text-anchor=\"end\"" +
            (marked(map.marked_rows, r) ? " class=\"marked\" font-weight=\"700\"" : "") +
            "><title>" + html_escape(map.row_labels[r]) + "</title>" + html_escape(row_text[r]) +
            "</text>";
  }
  body += "\n<g stroke=\"#ffffff\" stroke-width=\"0.5\">\n";
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      const double v = value_at(r, c);
      // Labels in the tooltip are the full ones, so a cell can be identified even where the axis
      // text was shortened.
      body += "<rect x=\"" + svg_number(left + cell * static_cast<double>(c)) + "\" y=\"" +
              svg_number(top + cell * static_cast<double>(r)) + "\" width=\"" + svg_number(cell) +
              "\" height=\"" + svg_number(cell) + "\" fill=\"" + colour(v) + "\"><title>" +
              html_escape(map.row_labels[r]) + " / " + html_escape(map.column_labels[c]) + ": " +
              html_escape(map.value_name) + " " + value_text(v) + "</title></rect>";
    }
    body += '\n';
  }
  body += "</g>\n";
  // A negative index means no outline. The signs are tested before the casts, because a negative
  // number turns into a huge one as a std::size_t.
  if (map.outlined_row >= 0 && map.outlined_column >= 0 &&
      static_cast<std::size_t>(map.outlined_row) < rows &&
      static_cast<std::size_t>(map.outlined_column) < columns) {
    // The outline comes after all the cells, or neighbours drawn later would cover part of its
    // edge.
    body += "<rect class=\"outlined\" x=\"" + svg_number(left + cell * map.outlined_column) +
            "\" y=\"" + svg_number(top + cell * map.outlined_row) + "\" width=\"" +
            svg_number(cell) + "\" height=\"" + svg_number(cell) +
            "\" fill=\"none\" stroke=\"#d62728\" stroke-width=\"2.5\"/>\n";
  }
  // The legend: the steps of the scale from one end to the other, each end's value below it
  // (and 0 below the middle of a diverging scale).
  body += "<g class=\"legend\">";
  body += svg_text(legend_left, legend_top - 6, "start", map.value_name);
  for (int s = 0; s < steps; ++s) {
    // Dividing by steps - 1 makes the first box share 0 and the last share 1, so both ends of the
    // scale appear. On a diverging scale box 5 of 0 to 10 has share 0.5, which maps to 0.
    const double share = s / static_cast<double>(steps - 1);
    body += "<rect x=\"" + svg_number(legend_left + step_w * s) + "\" y=\"" +
            svg_number(legend_top) + "\" width=\"" + svg_number(step_w) + "\" height=\"12\" fill=\"" +
            (map.signed_values ? diverging_colour(2.0 * share - 1.0) : heat_colour(share)) +
            "\"/>";
  }
  const double legend_end = legend_left + step_w * steps;
  // The end values must be those the cells were coloured by: -reach and reach on the diverging
  // scale, even when no cell comes near one of them, and the lowest and highest value otherwise.
  body += svg_text(legend_left, legend_top + 26, "start",
                   value_text(map.signed_values ? -reach : low));
  if (map.signed_values) {
    body += svg_text((legend_left + legend_end) / 2, legend_top + 26, "middle", "0");
  }
  body += svg_text(legend_end, legend_top + 26, "end", value_text(map.signed_values ? reach : high));
  body += "</g>\n";
  return chart_figure(map.kind, map.title, map.caption, width, height, body);
}

void write_html_page(std::ostream& out, const HtmlPage& page) {
  const RunFacts& f = page.facts;
  const std::string title =
      f.program + " report" + (f.input_file.empty() ? std::string() : ": " + f.input_file);
  // The style rule counts rows by their current position, so after sorting the first kScreenRows
  // of the new order are shown. It applies to screens only, which leaves every row in print.
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"generator\" content=\""
      << html_escape(f.program) << " " << html_escape(f.version) << "\">\n<title>"
      << html_escape(title) << "</title>\n<style>" << kStyle
      << "@media screen{#results:not(.all) tbody tr:nth-child(n+" << kScreenRows + 1
      << "){display:none}}\n</style>\n</head>\n<body>\n"
      << "<h1>" << html_escape(title) << "</h1>\n";
  write_run_section(out, f, page.arguments);
  // This lets the two charts be drawn when page.results is null; it must live as long as the
  // reference below.
  const ResultList empty;
  const ResultList& list = page.results == nullptr ? empty : *page.results;
  out << "<section id=\"charts\">\n<h2>Charts</h2>\n"
      << mi_bars_chart(list)
      << support_confidence_chart(list, page.total_weight, page.names, page.with_intervals);
  // Charts, like the sections further down, are written as they are, so they must be finished HTML
  // with their texts already escaped.
  for (const std::string& chart : page.charts) out << chart;
  out << "</section>\n";
  write_results_table(out, page);
  for (const std::string& section : page.sections) out << section;
  // The script comes last because it looks up the table as soon as it runs; placed earlier it
  // would find none and do nothing.
  out << "<script>" << kSortScript << "</script>\n</body>\n</html>\n";
}

bool write_html_file(const std::string& file_name, const HtmlPage& page) {
  ReportFile report(file_name);
  // Nothing is rendered when the file could not be opened.
  if (!report.good()) return false;
  write_html_page(report.stream(), page);
  // Commit has to follow the last write, and its result is the answer: a true from this function
  // means both the opening and the commit succeeded.
  return report.commit();
}

}  // namespace mining
