#include "web/serve_command.h"

#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "common/data_file.h"
#include "readers/read_commands.h"
#include "web/answer_cache.h"
#include "web/http_server.h"
#include "web/list_reloader.h"

namespace qm::tool {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// How often the data file is looked at for a new version.
constexpr std::chrono::milliseconds kReloadInterval{1000};
constexpr unsigned kMostThreads = 4;
// What the answers kept for the list in service may hold, so that the process stays small.
constexpr size_t kCachedAnswerBytes = 8 << 20;

// One line on standard error, in one write so that lines of several threads never mix.
void WriteLine(std::string line) {
  line += "\n";
  for (size_t written = 0; written < line.size();) {
    ssize_t n = write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}

// A target as the log shows it: what a client sent may hold any byte, and none of them may
// start a line of its own or a terminal's escape.
std::string Printable(std::string_view text) {
  constexpr size_t kLongest = 256;
  std::string shown;
  for (unsigned char c : text.substr(0, kLongest)) {
    if (c > ' ' && c < 127 && c != '%') {
      shown += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      shown += '%';
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  if (text.size() > kLongest) shown += "...";
  return shown;
}

void LogRequest(const RequestRecord& record) {
  WriteLine(std::string(record.Method) + " " +
            (record.Target.empty() ? "-" : Printable(record.Target)) + " " +
            std::to_string(record.Status) + " " + std::to_string(record.BodyBytes) + " " +
            std::to_string(record.Microseconds));
}

std::optional<tcp::endpoint> ParseListen(const std::string& text) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  std::string port = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  unsigned long number = std::stoul(port);
  if (number > 65535) return std::nullopt;
  boost::system::error_code error;
  net::ip::address address = net::ip::make_address(host, error);
  if (error) return std::nullopt;
  return tcp::endpoint(address, static_cast<uint16_t>(number));
}

std::string QslMap() {
  const char* qslmap = std::getenv("QSLMAP");
  return qslmap ? qslmap : "";
}

void Described(const std::string& path, const ServedList& list) {
  WriteLine("qmtool serve: " + path + ": issue " + std::to_string(list.Issue().IssueNumber) + ", " +
            std::to_string(list.Keys()) + " keys in service");
  for (const std::string& warning : list.Warnings()) WriteLine("qmtool serve: " + warning);
}

// Looks at the data file every interval until the server stops.
void WatchList(net::steady_timer& timer, ListInService& list, const std::string& path) {
  timer.expires_after(kReloadInterval);
  timer.async_wait([&timer, &list, &path](boost::system::error_code error) {
    if (error) return;
    if (list.ReloadIfChanged([](const std::string& why) { WriteLine("qmtool serve: " + why); }))
      Described(path, *list.Current());
    WatchList(timer, list, path);
  });
}

}  // namespace

const char* const kServeDetails =
    "Serves a web page at / and a JSON API under /api/v1/ (see docs/http.md) from the data "
    "file, read into memory; a new version of the file, written by rename, is in service "
    "within a second, and one that does not load leaves the old one in service. The first "
    "line on standard output names the address; standard error has one line per request "
    "(method, target, status, body bytes, microseconds) unless --quiet. SIGTERM or SIGINT "
    "ends it once the requests in hand are answered.\n\nExit status: 0 stopped by a signal, "
    "2 the data file does not load or the address cannot be used.\n";

void ServeOptions(CLI::App& command, ServeArguments& arguments) {
  command
      .add_option("--listen", arguments.Listen,
                  "ADDRESS:PORT to listen on; port 0 picks a free port")
      ->capture_default_str();
  command.add_option("--data", arguments.DataFile,
                     "the data file (default: $QSLMAP followed by QM170.OVL, as qm170 finds it)");
  command
      .add_option("--max-connections", arguments.MaxConnections,
                  "connections served at once; more are answered 503 and closed")
      ->check(CLI::Range(size_t{1}, size_t{100000}))
      ->capture_default_str();
  command.add_flag("-q,--quiet", arguments.Quiet, "log no line per request, only list changes");
}

int ServeCommand(const ServeArguments& arguments) {
  std::optional<tcp::endpoint> address = ParseListen(arguments.Listen);
  if (!address) {
    std::cerr << "qmtool: --listen " << arguments.Listen
              << " is no ADDRESS:PORT, as in 127.0.0.1:8170 or [::1]:8170\n";
    return kReaderError;
  }
  std::string path = DataFilePathFor(arguments.DataFile, QslMap());
  std::optional<ListInService> list;
  try {
    list.emplace(path);
  } catch (const std::exception& error) {
    std::cerr << "qmtool: " << error.what() << "\n";
    return kReaderError;
  }
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads);
  std::vector<std::unique_ptr<net::io_context>> contexts;
  std::vector<net::io_context*> workers;
  for (unsigned i = 0; i < threads; ++i) {
    contexts.push_back(std::make_unique<net::io_context>(1));
    workers.push_back(contexts.back().get());
  }
  net::io_context& io = *workers.front();
  AnswerCache answers(kCachedAnswerBytes);
  std::optional<HttpServer> server;
  try {
    server.emplace(
        workers, *address, ConnectionLimits{.MaxConnections = arguments.MaxConnections},
        [&list, &answers](const WebRequest& request) {
          return answers.Answer(request, list->Current());
        },
        arguments.Quiet ? RequestLogger() : RequestLogger(LogRequest));
  } catch (const boost::system::system_error& error) {
    std::cerr << "qmtool: cannot listen on " << arguments.Listen << ": " << error.code().message()
              << "\n";
    return kReaderError;
  }
  tcp::endpoint bound(address->address(), server->Port());
  std::cout << "qmtool serve: listening on http://"
            << (bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                        : bound.address().to_string())
            << ":" << bound.port() << "/" << std::endl;
  Described(path, *list->Current());

  net::steady_timer timer(io);
  WatchList(timer, *list, path);
  net::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](boost::system::error_code error, int) {
    if (error) return;
    timer.cancel();
    server->Stop();
  });
  std::vector<std::thread> threads_running;
  for (unsigned i = 1; i < threads; ++i)
    threads_running.emplace_back([worker = workers[i]] { worker->run(); });
  io.run();
  for (std::thread& thread : threads_running) thread.join();
  return 0;
}

}  // namespace qm::tool
