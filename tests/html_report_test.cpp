// The parts of the HTML report that each program adds: pairsift's pairwise heat map and
// groups, pairmerge's cluster chart and the place of its contingency charts.
#include "pairmerge/html_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/result_list.h"
#include "html_structure.h"
#include "pairmerge/cluster_evaluation.h"
#include "pairsift/html_report.h"
#include "pairsift/merge_report.h"
#include "pairsift/run.h"
#include "pairsift/set_extension.h"
#include "pairsift/sift_context.h"
#include "sift_support.h"
#include "test_support.h"

using html_structure::between;
using html_structure::count;
using html_structure::nesting_problem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::WorkingDirectory;

namespace {

std::string page_text(const mining::HtmlPage& page) {
  std::ostringstream out;
  mining::write_html_page(out, page);
  return out.str();
}

// Attribute names "L0".."L<left-1>" and "R0".. for the right attributes behind them.
mining::AttributeNames side_names(int left, int right) {
  std::vector<std::string> names;
  for (int a = 0; a < left; ++a) names.push_back("L" + std::to_string(a));
  for (int a = 0; a < right; ++a) names.push_back("R" + std::to_string(a));
  return mining::AttributeNames(names);
}

// Makes every attribute of 0 .. attributes-1 present, with 0 .. left-1 on the left side, as
// the set-up of a run would index and partition them (ids equal numbers).
void present_attributes(pairsift::SiftContext& s, int left, int attributes) {
  s.table.attribute_count = attributes;
  s.ids.left_count = left;
  s.ids.attribute_count = attributes;
  s.ids.left_ids = left;
  s.ids.indexed = true;
  s.attributes = mining::AttributePartition{};
  s.attributes.left_count = left;
  s.attributes.right_count = attributes - left;
  for (int a = 0; a < attributes; ++a) {
    s.ids.numbers.push_back(a);
    (a < left ? s.attributes.left_attributes : s.attributes.right_attributes).push_back(a);
  }
}

// The heat map the plain way, over every attribute number: each left and right number
// scores its highest pairwise value (0.0 for a pair with an attribute present in no row),
// the thirty highest of each side are kept by a stable sort (ties by the lower number), and
// values and marks are looked up number by number.
std::string plain_pairwise_chart(const pairsift::SiftContext& s,
                                 const mining::AttributeNames& names) {
  const pairsift::AttributeIds& ids = s.ids;
  const int n = ids.left_count;
  const int right = ids.attribute_count - n;
  const auto value = [&](int x, int y) {
    const int i = ids.id_of(x);
    const int j = ids.id_of(n + y);
    return i >= 0 && j >= 0 ? s.sift.pairwise_mi.value(i, j - ids.left_ids) : 0.0;
  };
  std::vector<double> row_score(n, -1e300);
  std::vector<double> column_score(right, -1e300);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < right; ++j) {
      row_score[i] = std::max(row_score[i], value(i, j));
      column_score[j] = std::max(column_score[j], value(i, j));
    }
  }
  const auto highest = [](const std::vector<double>& score) {
    std::vector<int> order(score.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    std::stable_sort(order.begin(), order.end(),
                     [&score](int a, int b) { return score[a] > score[b]; });
    order.resize(std::min<std::size_t>(order.size(), mining::kMostHeatCells));
    std::sort(order.begin(), order.end());
    return order;
  };
  const std::vector<int> rows = highest(row_score);
  const std::vector<int> columns = highest(column_score);
  std::vector<char> best(ids.attribute_count, 0);
  for (int k = 0; k < std::min(s.result_list.result_count, mining::kTopRows); ++k) {
    const mining::ResultRecord& r = s.result_list.results[k];
    for (int a = 0; a < r.x_size; ++a) best[r.x_attrs[a]] = 1;
    for (int a = 0; a < r.y_size; ++a) best[r.y_attrs[a]] = 1;
  }
  mining::HeatMap map;
  map.kind = "pairwise";
  map.title = "pairwise information, left against right attributes";
  map.row_axis = "left (X) attributes";
  map.column_axis = "right (Y) attributes";
  map.value_name = "pairwise information (bits)";
  map.empty_text = "no pairwise information";
  map.signed_values = true;
  for (int i : rows) {
    map.row_labels.push_back(names.name(i));
    map.marked_rows.push_back(best[i] != 0);
    for (int j : columns) map.values.push_back(value(i, j));
  }
  for (int j : columns) {
    map.column_labels.push_back(names.name(n + j));
    map.marked_columns.push_back(best[n + j] != 0);
  }
  map.caption =
      "The pairwise information of each left attribute (rows) with each right "
      "attribute (columns)";
  if (static_cast<int>(rows.size()) < n || static_cast<int>(columns.size()) < right) {
    map.caption += ", for the " + std::to_string(rows.size()) + " left and " +
                   std::to_string(columns.size()) + " right attributes (of " +
                   std::to_string(n) + " and " + std::to_string(right) +
                   ") with the highest values";
  }
  map.caption += "; attributes of the " + std::to_string(mining::kTopRows) +
                 " best results are marked (bold, with an arrow).";
  return mining::heat_map_chart(map);
}

}  // namespace

