// The C++ side of the Python package pairmining: conversions between Python values and the
// library runs of both searches (pairmerge/memory_run.h, pairsift/memory_run.h), each run on
// a thread of its own while the caller's thread, without the interpreter lock, watches for
// an interrupt and passes the progress line on.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "engine/input_error.h"
#include "engine/progress_meter.h"
#include "engine/search_stop.h"
#include "engine/tsv_report.h"
#include "pairmerge/memory_run.h"
#include "pairsift/memory_run.h"

namespace py = pybind11;

namespace {

// A stream buffer the progress line is drawn into by the meter's thread and taken from by
// the caller's thread.
class SharedText : public std::streambuf {
 public:
  // Swapping leaves text_ empty, so each piece of progress is handed out once, and the lock is
  // held only for the swap, not while Python writes the text.
  std::string take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    text.swap(text_);
    return text;
  }

 protected:
  // No put area is ever set, so single characters come through here and runs of characters through
  // xsputn; both append under the lock, and nothing waits in an unlocked buffer.
  int_type overflow(int_type c) override {
    // An end-of-file argument carries no character to store; not_eof reports success, since
    // returning eof would mark the stream as failed.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const std::lock_guard<std::mutex> lock(mutex_);
    text_ += traits_type::to_char_type(c);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    text_.append(text, static_cast<std::size_t>(count));
    return count;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

// Writes text to Python's sys.stderr (a terminal, or the cell of a notebook).
void write_stderr(const std::string& text) {
  // Needs the interpreter lock from here on. The early return spares the Python calls on the polls
  // where the meter drew nothing.
  if (text.empty()) return;
  // Looked up at each call, so a sys.stderr replaced in the meantime is the one written to.
  py::object err = py::module_::import("sys").attr("stderr");
  err.attr("write")(text);
  err.attr("flush")();
}

// Runs run() on a thread of its own and waits for it with the interpreter lock released,
// checking for signals (Ctrl-C) and passing the progress text on a few times a second. An
// interrupt asks the search to stop and, once the run has ended, is raised
// (KeyboardInterrupt); an error of the run is raised as it came.
template <class Outcome, class Run>
Outcome run_watched(Run run, mining::SearchStop& stop, mining::ProgressMeter* meter,
                    SharedText* progress) {
  // outcome and failure are written by the worker without a lock; that works because the caller
  // reads them only after join. Outcome must be default-constructible, and it stays in that state
  // when run() throws.
  Outcome outcome;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable ended;
  // Guarded by mutex, unlike outcome and failure, because the caller reads it while the worker is
  // still running.
  bool done = false;
  // The interrupt's error, owned here between PyErr_Fetch and PyErr_Restore. A non-null type also
  // serves as the mark that an interrupt was seen.
  PyObject* interrupt_type = nullptr;
  PyObject* interrupt_value = nullptr;
  PyObject* interrupt_trace = nullptr;
  {
    // Until this scope closes, no Python object may be touched except under the gil_scoped_acquire
    // in the loop. The worker does not hold the interpreter lock either, so run() has to work on
    // C++ values alone.
    py::gil_scoped_release unlocked;
    std::thread worker([&] {
      try {
        outcome = run();
      } catch (...) {
        // An exception that left the thread's function would terminate the process, so it is kept
        // and rethrown on the caller's thread.
        failure = std::current_exception();
      }
      // Setting done under the mutex keeps the notification from falling between the caller's
      // check of done and its going to sleep.
      const std::lock_guard<std::mutex> lock(mutex);
      done = true;
      ended.notify_all();
    });
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns the value of done, so a timeout gives false and leads to one poll. A run of 250
        // ms is polled at about 100 and 200 ms and then ends the loop at once, without waiting out
        // the third interval.
        if (ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) break;
      }
      // Taken after the inner block has released mutex, so a worker that finishes is not held up
      // while this thread waits for the interpreter lock. It is given back at the end of each
      // pass, the continue paths included.
      py::gil_scoped_acquire locked;
      // After the first interrupt the loop only waits for the run to end. A second fetch would
      // overwrite the three pointers and lose the references they own.
      if (interrupt_type != nullptr) continue;
      // Python runs its signal handlers only on the main thread; called from any other thread this
      // returns 0 and no interrupt is noticed here.
      if (PyErr_CheckSignals() != 0) {
        // Takes the error off this thread's indicator, so that it is not left pending while the
        // worker finishes.
        PyErr_Fetch(&interrupt_type, &interrupt_value, &interrupt_trace);
        stop.request_stop();
        continue;
      }
      if (progress != nullptr) {
        try {
          write_stderr(progress->take());
        } catch (const py::error_already_set&) {
          // A stderr that cannot be written shows no progress; the run goes on.
        }
      }
    }
    // The worker refers to this function's locals, and destroying a thread that is still joinable
    // terminates the process, so the join comes before anything here goes out of scope.
    worker.join();
    // Comes after the worker has ended and before the last take below, so text the meter writes
    // while finishing is still passed on.
    if (meter != nullptr) meter->finish();
  }
  // The interpreter lock is held again from here. This passes on what was drawn since the last
  // poll; after an interrupt it is left out.
  if (progress != nullptr && interrupt_type == nullptr) write_stderr(progress->take());
  // Checked before failure: when a run was interrupted and also threw, the interrupt is raised and
  // the run's own error is dropped.
  if (interrupt_type != nullptr) {
    // Hands the three references back to Python; error_already_set then picks up the restored
    // error and carries it through the C++ frames.
    PyErr_Restore(interrupt_type, interrupt_value, interrupt_trace);
    throw py::error_already_set();
  }
  // Rethrown with its original type, so an InputError reaches the translator registered in the
  // module and becomes a ValueError.
  if (failure) std::rethrow_exception(failure);
  return outcome;
}

