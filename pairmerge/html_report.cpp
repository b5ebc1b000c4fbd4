// The HTML report of pairmerge.
#include "pairmerge/html_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "pairmerge/cluster_evaluation.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

std::string number_text(double v, const char* format) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string text_at(double x, double y, const char* anchor, const std::string& text,
                    const std::string& extra = "") {
  return "<text x=\"" + mining::svg_number(x) + "\" y=\"" + mining::svg_number(y) +
         "\" text-anchor=\"" + anchor + "\"" + extra + ">" + mining::html_escape(text) + "</text>";
}

std::string bar(double x, double y, double w, double h, const char* fill, const std::string& tip) {
  return "<rect x=\"" + mining::svg_number(x) + "\" y=\"" + mining::svg_number(y) + "\" width=\"" +
         mining::svg_number(std::max(w, 0.0)) + "\" height=\"" + mining::svg_number(h) +
         "\" fill=\"" + fill + "\">" +
         (tip.empty() ? std::string() : "<title>" + mining::html_escape(tip) + "</title>") +
         "</rect>";
}

}  // namespace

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
  const std::size_t shown = std::min<std::size_t>(count, kMostClusterBars);
  const double row_h = 16.0;
  const double rows_top = 96.0;
  const double height =
      rows_top + row_h * static_cast<double>(std::max<std::size_t>(shown, 1)) + 16;
  const double label_w = 86.0;
  const double size_left = label_w, size_w = 300.0;
  const double purity_left = size_left + size_w + 40.0, purity_w = width - purity_left - 60.0;

  const double d = summary.documents;
  const double covered = std::max(d - static_cast<double>(summary.missed), 0.0);
  const double share = d > 0 ? covered / d : 0.0;
  std::string body;
  body += text_at(0, 16, "start",
                  "documents covered: " + number_text(covered, "%.0f") + " of " +
                      number_text(d, "%.0f") + " (" + number_text(100.0 * share, "%.1f") + "%)",
                  " font-weight=\"600\"");
  body += bar(0, 24, width - 20, 16, "#e3e7ec", "");
  body += bar(0, 24, (width - 20) * share, 16, "#2e8b57",
              "covered " + number_text(covered, "%.0f") + " of " + number_text(d, "%.0f"));
  body += '\n';
  if (shown == 0) {
    body += text_at(width / 2, rows_top + 8, "middle", "no cluster with two or more documents",
                    " class=\"empty\"");
  } else {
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
      body += bar(size_left, y + 2, size_w * size / static_cast<double>(largest), row_h - 4,
                  "#1f5fa8", name + ": " + std::to_string(summary.sizes[k]) + " documents");
      body += bar(purity_left, y + 2, purity_w, row_h - 4, "#eef1f4", "");
      body += bar(purity_left, y + 2, purity_w * std::clamp(purity, 0.0, 1.0), row_h - 4, "#d9822b",
                  name + ": purity " + number_text(purity, "%.6g"));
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

mining::HtmlPage merge_page(mining::RunFacts facts, const MergeContext* context,
                            const mining::AttributeNames& names, const ClusterSummary& clusters,
                            std::vector<std::string> contingency_charts) {
  mining::HtmlPage page;
  page.facts = std::move(facts);
  page.names = names;
  page.with_intervals = true;
  if (context != nullptr) {
    page.results = &context->sink.result_list;
    page.total_weight = static_cast<double>(context->problem.table.total_weight);
  }
  page.charts = std::move(contingency_charts);
  page.charts.push_back(clusters_chart(clusters));
  return page;
}

}  // namespace pairmerge
