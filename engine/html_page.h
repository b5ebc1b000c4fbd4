// The HTML report of a run: one self-contained page (inline style, inline SVG charts, a short
// inline sort script) with the run's facts, the table of results and the charts.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/attribute_names.h"

namespace mining {

struct ResultList;

// The best results the "top" class highlights in the table.
inline constexpr int kTopRows = 10;
// The most table rows the screen shows until asked for all (laying out many thousands of
// rows takes the browser seconds); paper shows every row.
inline constexpr int kScreenRows = 500;
// The most results the bar chart of mi shows.
inline constexpr int kMostBars = 100;
// The most results the scatter of support against confidence shows.
inline constexpr int kMostPoints = 1000;
// The most rows and columns a heat map shows.
inline constexpr int kMostHeatCells = 30;

// Text with &, <, >, " and ' replaced by their character references and control characters
// other than tab and line ends by U+FFFD, fit for element content and quoted attribute values.
std::string html_escape(std::string_view text);

// A coordinate for SVG: rounded to one decimal, without a trailing ".0".
std::string svg_number(double value);

// A value as the page shows it: a whole number as one ("3", never "3.00" or "1.5e+06"), any
// other with six significant digits.
std::string value_text(double value);

// The marks of an axis from low to high: round steps (1, 2, 2.5 or 5 times a power of ten),
// about `wanted` of them; the first mark at or below low, the last at or above high.
struct AxisTicks {
  double low = 0.0;   // the first mark
  double high = 1.0;  // the last mark
  std::vector<double> marks;
  int decimals = 0;  // the digits after the point that every mark needs
};
AxisTicks axis_ticks(double low, double high, int wanted = 5);

// A mark of an axis with the digits its step needs and no trailing zeros ("0.25", "0.5", "-2").
std::string tick_text(double value, const AxisTicks& ticks);

// An axis label of a heat map at most `most` bytes long where that can be had without
// cutting a name: each "=[low,high]" of the label loses digits of its bounds first (a bound
// pair of one value becomes "=value"), then whole conditions ("name=[low,high]") are left
// off its end behind "…"; the first condition and any label without intervals stay whole.
std::string short_label(const std::string& label, std::size_t most);

// The command line as one line: the words separated by blanks, a word holding a character
// other than letters, digits and _ . / = : , + - @ % single-quoted (as a shell reads it).
std::string command_line_text(int argc, const char* const* argv);

// One positional argument of the run by its name: what was given and what it means.
struct NamedArgument {
  std::string name;     // as the help text names it, say "merging_threshold"
  std::string value;    // as given on the command line
  std::string meaning;  // a short phrase, with the value as read where that says more
};

// The facts of a run the page header shows. A count below 0 was not read (the run ended
// before), and shows as "not read".
struct RunFacts {
  std::string program;
  std::string version;
  std::string input_file;
  std::string command_line;
  // The words of the command line: the options before the arguments ("--name=value"), and
  // the positional arguments from the input file on.
  std::vector<std::string> options;
  std::vector<std::string> arguments;
  long long rows = -1;
  long long attributes = -1;
  double total_weight = -1.0;
  int threads = 0;
  double seconds = 0.0;
  int exit_status = 0;
  std::vector<std::string> error_lines;
};

// A figure around one chart: <figure>, the <svg class="chart" data-chart="KIND" role="img">
// with its <title> and a view box of width x height, the body inside it, and the caption.
// title and caption are escaped here; body is SVG markup as given.
std::string chart_figure(const std::string& kind, const std::string& title,
                         const std::string& caption, double width, double height,
                         const std::string& body);

// The chart "mi-bars": one bar per result in rank order, the best kMostBars when there are
// more (the caption says so); a "no results" text when the list is empty.
std::string mi_bars_chart(const ResultList& list);

// The chart "support-confidence": one circle per result at (support, confidence), the best
// kMostPoints when there are more (the caption says so), its area growing with lift
// (total_weight gives the lift as the table has it), each with a tooltip naming its rank and
// measures and the rule itself (X -> Y, sides named by names as the table writes them); a "no
// results" text when the list is empty.
std::string support_confidence_chart(const ResultList& list, double total_weight,
                                     const AttributeNames& names = {},
                                     bool with_intervals = false);

// A heat map: rows against columns, one coloured cell per value (row-major), labels on both
// axes (shortened by short_label, whole in their tooltips), a colour scale with a legend:
// from the lowest to the highest value, or, for values that can be negative, diverging
// around 0 (red below, blue above, as far each way as the value farthest from 0). Marked
// labels are drawn bold with a marker; an outlined cell gets a dark frame.
struct HeatMap {
  std::string kind;         // data-chart of the figure
  std::string title;        // the svg <title>
  std::string caption;      // the figcaption sentence
  std::string row_axis;     // what the rows are, written beside them
  std::string column_axis;  // what the columns are
  std::string value_name;   // what a cell's value is, for the legend and the tooltips
  std::vector<std::string> row_labels;
  std::vector<std::string> column_labels;
  std::vector<double> values;        // row_labels.size() * column_labels.size(), row by row
  std::vector<bool> marked_rows;     // empty, or one flag per row
  std::vector<bool> marked_columns;  // empty, or one flag per column
  int outlined_row = -1;             // -1: no cell outlined
  int outlined_column = -1;
  bool signed_values = false;        // values can be negative: the diverging scale
  std::string empty_text = "no values";  // shown instead when there are no cells
};

// The figure of a heat map (see HeatMap); values beyond rows x columns are ignored, missing
// ones read as 0.
std::string heat_map_chart(const HeatMap& map);

// Everything one page shows. results may be null (the run ended before it had any): the
// table is then empty and the charts say "no results".
struct HtmlPage {
  RunFacts facts;
  const ResultList* results = nullptr;
  double total_weight = 0.0;  // for the lift, as the table of --tsv takes it
  AttributeNames names;
  bool with_intervals = false;  // pairmerge: sides with their intervals
  // The positional arguments by name, shown with the run's facts.
  std::vector<NamedArgument> arguments;
  // The program's own chart figures, shown after the two shared ones, in order.
  std::vector<std::string> charts;
  // The program's own sections (a <section> each), shown after the table, in order.
  std::vector<std::string> sections;
};

// Writes the whole page: the run header (<section id="run">, with <dl id="arguments"> when
// there are arguments), the charts, the table of results (<table id="results">, one row per
// result, best first, the columns of --tsv with the same text) and the program's sections.
void write_html_page(std::ostream& out, const HtmlPage& page);

// Writes the page to file_name, replacing it whole (written beside it and renamed into
// place); returns false, keeping any previous version, when it cannot be written.
bool write_html_file(const std::string& file_name, const HtmlPage& page);

}  // namespace mining