// A double in the shortest form that reads back to the same value.
void append_number(std::string& out, double value) {
  // The shortest round-trip form of a double takes far fewer than 64 characters: 0.1 gives 0.1 and
  // 5.0 gives 5. to_chars ignores the locale, so the decimal sign is a point, never the comma that
  // separates fields.
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  out.append(text, ec == std::errc() ? end : text);
}

// A field of the CSV text, always quoted (quotes doubled), so that any text stays one field.
void append_quoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    // The text a"b becomes "a""b"; commas and line breaks need nothing more than the surrounding
    // quotes.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The CSV text of a frame's columns: per column its name and either its numbers (a float64
// array; NaN a missing value) or its texts (a list of str, None a missing value).
std::string frame_text(const std::vector<std::string>& names, const py::list& columns) {
  // Works in two passes: the first converts and checks the columns, the second writes row by row.
  // Entry c of numbers or of texts is filled according to is_text[c], and the other one stays
  // empty.
  const std::size_t count = names.size();
  std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>> numbers(count);
  std::vector<std::vector<std::optional<std::string>>> texts(count);
  std::vector<bool> is_text(count, false);
  // -1 means no column has been seen yet, which a first column of length 0 must not be confused
  // with.
  py::ssize_t rows = -1;
  for (std::size_t c = 0; c < count; ++c) {
    py::handle column = columns[c];
    py::ssize_t length = 0;
    if (py::isinstance<py::list>(column)) {
      is_text[c] = true;
      texts[c] = column.cast<std::vector<std::optional<std::string>>>();
      length = static_cast<py::ssize_t>(texts[c].size());
    } else {
      // ensure converts what it can to a contiguous array of doubles and returns a null array,
      // with the Python error cleared, when it cannot; hence the null test before ndim.
      numbers[c] = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(column);
      if (!numbers[c] || numbers[c].ndim() != 1) {
        throw py::type_error("a column must be one-dimensional numbers or a list of texts");
      }
      length = numbers[c].shape(0);
    }
    // The first column sets the length. With columns of 3 and 2 entries the second one is refused
    // here, before the row loop could read past its end.
    if (rows >= 0 && length != rows) throw py::value_error("the columns differ in length");
    rows = length;
  }
  std::string out;
  for (std::size_t c = 0; c < count; ++c) {
    if (c > 0) out += ',';
    append_quoted(out, names[c]);
  }
  out += '\n';
  // Without columns rows is still -1; the max turns that into no rows, and the text is just the
  // line end of an empty header.
  for (py::ssize_t r = 0; r < std::max<py::ssize_t>(rows, 0); ++r) {
    for (std::size_t c = 0; c < count; ++c) {
      if (c > 0) out += ',';
      if (is_text[c]) {
        const std::optional<std::string>& text = texts[c][static_cast<std::size_t>(r)];
        // None writes nothing between the commas, while an empty string writes a pair of quotes,
        // so the two stay distinct in the text.
        if (text) append_quoted(out, *text);
        continue;
      }
      const double value = numbers[c].at(r);
      if (std::isnan(value)) continue;  // missing
      // Infinities are spelled out here and do not reach append_number, which gets finite values
      // only.
      if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
      } else {
        // Negative zero compares equal to 0.0, so it is replaced and written as 0 instead of -0.
        append_number(out, value == 0.0 ? 0.0 : value);
      }
    }
    out += '\n';
  }
  return out;
}

