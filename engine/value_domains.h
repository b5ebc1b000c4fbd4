// Value domains: the distinct values of every attribute, the rows holding each value,
// the min-max normalised values and the ascending gap order used by interval merging.
#pragma once

#include <vector>

namespace mining {

struct AttributePartition;
struct Table;

// The rows of one attribute that share one distinct value.
struct ValueGroup {
  int row_count = 0;
  std::vector<int> rows;  // ascending; left empty for the derived absent group of transactions
  double value = 0.0;
};

// The distance between two neighbouring normalised values of one attribute.
struct GapRecord {
  double gap = 0.0;
  int index = 0;  // index of the lower of the two distinct values
};

// Per-attribute value domains; entry a of every field belongs to attribute a.
struct ValueDomains {
  std::vector<int> distinct_count;
  std::vector<std::vector<double>> distinct_values;       // strictly ascending
  std::vector<std::vector<ValueGroup>> value_groups;      // entry k belongs to distinct value k
  std::vector<std::vector<double>> normalised_values;
  std::vector<std::vector<GapRecord>> gap_order;          // empty for categorical attributes
  // Dense tables only: row_value[a][r] is the index of row r's distinct value on attribute a,
  // so a row's value group is found without scanning the distinct values.
  std::vector<std::vector<int>> row_value;
  // Transaction tables only: the absent group (index 0) keeps no row list; its rows are
  // the complement of the present group's rows.
  bool absent_rows_implicit = false;
};

// Dense form: fills distinct_count, distinct_values, value_groups and row_value of d from the
// table's rows; every row ends up in exactly one group per attribute. Up to threads threads
// (the calling one among them) build the attributes of a large table side by side.
void build_value_domains(const Table& table, ValueDomains& d, int threads = 1);

// Transaction form: every attribute takes the values absent (0.0) and present (1.0); the
// present group lists the rows whose transaction names the attribute, the absent group
// only counts the others. Fills d from the table's rows for attributes 0 .. attributes-1,
// which must cover every number the rows list.
void build_transaction_domains(const Table& table, int attributes, ValueDomains& d);

// The transaction form for every attribute of the table (0 .. attribute_count-1).
void build_transaction_domains(const Table& table, ValueDomains& d);

// Fills normalised_values of d: each distinct value scaled by min-max to [0, 1]
// (an attribute with one distinct value gets 0/0).
void normalise_domains(ValueDomains& d);

// Fills gap_order of d for every attribute the partition does not list as categorical: the
// gaps between neighbouring normalised values, sorted ascending by the fixed quicksort whose
// order of equal gaps the interval merging depends on.
void order_gaps(const AttributePartition& attributes, ValueDomains& d);

// Sorts gap records ascending by gap with the middle-pivot quicksort (Lomuto-style partition).
void sort_gaps(std::vector<GapRecord>& gaps, int lo, int hi);

}  // namespace mining
