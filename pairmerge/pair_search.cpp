// Depth-first pair search with progress lines and report rewrites.
#include "pairmerge/pair_search.h"

#include <cmath>
#include <ostream>
#include <string>

#include "engine/progress_meter.h"
#include "pairmerge/merge_context.h"

namespace pairmerge {

namespace {

class PairSearch {
 public:
  PairSearch(MergeContext& context, PairStrategy strategy)
      : problem_(context.problem),
        worker_(context.worker),
        sink_(context.sink),
        strategy_(strategy) {
    const mining::AttributePartition& at = problem_.attributes;
    x_set_.assign(at.left_count, 0);
    y_set_.assign(at.right_count, 0);
  }

  void run() {
    const mining::AttributePartition& at = problem_.attributes;
    x_size_ = 0;
    y_size_ = 0;
    if (sink_.meter != nullptr) {
      // Every non-empty X set meets every non-empty Y set once.
      const int left = at.left_count - problem_.start_left_index;
      sink_.meter->set_total((std::exp2(left) - 1.0) * (std::exp2(at.right_count) - 1.0));
    }
    for (int i = problem_.start_left_index; i < at.left_count; ++i) {
      x_set_[x_size_++] = at.left_attributes[i];
      y_size_ = 0;
      for (int j = 0; j < at.right_count; ++j) {
        y_set_[y_size_++] = at.right_attributes[j];
        extend_pair(i, j);
        --y_size_;
      }
      --x_size_;
    }
  }

 private:
  // xi, yj: positions in left_attributes and right_attributes of the last attributes added.
  void extend_pair(int xi, int yj) {
    const mining::AttributePartition& at = problem_.attributes;
    std::ostream& out = *sink_.console;
    worker_.pair.assign(x_set_, x_size_, y_set_, y_size_);
    evaluate_pair(problem_, worker_, sink_, strategy_);
    if (sink_.meter != nullptr) sink_.meter->add(1);

    sink_.pair_counter += 1;
    if (sink_.pair_counter % kProgressStep == 0) {
      print_set(out, "xset", x_set_, x_size_);
      print_set(out, "yset", y_set_, y_size_);
      out << "counter:" << sink_.pair_counter << "\n";
      out.flush();
    }
    const mining::ResultList& list = sink_.result_list;
    if (list.result_count > 0 && sink_.report_threshold < list.results[0].mi) {
      const std::string prefix = kSearchReportPrefix;
      write_sink_reports(problem_, sink_, &prefix);
      sink_.report_threshold += kReportThresholdStep;
      print_set(out, "xset", x_set_, x_size_);
      print_set(out, "yset", y_set_, y_size_);
      out << "above set is valid:" << sink_.pair_counter << "\n";
      out.flush();
    }

    for (int j = yj + 1; j < at.right_count; ++j) {
      y_set_[y_size_++] = at.right_attributes[j];
      extend_pair(xi, j);
      --y_size_;
    }
    if (y_size_ == 1) {
      for (int i = xi + 1; i < at.left_count; ++i) {
        x_set_[x_size_++] = at.left_attributes[i];
        extend_pair(i, yj);
        --x_size_;
      }
    }
  }

  const MergeProblem& problem_;
  MergeWorker& worker_;
  MergeSink& sink_;
  PairStrategy strategy_;
  // The pair being searched: the first x_size_ (y_size_) entries are the X (Y) set.
  std::vector<int> x_set_;
  std::vector<int> y_set_;
  int x_size_ = 0;
  int y_size_ = 0;
};

}  // namespace

void search_pairs(MergeContext& context, PairStrategy strategy) {
  PairSearch search(context, strategy);
  search.run();
}

void print_set(std::ostream& out, const char* label, const std::vector<int>& set, int count) {
  out << label << "\t";
  for (int i = 0; i < count; ++i) out << set[i] << " ";
  out << "\n";
  out.flush();
}

}  // namespace pairmerge
