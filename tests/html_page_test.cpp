// The HTML page writer on small fixed result lists: structure, escaping and chart counts.
#include "engine/html_page.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/result_list.h"
#include "engine/tsv_report.h"
#include "html_structure.h"

using html_structure::between;
using html_structure::count;
using html_structure::nesting_problem;

namespace {

const char* const kHostile = "<script>&\"";

// n results, mi falling with the rank: X = {0, 1} (or {2} for odd ranks), Y = {3}, with
// intervals and the weights of a table of total weight 100.
mining::ResultList fixed_results(int n) {
  mining::ResultList list;
  list.results.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    mining::ResultRecord& r = list.results[static_cast<std::size_t>(i)];
    r.x_attrs = i % 2 == 0 ? std::vector<int>{0, 1} : std::vector<int>{2};
    r.x_size = static_cast<int>(r.x_attrs.size());
    r.x_low.assign(r.x_attrs.size(), 1.5);
    r.x_high.assign(r.x_attrs.size(), 2.25);
    r.y_attrs = {3};
    r.y_size = 1;
    r.y_low = {0.1};
    r.y_high = {7};
    r.mi = 1.0 / (i + 1);
    r.p = 0.01 * (i + 1);
    r.recall = 1.0 - 0.05 * i;
    r.opp_recall = 0.5;
    r.allconf = 0.25;
    r.entropy = 1.75;
    r.ratio = 0.125;
    r.joint_weight = i + 1;
    r.x_weight = 10;
    r.y_weight = 20;
  }
  list.result_count = n;
  list.number_of_result = n;
  return list;
}

mining::HtmlPage fixed_page(const mining::ResultList* list) {
  mining::HtmlPage page;
  page.facts.program = "pairmerge";
  page.facts.version = "1.0.0";
  page.facts.input_file = std::string("data ") + kHostile + ".txt";
  page.facts.command_line = std::string("pairmerge --html=r.html '") + kHostile + "'";
  page.facts.rows = 150;
  page.facts.attributes = 5;
  page.facts.total_weight = 100;
  page.facts.threads = 4;
  page.facts.seconds = 0.25;
  page.results = list;
  page.total_weight = 100;
  page.names = mining::AttributeNames({kHostile, "b"});
  page.with_intervals = true;
  return page;
}

// Row k (from 0) of a table body.
std::string row(const std::string& body, int k) {
  std::size_t at = body.find("<tr");
  for (int i = 0; i < k && at != std::string::npos; ++i) at = body.find("<tr", at + 1);
  return at == std::string::npos ? "" : between(body.substr(at), "<tr", "</tr>");
}

std::string page_text(const mining::HtmlPage& page) {
  std::ostringstream out;
  mining::write_html_page(out, page);
  return out.str();
}

}  // namespace

TEST(HtmlPage, EscapesTheFiveMarkupCharacters) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"plain text", "plain text"},
      {kHostile, "&lt;script&gt;&amp;&quot;"},
      {"a'b", "a&#39;b"},
      {"&amp;", "&amp;amp;"},
      {"", ""},
      {"a\x01" "b\x7f\tc", "a\xef\xbf\xbd" "b\xef\xbf\xbd\tc"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // UTF-8 passes through
  };
  for (const auto& c : cases) EXPECT_EQ(mining::html_escape(c.text), c.escaped) << c.text;
}

TEST(HtmlPage, SvgNumbersKeepOneDecimal) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0, "0"},      {12.0, "12"},        {3.14159, "3.1"}, {-0.04, "0"},
               {-2.35, "-2.4"}, {1e9, "1000000000"}, {0.0 / 0.0, "0"}};
  for (const auto& c : cases) EXPECT_EQ(mining::svg_number(c.value), c.text) << c.value;
}

