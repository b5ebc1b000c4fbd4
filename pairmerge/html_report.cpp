// The HTML report of pairmerge.
#include "pairmerge/html_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/c_conversions.h"
#include "pairmerge/cluster_evaluation.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

// The format must consume exactly one double. Output longer than 47 characters is cut off by
// snprintf, not written past the buffer.
std::string number_text(double v, const char* format) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Only the text itself is escaped. The anchor and extra go into the element as they are, so extra
// must be ready-made attributes and begin with a space to stay apart from the closing quote before
// it.
std::string text_at(double x, double y, const char* anchor, const std::string& text,
                    const std::string& extra = "") {
  return "<text x=\"" + mining::svg_number(x) + "\" y=\"" + mining::svg_number(y) +
         "\" text-anchor=\"" + anchor + "\"" + extra + ">" + mining::html_escape(text) + "</text>";
}

// A negative width is drawn as zero, but the height is used as given. The tip becomes an escaped
// title child, which browsers show on hover; an empty tip adds none.
std::string bar(double x, double y, double w, double h, const char* fill, const std::string& tip) {
  return "<rect x=\"" + mining::svg_number(x) + "\" y=\"" + mining::svg_number(y) + "\" width=\"" +
         mining::svg_number(std::max(w, 0.0)) + "\" height=\"" + mining::svg_number(h) +
         "\" fill=\"" + fill + "\">" +
         (tip.empty() ? std::string() : "<title>" + mining::html_escape(tip) + "</title>") +
         "</rect>";
}

}  // namespace

