/*
 * Carries out the annotate and cards commands: for each, one function binds the command-line
 * options to a LogArguments and another runs the command from it. A run opens the data file and
 * the log, builds a route book and passes both to the annotating, listing or marking code, while
 * notes and repairs go to standard error. The order of calls matters: a bad output is refused
 * first, the log is read to its end, the reports are finished, the output file is committed, and
 * only then comes the summary.
 */
#include "logs/log_commands.h"

#include <array>
#include <ctime>
#include <memory>
#include <optional>

#include "common/atomic_file.h"
#include "common/data_file.h"
#include "common/exit_status.h"
#include "common/input_file.h"
#include "common/plural.h"
#include "common/streamed_output.h"
#include "common/tool_error.h"
#include "logs/adif_reader.h"
#include "logs/annotate.h"
#include "logs/cards.h"

namespace qm::tool {
namespace {

// The repairs of a long damaged log would flood the terminal: after this many lines only their
// number is told.
constexpr size_t kMostRepairLines = 20;

// What the reading of a log tells besides its records, on standard error: each kind of text
// that is no data specifier once (unless -q), and under --lenient each repair of a record, up
// to kMostRepairLines lines, then how many more there were.
class ReadingReports {
 public:
  ReadingReports(const LogArguments& arguments, std::ostream& errors)
      : arguments_(arguments), errors_(errors) {}

  // Null leaves the reader strict. The function returned keeps this, so the ReadingReports must
  // outlive the reader and stay where it is.
  AdifReader::RepairReport Repairs() {
    if (!arguments_.Lenient) return nullptr;
    return [this](const AdifRepair& repair) {
      // Counts repairs, while lines_ counts lines: a report with a Count of 3 adds 3 here and 1
      // there. Past 20 lines only unlisted_ grows besides, so two further reports of 1 and 4 end
      // as "5 more repairs".
      repairs_ += repair.Count;
      if (lines_ == kMostRepairLines) {
        unlisted_ += repair.Count;
        return;
      }
      ++lines_;
      errors_ << arguments_.Log << ": " << AdifPlace(repair.Record, repair.Offset)
              << ": repaired: " << repair.What;
      if (repair.Count > 1)
        errors_ << " (" << repair.Count << " times in the record, the first here)";
      errors_ << "\n";
    };
  }

  AdifReader::NoteReport Notes() {
    if (arguments_.Quiet) return nullptr;
    // Nothing here holds back a second note of one kind; the message relies on the reader to
    // report each kind once.
    return [this](const AdifNote& note) {
      errors_ << arguments_.Log << ": " << AdifPlace(note.Record, note.Offset)
              << ": note: " << note.What
              << ", kept as text (so is any more of its kind, not listed)\n";
    };
  }

  // A pipe or FIFO that gave nothing is told apart from a log of no QSO, whatever -q says:
  // its writer may not have started yet.
  void HeldNothing(const std::string& why) {
    errors_ << arguments_.Log << ": the log held nothing: " << why << "\n";
  }

  // Ends the repairs' lines once the reading is over.
  void Finish() {
    if (unlisted_ > 0)
      errors_ << arguments_.Log << ": " << Counted(unlisted_, "more repair", "more repairs")
              << ", not listed\n";
    // Makes a second call print nothing.
    unlisted_ = 0;
  }

  size_t repairs() const { return repairs_; }

 private:
  const LogArguments& arguments_;
  std::ostream& errors_;
  // Includes the repairs not listed; annotate's summary gives this total.
  size_t repairs_ = 0;
  size_t lines_ = 0;
  size_t unlisted_ = 0;
};

// The reader of the log, lenient when asked.
struct OpenedLog {
  // The reader's function keeps this, so an OpenedLog must stay where it was built and is passed
  // by reference. The member reports is bound last, so the reader must not read before the
  // constructor is done.
  OpenedLog(const LogArguments& arguments, const InputOpener& inputs, ReadingReports& reports)
      : file(inputs.LogStream(arguments.Log)),
        reader(
            [this](char* buffer, size_t size) {
              size_t read = file->Read(buffer, size);
              // The reader asks no more once it is told of the end.
              if (read == 0) {
                // The constructor's parameter reports hides the member and is not captured, hence
                // this-> in the call below.
                if (std::string why = file->NothingReadBecause(); !why.empty())
                  this->reports.HeldNothing(why);
              }
              return read;
            },
            reports.Repairs(), reports.Notes()),
        reports(reports) {}