// Baskets as the text of their format: numbered transactions (ints, blank-separated) or
// baskets of names (each quoted, comma-separated).
std::string basket_text(const py::list& baskets, bool numbered) {
  // One line per basket: numbered, [[3, 1], []] becomes "3 1" and then an empty line. An empty
  // basket keeps its line, so line numbers go on matching positions in the list.
  std::string out;
  for (const py::handle basket : baskets) {
    bool first = true;
    for (const py::handle item : basket) {
      if (!first) out += numbered ? ' ' : ',';
      first = false;
      if (numbered) {
        // An item that does not convert to a 64-bit integer throws. The range and sign are not
        // checked here: -1 is written as it stands.
        out += std::to_string(item.cast<long long>());
      } else {
        append_quoted(out, item.cast<std::string>());
      }
    }
    out += '\n';
  }
  return out;
}

// The baskets of a one-hot frame: per column its name and the rows that hold it.
std::string onehot_text(const std::vector<std::string>& names, const py::list& held, long rows) {
  // Turns the frame around, from rows per column to columns per row. With names a and b, held [0,
  // 2] and [2], and 3 rows, the lines are "a", an empty one, and "a","b". Going through the
  // columns in order lists each row's names in column order.
  std::vector<std::vector<std::size_t>> items(static_cast<std::size_t>(std::max(rows, 0L)));
  for (std::size_t c = 0; c < names.size(); ++c) {
    const auto list = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(
        held[c]);
    for (py::ssize_t k = 0; k < list.shape(0); ++k) {
      const long long r = list.at(k);
      // Must come before the cast: r is used as an index into items, and a negative one would wrap
      // to a huge number.
      if (r < 0 || r >= rows) throw py::value_error("a row index of a column is out of range");
      items[static_cast<std::size_t>(r)].push_back(c);
    }
  }
  std::string out;
  for (const std::vector<std::size_t>& row : items) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k > 0) out += ',';
      append_quoted(out, names[row[k]]);
    }
    out += '\n';
  }
  return out;
}

// One side of a result: its attributes (names, or numbers when the input has none) and, with
// bounds, each attribute's interval (texts for an attribute read from texts).
py::tuple side_names(const std::vector<int>& attrs, int size, const mining::AttributeNames& names,
                     bool named) {
  // size says how many entries count, not the length of attrs, which must hold at least that many.
  py::tuple out(static_cast<std::size_t>(size));
  for (int k = 0; k < size; ++k) {
    if (named) {
      out[static_cast<std::size_t>(k)] = py::str(names.name(attrs[k]));
    } else {
      out[static_cast<std::size_t>(k)] = py::int_(attrs[k]);
    }
  }
  return out;
}

// One end of an interval. The value is looked up as a category of the attribute: a text found
// becomes a str, and a null pointer means there is none, so the number itself is returned.
py::object bound(int attribute, double value, const mining::AttributeNames& names) {
  const std::string* text = names.category(attribute, value);
  if (text != nullptr) return py::str(*text);
  return py::float_(value);
}

py::tuple side_intervals(const std::vector<int>& attrs, const std::vector<double>& low,
                         const std::vector<double>& high, int size,
                         const mining::AttributeNames& names) {
  // One (low, high) tuple per attribute, in the order side_names uses, so that entry k of both
  // tuples speaks of the same attribute. attrs, low and high are read in parallel.
  py::tuple out(static_cast<std::size_t>(size));
  for (int k = 0; k < size; ++k) {
    out[static_cast<std::size_t>(k)] =
        py::make_tuple(bound(attrs[k], low[k], names), bound(attrs[k], high[k], names));
  }
  return out;
}

