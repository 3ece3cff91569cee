#include "web/http_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "web/utc_time.h"

namespace qm::tool {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
class Session;

// What the connections of one worker did, written by that worker's thread (and the acceptor's,
// for connections refused) with relaxed atomics, on a cache line of its own, so that counting
// never makes the threads wait for each other.
struct alignas(64) WorkerCounts {
  std::array<std::atomic<uint64_t>, kCountedStatuses.size() + 1> Answers{};
  std::atomic<uint64_t> BytesSent = 0;

  // An answer is counted as its writing starts, so that a client that has it finds it counted.
  void CountAnswer(int status) {
    size_t slot = std::find(kCountedStatuses.begin(), kCountedStatuses.end(), status) -
                  kCountedStatuses.begin();
    Answers[slot].fetch_add(1, std::memory_order_relaxed);
  }
  void CountSent(size_t bytes) { BytesSent.fetch_add(bytes, std::memory_order_relaxed); }
};
}  // namespace

// The listening socket and what every connection it accepts shares with it: the workers, the
// limits, the handler, the logger and the sessions alive.
struct HttpServer::AcceptorState {
  AcceptorState(const std::vector<net::io_context*>& workers, ConnectionLimits limits,
                RequestHandler handler, RequestLogger logger)
      : Workers(workers),
        Counts(workers.size()),
        Acceptor(*workers.front()),
        AcceptPause(*workers.front()),
        Limits(limits),
        Handler(std::move(handler)),
        Logger(std::move(logger)) {}

  void Accept();
  void Refuse(tcp::socket& socket);
  // Closes the connections that have waited longest for their answers to be taken, until the
  // answers left waiting fit in Limits.MaxQueuedBytes.
  void MakeRoom();

  const std::vector<net::io_context*> Workers;
  std::vector<WorkerCounts> Counts;  // one per worker
  size_t NextWorker = 0;             // used by the acceptor's worker alone
  // Keeps the workers running while they have no connection.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> Running;
  tcp::acceptor Acceptor;
  // While accepting fails for want of descriptors or memory; used by the acceptor's worker.
  net::steady_timer AcceptPause;
  std::chrono::milliseconds Pause{0};
  const ConnectionLimits Limits;
  const RequestHandler Handler;
  const RequestLogger Logger;
  DateHeaderLine Dates;
  std::weak_ptr<AcceptorState> Self;
  std::atomic<bool> Stopping = false;
  std::atomic<size_t> Connections = 0;
  // The memory of the answers being sent, each counted once (PreparedResponse::Senders); for a
  // moment below zero when one connection is done with an answer as another takes it up.
  std::atomic<int64_t> QueuedBytes = 0;
  std::atomic<uint64_t> ClosedForRoom = 0;
  std::mutex SessionsMutex;
  // Weak references, so the list does not keep a connection alive; each session takes its own
  // entry out when it is destroyed.
  std::list<std::weak_ptr<Session>> Sessions;
};