// The chart looks only at present attributes and at the lowest few of the others (they all
// score 0.0), yet it must be the chart of every attribute number, byte for byte: runs over
// sparse numbers, with sides of fewer and of more than thirty numbers, and pairwise values
// of both signs (a side whose values are all negative ranks the absent numbers first).
TEST(SiftHtmlReport, HeatMapOfSparseNumbersIsThePlainOne) {
  std::mt19937 rng(31);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int attributes = 3 + static_cast<int>(rng() % 40);
    const int rows = 1 + static_cast<int>(rng() % 150);
    const sift_support::Rows dense =
        round % 2 == 0
            ? sift_support::random_rows(rng, rows, attributes, (1 + rng() % 8) / 10.0)
            : sift_support::clustered_rows(rng, rows, attributes, 2 + static_cast<int>(rng() % 3),
                                           0.1);
    const sift_support::Rows data =
        sift_support::spread_numbers(rng, dense, attributes, round % 3 == 0 ? 2 : 60);
    const int largest = data.back().back();
    const int n = 1 + static_cast<int>(rng() % largest);
    std::ostringstream console, errors;
    pairsift::SiftContext s = sift_support::sift_search(data, n, console, errors, 20);
    pairsift::set_up_search(s);
    pairsift::seed_pairs(s);
    ASSERT_EQ(pairsift::pairwise_chart(&s, {}), plain_pairwise_chart(s, {}));
  }
}

TEST(SiftHtmlReport, PageOfARunHoldsItsResultsHeatMapAndGroups) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  std::ostringstream console, errors;
  std::mt19937 rng(11);
  pairsift::SiftContext s = sift_support::sift_search(
      sift_support::clustered_rows(rng, 60, 9, 3, 0.1), 4, console, errors, 30);
  pairsift::run_search(s);
  ASSERT_GT(s.result_list.result_count, 1);
  const mining::AttributeNames names = side_names(4, 5);
  const std::string page = page_text(pairsift::sift_page({}, &s, names));
  EXPECT_EQ(nesting_problem(page), "");

  EXPECT_EQ(count(page, "<svg class=\"chart\""), 3);
  EXPECT_EQ(count(page, "data-chart=\"pairwise\""), 1);
  EXPECT_EQ(count(between(page, "<tbody>", "</tbody>"), "<tr"), s.result_list.result_count);
  // Every pair of a left and a right attribute has its cell, labelled by name.
  const std::string map = between(page, "data-chart=\"pairwise\"", "</figure>");
  EXPECT_EQ(count(between(map, "<g stroke=", "</g>"), "<rect"), 4 * 5);
  EXPECT_NE(map.find("<title>L3 / R4: pairwise information (bits) "), std::string::npos);
  // The attributes of the best results are marked, and only those.
  std::vector<char> best(9, 0);
  for (int k = 0; k < std::min(s.result_list.result_count, mining::kTopRows); ++k) {
    const mining::ResultRecord& r = s.result_list.results[k];
    for (int a = 0; a < r.x_size; ++a) best[r.x_attrs[a]] = 1;
    for (int a = 0; a < r.y_size; ++a) best[r.y_attrs[a]] = 1;
  }
  int marked = 0;
  for (int a = 0; a < 9; ++a) marked += best[a];
  EXPECT_EQ(count(map, "class=\"marked\""), marked);

  // One list item per line of the merge report.
  const std::string report = read_file("out.txtmerge.txt");
  const std::string groups = between(page, "<ol id=\"groups\">", "</ol>");
  EXPECT_EQ(count(groups, "<li>"), count(report, "\n"));
  for (const pairsift::ResultGroup& g : pairsift::group_results(s)) {
    if (g.x.size() <= 1 || g.y.size() <= 1) continue;
    EXPECT_NE(groups.find("X: " + names.name(g.x[0]) + ", " + names.name(g.x[1])),
              std::string::npos);
  }
}