TEST(HtmlPage, CommandLineQuotesWordsAShellWouldSplit) {
  const char* argv[] = {"pairsift", "--html=out.html", "my data.txt", "it's", "", "0.5"};
  EXPECT_EQ(mining::command_line_text(6, argv),
            "pairsift --html=out.html 'my data.txt' 'it'\\''s' '' 0.5");
}

TEST(HtmlPage, PageHoldsTheRunTheTableAndTheTwoSharedCharts) {
  const mining::ResultList list = fixed_results(12);
  const std::string page = page_text(fixed_page(&list));

  EXPECT_EQ(nesting_problem(page), "");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(count(page, "<meta charset=\"utf-8\">"), 1);
  // Self-contained: nothing is fetched.
  EXPECT_EQ(count(page, "src="), 0);
  EXPECT_EQ(count(page, "<link"), 0);
  EXPECT_EQ(count(page, "http"), count(page, "xmlns=\"http://www.w3.org/2000/svg\""));

  // The run header: one section with its facts, no error block without error lines.
  const std::string run = between(page, "<section id=\"run\">", "</section>");
  ASSERT_NE(run, "");
  for (const char* fact : {"program", "version", "input", "command-line", "rows", "attributes",
                           "total-weight", "threads", "run-time", "exit-status"}) {
    EXPECT_EQ(count(run, std::string("data-fact=\"") + fact + "\""), 1) << fact;
  }
  EXPECT_NE(run.find("<dd data-fact=\"rows\">150</dd>"), std::string::npos);
  EXPECT_NE(run.find("<dd data-fact=\"exit-status\">0 (success)</dd>"), std::string::npos);
  EXPECT_EQ(count(page, "id=\"errors\""), 0);

  // The table: twelve columns, one row per result in rank order, the best ten marked.
  const std::string table = between(page, "<table id=\"results\">", "</table>");
  const std::string head = between(table, "<thead>", "</thead>");
  const std::string body = between(table, "<tbody>", "</tbody>");
  EXPECT_EQ(count(head, "<th "), 12);
  EXPECT_NE(head.find("<th scope=\"col\">reverse_<wbr>confidence</th>"), std::string::npos);
  EXPECT_EQ(count(body, "<tr"), 12);
  EXPECT_EQ(count(body, "<tr class=\"top\">"), mining::kTopRows);
  EXPECT_EQ(count(body, "<td"), 12 * 12);
  EXPECT_EQ(count(body, "<td data-v="), 12 * 10);
  // The cells of a row: the sides as the table of --tsv writes them; the numbers as the
  // main report writes them, and in full, as the table of --tsv has them, in data-v.
  EXPECT_EQ(row(body, 0),
            "<tr class=\"top\"><td data-v=1>1"
            "<td>&lt;script&gt;&amp;&quot;=[1.5,2.25];<wbr>b=[1.5,2.25]<td>3=[0.1,7]"
            "<td data-v=1>1<td data-v=0.01>0.01<td data-v=1>1<td data-v=1>1"
            "<td data-v=0.5>0.5<td data-v=0.25>0.25<td data-v=0.5>0.5<td data-v=1.75>1.75"
            "<td data-v=0.125>0.125</tr>");
  const std::string third = row(body, 2);
  EXPECT_NE(third.find("<td data-v=3>3<td>"), std::string::npos);
  EXPECT_NE(third.find("<td data-v=" + mining::shortest_number(1.0 / 3) + ">0.333333<td"),
            std::string::npos);
  EXPECT_NE(third.find("<td data-v=" + mining::shortest_number(0.9) + ">0.9<td"),
            std::string::npos);

  // The charts: one of each shared kind, one bar and one circle per result.
  EXPECT_EQ(count(page, "<svg class=\"chart\""), 2);
  EXPECT_EQ(count(page, "data-chart=\"mi-bars\" role=\"img\""), 1);
  EXPECT_EQ(count(page, "data-chart=\"support-confidence\" role=\"img\""), 1);
  EXPECT_EQ(count(page, "<figure>"), 2);
  EXPECT_EQ(count(page, "<figcaption>"), 2);
  const std::string bars = between(page, "data-chart=\"mi-bars\"", "</svg>");
  EXPECT_EQ(count(bars, "<rect"), 12);
  const std::string scatter = between(page, "data-chart=\"support-confidence\"", "</svg>");
  EXPECT_EQ(count(scatter, "<circle"), 12);
  EXPECT_EQ(count(scatter, "<title>rank "), 12);
  // A circle's tooltip names its rule as the table writes the sides.
  EXPECT_NE(scatter.find("<title>rank 1: &lt;script&gt;&amp;&quot;=[1.5,2.25];b=[1.5,2.25] "
                         "\u2192 3=[0.1,7]\nsupport 0.01, confidence 1, lift 0.5, mi 1</title>"),
            std::string::npos);

  // Text from the input appears only escaped.
  EXPECT_EQ(count(page, kHostile), 0);
  EXPECT_EQ(count(page, "<script>"), 1);  // the sort script alone
  EXPECT_GE(count(page, "&lt;script&gt;&amp;&quot;"), 1 + 1 + 12 / 2 + 1);
}