  std::unique_ptr<InputStream> file;
  AdifReader reader;
  ReadingReports& reports;
};

// What a reading that stopped says of --lenient.
const char* LenientHint(const AdifError& error) {
  return error.lenient_repairs() ? "--lenient repairs it" : "--lenient cannot repair it";
}

// Runs `body` on the data file and the log.
template <typename Body>
int OnDataFileAndLog(const LogArguments& arguments, CommandIo& io, Body body) {
  RefuseMissingDataFile(arguments.DataFile, io);
  OpenedDataFile data_file(io.Inputs(), io.DataFilePath(arguments.DataFile), Reading::kWhole);
  return ReadingDataFile(data_file.Path(), [&] {
    // Each of these may use the ones above it, and they are destroyed in reverse, so the log goes
    // before the reports it refers to.
    RouteData data = data_file.Data();
    RouteBook book(data);
    ReadingReports reports(arguments, io.Errors());
    OpenedLog log(arguments, io.Inputs(), reports);
    try {
      return body(book, log);
    } catch (const AdifError& error) {
      // Tells the number of unlisted repairs before the error ends the run; otherwise it would be
      // lost.
      reports.Finish();
      // AdifError knows the record and offset but not which file. Here it gets the log's name and
      // becomes a ToolError, to which WritingFile can add its note.
      throw ToolError::AtRecord(arguments.Log, error.record(), error.offset(), error.reason(),
                                LenientHint(error));
    }
  });
}

// The day of `now` in UTC, as an ADIF date.
std::string UtcDay(std::time_t now) {
  // For example 1798761600 gives 20270101. The buffer has room for the eight digits and the
  // terminating null.
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 16> day{};
  std::strftime(day.data(), day.size(), "%Y%m%d", &utc);
  return day.data();
}

// What -o or --mark-sent writes is never one of the command's inputs, nor anything but a file.
void RefuseOutput(const std::string& output, const LogArguments& arguments, CommandIo& io) {
  // The data file's path is resolved by the same call as for opening it, so the file compared is
  // the one read.
  RefuseOutputThatIsAnInput(output, {arguments.Log, io.DataFilePath(arguments.DataFile)});
  RefuseOutputThatIsNoFile(output);
}

// Runs `write`, which writes the file `output`, saying that nothing was written when it fails.
template <typename Write>
int WritingFile(const std::string& output, Write write) {
  try {
    return write();
  } catch (const ToolError& error) {
    // An empty name means standard output, where part of the log may already be out. "Nothing
    // written" could then be untrue, so the error passes unchanged.
    if (output.empty()) throw;
    throw error.Noting("nothing written");
  } catch (const std::exception& error) {
    if (output.empty()) throw;
    throw ToolError(FaultKind::kFile, "", error.what(), "nothing written");
  }
}

// CLI11 keeps references to these fields and fills them when it parses, so arguments must live
// until then. Each command adds -q itself, as its help text differs.
void CommonOptions(CLI::App& command, LogArguments& arguments) {
  command
      .add_option("LOG", arguments.Log,
                  "the ADIF log (.adi): a file, a pipe or FIFO, - for standard input")
      ->required()
      ->type_name("FILE");
  DataFileOption(command, arguments.DataFile);
  command.add_flag("--current", arguments.Current,
                   "take the current issue's routes, whatever the QSO's date");
  command.add_flag("--lenient", arguments.Lenient,
                   "repair what a logging program would take, report it and go on");
}

}  // namespace

const char* const kAnnotateDetails =
    "Writes the log back with the route in force on each QSO's date: QSL_VIA, where the QSO has "
    "none, gets the call to send the card via, and APP_QM170_ fields say what the route is, its "
    "issue and date, any NOT-via warning, the manager's address and the base call it was taken "
    "from. A QSL_VIA of the QSO's own that names no call (\"LOTW\", an address) is kept, and "
    "only --overwrite replaces it. Annotated again with a later list, a QSL_VIA that the list "
    "gave follows the list, one of the operator's stays (--differences lists those the list "
    "sends elsewhere), and a QSO whose card was sent (QSL_SENT Y) stays as it is. Every other "
    "byte stays as it was. A summary goes to standard "
    "error. See "
    "logs.md in " QMTOOL_DOC_DIR
    ".\n\nExit status: 0 done, 1 a log or data file that cannot be read (nothing "
    "written to -o; standard output ends before the bad record).\n";
const char* const kCardsDetails =
    "Lists the cards still to send (QSL_SENT R or Q; with --all every one not Y; never those "
    "sent only electronically, QSL_SENT_VIA E), grouped by where each goes: the call the QSO's "
    "QSL_VIA names, the call of the route in force, or the station itself; direct cards apart. "
    "A QSO without CALL gets no card, nor one of a station the list calls a pirate: those are "
    "listed apart. Each destination shows the address the list holds for it. --mark-sent OUT "
    "writes the log to OUT with exactly those cards marked as sent, for the next run to list "
    "only new ones. See logs.md in " QMTOOL_DOC_DIR
    ".\n\nExit status: 0 done, 1 a log or data file that cannot be "
    "read.\n";

void AnnotateCommandOptions(CLI::App& command, LogArguments& arguments) {
  CommonOptions(command, arguments);
  command
      .add_option("-o,--output", arguments.Output,
                  "the annotated log to write (default: standard output)")
      ->type_name("FILE");
  command.add_flag("--overwrite", arguments.Overwrite, "replace the QSL_VIA a QSO has");
  command.add_flag("--differences", arguments.Differences,
                   "list each QSO whose own QSL_VIA differs from the route in force, one line "
                   "each on standard error");
  command.add_flag("-q,--quiet", arguments.Quiet, "print no summary and no notes");
}

void CardsCommandOptions(CLI::App& command, LogArguments& arguments) {
  CommonOptions(command, arguments);
  // Kept so that --mark-sent can exclude it: marking prints no list that could be CSV.
  CLI::Option* csv =
      command.add_flag("--csv", arguments.Csv,
                       "one CSV line per card: via,call,qso_date,time_on,band,mode,rst_sent,"
                       "qsl_sent_via,route,address,meaning,qsl_via_text");
  CLI::Option* mark_sent =
      command
          .add_option("--mark-sent", arguments.MarkSent,
                      "list nothing: write the log to FILE with the cards listed marked as "
                      "sent, QSL_SENT Y and QSLSDATE the day of the run")
          ->type_name("FILE")
          ->excludes(csv);
  command
      .add_option("--date", arguments.SentDate,
                  "the QSLSDATE that --mark-sent writes (default: today, in UTC)")
      ->type_name("YYYYMMDD")
      ->needs(mark_sent)
      ->check(CLI::Validator(
          // An empty value is refused as every option's is.
          [](const std::string& value) {
            // To CLI11 an empty string means accepted; other text is the error message.
            return value.empty() || ParseAdifDate(value)
                       ? std::string()
                       : "a day written YYYYMMDD, such as 20261231";
          },
          ""));
  command.add_flag("--all", arguments.All,
                   "every QSO whose card is not sent (QSL_SENT not Y), not only R and Q");
  command.add_flag(
      "-q,--quiet", arguments.Quiet,
      "print no notes: of text in the log kept as it is, of a log that asks for no card, of a "
      "direct card's destination without an address; nor how many --mark-sent marked");
}

int RunAnnotate(const LogArguments& arguments, CommandIo& io) {
  if (!arguments.Output.empty()) RefuseOutput(arguments.Output, arguments, io);
  return WritingFile(arguments.Output, [&] {
    return OnDataFileAndLog(arguments, io, [&](RouteBook& book, OpenedLog& log) {
      AnnotateOptions options{arguments.Current, arguments.Overwrite};
      // Stays empty unless --differences is given. -q does not affect it, so the lines come even
      // when the summary is off.
      DifferenceReport differences;
      if (arguments.Differences) {
        differences = [&](const AnnotateDifference& difference) {
          io.Errors() << DifferenceLine(arguments.Log, difference) << "\n";
        };
      }
      // Begun only after the data file and the log are open, so a failure to open either comes
      // before the output is started.
      std::optional<StreamedOutput> file;
      if (!arguments.Output.empty()) file.emplace(arguments.Output);
      AnnotateCounts counts =
          AnnotateLog(log.reader, book, options, file ? *file : io.OutBytes(), differences);
      log.reports.Finish();
      // An exception while annotating skips this, so a half-written log is not committed.
      if (file) {
        file->Commit();
        io.Wrote(arguments.Output);
      }
      if (!arguments.Quiet) {
        io.Errors() << AnnotateSummary(arguments.Log, counts, log.reports.repairs(),
                                       arguments.Differences)
                    << "\n";
      }
      return 0;
    });
  });
}

// cards --mark-sent: the log written to OUT with the cards that cards lists marked as sent.
int MarkSent(const LogArguments& arguments, CommandIo& io) {
  RefuseOutput(arguments.MarkSent, arguments, io);
  // Taken once, before reading, so that all cards of a run get the same day even if it passes
  // midnight.
  std::string date = arguments.SentDate.empty() ? UtcDay(io.Now()) : arguments.SentDate;
  return WritingFile(arguments.MarkSent, [&] {
    return OnDataFileAndLog(arguments, io, [&](RouteBook& book, OpenedLog& log) {
      // The order is All, Current, whereas AnnotateOptions begins with Current; a swap would still
      // compile.
      CardOptions options{arguments.All, arguments.Current};
      StreamedOutput file(arguments.MarkSent);
      size_t marked = MarkCardsSent(log.reader, book, options, date, file);
      log.reports.Finish();
      // Comes before the message, so the count printed speaks of a file already committed.
      file.Commit();
      io.Wrote(arguments.MarkSent);
      if (!arguments.Quiet) {
        io.Errors() << arguments.Log << ": " << Counted(marked, "card", "cards")
                    << " marked sent (QSL_SENT Y, QSLSDATE " << date << ") in "
                    << arguments.MarkSent << "\n";
      }
      return 0;
    });
  });
}

int RunCards(const LogArguments& arguments, CommandIo& io) {
  if (!arguments.MarkSent.empty()) return MarkSent(arguments, io);
  return OnDataFileAndLog(arguments, io, [&](RouteBook& book, OpenedLog& log) {
    CardOptions options{arguments.All, arguments.Current};
    // The whole log is read before a card is printed, so a log that fails halfway gives no partial
    // list.
    LogCards cards = CollectCards(log.reader, book, options);
    log.reports.Finish();
    if (arguments.Csv) {
      // What the summary says goes to standard error, which leaves only CSV on standard output.
      PrintCardsCsv(cards, io.Out(), io.Errors());
    } else {
      PrintCards(cards, io.Out(), !arguments.Quiet);
    }
    // Asked also counts requests that get no card, those without CALL or of a pirate, so a log
    // with only such QSOs does not get this note.
    if (cards.Asked == 0 && !arguments.Quiet)
      io.Errors() << NoCardAsked(arguments.Log, options) << "\n";
    return 0;
  });
}

}  // namespace qm::tool