namespace {

// How long a connection that is closed after its answer is read from, so that what the
// client still sends does not make the system reset the connection before the client has
// read the answer.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::chrono::milliseconds kFirstAcceptPause{10};
constexpr std::chrono::milliseconds kLongestAcceptPause{1000};

std::string_view AsStringView(beast::string_view text) { return {text.data(), text.size()}; }

int64_t MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// A request's Transfer-Encoding fields (there may be several), as one list of codings.
std::string TransferCodings(const http::request<http::empty_body>& request) {
  std::string codings;
  for (auto it = request.find(http::field::transfer_encoding);
       it != request.end() && it->name() == http::field::transfer_encoding; ++it) {
    if (!codings.empty()) codings += ',';
    codings += AsStringView(it->value());
  }
  return codings;
}

// The origin-form of an absolute-form target ("http://host/path?query" as a proxy sends it):
// the host is this server's whoever it names, so only the path and query count.
std::string_view OriginForm(std::string_view target) {
  size_t scheme_end = target.find("://");
  if (scheme_end == std::string_view::npos) return target;
  std::string_view scheme = target.substr(0, scheme_end);
  if (!beast::iequals(beast::string_view(scheme.data(), scheme.size()), "http") &&
      !beast::iequals(beast::string_view(scheme.data(), scheme.size()), "https"))
    return target;
  size_t path = target.find_first_of("/?", scheme_end + 3);
  return path == std::string_view::npos ? std::string_view() : target.substr(path);
}

bool IsOnlyChunked(std::string_view codings) {
  while (!codings.empty() && (codings.front() == ' ' || codings.front() == '\t'))
    codings.remove_prefix(1);
  while (!codings.empty() && (codings.back() == ' ' || codings.back() == '\t'))
    codings.remove_suffix(1);
  return beast::iequals(beast::string_view(codings.data(), codings.size()), "chunked");
}

// One connection: requests read and answered one after another until either side ends it.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<HttpServer::AcceptorState> state,
          WorkerCounts& counts)
      : socket_(std::move(socket)),
        deadline_(socket_.get_executor()),
        state_(std::move(state)),
        counts_(counts) {
    ++state_->Connections;
  }
  ~Session() {
    // A worker's handlers destroyed unrun, as the server goes, may end a session mid-answer.
    Unqueue();
    --state_->Connections;
    std::lock_guard lock(state_->SessionsMutex);
    state_->Sessions.erase(self_);
  }

  void Start() {
    {
      std::lock_guard lock(state_->SessionsMutex);
      self_ = state_->Sessions.insert(state_->Sessions.end(), weak_from_this());
    }
    // Started on the connection's own worker: begun from the acceptor's, a read that ends at
    // once (a client that closes) would end the session there before the deadline is set,
    // and the timer set after would hold the session, and its place, for the whole request
    // time. A server that stops before then ends the connection unread.
    net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
      if (self->state_->Stopping) {
        self->End();
        return;
      }
      self->Read();
      self->WatchDeadline();
    });
  }

  // On the server's stop: a connection waiting for a request ends now, one answering a
  // request once it is answered.
  void Stop() {
    net::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->phase_ == Phase::kReading) self->socket_.cancel();
    });
  }

  // When the answer being written began to wait for its client (steady clock ticks), and which
  // answer that is and its memory; 0 when none is counted. Read by other workers' threads.
  int64_t QueuedSince() const { return queued_since_.load(std::memory_order_acquire); }
  uintptr_t QueuedAnswer() const { return queued_answer_.load(std::memory_order_relaxed); }
  size_t QueuedAnswerBytes() const { return queued_bytes_.load(std::memory_order_relaxed); }

  // Closes the connection if it is still writing the answer that it was writing: its client
  // has waited too long while others need the room.
  void CloseForRoom() {
    if (closing_for_room_.exchange(true)) return;
    net::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->phase_ == Phase::kWriting && self->QueuedSince() != 0) {
        self->state_->ClosedForRoom.fetch_add(1, std::memory_order_relaxed);
        self->End();
      } else {
        self->closing_for_room_ = false;
      }
    });
  }

 private:
  enum class Phase { kReading, kWriting, kLingering, kClosed };

  void Read() {
    parser_.emplace();
    // The request line and the headers are held to their limits each once read; this bounds
    // what is buffered before that.
    parser_->header_limit(kMaxRequestLineBytes + kMaxHeaderBytes + 4);
    phase_ = Phase::kReading;
    deadline_at_ = std::chrono::steady_clock::now() + state_->Limits.RequestTime;
    http::async_read_header(socket_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  // The timer is set only when it fires: a request moves the deadline on without touching it.
  void WatchDeadline() {
    deadline_.expires_at(deadline_at_);
    deadline_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error || self->phase_ == Phase::kClosed) return;
      if (std::chrono::steady_clock::now() < self->deadline_at_) {
        self->WatchDeadline();
      } else if (self->phase_ == Phase::kReading) {
        // Ends the read, which answers 408 when part of a request arrived.
        self->timed_out_ = true;
        self->socket_.cancel();
      } else {
        // A client that does not take its answer, or keeps sending after it.
        self->End();
      }
    });
  }

  void OnRead(beast::error_code error, size_t) {
    start_ = std::chrono::steady_clock::now();
    bool timed_out = std::exchange(timed_out_, false);
    // A read that ended just as its time ran out is taken; the timer watches on.
    if (timed_out && error != net::error::operation_aborted) WatchDeadline();
    if (timed_out && error == net::error::operation_aborted) {
      // A client idle between requests is simply closed; one that began a request and did
      // not finish it in time is what the limit is for.
      if (buffer_.size() > 0) {
        Refuse("-", "", 408,
               "the request did not arrive within " +
                   std::to_string(state_->Limits.RequestTime.count() / 1000) + " s");
        WatchDeadline();
      } else {
        End();
      }
      return;
    }
    if (error == http::error::end_of_stream || error == net::error::eof ||
        error == net::error::operation_aborted || error == net::error::connection_reset) {
      End();
      return;
    }
    if (error == http::error::header_limit || error == http::error::buffer_overflow) {
      // The parser holds the request line once it has read all of it.
      if (parser_->get().target().empty())
        Refuse("-", "", 414, "the request line is too long");
      else
        Refuse("-", "", 431, "the headers are too long");
      return;
    }
    if (error == http::error::bad_transfer_encoding || error == http::error::bad_content_length) {
      Refuse("-", "", 400, "the request's Transfer-Encoding and Content-Length disagree");
      return;
    }
    if (error) {
      Refuse("-", "", 400, "the request cannot be read as HTTP");
      return;
    }
    const http::request<http::empty_body>& request = parser_->get();
    std::string_view method = AsStringView(request.method_string());
    std::string_view target = AsStringView(request.target());
    size_t header_bytes = 0;
    size_t header_count = 0;
    for (const auto& field : request) {
      header_bytes += field.name_string().size() + field.value().size() + 4;
      ++header_count;
    }
    bool has_transfer_encoding = request.count(http::field::transfer_encoding) > 0;
    if (target.size() > kMaxRequestLineBytes) {
      Refuse(method, target.substr(0, 64), 414, "the request target is too long");
    } else if (header_bytes > kMaxHeaderBytes || header_count > kMaxHeaderCount) {
      Refuse(method, target, 431, "too many or too long headers");
    } else if (has_transfer_encoding && request.count(http::field::content_length) > 0) {
      // Where the message ends is in doubt, and a proxy in front may have decided otherwise.
      Refuse(method, target, 400, "the request's Transfer-Encoding and Content-Length disagree");
    } else if (has_transfer_encoding && !IsOnlyChunked(TransferCodings(request))) {
      Refuse(method, target, 501, "no transfer coding but chunked is understood");
    } else if (has_transfer_encoding || parser_->content_length().value_or(0) > 0) {
      Refuse(method, target, 413, "no request takes a body");
    } else if (request.count(http::field::host) > 1) {
      // Which host is meant is in doubt, and a proxy in front may have decided otherwise.
      Refuse(method, target, 400, "the request has more than one Host");
    } else if (request.version() >= 11 && request.count(http::field::host) == 0) {
      Refuse(method, target, 400, "an HTTP/1.1 request must have a Host");
    } else {
      Answer(request);
    }
  }

  void Answer(const http::request<http::empty_body>& request) {
    std::string_view target = AsStringView(request.target());
    std::string_view origin_form = OriginForm(target);
    if (origin_form.size() != target.size() && !origin_form.starts_with('/')) {
      // "http://host" or "http://host?query": the path is "/".
      origin_target_ = "/";
      origin_target_ += origin_form;
      origin_form = origin_target_;
    }
    // A list field given on several lines is one list; a date given twice is no date.
    if_none_match_.clear();
    for (auto it = request.find(http::field::if_none_match);
         it != request.end() && it->name() == http::field::if_none_match; ++it) {
      if (!if_none_match_.empty()) if_none_match_ += ", ";
      if_none_match_ += AsStringView(it->value());
    }
    std::string_view if_modified_since = request.count(http::field::if_modified_since) == 1
                                             ? AsStringView(request[http::field::if_modified_since])
                                             : std::string_view();
    WebRequest web{AsStringView(request.method_string()), origin_form, if_none_match_,
                   if_modified_since};
    ServedAnswer answer;
    try {
      answer = state_->Handler(web, hold_);
    } catch (const std::exception& error) {
      answer = Prepare(ErrorResponse(500, error.what()));
    }
    Write(std::move(answer), request.version(), request.keep_alive(),
          request.method() == http::verb::head, web.Method, target);
  }

  // Answers a request that is not read any further, and closes the connection.
  void Refuse(std::string_view method, std::string_view target, int status,
              const std::string& message) {
    Write(Prepare(ErrorResponse(status, message)), 11, false, false, method, target);
  }

  void Write(ServedAnswer answer, unsigned version, bool keep_alive, bool head,
             std::string_view method, std::string_view target) {
    answer_ = std::move(answer);
    keep_alive_ = keep_alive && !state_->Stopping;
    if (state_->Logger) {
      method_.assign(method);
      target_.assign(target);
    }
    auto status = static_cast<http::status>(answer_->Status);
    // The answer's own lines and body are sent from where they are kept, beside the few
    // bytes that are this request's.
    status_line_.clear();
    status_line_ += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    status_line_ += std::to_string(answer_->Status);
    status_line_ += ' ';
    status_line_ += AsStringView(http::obsolete_reason(status));
    status_line_ += "\r\n";
    // The line of the second in which the last answer was sent serves while the second lasts.
    time_t now = std::time(nullptr);
    if (now != date_second_) {
      date_ = state_->Dates.Of(now);
      date_second_ = now;
    }
    last_lines_.clear();
    if (answer_->Status != 304) {
      last_lines_ += "Content-Length: ";
      last_lines_ += std::to_string(answer_->Body.size());
      last_lines_ += "\r\n";
    }
    if (keep_alive_ && version == 10) last_lines_ += "Connection: keep-alive\r\n";
    if (!keep_alive_ && version != 10) last_lines_ += "Connection: close\r\n";
    last_lines_ += "\r\n";
    head_bytes_ =
        status_line_.size() + answer_->HeaderLines.size() + date_->size() + last_lines_.size();
    size_t body_bytes = head || answer_->Status == 304 ? 0 : answer_->Body.size();
    phase_ = Phase::kWriting;
    deadline_at_ = std::chrono::steady_clock::now() + state_->Limits.RequestTime;
    Queue();
    counts_.CountAnswer(answer_->Status);
    std::array<net::const_buffer, 5> buffers{
        net::buffer(status_line_), net::buffer(answer_->HeaderLines), net::buffer(*date_),
        net::buffer(last_lines_), net::buffer(answer_->Body.data(), body_bytes)};
    net::async_write(socket_, buffers,
                     beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
  }

  void OnWrite(beast::error_code error, size_t written) {
    counts_.CountSent(written);
    Log(method_, target_, answer_->Status, written > head_bytes_ ? written - head_bytes_ : 0);
    Unqueue();
    answer_ = {};
    if (error) {
      End();
    } else if (!keep_alive_ || state_->Stopping) {
      Linger();
    } else {
      Read();
    }
  }

  // Ends the connection after its last answer: the client is told there is no more, and what
  // it still sends is read and dropped for a moment before the connection is closed.
  void Linger() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    phase_ = Phase::kLingering;
    // Sooner than the timer is set for, so it is set again.
    deadline_at_ = std::chrono::steady_clock::now() + kLingerTime;
    WatchDeadline();
    buffer_.clear();
    DropInput();
  }

  void DropInput() {
    socket_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code error, size_t) {
                              if (error) {
                                self->End();
                              } else {
                                self->DropInput();
                              }
                            });
  }

  // Counts the answer about to be written against the server's room, once however many
  // connections send it, and makes room when it does not fit.
  void Queue() {
    size_t bytes = answer_->MemoryBytes();
    if (bytes < kCountedAnswerBytes) return;
    queued_bytes_.store(bytes, std::memory_order_relaxed);
    queued_answer_.store(reinterpret_cast<uintptr_t>(answer_.Response), std::memory_order_relaxed);
    queued_since_.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                        std::memory_order_release);
    int64_t queued = answer_->Senders.fetch_add(1, std::memory_order_relaxed) == 0
                         ? state_->QueuedBytes.fetch_add(static_cast<int64_t>(bytes)) +
                               static_cast<int64_t>(bytes)
                         : state_->QueuedBytes.load();
    if (queued > static_cast<int64_t>(state_->Limits.MaxQueuedBytes)) state_->MakeRoom();
  }

  // The answer taken by its client, or given up: its memory no longer waits for this one.
  void Unqueue() {
    if (queued_since_.exchange(0, std::memory_order_acq_rel) == 0) return;
    if (answer_->Senders.fetch_sub(1, std::memory_order_relaxed) == 1)
      state_->QueuedBytes.fetch_sub(static_cast<int64_t>(queued_bytes_.load()));
  }

  void Log(std::string_view method, std::string_view target, int status, size_t bytes) {
    if (state_->Logger) state_->Logger({method, target, status, bytes, MicrosecondsSince(start_)});
  }

  void End() {
    if (phase_ == Phase::kClosed) return;
    phase_ = Phase::kClosed;
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    socket_.close(ignored);
    deadline_.cancel();
  }

  tcp::socket socket_;
  net::steady_timer deadline_;
  std::chrono::steady_clock::time_point deadline_at_;
  std::shared_ptr<HttpServer::AcceptorState> state_;
  WorkerCounts& counts_;
  std::list<std::weak_ptr<Session>>::iterator self_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  Phase phase_ = Phase::kReading;
  bool timed_out_ = false;
  bool keep_alive_ = false;
  // Before answer_: an answer prepared by the version held is sent only while it is held.
  ConnectionHold hold_;
  ServedAnswer answer_;
  // What the answer being written sends beside its kept lines and body.
  std::string status_line_;
  std::shared_ptr<const std::string> date_;
  time_t date_second_ = -1;
  std::string last_lines_;  // its length, the connection's fate, the end of the headers
  size_t head_bytes_ = 0;
  std::string method_;
  std::string target_;
  // The request's parts as the answer takes them, where they are not as they came.
  std::string origin_target_;
  std::string if_none_match_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::atomic<int64_t> queued_since_ = 0;
  std::atomic<uintptr_t> queued_answer_ = 0;  // told apart, never followed
  std::atomic<size_t> queued_bytes_ = 0;
  std::atomic<bool> closing_for_room_ = false;
};