TEST(HtmlPage, FailedRunShowsItsStatusAndErrorLinesAndNoResults) {
  mining::HtmlPage page = fixed_page(nullptr);
  page.facts.rows = -1;
  page.facts.attributes = -1;
  page.facts.total_weight = -1;
  page.facts.exit_status = 1;
  page.facts.error_lines = {std::string("cannot open ") + kHostile, "second line"};
  const std::string text = page_text(page);
  EXPECT_EQ(nesting_problem(text), "");
  EXPECT_NE(text.find("<dd data-fact=\"rows\">not read</dd>"), std::string::npos);
  EXPECT_NE(text.find("data-fact=\"exit-status\" class=\"status-failed\">1 (failed)"),
            std::string::npos);
  EXPECT_EQ(between(text, "<pre id=\"errors\">", "</pre>"),
            "<pre id=\"errors\">cannot open &lt;script&gt;&amp;&quot;\nsecond line\n</pre>");
  EXPECT_EQ(count(between(text, "<tbody>", "</tbody>"), "<tr"), 0);
  // The charts are there all the same, saying there is nothing to show.
  EXPECT_EQ(count(text, "<svg class=\"chart\""), 2);
  EXPECT_EQ(count(text, ">no results</text>"), 2);
  EXPECT_EQ(count(text, "<circle"), 0);
}

TEST(HtmlPage, ManyResultsShowTheBestHundredBars) {
  const mining::ResultList list = fixed_results(250);
  const std::string text = page_text(fixed_page(&list));
  const std::string bars = between(text, "data-chart=\"mi-bars\"", "</figure>");
  EXPECT_EQ(count(bars, "<rect"), mining::kMostBars);
  EXPECT_NE(bars.find("the best 100 of 250 results"), std::string::npos);
  EXPECT_EQ(count(between(text, "data-chart=\"support-confidence\"", "</svg>"), "<circle"), 250);

  const mining::ResultList more = fixed_results(mining::kMostPoints + 5);
  const std::string scatter = mining::support_confidence_chart(more, 100);
  EXPECT_EQ(count(scatter, "<circle"), mining::kMostPoints);
  EXPECT_NE(scatter.find("the best 1000 of 1005 results"), std::string::npos);
  // Above the screen's row limit every row is still in the table, with a button to show all.
  const std::string long_page = page_text(fixed_page(&more));
  EXPECT_EQ(count(between(long_page, "<tbody>", "</tbody>"), "<tr"), mining::kMostPoints + 5);
  EXPECT_NE(long_page.find("type=\"button\">show all 1005 rows</button>"), std::string::npos);
  EXPECT_EQ(count(between(text, "<tbody>", "</tbody>"), "<tr"), 250);
  EXPECT_EQ(count(text, "<tr class=\"top\">"), mining::kTopRows);
  EXPECT_EQ(count(text, "id=\"show-all\""), 0);
}