TEST(SiftHtmlReport, HeatMapKeepsTheThirtyStrongestAttributesOfEachSide) {
  // 35 left and 33 right attributes; left attribute i and right attribute j have the value
  // (i + 1) * (j + 1), except left 0, whose single high value keeps it in.
  pairsift::SiftContext s{pairsift::SiftSettings{}};
  present_attributes(s, 35, 68);
  std::vector<std::vector<double>> values(35, std::vector<double>(33, 0.0));
  for (int i = 0; i < 35; ++i) {
    for (int j = 0; j < 33; ++j) values[i][j] = (i + 1) * (j + 1) / 1000.0;
  }
  values[0][0] = 5.0;
  s.sift.pairwise_mi = pairsift::PairwiseTable::from_rows(values);
  const std::string map = pairsift::pairwise_chart(&s, side_names(35, 33));
  EXPECT_EQ(count(between(map, "<g stroke=", "</g>"), "<rect"), 30 * 30);
  // Rows: L0 and L6..L34; columns R0 and R4..R32.
  for (const char* kept : {"<title>L0</title>", "<title>L6</title>", "<title>L34</title>",
                           "<title>R0</title>", "<title>R4</title>", "<title>R32</title>"}) {
    EXPECT_EQ(count(map, kept), 1) << kept;
  }
  for (const char* dropped :
       {"<title>L1</title>", "<title>L5</title>", "<title>R1</title>", "<title>R3</title>"}) {
    EXPECT_EQ(count(map, dropped), 0) << dropped;
  }
  EXPECT_NE(map.find("for the 30 left and 30 right attributes (of 35 and 33)"), std::string::npos);
}

TEST(SiftHtmlReport, RunWithoutResultsStillHasItsChartsAndList) {
  const std::string page = page_text(pairsift::sift_page({}, nullptr, {}));
  EXPECT_EQ(nesting_problem(page), "");
  EXPECT_EQ(count(page, "<svg class=\"chart\""), 3);
  EXPECT_NE(between(page, "data-chart=\"pairwise\"", "</svg>").find(">no pairwise information<"),
            std::string::npos);
  EXPECT_EQ(count(page, "<ol id=\"groups\">\n</ol>"), 1);
}