// Draws a coverage bar on top and below it one row per cluster, with a size bar on the left and a
// purity bar on the right. A summary that was not evaluated gives a small figure with a message
// instead, so the report has this figure in either case.
std::string clusters_chart(const ClusterSummary& summary) {
  const double width = 760.0;
  const std::string title = "clusters: size, purity and documents covered";
  if (!summary.evaluated) {
    const double height = 120.0;
    std::string body = text_at(width / 2, 50, "middle", "no cluster evaluation ran",
                               " class=\"empty\" font-size=\"16\"");
    if (!summary.stop.empty()) {
      body += text_at(width / 2, 78, "middle", summary.stop, " font-size=\"11\"");
    }
    return mining::chart_figure(
        "clusters", title,
        "The clusters could not be rated against class labels in this run, so there are no "
        "sizes, purities or covered documents to show.",
        width, height, body + "\n");
  }
  const std::size_t count = summary.sizes.size();
  // The drawing is capped at kMostClusterBars rows; the caption says so when clusters are left
  // out, and evaluation_section still lists them.
  const std::size_t shown = std::min<std::size_t>(count, kMostClusterBars);
  const double row_h = 16.0;
  const double rows_top = 96.0;
  // At least one row is reserved so that the "no cluster" message has room: with no clusters the
  // height is 96 + 16 + 16 = 128.
  const double height =
      rows_top + row_h * static_cast<double>(std::max<std::size_t>(shown, 1)) + 16;
  const double label_w = 86.0;
  const double size_left = label_w, size_w = 300.0;
  // The purity column takes what the width leaves: it starts at 86 + 300 + 40 = 426 and is 760 -
  // 426 - 60 = 274 wide. The last 60 units hold the purity figure printed after the bar.
  const double purity_left = size_left + size_w + 40.0, purity_w = width - purity_left - 60.0;

  const double d = summary.documents;
  // Covered documents are those not missed, held at zero or above. The share is set to 0 when
  // there are no documents, which avoids a division by zero.
  const double covered = std::max(d - static_cast<double>(summary.missed), 0.0);
  const double share = d > 0 ? covered / d : 0.0;
  std::string body;
  body += text_at(0, 16, "start",
                  "documents covered: " + number_text(covered, "%.0f") + " of " +
                      number_text(d, "%.0f") + " (" + number_text(100.0 * share, "%.1f") + "%)",
                  " font-weight=\"600\"");
  // SVG paints later elements over earlier ones, so the grey full-width track must come before the
  // green part. With a share of 0.25 the green bar covers 185 of the 740 units.
  body += bar(0, 24, width - 20, 16, "#e3e7ec", "");
  body += bar(0, 24, (width - 20) * share, 16, "#2e8b57",
              "covered " + number_text(covered, "%.0f") + " of " + number_text(d, "%.0f"));
  body += '\n';
  if (shown == 0) {
    body += text_at(width / 2, rows_top + 8, "middle", "no cluster with two or more documents",
                    " class=\"empty\"");
  } else {
    // Starting at 1 keeps the division for the bar widths below from dividing by zero. Only the
    // drawn clusters are compared, so the scale and the "largest" in the heading refer to them,
    // not to clusters beyond the cap.
    long long largest = 1;
    for (std::size_t k = 0; k < shown; ++k) largest = std::max(largest, summary.sizes[k]);
    body += text_at(size_left, rows_top - 12, "start",
                    "size (documents, largest " + std::to_string(largest) + ")",
                    " font-weight=\"600\"");
    body += text_at(purity_left, rows_top - 12, "start", "purity (0 to 1)", " font-weight=\"600\"");
    for (std::size_t k = 0; k < shown; ++k) {
      const double y = rows_top + row_h * static_cast<double>(k);
      const std::string name = "cluster " + std::to_string(k + 1);
      const double size = static_cast<double>(summary.sizes[k]);
      const double purity = summary.purities[k];
      body += text_at(label_w - 6, y + 11, "end", name);
      // Sizes are scaled to the largest drawn cluster: 50 documents against a largest of 200 give
      // a bar 75 units wide out of 300.
      body += bar(size_left, y + 2, size_w * size / static_cast<double>(largest), row_h - 4,
                  "#1f5fa8", name + ": " + std::to_string(summary.sizes[k]) + " documents");
      body += bar(purity_left, y + 2, purity_w, row_h - 4, "#eef1f4", "");
      // The majority class is optional: when the list is shorter than the clusters, the tooltip
      // just leaves it out.
      const std::string majority =
          k < summary.majority_classes.size()
              ? ", majority class " + std::to_string(summary.majority_classes[k])
              : std::string();
      // Clamping affects only the bar, which thus stays on its track; the tooltip and the figure
      // beside it show the purity as it was computed.
      body += bar(purity_left, y + 2, purity_w * std::clamp(purity, 0.0, 1.0), row_h - 4, "#d9822b",
                  name + ": purity " + mining::format_double(purity) + majority);
      body += text_at(purity_left + purity_w + 4, y + 11, "start", number_text(purity, "%.3g"));
      body += '\n';
    }
  }
  std::string caption = "The share of documents 1.." + number_text(d, "%.0f") +
                        " that the clusters hold, then each cluster of the merge report with "
                        "its size and its purity (the share of its documents in its largest "
                        "class)";
  if (count > shown) {
    caption +=
        "; the first " + std::to_string(shown) + " of " + std::to_string(count) + " clusters";
  }
  caption += ".";
  return mining::chart_figure("clusters", title, caption, width, height, body);
}

