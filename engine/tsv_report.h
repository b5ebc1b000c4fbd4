// The table of results: the final result list as tab-separated values, one row per result,
// for spreadsheets and data-frame readers.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/attribute_names.h"

namespace mining {

struct ResultList;
struct ResultRecord;

// The header line of the table, without its line end.
inline constexpr const char* kTsvHeader =
    "rank\tx\ty\tmi\tsupport\tcount\tconfidence\treverse_confidence\tall_confidence\tlift\t"
    "entropy\tratio";

// A double in the shortest form that reads back to the same value.
std::string shortest_number(double value);

// w(J) W / (w(SX) w(SY)) of a result with total weight W; 0.0 where the divisor is 0.
double result_lift(const ResultRecord& record, double total_weight);

// A text as it can stand in a cell of the table: control characters written as escapes
// (\t, \n, \r, \xHH), so that no text can break a row.
std::string tsv_text(std::string_view text);

// One side of a result for the table: its attributes by name, separated by ";"; with
// intervals each as name=[low,high], a bound of an attribute read from texts shown as its
// text (through tsv_text).
std::string tsv_side(const std::vector<int>& attrs, const std::vector<double>& low,
                     const std::vector<double>& high, int size, const AttributeNames& names,
                     bool with_intervals);

// Writes the header and one row per result of the list, best first: rank (from 1), x, y,
// mi, support (p), count (w(J)), confidence (recall), reverse_confidence (opp_recall),
// all_confidence (allconf), lift, entropy and ratio.
void write_tsv(std::ostream& out, const ResultList& list, double total_weight,
               const AttributeNames& names, bool with_intervals);

// Writes the table to file_name, replacing it whole (written beside it and renamed into
// place); returns false, keeping any previous version, when it cannot be created or written.
bool write_tsv_file(const std::string& file_name, const ResultList& list, double total_weight,
                    const AttributeNames& names, bool with_intervals);

}  // namespace mining