bool IsOutOfResources(const beast::error_code& error) {
  return error == net::error::no_descriptors ||
         error == beast::error_code(ENFILE, net::error::get_system_category()) ||
         error == net::error::no_buffer_space || error == net::error::no_memory;
}

}  // namespace

void HttpServer::AcceptorState::Accept() {
  size_t index = NextWorker++ % Workers.size();
  Acceptor.async_accept(
      *Workers[index], [this, index](beast::error_code error, tcp::socket socket) {
        if (Stopping || !Acceptor.is_open()) return;
        if (IsOutOfResources(error)) {
          // Accepting again at once would fail again at once: the connection stays in the queue
          // until a descriptor is free.
          Pause = std::min(std::max(Pause * 2, kFirstAcceptPause), kLongestAcceptPause);
          AcceptPause.expires_after(Pause);
          AcceptPause.async_wait([this](beast::error_code cancelled) {
            if (!cancelled && !Stopping) Accept();
          });
          return;
        }
        Pause = std::chrono::milliseconds(0);
        if (!error) {
          if (Connections >= Limits.MaxConnections) {
            Refuse(socket);
          } else {
            // Sessions hold the shared state, which outlives the acceptor's handlers.
            std::make_shared<Session>(std::move(socket), Self.lock(), Counts[index])->Start();
          }
        }
        Accept();
      });
}

