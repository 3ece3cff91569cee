/*
 * Runs an HTTP server over one or more io_contexts. The acceptor, on the first one, deals new
 * connections out in turn; each becomes a Session that reads a header, gets an answer from the
 * handler, writes it, and reads again or closes. A Session is kept alive by the handler of its
 * pending operation, so a path that starts no further operation ends the connection. Shared holds
 * the limits, callbacks and session list and is owned jointly by the server and the sessions.
 * Stop() sets Stopping first, then reaches the live sessions through the list.
 */
#include "web/http_server.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <list>
#include <mutex>
#include <optional>
#include <vector>

namespace qm::tool {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
class Session;
}

// The workers must not be empty: the acceptor is built on the first entry, and Accept() divides by
// their number.
struct HttpServer::Shared {
  Shared(const std::vector<net::io_context*>& workers, ConnectionLimits limits,
         RequestHandler handler, RequestLogger logger)
      : Workers(workers),
        Acceptor(*workers.front()),
        Limits(limits),
        Handler(std::move(handler)),
        Logger(std::move(logger)) {}

  void Accept();
  void Refuse(tcp::socket& socket);

  const std::vector<net::io_context*> Workers;
  size_t NextWorker = 0;  // used by the acceptor's worker alone
  // Keeps the workers running while they have no connection.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> Running;
  tcp::acceptor Acceptor;
  const ConnectionLimits Limits;
  const RequestHandler Handler;
  const RequestLogger Logger;
  // Weak, because a strong reference to itself would keep the state from ever being freed.
  // Accept() locks it to give each session its share.
  std::weak_ptr<Shared> Self;
  std::atomic<bool> Stopping = false;
  std::atomic<size_t> Connections = 0;
  std::mutex SessionsMutex;
  // Weak references, so the list does not keep a connection alive; each session takes its own
  // entry out when it is destroyed.
  std::list<std::weak_ptr<Session>> Sessions;
};

namespace {

std::string_view Std(beast::string_view text) { return {text.data(), text.size()}; }

int64_t MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// One connection: requests read and answered one after another until either side ends it.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<HttpServer::Shared> shared)
      : stream_(std::move(socket)), shared_(std::move(shared)) {
    ++shared_->Connections;
  }
  ~Session() {
    --shared_->Connections;
    std::lock_guard lock(shared_->SessionsMutex);
    // self_ is set in Start(), so a session must be started before it is destroyed. Other entries
    // may come and go meanwhile, since std::list keeps iterators valid.
    shared_->Sessions.erase(self_);
  }

  void Start() {
    {
      std::lock_guard lock(shared_->SessionsMutex);
      // Done here and not in the constructor, where weak_from_this() is still empty.
      self_ = shared_->Sessions.insert(shared_->Sessions.end(), weak_from_this());
    }
    Read();
  }

