// The contingency view of a result's pair: the coarsened cells of its X side against those
// of its Y side with the summed row weight of each combination, and its chart for the HTML
// report.
#pragma once

#include <string>
#include <vector>

#include "engine/attribute_names.h"

namespace mining {
struct ResultList;
struct ResultRecord;
}  // namespace mining

namespace pairmerge {

struct MergeProblem;
struct MergeWorker;

// The results of the list that get a view: the best ones, up to this many.
inline constexpr int kContingencyResults = 5;
// Cells shown per axis at most: those of highest weight, the result's own cell always.
inline constexpr int kContingencyAxisCells = 30;

// One result's pair, coarsened as the search measured it. A cell of a side is the tuple of
// the intervals of the side's attributes; only cells that hold a row of the table exist.
struct ContingencyView {
  int rank = 0;  // the result's place in the list, from 1
  // The result's sides as the results table writes them (with intervals).
  std::string x_side;
  std::string y_side;
  // The attributes of each side by name, separated by ";".
  std::string x_attributes;
  std::string y_attributes;
  // The shown cells of each axis in interval order (first attribute first), each labelled
  // with its intervals as name=[low,high], separated by ";".
  std::vector<std::string> x_labels;
  std::vector<std::string> y_labels;
  // weight[i * y_labels.size() + j]: the summed row weight of X cell i with Y cell j (0
  // where no row falls in both).
  std::vector<double> weight;
  // The result's own cell among the shown ones; its weight is the result's w(J).
  int own_x = -1;
  int own_y = -1;
  // How many cells each side has in all; those not shown are the ones of lowest weight.
  int x_cells = 0;
  int y_cells = 0;
  double total_weight = 0.0;  // of every row of the table
  double shown_weight = 0.0;  // of the rows in a shown X cell and a shown Y cell
  // The information of the own cell as measured again; equals the result's mi.
  double own_mi = 0.0;

  // The weight of X cell i with Y cell j.
  double at(int i, int j) const {
    return weight[static_cast<std::size_t>(i) * y_labels.size() + static_cast<std::size_t>(j)];
  }
};

// The view of result (at rank, from 1): its pair evaluated again on worker (allocated for
// problem) exactly as the search evaluated it, each row's X cell and Y cell tallied, and
// at most axis_cells cells kept per axis. Writes only worker and the returned view.
ContingencyView contingency_view(const MergeProblem& problem, MergeWorker& worker,
                                 const mining::ResultRecord& result, int rank,
                                 const mining::AttributeNames& names,
                                 int axis_cells = kContingencyAxisCells);

// The views of the best min(count, result count) results of list, best first, evaluated on
// worker (allocated for problem; the search's own will do once it is done), one pair at a
// time for all of its results among them; problem is the set-up problem the list was
// searched on.
std::vector<ContingencyView> contingency_views(const MergeProblem& problem, MergeWorker& worker,
                                               const mining::ResultList& list,
                                               const mining::AttributeNames& names,
                                               int count = kContingencyResults,
                                               int axis_cells = kContingencyAxisCells);

// The chart "contingency" of a view: its X cells as rows against its Y cells as columns,
// coloured by summed weight, the own cell outlined and its row and column marked; the caption
// names the result and says how many cells of each side are shown when not all are.
std::string contingency_chart(const ContingencyView& view);

// The "contingency" charts of the best min(kContingencyResults, result count) results of
// list, best first, evaluated on worker (see contingency_views and contingency_chart).
std::vector<std::string> contingency_charts(const MergeProblem& problem, MergeWorker& worker,
                                            const mining::ResultList& list,
                                            const mining::AttributeNames& names);

}  // namespace pairmerge