void HttpServer::AcceptorState::MakeRoom() {
  // Taken under the lock and let go after it: the last reference to a session may go here,
  // and its destructor takes the lock.
  std::vector<std::shared_ptr<Session>> alive;
  {
    std::lock_guard lock(SessionsMutex);
    for (const std::weak_ptr<Session>& session : Sessions)
      if (std::shared_ptr<Session> strong = session.lock()) alive.push_back(std::move(strong));
  }
  struct Waiting {
    int64_t Since;
    uintptr_t Answer;
    size_t Bytes;
    Session* Connection;
  };
  std::vector<Waiting> waiting;
  // The connections sending each answer: its memory goes only with the last of them.
  std::unordered_map<uintptr_t, size_t> senders;
  for (const std::shared_ptr<Session>& session : alive) {
    int64_t since = session->QueuedSince();
    if (since == 0) continue;
    waiting.push_back(
        {since, session->QueuedAnswer(), session->QueuedAnswerBytes(), session.get()});
    ++senders[waiting.back().Answer];
  }
  std::sort(waiting.begin(), waiting.end(),
            [](const Waiting& a, const Waiting& b) { return a.Since < b.Since; });
  int64_t queued = QueuedBytes.load();
  std::unordered_map<uintptr_t, size_t> closed;
  for (const Waiting& connection : waiting) {
    if (queued <= static_cast<int64_t>(Limits.MaxQueuedBytes)) break;
    connection.Connection->CloseForRoom();
    if (++closed[connection.Answer] == senders[connection.Answer])
      queued -= static_cast<int64_t>(connection.Bytes);
  }
}

