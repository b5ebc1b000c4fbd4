// Writing the table of results.
#include "engine/tsv_report.h"

#include <charconv>
#include <fstream>
#include <ostream>
#include <vector>

#include "engine/report_file.h"
#include "engine/result_list.h"

namespace mining {

// Turns the result list into tab-separated text. write_tsv_file opens the output and commits it
// after write_tsv has put out the header and the rows; each row joins a rank, two sides from
// tsv_side and nine numbers printed by shortest_number.
std::string shortest_number(double value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

// With joint weight 20, total 100 and side weights 40 and 25, the lift is 20 * 100 / 1000 = 2. A
// zero side weight gives 0.0 instead of a division by zero.
double result_lift(const ResultRecord& record, double total_weight) {
  const double divisor = record.x_weight * record.y_weight;
  return divisor == 0.0 ? 0.0 : record.joint_weight * total_weight / divisor;
}

std::string tsv_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative, pass for a control character
    // and index kHex out of range; as unsigned, the bytes of UTF-8 letters go through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      // High digit first: byte 0x1b gives 1, then b, so the cell shows \x1b.
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string tsv_side(const std::vector<int>& attrs, const std::vector<double>& low,
                     const std::vector<double>& high, int size, const AttributeNames& names,
                     bool with_intervals) {
  std::string text;
  for (int k = 0; k < size; ++k) {
    if (k > 0) text += ';';
    text += names.name(attrs[k]);
    if (with_intervals) {
      const auto bound = [&](double value) {
        // A bound that has a category text is shown as that text, escaped so that a tab in it
        // cannot split the cell; other bounds are shown as numbers.
        const std::string* category = names.category(attrs[k], value);
        return category != nullptr ? tsv_text(*category) : shortest_number(value);
      };
      text += "=[" + bound(low[k]) + "," + bound(high[k]) + "]";
    }
  }
  return text;
}

void write_tsv(std::ostream& out, const ResultList& list, double total_weight,
               const AttributeNames& names, bool with_intervals) {
  out << kTsvHeader << '\n';
  for (int i = 0; i < list.result_count; ++i) {
    const ResultRecord& r = list.results[i];
    out << i + 1 << '\t'
        << tsv_side(r.x_attrs, r.x_low, r.x_high, r.x_size, names, with_intervals) << '\t'
        << tsv_side(r.y_attrs, r.y_low, r.y_high, r.y_size, names, with_intervals);
    // The order must match the columns of kTsvHeader that follow rank, x and y.
    for (double v : {r.mi, r.p, r.joint_weight, r.recall, r.opp_recall, r.allconf,
                     result_lift(r, total_weight), r.entropy, r.ratio}) {
      out << '\t' << shortest_number(v);
    }
    out << '\n';
  }
}

bool write_tsv_file(const std::string& file_name, const ResultList& list, double total_weight,
                    const AttributeNames& names, bool with_intervals) {
  ReportFile report(file_name);
  if (!report.good()) return false;
  write_tsv(report.stream(), list, total_weight, names, with_intervals);
  return report.commit();
}

}  // namespace mining