// Gives the same evaluation as clusters_chart in text form: a list of measures, then a table with
// one row per cluster. Without an evaluation it returns early with a closed section holding the
// reason, if there is one.
std::string evaluation_section(const ClusterSummary& summary) {
  std::string out = "<section id=\"evaluation\">\n<h2>Cluster evaluation</h2>\n";
  if (!summary.evaluated) {
    out += "<p class=\"empty\">No cluster evaluation ran to its end";
    if (!summary.stop.empty()) out += ": " + mining::html_escape(summary.stop);
    return out + ".</p>\n</section>\n";
  }
  const std::size_t count = summary.sizes.size();
  const double d = summary.documents;
  // This is the same formula as in clusters_chart, and the two must change together or the chart
  // and the list will disagree on coverage.
  const double covered = std::max(d - static_cast<double>(summary.missed), 0.0);
  // Appends one entry directly to out, so it must be called between the opening and the closing of
  // the list. The value is not escaped; callers pass numbers and fixed phrases.
  const auto measure = [&out](const char* key, const char* label, const std::string& value) {
    out += std::string("<dt>") + label + "</dt><dd data-measure=\"" + key + "\">" + value +
           "</dd>\n";
  };
  out += "<p>The clusters of the merge report rated against the class labels of their "
         "documents, with the values the merge report writes.</p>\n"
         "<dl id=\"evaluation-measures\">\n";
  // With no clusters there is nothing to average, so both measures show a phrase instead of a
  // number that could be taken for a result.
  if (count == 0) {
    measure("precision", "precision", "none (no cluster with two or more documents)");
    measure("average-purity", "average purity", "none (no cluster with two or more documents)");
  } else {
    measure("precision", "precision", mining::format_double(summary.precision));
    measure("average-purity", "average purity", mining::format_double(summary.average_purity));
  }
  measure("clusters", "clusters", std::to_string(count));
  measure("covered", "documents covered",
          mining::value_text(covered) + " of " + mining::value_text(d) + " (" +
              number_text(d > 0 ? 100.0 * covered / d : 0.0, "%.1f") + "%)");
  out += "</dl>\n";
  if (count > 0) {
    out += "<div class=\"scroll\">\n<table id=\"clusters\">\n<thead><tr><th scope=\"col\">"
           "cluster</th><th scope=\"col\">documents</th><th scope=\"col\">purity</th>"
           "<th scope=\"col\">majority class</th></tr></thead>\n<tbody>\n";
    // Every cluster gets a row here, without the chart's cap. Clusters are numbered from 1, as in
    // the chart, so that the two can be matched.
    for (std::size_t k = 0; k < count; ++k) {
      const double purity = k < summary.purities.size() ? summary.purities[k] : 0.0;
      // Each cell carries its value twice, in data-v and as the visible text. The attribute is
      // unquoted, which HTML allows for values without spaces or quotes, and cell end tags may be
      // left out. A cluster without a majority class gets an empty quoted data-v and an empty
      // cell.
      out += "<tr><td data-v=" + std::to_string(k + 1) + ">" + std::to_string(k + 1) +
             "<td data-v=" + std::to_string(summary.sizes[k]) + ">" +
             std::to_string(summary.sizes[k]) + "<td data-v=" + mining::format_double(purity) +
             ">" + mining::format_double(purity) + "<td data-v=" +
             (k < summary.majority_classes.size()
                  ? std::to_string(summary.majority_classes[k]) + ">" +
                        std::to_string(summary.majority_classes[k])
                  : std::string("\"\">")) +
             "</tr>\n";
    }
    out += "</tbody>\n</table>\n</div>\n";
  }
  return out + "</section>\n";
}

