// The ranked result list: result records, offering a candidate, and the covering screens.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace mining {

// Upper interval bound that keeps a pairmerge cell out of the result list.
inline constexpr double kExcludedValue = 999999999.0;

// The seven measures of a candidate, in report order of the record.
struct Measures {
  double current_mi = 0.0;
  double current_ratio = 0.0;
  double current_entropy = 0.0;
  double current_recall = 0.0;
  double current_opp_recall = 0.0;
  double current_allconf = 0.0;
  double current_p = 0.0;
  // The weights the quotients above are taken from: w(J) of the candidate's rows, w(SX) of
  // the rows inside its X side, w(SY) of those inside its Y side (row counts in pairsift).
  double current_joint_weight = 0.0;
  double current_x_weight = 0.0;
  double current_y_weight = 0.0;
};

// An X set and a Y set with one closed value interval per attribute, and seven measures.
struct ResultRecord {
  int x_size = 0;
  int y_size = 0;
  std::vector<int> x_attrs;
  std::vector<double> x_low;
  std::vector<double> x_high;
  std::vector<int> y_attrs;
  std::vector<double> y_low;
  std::vector<double> y_high;
  double mi = 0.0;
  double ratio = 0.0;
  double entropy = 0.0;
  double recall = 0.0;
  double opp_recall = 0.0;
  double allconf = 0.0;
  double p = 0.0;
  // w(J), w(SX) and w(SY) of the result (see Measures); read by the table of results.
  double joint_weight = 0.0;
  double x_weight = 0.0;
  double y_weight = 0.0;

  // Gives the six lists their full capacity once; later copies never allocate.
  void allocate(int left_capacity, int right_capacity);
  // Copies the sizes, the used part of the six lists and the measures of other.
  void copy_from(const ResultRecord& other);
  // Takes the seven measures and the three weights from the candidate's source fields.
  void set_measures(const Measures& m);
  // True when this record covers other: every attribute of other is one of ours and
  // our interval contains other's on each of them (ascending attribute lists).
  bool covers(const ResultRecord& other) const;
};

// Raised when the result list would need a record more than its memory budget allows.
class ResultListFull : public std::runtime_error {
 public:
  explicit ResultListFull(int records)
      : std::runtime_error("the result list reached its memory budget"), records_(records) {}
  // The records the list held when it could grow no further.
  int records() const { return records_; }

 private:
  int records_;
};

// Up to number_of_result records, highest mi first; equal mi in insertion order; no stored
// record covers another. number_of_result is a bound, not an allocation: records are made
// as results are stored, so a huge capacity costs nothing until results fill it.
struct ResultList {
  // Records made before the first result arrives (fewer when the capacity is smaller).
  static constexpr int kInitialRecords = 16;

  // Bytes one record takes with lists of the given capacities: its lists, their allocation
  // overhead, and its share of the array of records (which may hold spare room, and holds
  // the old and the new array while it grows).
  static std::int64_t record_bytes(int left_capacity, int right_capacity);

  // Entries 0..result_count-1 are the stored results; entries behind them are spare records.
  std::vector<ResultRecord> results;
  int result_count = 0;
  int number_of_result = 0;
  ResultRecord candidate;
  // What the records may take in all, in bytes (record_bytes each); 0 for no bound. A
  // record past it is not made: offer_candidate throws ResultListFull instead, so a run
  // whose results would outgrow its memory stops before it exhausts that memory.
  std::int64_t record_budget = 0;

  // Sets the capacity and sizes the candidate and the first few records; leaves the list
  // empty.
  void allocate(int capacity, int left_count, int right_count);
  // True when a candidate with this mi could enter: the list is not full, or mi beats
  // the last entry.
  bool admits(double mi) const {
    return !(result_count >= number_of_result && !(mi > results[result_count - 1].mi));
  }
  // Removes stored results that cover the candidate and have mi <= mi; returns true
  // (reject) at the first covering result with a higher mi.
  bool screen_covering(double mi);
  // Removes stored results that the candidate covers and that have mi < mi; returns true
  // (reject) at the first covered result with mi >= its own.
  bool screen_covered(double mi);
  // Offers the candidate as it stands (sizes and lists filled): screens it, then inserts it
  // behind every entry of equal or higher mi, dropping the last entry of a full list.
  // Throws ResultListFull when storing it needs a record past record_budget (the screens
  // may have removed results by then; the list is no longer the one a search would hold).
  void offer_candidate(const Measures& m);
  void release();

 private:
  void remove_at(int index);
  // Makes sure a record exists at index (index < number_of_result), within record_budget.
  void ensure_record(int index);

  int left_capacity_ = 0;
  int right_capacity_ = 0;
};

}  // namespace mining