  // On the server's stop: a connection waiting for a request ends now, one answering a
  // request once it is answered.
  void Stop() {
    // Posted, so that the session's own worker reads reading_ and cancels, not the thread calling
    // Stop(). The captured reference keeps the session alive until then.
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->reading_) self->stream_.cancel();
    });
  }

 private:
  void Read() {
    // A parser reads one message, so each request gets a new one. buffer_ stays, as it may already
    // hold the start of the next request.
    parser_.emplace();
    // The request line and the headers are held to their limits each once read; this bounds
    // what is buffered before that.
    parser_->header_limit(kMaxRequestLineBytes + kMaxHeaderBytes + 4);
    stream_.expires_after(shared_->Limits.RequestTime);
    reading_ = true;
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code error, size_t) {
    reading_ = false;
    // Taken once the read has ended, so logged times cover the answer and its writing, not the
    // client's idle time.
    start_ = std::chrono::steady_clock::now();
    if (error == beast::error::timeout) {
      // A client idle between requests is simply closed; one that began a request and did
      // not finish it in time is what the limit is for.
      if (buffer_.size() > 0) Log("-", "", 408, 0);
      return;
    }
    // These are ordinary endings, operation_aborted being what the cancel() in Stop() causes, so
    // nothing is logged.
    if (error == http::error::end_of_stream || error == net::error::eof ||
        error == net::error::operation_aborted || error == net::error::connection_reset) {
      Close();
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
    if (error) {
      Refuse("-", "", 400, "the request cannot be read as HTTP");
      return;
    }
    const http::request<http::empty_body>& request = parser_->get();
    std::string_view method = Std(request.method_string());
    std::string_view target = Std(request.target());
    size_t header_bytes = 0;
    size_t header_count = 0;
    for (const auto& field : request) {
      // The 4 counts the colon, the space and the line end: "Host: localhost" is 4 + 9 + 4 = 17
      // bytes.
      header_bytes += field.name_string().size() + field.value().size() + 4;
      ++header_count;
    }
    if (target.size() > kMaxRequestLineBytes) {
      Refuse(method, target.substr(0, 64), 414, "the request target is too long");
    } else if (header_bytes > kMaxHeaderBytes || header_count > kMaxHeaderCount) {
      Refuse(method, target, 431, "too many or too long headers");
    } else if (parser_->chunked() || parser_->content_length().value_or(0) > 0) {
      // The body stays unread; as Refuse closes the connection, it cannot be taken for the next
      // request.
      Refuse(method, target, 413, "no request takes a body");
    } else {
      Answer(request);
    }
  }

  void Answer(const http::request<http::empty_body>& request) {
    WebRequest web{Std(request.method_string()), Std(request.target()),
                   Std(request[http::field::if_none_match]),
                   Std(request[http::field::if_modified_since])};
    WebResponse answer;
    try {
      answer = shared_->Handler(web);
    } catch (const std::exception& error) {
      answer = ErrorResponse(500, error.what());
    }
    bool head = request.method() == http::verb::head;
    Write(std::move(answer), request.version(), request.keep_alive(), head, std::string(web.Method),
          std::string(web.Target));
  }

  // Answers a request that is not read any further, and closes the connection.
  void Refuse(std::string_view method, std::string_view target, int status,
              const std::string& message) {
    Write(ErrorResponse(status, message), 11, false, false, std::string(method),
          std::string(target));
  }

  void Write(WebResponse answer, unsigned version, bool keep_alive, bool head, std::string method,
             std::string target) {
    // response_ is a member because async_write uses it until OnWrite; clearing it drops the
    // headers of the previous answer.
    response_ = {};
    response_.version(version);
    response_.result(static_cast<unsigned>(answer.Status));
    for (auto& [name, value] : answer.Headers) response_.set(name, value);
    // The sizes are taken before Body is moved away. For a body of 500 bytes, GET announces and
    // sends 500, HEAD announces 500 and sends none, and a 304 does neither.
    body_bytes_ = head || answer.Status == 304 ? 0 : answer.Body.size();
    if (answer.Status != 304) response_.content_length(answer.Body.size());
    if (!head && answer.Status != 304) response_.body() = std::move(answer.Body);
    keep_alive_ = keep_alive && !shared_->Stopping;
    response_.keep_alive(keep_alive_);
    method_ = std::move(method);
    target_ = std::move(target);
    stream_.expires_after(shared_->Limits.RequestTime);
    http::async_write(stream_, response_,
                      beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
  }

  void OnWrite(beast::error_code error, size_t) {
    Log(method_, target_, response_.result_int(), body_bytes_);
    if (error) return;
    // Stopping is tested again, as a stop may have come during the write, when Stop() found
    // reading_ false and cancelled nothing.
    if (!keep_alive_ || shared_->Stopping) {
      Close();
      return;
    }
    Read();
  }

  void Log(std::string_view method, std::string_view target, int status, size_t bytes) {
    if (shared_->Logger)
      shared_->Logger({method, target, status, bytes, MicrosecondsSince(start_)});
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  std::shared_ptr<HttpServer::Shared> shared_;
  std::list<std::weak_ptr<Session>>::iterator self_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
  bool reading_ = false;
  bool keep_alive_ = false;
  size_t body_bytes_ = 0;
  std::string method_;
  std::string target_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

void HttpServer::Shared::Accept() {
  // With three workers, connections go to 0, 1, 2 and 0 again; a refused one uses up a turn too.
  // The socket belongs to that worker, so the session's reads and writes complete there.
  net::io_context& worker = *Workers[NextWorker++ % Workers.size()];
  Acceptor.async_accept(worker, [this](beast::error_code error, tcp::socket socket) {
    if (Stopping || !Acceptor.is_open()) return;
    if (!error) {
      if (Connections >= Limits.MaxConnections) {
        Refuse(socket);
      } else {
        // Sessions hold the shared state, which outlives the acceptor's handlers.
        std::make_shared<Session>(std::move(socket), Self.lock())->Start();
      }
    }
    Accept();
  });
}

// A connection over the cap gets a short answer, written without waiting: it fits the socket's
// buffer, and a client that does not read it loses nothing it could use.
void HttpServer::Shared::Refuse(tcp::socket& socket) {
  static const std::string answer = [] {
    WebResponse refusal = ErrorResponse(503, "too many connections; try again later");
    std::string text = "HTTP/1.1 503 Service Unavailable\r\n";
    for (const auto& [name, value] : refusal.Headers) text += name + ": " + value + "\r\n";
    text += "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
            std::to_string(refusal.Body.size()) + "\r\n\r\n" + refusal.Body;
    return text;
  }();
  beast::error_code ignored;
  // Without this a slow client could hold up the acceptor's worker in write_some.
  socket.non_blocking(true, ignored);
  socket.write_some(net::buffer(answer), ignored);
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
  if (Logger) Logger({"-", "", 503, 0, 0});
}

HttpServer::HttpServer(const std::vector<net::io_context*>& workers, const tcp::endpoint& address,
                       ConnectionLimits limits, RequestHandler handler, RequestLogger logger)
    : shared_(std::make_shared<Shared>(workers, limits, std::move(handler), std::move(logger))) {
  shared_->Self = shared_;
  for (net::io_context* worker : workers) shared_->Running.push_back(net::make_work_guard(*worker));
  tcp::acceptor& acceptor = shared_->Acceptor;
  // These calls throw when they fail, for example when the port is taken. reuse_address has to be
  // set before bind to have its effect.
  acceptor.open(address.protocol());
  acceptor.set_option(net::socket_base::reuse_address(true));
  acceptor.bind(address);
  acceptor.listen(net::socket_base::max_listen_connections);
  shared_->Accept();
}

HttpServer::~HttpServer() { Stop(); }

uint16_t HttpServer::Port() const {
  // Gives the port in fact bound, so port 0 in the address yields the one the system chose. On an
  // error the endpoint is empty and the port is 0.
  beast::error_code error;
  return shared_->Acceptor.local_endpoint(error).port();
}

void HttpServer::Stop() {
  // exchange returns the old value, so the destructor's call after an explicit Stop() does
  // nothing.
  if (shared_->Stopping.exchange(true)) return;
  net::post(shared_->Acceptor.get_executor(), [shared = shared_] {
    beast::error_code ignored;
    shared->Acceptor.close(ignored);
  });
  // Stopped outside the lock: the last reference to a session may go here, and its destructor
  // takes the lock.
  std::vector<std::shared_ptr<Session>> alive;
  {
    std::lock_guard lock(shared_->SessionsMutex);
    for (const std::weak_ptr<Session>& session : shared_->Sessions)
      if (std::shared_ptr<Session> strong = session.lock()) alive.push_back(std::move(strong));
  }
  for (const std::shared_ptr<Session>& session : alive) session->Stop();
  // Lets each worker's run() return once its remaining work is done.
  for (auto& running : shared_->Running) running.reset();
}

}  // namespace qm::tool
