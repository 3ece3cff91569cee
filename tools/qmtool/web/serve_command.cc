#include "web/serve_command.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#include "common/data_file.h"
#include "common/printable_text.h"
#include "common/tool_error.h"
#include "web/answer_cache.h"
#include "web/http_server.h"
#include "web/list_reloader.h"
#include "web/serve_log.h"
#include "web/service_front.h"

namespace qm::tool {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// How often the data file is looked at for a new version: one replaced is in service within a
// second, with the time to load it.
constexpr std::chrono::milliseconds kReloadInterval{400};
constexpr unsigned kMostThreads = 4;
// A block this large is mapped alone: a text file's answers, a list's files, buffers that grew.
constexpr int kLargeBlockBytes = 128 << 10;
// What the answers kept for the list in service may hold: room for the lookup of every call of
// a full list prepared by its version (15 000 calls of about 1.3 KiB each, all counted; the
// process stays under 32 MiB with them), and for the other answers in use in the cache.
constexpr AnswerCacheLimits kCachedAnswers{
    .MaxEntries = 1 << 15, .MaxBytes = 16 << 20, .MaxPreparedBytes = 22 << 20};

// A target as the log shows it: what a client sent may hold any byte, and none of them may
// start a line of its own or a terminal's escape; a long one is cut.
std::string LoggedTarget(std::string_view target) {
  constexpr size_t kLongest = 256;
  // Cut before it is escaped, so that the cut cannot fall inside an escape. The limit counts the
  // bytes received; the text shown may be longer.
  std::string shown = PercentEscapedText(target.substr(0, kLongest));
  if (target.size() > kLongest) shown += "...";
  return shown;
}

void LogRequest(ServeLog& log, const RequestRecord& record) {
  // The fields are method, target, status, body bytes and microseconds. An empty target is written
  // as "-", so that the fields after it keep their places.
  log.Line(std::string(record.Method) + " " +
           (record.Target.empty() ? "-" : LoggedTarget(record.Target)) + " " +
           std::to_string(record.Status) + " " + std::to_string(record.BodyBytes) + " " +
           std::to_string(record.Microseconds));
}

std::optional<tcp::endpoint> ParseListen(const std::string& text) {
  // The last colon is the one before the port, since an IPv6 address has colons of its own:
  // "[::1]:8170" splits into "[::1]" and "8170".
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  std::string port = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // Five digits at most keep std::stoul from overflowing, and the digit check keeps out the signs
  // and blanks it would accept. A value such as 99999 gets through here and is refused by the
  // range check.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  unsigned long number = std::stoul(port);
  if (number > 65535) return std::nullopt;
  boost::system::error_code error;
  // This parses numeric addresses and looks up no names, so "localhost" is refused.
  net::ip::address address = net::ip::make_address(host, error);
  if (error) return std::nullopt;
  return tcp::endpoint(address, static_cast<uint16_t>(number));
}

// Each SIGHUP looks at the list at once, until the server stops.
void LookOnHangUp(net::signal_set& hang_ups, ListWatch& watch) {
  // A wait is good for one signal, so the handler starts the next one itself. Cancelling the set
  // calls it with an error, which ends the chain. Both references must stay valid until then.
  hang_ups.async_wait([&hang_ups, &watch](boost::system::error_code error, int) {
    if (error) return;
    watch.LookNow();
    LookOnHangUp(hang_ups, watch);
  });
}

}  // namespace

const char* const kServeDetails =
    "Serves a web page at / and a JSON API under /api/v1/ (see http.md in " QMTOOL_DOC_DIR
    ") from the data file, read into memory; a new version of the file or of its text files is in "
    "service "
    "once it stayed the same for a second and loads and checks whole, and one that does not "
    "leaves the old one in service (with a QM170.OVL.sha256 beside it, only the version it "
    "names); /healthz says which, and /metrics what the server did. With "
    "--sample, the sample is served until a list at the --data path loads. "
    "SIGHUP looks at the file at once and reads it again with its text files. The first line "
    "on standard output names the address; standard error says which list is in service and "
    "why, and has one line per request (method, target, status, body bytes sent, microseconds) "
    "unless --quiet. SIGTERM or SIGINT ends it once the requests in hand are answered.\n\n"
    "Exit status: 0 stopped by a signal, 2 the data file (and the sample) does not load or the "
    "address cannot be used.\n";