TEST(HtmlPage, HeatMapDrawsOneCellPerValueWithLabelsMarksAndOutline) {
  mining::HeatMap map;
  map.kind = "contingency";
  map.title = "cells";
  map.caption = "Cells of a pair.";
  map.row_axis = "X";
  map.column_axis = "Y";
  map.value_name = "weight";
  map.row_labels = {"[1,2]", "[3,4]", kHostile};
  map.column_labels = {"a", "b"};
  map.values = {1, 2, 3, 4, 5, 6};
  map.marked_rows = {false, true, false};
  map.marked_columns = {true, false};
  map.outlined_row = 2;
  map.outlined_column = 1;
  const std::string chart = mining::heat_map_chart(map);
  EXPECT_EQ(nesting_problem(chart), "");
  EXPECT_EQ(count(chart, "data-chart=\"contingency\" role=\"img\""), 1);
  const std::string cells = between(chart, "<g stroke=", "</g>");
  EXPECT_EQ(count(cells, "<rect"), 6);
  EXPECT_NE(cells.find("<title>&lt;script&gt;&amp;&quot; / b: weight 6</title>"),
            std::string::npos);
  EXPECT_EQ(count(chart, "class=\"marked\""), 2);
  EXPECT_EQ(count(chart, "class=\"outlined\""), 1);
  EXPECT_EQ(count(between(chart, "<g class=\"legend\">", "</g>"), "<rect"), 10);
  EXPECT_EQ(count(chart, kHostile), 0);
  // The lowest and highest cell take the two ends of the scale.
  EXPECT_NE(cells.find("fill=\"#eff6fc\""), std::string::npos);  // 1: the pale end
  EXPECT_NE(cells.find("fill=\"#08306b\""), std::string::npos);  // 6: the dark end

  // A long label is shortened in its values on the axis, and is whole in its tooltip.
  map.row_labels[0] = "sepal_length=[4.3000001,7.4];petal_width=[1,1];class=[0.25,0.5]";
  const std::string cut = mining::heat_map_chart(map);
  EXPECT_NE(cut.find("<title>" + map.row_labels[0] +
                     "</title>sepal_length=[4.3,7.4];petal_width=1;class=[0.25,0.5]</text>"),
            std::string::npos);

  mining::HeatMap empty;
  empty.kind = "pairwise";
  empty.empty_text = "nothing here";
  const std::string none = mining::heat_map_chart(empty);
  EXPECT_EQ(count(none, "data-chart=\"pairwise\""), 1);
  EXPECT_EQ(count(none, "<rect"), 0);
  EXPECT_NE(none.find(">nothing here</text>"), std::string::npos);
}

TEST(HtmlPage, WholeNumbersAreWrittenWhole) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{3.0, "3"},          {-0.0, "0"},        {1234567.0, "1234567"},
               {0.5, "0.5"},        {1.0 / 3, "0.333333"}, {2.5e-7, "2.5e-07"},
               {1e20, "1e+20"},     {-42.0, "-42"}};
  for (const auto& c : cases) EXPECT_EQ(mining::value_text(c.value), c.text) << c.value;
}

