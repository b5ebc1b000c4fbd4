// The HTML report of pairsift.
#include "pairsift/html_report.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "engine/result_list.h"
#include "pairsift/merge_report.h"
#include "pairsift/sift_context.h"

namespace pairsift {

namespace {

// The at most kMostHeatCells indices of 0..count-1 whose score is highest (ties by the
// lower index), ascending.
std::vector<int> highest(const std::vector<double>& score) {
  std::vector<int> order(score.size());
  std::iota(order.begin(), order.end(), 0);
  const std::size_t kept = std::min<std::size_t>(order.size(), mining::kMostHeatCells);
  std::stable_sort(order.begin(), order.end(),
                   [&score](int a, int b) { return score[a] > score[b]; });
  order.resize(kept);
  std::sort(order.begin(), order.end());
  return order;
}

std::string side_names(const std::vector<int>& attrs, const mining::AttributeNames& names) {
  std::string text;
  for (std::size_t k = 0; k < attrs.size(); ++k) {
    if (k > 0) text += ", ";
    text += names.name(attrs[k]);
  }
  return text;
}

}  // namespace

std::string pairwise_chart(const SiftContext* context, const mining::AttributeNames& names) {
  mining::HeatMap map;
  map.kind = "pairwise";
  map.title = "pairwise information, left against right attributes";
  map.row_axis = "left (X) attributes";
  map.column_axis = "right (Y) attributes";
  map.value_name = "pairwise information (bits)";
  map.empty_text = "no pairwise information";
  const bool have =
      context != nullptr && context->attributes.left_count > 0 &&
      context->attributes.right_count > 0 &&
      static_cast<int>(context->sift.pairwise_mi.size()) >= context->attributes.left_count;
  if (!have) {
    map.caption =
        "The pairwise information of every left with every right attribute; this "
        "run has none.";
    return mining::heat_map_chart(map);
  }
  const mining::AttributePartition& p = context->attributes;
  const std::vector<std::vector<double>>& mi = context->sift.pairwise_mi;
  const auto value = [&](int i, int j) {
    const std::vector<double>& row = mi[p.left_attributes[i]];
    return static_cast<std::size_t>(j) < row.size() ? row[j] : 0.0;
  };
  std::vector<double> row_score(p.left_count, -1e300), column_score(p.right_count, -1e300);
  for (int i = 0; i < p.left_count; ++i) {
    for (int j = 0; j < p.right_count; ++j) {
      row_score[i] = std::max(row_score[i], value(i, j));
      column_score[j] = std::max(column_score[j], value(i, j));
    }
  }
  const std::vector<int> rows = highest(row_score);
  const std::vector<int> columns = highest(column_score);
  // The attributes of the best results.
  std::vector<char> best(static_cast<std::size_t>(context->table.attribute_count), 0);
  const mining::ResultList& list = context->result_list;
  for (int k = 0; k < std::min(list.result_count, mining::kTopRows); ++k) {
    const mining::ResultRecord& r = list.results[k];
    for (int a = 0; a < r.x_size; ++a) best[r.x_attrs[a]] = 1;
    for (int a = 0; a < r.y_size; ++a) best[r.y_attrs[a]] = 1;
  }
  for (int i : rows) {
    const int a = p.left_attributes[i];
    map.row_labels.push_back(names.name(a));
    map.marked_rows.push_back(best[a] != 0);
    for (int j : columns) map.values.push_back(value(i, j));
  }
  for (int j : columns) {
    const int a = p.right_attributes[j];
    map.column_labels.push_back(names.name(a));
    map.marked_columns.push_back(best[a] != 0);
  }
  map.caption =
      "The pairwise information of each left attribute (rows) with each right "
      "attribute (columns)";
  if (static_cast<int>(rows.size()) < p.left_count ||
      static_cast<int>(columns.size()) < p.right_count) {
    map.caption += ", for the " + std::to_string(rows.size()) + " left and " +
                   std::to_string(columns.size()) + " right attributes (of " +
                   std::to_string(p.left_count) + " and " + std::to_string(p.right_count) +
                   ") with the highest values";
  }
  map.caption += "; attributes of the " + std::to_string(mining::kTopRows) +
                 " best results are marked (bold, with an arrow).";
  return mining::heat_map_chart(map);
}

std::string groups_section(const SiftContext* context, const mining::AttributeNames& names) {
  std::string out =
      "<section id=\"groups-section\">\n<h2>Groups of the merge report</h2>\n<p>Results whose "
      "X or Y sets overlap by at least " +
      std::to_string(static_cast<int>(kMergeOverlap * 100)) +
      "% of the smaller set, merged into one group; as in the merge report, only the groups "
      "with more than one attribute on each side.</p>\n<ol id=\"groups\">\n";
  int listed = 0;
  if (context != nullptr) {
    for (const ResultGroup& g : group_results(*context)) {
      if (g.x.size() <= 1 || g.y.size() <= 1) continue;
      out += "<li><span class=\"side\">X: " + mining::html_escape(side_names(g.x, names)) +
             "</span>; <span class=\"side\">Y: " + mining::html_escape(side_names(g.y, names)) +
             "</span></li>\n";
      ++listed;
    }
  }
  out += "</ol>\n";
  if (listed == 0)
    out += "<p class=\"empty\">No group has more than one attribute on each side.</p>\n";
  out += "</section>\n";
  return out;
}

mining::HtmlPage sift_page(mining::RunFacts facts, const SiftContext* context,
                           const mining::AttributeNames& names) {
  mining::HtmlPage page;
  page.facts = std::move(facts);
  page.names = names;
  page.with_intervals = false;
  if (context != nullptr) {
    page.results = &context->result_list;
    page.total_weight = static_cast<double>(context->table.row_count);
  }
  page.charts.push_back(pairwise_chart(context, names));
  page.sections.push_back(groups_section(context, names));
  return page;
}

}  // namespace pairsift