void ServeOptions(CLI::App& command, ServeArguments& arguments) {
  command
      .add_option("--listen", arguments.Listen,
                  "ADDRESS:PORT to listen on; port 0 picks a free port")
      ->capture_default_str()
      ->type_name("ADDRESS:PORT");
  DataFileOption(command, arguments.DataFile);
  command
      .add_option("--sample", arguments.SampleFile,
                  "a data file served while the --data file is not there or does not load")
      ->type_name("FILE");
  command
      .add_option("--max-connections", arguments.MaxConnections,
                  "connections served at once, 1 to 100000; more are answered 503 and closed")
      ->check(CLI::Range(size_t{1}, size_t{100000}).description(""))
      ->capture_default_str()
      ->type_name("N");
  command.add_flag("-q,--quiet", arguments.Quiet, "log no line per request, only list changes");
}

int RunServe(const ServeArguments& arguments, CommandIo& command_io) {
  std::optional<tcp::endpoint> address = ParseListen(arguments.Listen);
  if (!address) {
    throw ToolError(
        FaultKind::kUsage, "",
        "--listen " + arguments.Listen + " is no ADDRESS:PORT, as in 127.0.0.1:8170 or [::1]:8170");
  }
  // Every large block on a mapping of its own, whatever was freed before: the memory of a large
  // answer goes back to the system with the last client that held it, rather than staying in
  // the heap at the size of the most that ever waited.
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  ServeLog log(STDERR_FILENO);
  // With a sample to serve meanwhile, a list that is not there yet is served when it comes.
  if (arguments.SampleFile.empty()) RefuseMissingDataFile(arguments.DataFile, command_io);
  ListInService list(ListPlaces{command_io.DataFilePath(arguments.DataFile), arguments.SampleFile},
                     [&log](const std::string& line) { log.Line("qmtool serve: " + line); });
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads);
  std::vector<std::unique_ptr<net::io_context>> contexts;
  std::vector<net::io_context*> workers;
  for (unsigned i = 0; i < threads; ++i) {
    contexts.push_back(std::make_unique<net::io_context>(1));
    workers.push_back(contexts.back().get());
  }
  net::io_context& io = *workers.front();
  AnswerCache answers(kCachedAnswers);
  ServiceFront front(list, answers, log);
  std::optional<HttpServer> server;
  try {
    // Requests are answered only once the workers run, with the server made.
    server.emplace(
        workers, *address, ConnectionLimits{.MaxConnections = arguments.MaxConnections},
        [&front, &server](const WebRequest& request, ConnectionHold& hold) {
          return front.Answer(request, *server, hold);
        },
        arguments.Quiet ? RequestLogger() : RequestLogger([&log](const RequestRecord& record) {
          LogRequest(log, record);
        }));
  } catch (const boost::system::system_error& error) {
    throw ToolError(FaultKind::kService, "",
                    "cannot listen on " + arguments.Listen + ": " + error.code().message());
  }
  ListWatch watch(list, kReloadInterval);
  net::signal_set hang_ups(io, SIGHUP);
  LookOnHangUp(hang_ups, watch);
  net::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](boost::system::error_code error, int) {
    if (error) return;
    hang_ups.cancel();
    server->Stop();
  });
  // Only now, with every handler in place: a service manager may signal at once.
  tcp::endpoint bound(address->address(), server->Port());
  command_io.Out() << "qmtool serve: listening on http://"
                   << (bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                               : bound.address().to_string())
                   << ":" << bound.port() << "/\n"
                   << std::flush;
  std::vector<std::thread> threads_running;
  for (unsigned i = 1; i < threads; ++i)
    threads_running.emplace_back([worker = workers[i]] { worker->run(); });
  io.run();
  for (std::thread& thread : threads_running) thread.join();
  return 0;
}

}  // namespace qm::tool