// The columns of the result table, as lists by column name.
py::dict result_columns(const mining::ResultList& list, double total_weight,
                        const mining::AttributeNames& names, bool named, bool intervals) {
  // Each list gets exactly one entry per record, which keeps the columns equal in length; a new
  // column needs its append in the loop as well as its key below.
  py::list rank, x, y, mi, support, count, confidence, reverse, all, lift, entropy, ratio;
  py::list x_intervals, y_intervals;
  // result_count bounds the loop, not the size of results, so entries beyond the count are not
  // shown.
  for (int i = 0; i < list.result_count; ++i) {
    const mining::ResultRecord& r = list.results[static_cast<std::size_t>(i)];
    rank.append(i + 1);
    x.append(side_names(r.x_attrs, r.x_size, names, named));
    y.append(side_names(r.y_attrs, r.y_size, names, named));
    mi.append(r.mi);
    support.append(r.p);
    count.append(r.joint_weight);
    confidence.append(r.recall);
    reverse.append(r.opp_recall);
    all.append(r.allconf);
    // Lift is not stored in the record but worked out from the total weight, so total_weight must
    // be in the same unit as the record's weights: merge passes the table's total weight, sift its
    // number of rows.
    lift.append(mining::result_lift(r, total_weight));
    entropy.append(r.entropy);
    ratio.append(r.ratio);
    if (intervals) {
      x_intervals.append(side_intervals(r.x_attrs, r.x_low, r.x_high, r.x_size, names));
      y_intervals.append(side_intervals(r.y_attrs, r.y_low, r.y_high, r.y_size, names));
    }
  }
  py::dict columns;
  columns["rank"] = rank;
  columns["x"] = x;
  columns["y"] = y;
  columns["mi"] = mi;
  columns["support"] = support;
  columns["count"] = count;
  columns["confidence"] = confidence;
  columns["reverse_confidence"] = reverse;
  columns["all_confidence"] = all;
  columns["lift"] = lift;
  columns["entropy"] = entropy;
  columns["ratio"] = ratio;
  // The two keys exist only when intervals were asked for, as merge does and sift does not.
  if (intervals) {
    columns["x_intervals"] = x_intervals;
    columns["y_intervals"] = y_intervals;
  }
  return columns;
}

// The text of the progress line, with its meter, when asked for.
struct Progress {
  // The order of these members matters: out is built on text and the meter on out, and destruction
  // runs the other way, so the meter goes first while its stream still exists. The mutex in text
  // makes the struct immovable, which is why callers emplace it.
  SharedText text;
  std::ostream out{&text};
  std::optional<mining::ProgressMeter> meter;
};