// Axis marks are round steps (1, 2, 2.5 or 5 times a power of ten) that take in both ends,
// written with the digits the step needs, whole marks whole.
TEST(HtmlPage, AxisMarksAreRoundSteps) {
  const struct {
    double low, high;
    int wanted;
    std::vector<std::string> marks;
  } cases[] = {
      {0, 0.918, 4, {"0", "0.25", "0.5", "0.75", "1"}},
      {0, 1, 5, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
      {0, 0.047, 5, {"0", "0.01", "0.02", "0.03", "0.04", "0.05"}},
      {-0.3, 0.55, 5, {"-0.4", "-0.2", "0", "0.2", "0.4", "0.6"}},
      {0, 150, 5, {"0", "50", "100", "150"}},
      {0, 2.2e-6, 5, {"0", "0.0000005", "0.000001", "0.0000015", "0.000002", "0.0000025"}},
      {3, 3, 4, {"3", "4", "5", "6"}},
  };
  for (const auto& c : cases) {
    const mining::AxisTicks ticks = mining::axis_ticks(c.low, c.high, c.wanted);
    std::vector<std::string> marks;
    for (double mark : ticks.marks) marks.push_back(mining::tick_text(mark, ticks));
    EXPECT_EQ(marks, c.marks) << c.low << " to " << c.high;
    EXPECT_LE(ticks.low, c.low);
    EXPECT_GE(ticks.high, c.high);
  }
}

// Labels lose digits of their values, never a name: a label without intervals stays whole
// however long, and past the longest label whole conditions are left off behind "…".
TEST(HtmlPage, LabelsAreShortenedInTheirValues) {
  const std::string long_name(70, 'n');
  const std::string many = [] {
    std::string text;
    for (int k = 0; k < 12; ++k) {
      if (k > 0) text += ';';
      text += "attribute_";
      text += std::to_string(k);
      text += "=[0.5,1.5]";
    }
    return text;
  }();
  const struct {
    std::string label;
    std::size_t most;
    std::string shown;
  } cases[] = {
      {"a=[1.23456,2.5]", 40, "a=[1.23456,2.5]"},
      {"sepal_length=[4.35555,5.45555];petal_width=[0.1,0.6]", 40,
       "sepal_length=[4.36,5.46];petal_width=[0.1,0.6]"},
      {"alcohol=[70,70];colour_intensity=[1.2800001,13]", 40,
       "alcohol=70;colour_intensity=[1.28,13]"},
      {long_name, 40, long_name},
      {long_name + "=[1,2];b=[3,4]", 40, long_name + "=[1,2];b=[3,4]"},
      {many, 40, many.substr(0, many.find(";attribute_7")) + ";\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(mining::short_label(c.label, c.most), c.shown);
}

// Values that can be negative take the diverging scale around 0, as far each way as the
// value farthest from 0, with 0 below its middle.
TEST(HtmlPage, SignedHeatMapDivergesAroundZero) {
  mining::HeatMap map;
  map.kind = "pairwise";
  map.value_name = "pairwise information (bits)";
  map.row_labels = {"a", "b"};
  map.column_labels = {"c", "d"};
  map.values = {-2, 0, 1, 2};
  map.signed_values = true;
  const std::string chart = mining::heat_map_chart(map);
  const std::string cells = between(chart, "<g stroke=", "</g>");
  EXPECT_NE(cells.find("fill=\"#b2182b\"><title>a / c:"), std::string::npos);  // -2: dark red
  EXPECT_NE(cells.find("fill=\"#f7f7f7\"><title>a / d:"), std::string::npos);  // 0: the middle
  EXPECT_NE(cells.find("fill=\"#2166ac\"><title>b / d:"), std::string::npos);  // 2: dark blue
  const std::string legend = between(chart, "<g class=\"legend\">", "</g>");
  EXPECT_EQ(count(legend, "<rect"), 11);
  EXPECT_NE(legend.find(">-2</text>"), std::string::npos);
  EXPECT_NE(legend.find(">0</text>"), std::string::npos);
  EXPECT_NE(legend.find(">2</text>"), std::string::npos);
  // The same values one-sided run from the lowest to the highest.
  map.signed_values = false;
  const std::string one_sided = between(mining::heat_map_chart(map), "<g stroke=", "</g>");
  EXPECT_NE(one_sided.find("fill=\"#eff6fc\"><title>a / c:"), std::string::npos);
  EXPECT_NE(one_sided.find("fill=\"#08306b\"><title>b / d:"), std::string::npos);
}