TEST(MergeHtmlReport, ClusterChartShowsCoverageSizesAndPurities) {
  pairmerge::ClusterSummary summary;
  summary.evaluated = true;
  summary.sizes = {3, 2};
  summary.purities = {2.0 / 3.0, 1.0};
  summary.missed = 5;
  summary.documents = 10;
  const std::string chart = pairmerge::clusters_chart(summary);
  EXPECT_EQ(nesting_problem(chart), "");
  EXPECT_EQ(count(chart, "data-chart=\"clusters\" role=\"img\""), 1);
  EXPECT_NE(chart.find(">documents covered: 5 of 10 (50.0%)</text>"), std::string::npos);
  EXPECT_EQ(count(chart, "<title>cluster 1: 3 documents</title>"), 1);
  EXPECT_EQ(count(chart, "<title>cluster 2: purity 1</title>"), 1);
  EXPECT_EQ(count(chart, "<title>cluster "), 4);

  summary.sizes.assign(pairmerge::kMostClusterBars + 5, 2);
  summary.purities.assign(summary.sizes.size(), 0.5);
  const std::string many = pairmerge::clusters_chart(summary);
  EXPECT_EQ(count(many, "<title>cluster "), 2 * pairmerge::kMostClusterBars);
  EXPECT_NE(many.find("the first 40 of 45 clusters"), std::string::npos);

  pairmerge::ClusterSummary none;
  none.stop = "document 1 has no class label: class file <a&b> cannot be opened";
  const std::string missing = pairmerge::clusters_chart(none);
  EXPECT_EQ(count(missing, "data-chart=\"clusters\""), 1);
  EXPECT_NE(missing.find(">no cluster evaluation ran</text>"), std::string::npos);
  EXPECT_NE(missing.find("class file &lt;a&amp;b&gt; cannot be opened"), std::string::npos);
  EXPECT_EQ(count(missing, "<rect"), 0);
}

TEST(MergeHtmlReport, ContingencyChartsGoBeforeTheClusterChart) {
  const std::vector<std::string> cells = {
      mining::chart_figure("contingency", "cells 1", "Cells.", 100, 100, ""),
      mining::chart_figure("contingency", "cells 2", "Cells.", 100, 100, "")};
  const mining::HtmlPage page = pairmerge::merge_page({}, nullptr, {}, {}, cells);
  ASSERT_EQ(page.charts.size(), 3u);
  EXPECT_EQ(page.charts[0], cells[0]);
  EXPECT_EQ(page.charts[1], cells[1]);
  EXPECT_EQ(count(page.charts[2], "data-chart=\"clusters\""), 1);
  EXPECT_TRUE(page.with_intervals);
  EXPECT_EQ(page.results, nullptr);
  const std::string text = page_text(page);
  EXPECT_EQ(count(text, "<svg class=\"chart\""), 2 + 2 + 1);
  EXPECT_LT(text.find("data-chart=\"mi-bars\""), text.find("data-chart=\"contingency\""));
}

// The evaluation's measures reach the page as the merge report writes them, and each
// cluster's majority class (the lowest class on a tie) beside its size and purity.
TEST(MergeHtmlReport, EvaluationSectionStatesTheMergeReportsMeasures) {
  // Documents 1..7 with classes 3 3 5 5 5 4 4; clusters {1,2,3} (majority 3), {3,4,5,6}
  // (majority 5) and {6,7} (4).
  pairmerge::ClassLabels classes;
  classes.file_name = "data.classes";
  classes.labels = {3, 3, 5, 5, 5, 4, 4};
  const std::vector<pairmerge::ResultCluster> clusters = {
      {{}, {1, 2, 3}, false}, {{}, {3, 4, 5, 6}, false}, {{}, {6, 7}, false}};
  std::ostringstream report;
  pairmerge::ClusterSummary summary;
  ASSERT_FALSE(pairmerge::write_merge_report(report, clusters, 7.0, classes, &summary));
  EXPECT_EQ(summary.majority_classes, (std::vector<pairmerge::ClassLabel>{3, 5, 4}));
  const std::string text = report.str();
  const auto line_value = [&text](const std::string& start) {
    const std::size_t at = text.find(start);
    return at == std::string::npos
               ? std::string("missing")
               : text.substr(at + start.size(), text.find('\n', at) - at - start.size());
  };
  const std::string section = pairmerge::evaluation_section(summary);
  EXPECT_EQ(nesting_problem(section), "");
  EXPECT_NE(section.find("<dd data-measure=\"precision\">" + line_value("precision: ") + "</dd>"),
            std::string::npos);
  EXPECT_NE(section.find("<dd data-measure=\"average-purity\">" +
                         line_value("avg cluster purity:") + "</dd>"),
            std::string::npos);
  const std::string rows = between(section, "<tbody>", "</tbody>");
  EXPECT_EQ(count(rows, "<tr>"), 3);
  EXPECT_NE(rows.find("<tr><td data-v=2>2<td data-v=4>4<td data-v=0.75>0.75<td data-v=5>5</tr>"),
            std::string::npos);
  EXPECT_NE(pairmerge::clusters_chart(summary).find("cluster 2: purity 0.75, majority class 5"),
            std::string::npos);

  // No cluster: no quotient to state; no evaluation: why.
  pairmerge::ClusterSummary empty;
  empty.evaluated = true;
  EXPECT_NE(pairmerge::evaluation_section(empty).find(
                "<dd data-measure=\"precision\">none (no cluster with two or more documents)"),
            std::string::npos);
  pairmerge::ClusterSummary stopped;
  stopped.stop = "document 1 has no class label: class file <x> cannot be opened";
  const std::string why = pairmerge::evaluation_section(stopped);
  EXPECT_NE(why.find("class file &lt;x&gt; cannot be opened"), std::string::npos);
  EXPECT_EQ(count(why, "data-measure"), 0);
}