// A connection over the cap gets a short answer, written without waiting: it fits the socket's
// buffer, and a client that does not read it loses nothing it could use.
void HttpServer::AcceptorState::Refuse(tcp::socket& socket) {
  static const std::string answer = [] {
    WebResponse refusal = ErrorResponse(503, "too many connections; try again later");
    std::string text = "HTTP/1.1 503 Service Unavailable\r\n";
    for (const auto& [name, value] : refusal.Headers) text += name + ": " + value + "\r\n";
    text += "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
            std::to_string(refusal.Body.size()) + "\r\n\r\n" + refusal.Body;
    return text;
  }();
  // The Date line goes after the status line.
  static const size_t status_bytes = answer.find("\r\n") + 2;
  static const size_t head_bytes = answer.find("\r\n\r\n") + 4;
  std::shared_ptr<const std::string> date = Dates.Of(std::time(nullptr));
  beast::error_code ignored;
  socket.non_blocking(true, ignored);
  std::array<net::const_buffer, 3> buffers{
      net::buffer(answer.data(), status_bytes), net::buffer(*date),
      net::buffer(answer.data() + status_bytes, answer.size() - status_bytes)};
  Counts.front().CountAnswer(503);
  size_t written = socket.write_some(buffers, ignored);
  Counts.front().CountSent(written);
  if (written >= status_bytes + date->size()) written -= date->size();
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
  if (Logger) Logger({"-", "", 503, written > head_bytes ? written - head_bytes : 0, 0});
}

