// The HTML report of one run, written when the run ends.
#include "engine/html_run.h"

#include <cctype>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/version.h"

namespace mining {

HtmlRun::HtmlRun(const std::string& file_name, const char* program, int argc,
                 const char* const* argv, const ClockStamp& start, int threads)
    : file_(file_name), start_(start) {
  if (!wanted()) return;
  facts.program = program;
  facts.version = kVersion;
  facts.command_line = command_line_text(argc, argv);
  // The options come first (checked already, or there would be no run); the first word that
  // is no option, or the one after "--", starts the arguments.
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    const bool negative = word.size() > 1 && word[0] == '-' &&
                          (std::isdigit(static_cast<unsigned char>(word[1])) != 0 ||
                           (word[1] == '.' && word.size() > 2 &&
                            std::isdigit(static_cast<unsigned char>(word[2])) != 0));
    if (word.size() < 2 || word[0] != '-' || negative) break;
    facts.options.emplace_back(word);
  }
  for (; i < argc; ++i) facts.arguments.emplace_back(argv[i]);
  facts.threads = threads;
  lines_ = std::make_unique<StderrLines>();
  progress_ = std::make_unique<std::ostream>(lines_->bypass());
}

std::ostream& HtmlRun::progress_stream() {
  if (!progress_) {
    // No page: nothing is kept, but the progress line still takes turns with std::cerr, which
    // the run writes its error lines to from another thread.
    lines_ = std::make_unique<StderrLines>(false);
    progress_ = std::make_unique<std::ostream>(lines_->bypass());
  }
  return *progress_;
}

int HtmlRun::finish(int status, const std::function<HtmlPage(RunFacts)>& make_page) {
  if (!wanted()) return status;
  facts.exit_status = status;
  facts.seconds = elapsed_seconds(start_, clock_now());
  // The copy stays in place (the progress line may still be drawn through it until the
  // meter ends); what it keeps from here on is not shown.
  facts.error_lines = lines_->lines();
  bool written = false;
  try {
    written = write_html_file(file_, make_page(facts));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (written) return status;
  std::cerr << "cannot write report file " << file_ << "\n";
  return 1;
}

}  // namespace mining
