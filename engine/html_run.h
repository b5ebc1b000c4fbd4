// The HTML report of one run from its start to its end: the run's facts gathered on the way,
// standard error's lines kept, and the page written once the exit status is known.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/html_page.h"
#include "engine/run_clock.h"
#include "engine/stderr_lines.h"

namespace mining {

class HtmlRun {
 public:
  // A run whose page goes to file_name, started at start; an empty file_name asks for no
  // page, and then nothing is kept. Takes the program, version, command line (whole, and its
  // words as options and positional arguments) and thread count into the facts, and starts
  // keeping standard error's lines.
  HtmlRun(const std::string& file_name, const char* program, int argc, const char* const* argv,
          const ClockStamp& start, int threads);

  // True when a page is to be written.
  bool wanted() const { return !file_.empty(); }

  // Where the progress line goes: standard error, past the copy of its lines (a line that
  // redraws itself is no error line), one write at a time with std::cerr's.
  std::ostream& progress_stream();

  // Ends the run with status and returns its final status. When a page is wanted: puts the
  // exit status, the run time and the error lines kept so far into the facts, makes the page
  // by make_page(facts) and writes it (whole or not at all); a page that cannot be made or
  // written is named on standard error as one line, and the status becomes 1.
  int finish(int status, const std::function<HtmlPage(RunFacts)>& make_page);

  // What the header will show; the entry point adds the input file, rows, attributes and
  // total weight as they become known.
  RunFacts facts;

 private:
  std::string file_;
  ClockStamp start_;
  std::unique_ptr<StderrLines> lines_;  // keeping lines only when a page is wanted
  std::unique_ptr<std::ostream> progress_;  // over standard error's own buffer
};

}  // namespace mining