py::dict merge(const py::dict& a) {
  // Every setting is converted to a C++ value before the run starts, since the worker may not read
  // the dict. A key that is absent raises KeyError, and optional settings are passed as None.
  pairmerge::MergeRequest request;
  pairmerge::MergeSource& source = request.source;
  source.name = a["name"].cast<std::string>();
  const std::string format = a["format"].cast<std::string>();
  // Any format other than csv or tsv is taken as a table, with no error.
  source.input.format = format == "csv"   ? pairmerge::TableFormat::csv
                        : format == "tsv" ? pairmerge::TableFormat::tsv
                                          : pairmerge::TableFormat::table;
  if (!a["columns"].is_none()) {
    source.in_memory = true;
    // Columns in memory travel as the CSV text frame_text writes, so the format given in the dict
    // is overridden.
    source.input.format = pairmerge::TableFormat::csv;
    source.text = frame_text(a["column_names"].cast<std::vector<std::string>>(),
                             a["columns"].cast<py::list>());
  }
  source.input.weight_column = a["weight"].cast<std::string>();
  source.input.drop_missing = a["drop_missing"].cast<bool>();
  request.right = a["right"].cast<std::vector<std::string>>();
  request.categorical = a["categorical"].cast<std::vector<std::string>>();
  request.threshold = a["threshold"].cast<std::string>();
  request.results = a["results"].cast<std::string>();
  request.threads = a["threads"].cast<int>();
  request.max_x = a["max_x"].cast<std::optional<int>>();
  request.max_y = a["max_y"].cast<std::optional<int>>();
  request.exclude = a["exclude"].cast<std::vector<std::string>>();
  // With None, classes keeps the request's default, which is not the same as passing an empty
  // list.
  if (!a["classes"].is_none()) request.classes = a["classes"].cast<std::vector<long long>>();
  request.report_folder = a["reports_to"].cast<std::string>();
  request.report_name = a["report_name"].cast<std::string>();

  // Declared before sinks and outside the if, because sinks.meter and the run point into it until
  // run_watched returns.
  std::optional<Progress> progress;
  pairmerge::MergeSinks sinks;
  if (a["progress"].cast<bool>()) {
    progress.emplace();
    progress->meter.emplace(progress->out, "pairs");
    sinks.meter = &*progress->meter;
  }
  mining::SearchStop stop;
  sinks.stop = &stop;
  // The lambda may borrow request and sinks by reference because run_watched joins its thread
  // before it returns or throws.
  const pairmerge::MergeOutcome outcome = run_watched<pairmerge::MergeOutcome>(
      [&] { return pairmerge::run_merge(request, sinks); }, stop,
      progress ? &*progress->meter : nullptr, progress ? &progress->text : nullptr);

  // Columns in memory come with names, whatever the input format says; otherwise a header decides
  // whether attributes appear as names or as numbers.
  const bool named = source.input.has_header() || source.in_memory;
  py::dict out;
  out["columns"] =
      result_columns(outcome.results, outcome.total_weight, outcome.names, named, true);
  py::dict facts;
  facts["rows"] = outcome.rows;
  facts["attributes"] = outcome.attributes;
  facts["total_weight"] = outcome.total_weight;
  facts["threads"] = request.threads;
  facts["pairs_evaluated"] = outcome.pairs_evaluated;
  facts["pairs_total"] = outcome.pairs_total;
  facts["read_seconds"] = outcome.read_seconds;
  facts["search_seconds"] = outcome.search_seconds;
  // The clusters and purity entries are missing from facts, not None, when the outcome has no
  // cluster summary.
  if (outcome.clusters) {
    const pairmerge::ClusterSummary& c = *outcome.clusters;
    py::dict clusters;
    clusters["evaluated"] = c.evaluated;
    clusters["stop"] = c.stop;
    clusters["sizes"] = c.sizes;
    clusters["purities"] = c.purities;
    clusters["majority_classes"] = c.majority_classes;
    clusters["missed"] = c.missed;
    clusters["documents"] = c.documents;
    clusters["average_purity"] = c.average_purity;
    clusters["precision"] = c.precision;
    facts["clusters"] = clusters;
    facts["purity"] = c.average_purity;
  }
  facts["notes"] = outcome.notes;
  // Handed over as a fact and not raised, so the results in the same dict still reach the caller.
  facts["failed"] = outcome.failed;
  out["facts"] = facts;
  out["tsv"] = outcome.tsv();
  return out;
}