// The positional arguments by name, by what they mean, for both programs.
TEST(HtmlReportArguments, PositionalArgumentsAreNamed) {
  const auto names = [](const std::vector<mining::NamedArgument>& named) {
    std::string text;
    for (const mining::NamedArgument& a : named) text += a.name + "=" + a.value + " ";
    return text;
  };
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> words;
    std::string named;
  } merge_cases[] = {
      {{}, {"in.txt", "out.txt", "0.5", "20", "2", "4", "1", "1", "x"},
       "input_file=in.txt output_file=out.txt merging_threshold=0.5 number_of_result=20 n=2 "
       "right_attribute_1=4 right_attribute_2=1 m=1 extra=x "},
      {{"--format=csv"}, {"in.csv", "out.txt", "0.5", "20", "1", "class", "2", "a", "b"},
       "input_file=in.csv output_file=out.txt merging_threshold=0.5 number_of_result=20 n=1 "
       "right_attribute_1=class m=2 categorical_1=a categorical_2=b "},
      {{}, {"in.txt", "out.txt"}, "input_file=in.txt output_file=out.txt "},
  };
  for (const auto& c : merge_cases) {
    EXPECT_EQ(names(pairmerge::merge_arguments(c.options, c.words)), c.named);
  }
  const std::vector<mining::NamedArgument> merge =
      pairmerge::merge_arguments({}, {"in.txt", "out.txt", "0,5", "ten", "0", "0"});
  EXPECT_NE(merge[2].meaning.find("not a number, read as 0"), std::string::npos);
  EXPECT_NE(merge[3].meaning.find("not a number, read as 0"), std::string::npos);
  EXPECT_EQ(merge[4].meaning.find("not a number"), std::string::npos);

  const std::vector<mining::NamedArgument> sift = pairsift::sift_arguments(
      {"in.txt", "out.txt", "0", "1", "2x", "0", "1", "1", "20", "3", "0", "more"});
  EXPECT_EQ(names(sift),
            "input_file=in.txt output_file=out.txt p1=0 p2=1 p3=2x p4=0 l=1 r=1 "
            "number_of_result=20 n=3 m=0 extra=more ");
  EXPECT_NE(sift[2].meaning.find("; off"), std::string::npos);
  EXPECT_NE(sift[3].meaning.find("; on"), std::string::npos);
  EXPECT_NE(sift[4].meaning.find("; on; not a number, read as 2"), std::string::npos);
  EXPECT_EQ(sift[6].meaning.find("; o"), std::string::npos);  // l is no switch

  // On the page, with the run's facts.
  mining::HtmlPage page = pairsift::sift_page({}, nullptr, {});
  page.arguments = sift;
  const std::string run = between(page_text(page), "<section id=\"run\">", "</section>");
  EXPECT_NE(run.find("<dt>p2</dt><dd data-argument=\"p2\"><code>1</code> <span "
                     "class=\"meaning\">pruning switch 2"),
            std::string::npos);
}
