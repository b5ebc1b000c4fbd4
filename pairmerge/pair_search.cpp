// Depth-first pair search with progress lines and report rewrites.
#include "pairmerge/pair_search.h"

#include <cmath>
#include <ostream>
#include <string>

#include "engine/mi_search.h"
#include "engine/progress_meter.h"
#include "engine/reports.h"

namespace pairmerge {

namespace {

class PairSearch {
 public:
  PairSearch(mining::MiSearch& s, PairStrategy strategy) : s_(s), evaluator_(strategy) {}

  void run() {
    mining::PairState& p = s_.pair;
    const mining::AttributePartition& at = s_.attributes;
    p.x_size = 0;
    p.y_size = 0;
    if (s_.meter != nullptr) {
      // Every non-empty X set meets every non-empty Y set once.
      const int left = at.left_count - s_.progress.start_left_index;
      s_.meter->set_total((std::exp2(left) - 1.0) * (std::exp2(at.right_count) - 1.0));
    }
    for (int i = s_.progress.start_left_index; i < at.left_count; ++i) {
      p.x_set[p.x_size++] = at.left_attributes[i];
      p.y_size = 0;
      for (int j = 0; j < at.right_count; ++j) {
        p.y_set[p.y_size++] = at.right_attributes[j];
        extend_pair(i, j);
        --p.y_size;
      }
      --p.x_size;
    }
  }

 private:
  // xi, yj: positions in left_attributes and right_attributes of the last attributes added.
  void extend_pair(int xi, int yj) {
    mining::PairState& p = s_.pair;
    const mining::AttributePartition& at = s_.attributes;
    std::ostream& out = *s_.console;
    s_.save_pair();
    evaluator_.evaluate(s_);
    if (s_.meter != nullptr) s_.meter->add(1);

    mining::SearchProgress& progress = s_.progress;
    progress.pair_counter += 1;
    if (progress.pair_counter % kProgressStep == 0) {
      print_set(out, "xset", p.x_set, p.x_size);
      print_set(out, "yset", p.y_set, p.y_size);
      out << "counter:" << progress.pair_counter << "\n";
      out.flush();
    }
    const mining::ResultList& list = s_.result_list;
    if (list.result_count > 0 && progress.report_threshold < list.results[0].mi) {
      const std::string prefix = kSearchReportPrefix;
      mining::write_reports(s_, &prefix);
      progress.report_threshold += kReportThresholdStep;
      print_set(out, "xset", p.x_set, p.x_size);
      print_set(out, "yset", p.y_set, p.y_size);
      out << "above set is valid:" << progress.pair_counter << "\n";
      out.flush();
    }

    for (int j = yj + 1; j < at.right_count; ++j) {
      p.y_set[p.y_size++] = at.right_attributes[j];
      extend_pair(xi, j);
      --p.y_size;
    }
    if (p.y_size == 1) {
      for (int i = xi + 1; i < at.left_count; ++i) {
        p.x_set[p.x_size++] = at.left_attributes[i];
        extend_pair(i, yj);
        --p.x_size;
      }
    }
  }

  mining::MiSearch& s_;
  PairEvaluator evaluator_;
};

}  // namespace

void search_pairs(mining::MiSearch& s, PairStrategy strategy) {
  PairSearch search(s, strategy);
  search.run();
}

void print_set(std::ostream& out, const char* label, const std::vector<int>& set, int count) {
  out << label << "\t";
  for (int i = 0; i < count; ++i) out << set[i] << " ";
  out << "\n";
  out.flush();
}

}  // namespace pairmerge