HttpServer::HttpServer(const std::vector<net::io_context*>& workers, const tcp::endpoint& address,
                       ConnectionLimits limits, RequestHandler handler, RequestLogger logger)
    : state_(
          std::make_shared<AcceptorState>(workers, limits, std::move(handler), std::move(logger))) {
  state_->Self = state_;
  for (net::io_context* worker : workers) state_->Running.push_back(net::make_work_guard(*worker));
  tcp::acceptor& acceptor = state_->Acceptor;
  acceptor.open(address.protocol());
  acceptor.set_option(net::socket_base::reuse_address(true));
  acceptor.bind(address);
  acceptor.listen(net::socket_base::max_listen_connections);
  state_->Accept();
}

HttpServer::~HttpServer() { Stop(); }

uint16_t HttpServer::Port() const {
  beast::error_code error;
  return state_->Acceptor.local_endpoint(error).port();
}

ServerCounts HttpServer::Counts() const {
  ServerCounts counts;
  for (const WorkerCounts& worker : state_->Counts) {
    for (size_t i = 0; i < counts.Answers.size(); ++i)
      counts.Answers[i] += worker.Answers[i].load(std::memory_order_relaxed);
    counts.BytesSent += worker.BytesSent.load(std::memory_order_relaxed);
  }
  counts.ConnectionsOpen = state_->Connections.load(std::memory_order_relaxed);
  counts.QueuedBytes = static_cast<size_t>(
      std::max<int64_t>(0, state_->QueuedBytes.load(std::memory_order_relaxed)));
  counts.ClosedForRoom = state_->ClosedForRoom.load(std::memory_order_relaxed);
  return counts;
}

void HttpServer::Stop() {
  if (state_->Stopping.exchange(true)) return;
  net::post(state_->Acceptor.get_executor(), [shared = state_] {
    beast::error_code ignored;
    shared->Acceptor.close(ignored);
    shared->AcceptPause.cancel();
  });
  // Stopped outside the lock: the last reference to a session may go here, and its destructor
  // takes the lock.
  std::vector<std::shared_ptr<Session>> alive;
  {
    std::lock_guard lock(state_->SessionsMutex);
    for (const std::weak_ptr<Session>& session : state_->Sessions)
      if (std::shared_ptr<Session> strong = session.lock()) alive.push_back(std::move(strong));
  }
  for (const std::shared_ptr<Session>& session : alive) session->Stop();
  for (auto& running : state_->Running) running.reset();
}

}  // namespace qm::tool