py::dict sift(const py::dict& a) {
  pairsift::SiftRequest request;
  pairsift::SiftSource& source = request.source;
  source.name = a["name"].cast<std::string>();
  const std::string format = a["format"].cast<std::string>();
  // Any format other than baskets or onehot is taken as transactions, with no error.
  source.format = format == "baskets"  ? pairsift::InputFormat::baskets
                  : format == "onehot" ? pairsift::InputFormat::onehot
                                       : pairsift::InputFormat::transactions;
  const std::string separator = a["separator"].cast<std::string>();
  // Only the first byte of the separator is used, and an empty one means a comma.
  source.separator = separator.empty() ? ',' : separator[0];
  const std::string kind = a["kind"].cast<std::string>();
  // Any other kind leaves in_memory and text untouched, and the source is described by its name,
  // format and separator alone.
  if (kind == "numbers" || kind == "names") {
    source.in_memory = true;
    // The format is not changed here, so the dict's format must agree with the text:
    // blank-separated numbers for kind numbers, quoted names for kind names.
    source.text = basket_text(a["baskets"].cast<py::list>(), kind == "numbers");
    source.separator = ',';
  } else if (kind == "onehot") {
    source.in_memory = true;
    // onehot_text has already turned the frame into baskets of names, so the text must be read as
    // baskets even though the data began as one-hot.
    source.format = pairsift::InputFormat::baskets;
    source.separator = ',';
    source.text = onehot_text(a["column_names"].cast<std::vector<std::string>>(),
                              a["held"].cast<py::list>(), a["rows"].cast<long>());
  }
  request.left_items = a["left_items"].cast<std::vector<std::string>>();
  request.left_count = a["left_count"].cast<int>();
  request.categorical_count = a["categorical"].cast<int>();
  const auto prune = a["prune"].cast<std::vector<bool>>();
  // A list shorter than four leaves the remaining switches at the request's defaults; entries
  // after the fourth are ignored.
  for (std::size_t t = 0; t < 4 && t < prune.size(); ++t) request.pruning[t] = prune[t];
  request.l = a["l"].cast<int>();
  request.r = a["r"].cast<int>();
  request.results = a["results"].cast<std::string>();
  request.grow_all = a["grow_all"].cast<bool>();
  request.rank_set = a["rank_set"].cast<bool>();
  request.threads = a["threads"].cast<int>();
  request.max_x = a["max_x"].cast<std::optional<int>>();
  request.max_y = a["max_y"].cast<std::optional<int>>();
  request.exclude = a["exclude"].cast<std::vector<std::string>>();
  request.report_folder = a["reports_to"].cast<std::string>();
  request.report_name = a["report_name"].cast<std::string>();

  std::optional<Progress> progress;
  pairsift::SiftSinks sinks;
  if (a["progress"].cast<bool>()) {
    progress.emplace();
    progress->meter.emplace(progress->out, "starting attributes", "sets evaluated",
                            mining::TimeLeft::kUnknown);
    sinks.meter = &*progress->meter;
  }
  mining::SearchStop stop;
  sinks.stop = &stop;
  const pairsift::SiftOutcome outcome = run_watched<pairsift::SiftOutcome>(
      [&] { return pairsift::run_sift(request, sinks); }, stop,
      progress ? &*progress->meter : nullptr, progress ? &progress->text : nullptr);

  // Read after the overrides above: a one-hot frame counts as baskets by now and so shows names.
  const bool named = source.format != pairsift::InputFormat::transactions;
  py::dict out;
  // Rows carry no weights here, so the row count stands as the total weight for the lift.
  out["columns"] = result_columns(outcome.results, static_cast<double>(outcome.rows),
                                  outcome.names, named, false);
  py::dict facts;
  facts["rows"] = outcome.rows;
  facts["attributes"] = outcome.attributes;
  facts["total_weight"] = static_cast<double>(outcome.rows);
  // Taken from the outcome, whereas merge reports the number that was requested.
  facts["threads"] = outcome.threads;
  facts["sets_evaluated"] = outcome.sets_evaluated;
  facts["starting_pairs"] = outcome.units_total;
  facts["counts"] = outcome.counts_line;
  facts["read_seconds"] = outcome.read_seconds;
  facts["search_seconds"] = outcome.search_seconds;
  facts["notes"] = outcome.notes;
  facts["failed"] = outcome.failed;
  out["facts"] = facts;
  out["tsv"] = outcome.tsv();
  return out;
}

}  // namespace

// The name given here must match the file name of the built module, or Python does not find its
// init function.
PYBIND11_MODULE(_pairmining, m) {
  m.doc() = "The searches of pairmerge and pairsift (see the package pairmining).";
  // A table, baskets or settings the programs refuse: their error line as a ValueError.
  py::register_exception_translator([](std::exception_ptr p) {
    // Rethrowing is how the type of the exception is found out. One that is not an InputError
    // leaves the lambda, and pybind11 offers it to the next translator.
    try {
      if (p) std::rethrow_exception(p);
    } catch (const mining::InputError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });
  m.def("merge", &merge, "Runs pairmerge on the settings of a dict (see pairmining.pairmerge).");
  m.def("sift", &sift, "Runs pairsift on the settings of a dict (see pairmining.pairsift).");
}