namespace {

// The name and meaning of the positional argument at index k (from 0, the input file) of a
// command line whose n is n and m is m (-1 while not yet known), header for a table with a
// header.
mining::NamedArgument merge_argument(std::size_t k, long long n, long long m, bool header) {
  // The first five words have fixed places; what later ones mean depends on n, and in a header
  // table also on m.
  if (k == 0) {
    return {"input_file", "",
            header ? "the table read, a header line of column names first"
                   : "the weighted table read"};
  }
  if (k == 1) return {"output_file", "", "the main report; the other reports' names derive from it"};
  if (k == 2) {
    return {"merging_threshold", "",
            "share of common members (0 to 1) at which two result clusters merge"};
  }
  if (k == 3) return {"number_of_result", "", "how many results to keep"};
  if (k == 4) return {"n", "", "how many right (Y) attributes follow"};
  // Index 5 is the first word after n. With n = 2, words 5 and 6 are right attributes, word 7 is
  // m, and in a header table the categorical columns start at word 8.
  const long long after_n = static_cast<long long>(k) - 5;
  // A negative n matches neither this branch nor the one for m, so the words after it end up as
  // "extra".
  if (n >= 0 && after_n < n) {
    return {"right_attribute_" + std::to_string(after_n + 1), "",
            header ? "a right (Y) attribute: a column name or number"
                   : "a right (Y) attribute: its column number, from 0"};
  }
  if (n >= 0 && after_n == n) {
    return {"m", "",
            header ? "how many categorical columns follow"
                   : "the first m attributes are categorical"};
  }
  const long long after_m = after_n - n - 1;
  if (header && m >= 0 && after_m < m) {
    return {"categorical_" + std::to_string(after_m + 1), "",
            "a categorical column: a column name or number"};
  }
  // Reached by words beyond the counted lists, and in a table without a header by whatever follows
  // m, since there m is a count of leading columns and not of further arguments.
  return {"extra", "", "not read"};
}

// "read as V" for a numeric word that is not wholly a number.
std::string read_as(const std::string& word, bool integer) {
  // The note shows the converted value next to the word, so a reader of the report sees which
  // number a mistyped argument turned into. A proper number yields an empty string, which leaves
  // the meaning unchanged.
  if (integer) {
    return mining::is_whole_integer(word) ? std::string()
                                          : "; not a number, read as " +
                                                std::to_string(mining::c_atoi(word));
  }
  return mining::is_whole_double(word)
             ? std::string()
             : "; not a number, read as " + mining::format_double(mining::c_atof(word));
}

}  // namespace

std::vector<mining::NamedArgument> merge_arguments(const std::vector<std::string>& options,
                                                   const std::vector<std::string>& words) {
  bool header = false;
  for (const std::string& option : options) {
    // Any format other than "table" counts as having a header, and without the option there is
    // none. If the option is repeated, the last one decides.
    if (option.rfind("--format=", 0) == 0) header = option != "--format=table";
  }
  const long long n = words.size() > 4 ? mining::c_atoi(words[4]) : -1;
  // The place of m depends on n: with n = 2 it is words[7], so at least eight words are needed.
  // Testing n >= 0 first matters because a negative sum cast to size_t would wrap around. An m
  // that is absent stays -1.
  const long long m =
      n >= 0 && words.size() > static_cast<std::size_t>(5 + n) ? mining::c_atoi(words[5 + n]) : -1;
  std::vector<mining::NamedArgument> named;
  for (std::size_t k = 0; k < words.size(); ++k) {
    mining::NamedArgument a = merge_argument(k, n, m, header);
    a.value = words[k];
    const bool right = a.name.rfind("right_attribute_", 0) == 0;
    if (k == 2) a.meaning += read_as(words[k], false);
    // Right attributes are checked as numbers only in a table without a header; with one, a word
    // such as a column name is legitimate and must not be marked as "not a number".
    if (k == 3 || k == 4 || a.name == "m" || (right && !header)) {
      a.meaning += read_as(words[k], true);
    }
    named.push_back(std::move(a));
  }
  return named;
}

// Assembles the page from the run's facts, results and evaluation. The context may be null, in
// which case results and total_weight are left as the page initialises them, while the charts, the
// evaluation and the arguments are still filled in.
mining::HtmlPage merge_page(mining::RunFacts facts, const MergeContext* context,
                            const mining::AttributeNames& names, const ClusterSummary& clusters,
                            std::vector<std::string> contingency_charts) {
  mining::HtmlPage page;
  page.facts = std::move(facts);
  page.names = names;
  page.with_intervals = true;
  if (context != nullptr) {
    // The page keeps a pointer into the context and not a copy of the list, so the context must
    // outlive the page and its result list must stay in place until the page has been written.
    page.results = &context->sink.result_list;
    page.total_weight = static_cast<double>(context->problem.table.total_weight);
  }
  page.charts = std::move(contingency_charts);
  // The cluster chart is added after the contingency charts, so it comes last in the list.
  page.charts.push_back(clusters_chart(clusters));
  page.sections.push_back(evaluation_section(clusters));
  // The arguments are read from page.facts because the parameter facts has already been moved
  // from.
  page.arguments = merge_arguments(page.facts.options, page.facts.arguments);
  return page;
}

}  // namespace pairmerge
