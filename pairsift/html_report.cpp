// The HTML report of pairsift.
#include "pairsift/html_report.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/c_conversions.h"
#include "engine/result_list.h"
#include "pairsift/merge_report.h"
#include "pairsift/sift_context.h"

namespace pairsift {

namespace {

// A position of one side (left: the attribute number; right: the number minus n) and its
// score.
struct Scored {
  long long position = 0;
  double score = 0.0;
};

// The at most kMostHeatCells positions of 0..count-1 whose score is highest (ties by the
// lower position), ascending. present lists some positions, ascending, with their scores;
// every other position scores 0.0, so of those only the lowest few can be among the kept.
std::vector<long long> strongest(long long count, const std::vector<Scored>& present) {
  // With k as a cursor into present, one forward pass merges the listed positions with the rest;
  // this depends on present being ascending, since a listed position met out of order would enter
  // twice. Were the limit 2, count 4 and present 1 (2.0) and 3 (-0.5), positions 0 and 2 would
  // join at 0.0, and 0 and 1 would be kept.
  std::vector<Scored> candidates = present;
  std::size_t k = 0;
  int others = 0;
  for (long long position = 0; position < count && others < mining::kMostHeatCells;
       ++position) {
    if (k < present.size() && present[k].position == position) {
      ++k;
      continue;
    }
    candidates.push_back({position, 0.0});
    ++others;
  }
  std::sort(candidates.begin(), candidates.end(), [](const Scored& a, const Scored& b) {
    // Distinct positions make this a strict total order, so equal scores give the same choice on
    // every run.
    return a.score > b.score || (a.score == b.score && a.position < b.position);
  });
  std::vector<long long> kept;
  for (std::size_t c = 0; c < candidates.size() && c < mining::kMostHeatCells; ++c) {
    kept.push_back(candidates[c].position);
  }
  // The choice was made by score, but the chart's rows and columns run in attribute order.
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Joins the names in the order given; an empty set gives an empty text. The result is not escaped,
// so a caller writing HTML must do that.
std::string side_names(const std::vector<int>& attrs, const mining::AttributeNames& names) {
  std::string text;
  for (std::size_t k = 0; k < attrs.size(); ++k) {
    if (k > 0) text += ", ";
    text += names.name(attrs[k]);
  }
  return text;
}

// A score below every pairwise value.
constexpr double kNoScore = -1e300;

}  // namespace

// Scores each attribute by its highest pairwise value, lets strongest pick the rows and columns,
// then fills the map with the values where they cross. Two numberings meet here: ids index the
// pairwise table and cover the attributes in context->attributes, while attribute numbers also
// cover those without an id and are what labels and positions use.
std::string pairwise_chart(const SiftContext* context, const mining::AttributeNames& names) {
  mining::HeatMap map;
  map.kind = "pairwise";
  map.title = "pairwise information, left against right attributes";
  map.row_axis = "left (X) attributes";
  map.column_axis = "right (Y) attributes";
  map.value_name = "pairwise information (bits)";
  map.empty_text = "no pairwise information";
  map.signed_values = true;
  // The null test must come first, as the later operands read through context. The last one
  // requires a pairwise table whose left side matches the current attributes.
  const bool have = context != nullptr && context->ids.indexed &&
                    context->ids.left_count > 0 && context->ids.right_count() > 0 &&
                    context->sift.pairwise_mi.left_count() == context->attributes.left_count;
  if (!have) {
    map.caption =
        "The pairwise information of every left with every right attribute; this "
        "run has none.";
    return mining::heat_map_chart(map);
  }
  // Each attribute of a side scores its highest pairwise value; a pair that shares no row
  // (an attribute present in no row among them) holds 0.0.
  const AttributeIds& ids = context->ids;
  const mining::AttributePartition& p = context->attributes;
  const PairwiseTable& mi = context->sift.pairwise_mi;
  const long long left_numbers = ids.left_count;
  const long long right_numbers = ids.right_count();
  std::vector<Scored> left(p.left_count);
  std::vector<Scored> right(p.right_count);
  std::vector<int> kept_in_column(p.right_count, 0);  // rows holding a value for column j
  // When some left number has no id, its pairs with every column count as 0.0, so no column may
  // score lower and the start is 0.0. Otherwise the start is kNoScore, which lets a column with
  // only negative values keep its true, negative maximum.
  for (int j = 0; j < p.right_count; ++j) {
    right[j] = {ids.numbers[p.right_attributes[j]] - left_numbers,
                p.left_count < left_numbers ? 0.0 : kNoScore};
  }
  for (int i = 0; i < p.left_count; ++i) {
    const int x = p.left_attributes[i];
    left[i] = {ids.numbers[x], p.right_count < right_numbers ? 0.0 : kNoScore};
    const PairwiseRow row = mi.row(x);
    // A row may store fewer values than there are right attributes, and the absent ones read as
    // 0.0. Stored values of -0.4 and -0.2 score -0.2 with two right attributes but 0.0 with three.
    if (row.size < p.right_count) left[i].score = std::max(left[i].score, 0.0);
    for (int k = 0; k < row.size; ++k) {
      const int j = row.column(k);
      left[i].score = std::max(left[i].score, row.values[k]);
      right[j].score = std::max(right[j].score, row.values[k]);
      ++kept_in_column[j];
    }
  }
  // The same floor for columns has to wait until every row is walked, because only then is it
  // known whether a column lacks a value in some row.
  for (int j = 0; j < p.right_count; ++j) {
    if (kept_in_column[j] < p.left_count) right[j].score = std::max(right[j].score, 0.0);
  }
  const std::vector<long long> rows = strongest(left_numbers, left);
  const std::vector<long long> columns = strongest(right_numbers, right);
  // Takes attribute numbers and translates them to ids; a number without an id gives 0.0, in line
  // with the starting scores above. Right ids follow the left ones, so subtracting p.left_count
  // gives the table's column.
  const auto value = [&](int x_number, int y_number) {
    const int x = ids.id_of(x_number);
    const int y = ids.id_of(y_number);
    return x >= 0 && y >= 0 ? mi.value(x, y - p.left_count) : 0.0;
  };
  // The attributes of the best results.
  std::vector<int> best;
  const mining::ResultList& list = context->result_list;
  for (int k = 0; k < std::min(list.result_count, mining::kTopRows); ++k) {
    const mining::ResultRecord& r = list.results[k];
    // Only the first x_size and y_size entries of a record's arrays belong to its sets.
    best.insert(best.end(), r.x_attrs.begin(), r.x_attrs.begin() + r.x_size);
    best.insert(best.end(), r.y_attrs.begin(), r.y_attrs.begin() + r.y_size);
  }
  // binary_search needs the sorted order; attributes repeated across results do no harm.
  std::sort(best.begin(), best.end());
  const auto is_best = [&best](int a) { return std::binary_search(best.begin(), best.end(), a); };
  // Values are appended row by row, so the cell of row i and column j lies at i * columns.size() +
  // j; labels and marks must be pushed in the same order.
  for (long long row : rows) {
    const int a = static_cast<int>(row);
    map.row_labels.push_back(names.name(a));
    map.marked_rows.push_back(is_best(a));
    for (long long column : columns) {
      map.values.push_back(value(a, static_cast<int>(left_numbers + column)));
    }
  }
  for (long long column : columns) {
    const int a = static_cast<int>(left_numbers + column);
    map.column_labels.push_back(names.name(a));
    map.marked_columns.push_back(is_best(a));
  }
  map.caption =
      "The pairwise information of each left attribute (rows) with each right "
      "attribute (columns)";
  // The selection is mentioned only when strongest left out something on at least one side.
  if (static_cast<long long>(rows.size()) < left_numbers ||
      static_cast<long long>(columns.size()) < right_numbers) {
    map.caption += ", for the " + std::to_string(rows.size()) + " left and " +
                   std::to_string(columns.size()) + " right attributes (of " +
                   std::to_string(left_numbers) + " and " + std::to_string(right_numbers) +
                   ") with the highest values";
  }
  map.caption += "; attributes of the " + std::to_string(mining::kTopRows) +
                 " best results are marked (bold, with an arrow).";
  return mining::heat_map_chart(map);
}

// Builds the section from group_results; a null context gives an empty list followed by the
// sentence for no groups.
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
      // One single-attribute side is enough to leave a group out.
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

// Pairs words with kMeanings purely by place, so words must start at the input file, without the
// program name, and the table must keep the command line's order. Fewer words give a shorter list.
std::vector<mining::NamedArgument> sift_arguments(const std::vector<std::string>& words) {
  static const char* const kMeanings[][2] = {
      {"input_file", "the transactions read"},
      {"output_file", "the main report; the merge report's name derives from it"},
      {"p1", "pruning switch 1 (changes nothing)"},
      {"p2", "pruning switch 2: a grown pair must carry more than the pairwise values inside it"},
      {"p3", "pruning switch 3: each step must add at least every pairwise value inside the "
             "new pair"},
      {"p4", "pruning switch 4: from X size l and Y size r on, a pair must beat the best total "
             "of its sizes"},
      {"l", "the X size from which switch 4 applies"},
      {"r", "the Y size from which switch 4 applies"},
      {"number_of_result", "how many results to keep"},
      {"n", "how many leading attribute numbers form the left (X) side"},
      {"m", "accepted; no output depends on it"},
  };
  constexpr std::size_t kNamed = sizeof kMeanings / sizeof kMeanings[0];
  std::vector<mining::NamedArgument> named;
  for (std::size_t k = 0; k < words.size(); ++k) {
    mining::NamedArgument a;
    a.value = words[k];
    if (k >= kNamed) {
      a.name = "extra";
      a.meaning = "not read";
      named.push_back(std::move(a));
      continue;
    }
    a.name = kMeanings[k][0];
    a.meaning = kMeanings[k][1];
    // The first two words are file names; the rest are shown as the integers c_atoi makes of them.
    // Places 2 to 5 are the switches p1 to p4, on for any nonzero value: "yes" for p2 reads as 0
    // and gets "; off; not a number, read as 0".
    if (k >= 2) {
      const int read = mining::c_atoi(words[k]);
      if (k <= 5) a.meaning += read != 0 ? "; on" : "; off";
      if (!mining::is_whole_integer(words[k])) {
        a.meaning += "; not a number, read as " + std::to_string(read);
      }
    }
    named.push_back(std::move(a));
  }
  return named;
}

mining::HtmlPage sift_page(mining::RunFacts facts, const SiftContext* context,
                           const mining::AttributeNames& names) {
  mining::HtmlPage page;
  page.facts = std::move(facts);
  page.names = names;
  page.with_intervals = false;
  if (context != nullptr) {
    // The page keeps a pointer into context, so context must outlive the page.
    page.results = &context->result_list;
    // Each row of the table weighs one, so the total is the row count.
    page.total_weight = static_cast<double>(context->table.row_count);
  }
  page.charts.push_back(pairwise_chart(context, names));
  page.sections.push_back(groups_section(context, names));
  // Read from page.facts, because facts was moved from above.
  page.arguments = sift_arguments(page.facts.arguments);
  return page;
}

}  // namespace pairsift
