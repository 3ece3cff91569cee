#ifndef QM170_TOOLS_QMTOOL_WEB_HTTP_SERVER_H_
#define QM170_TOOLS_QMTOOL_WEB_HTTP_SERVER_H_

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/prepared_response.h"
#include "web/web_api.h"

namespace qm::tool {

// What the server allows a client, so that no client can hold more than its share.
struct ConnectionLimits {
  // A whole request, from its first byte to the end of its headers, must arrive within this
  // time, and so must a keep-alive connection's next request; a client that sends a byte a
  // second is answered 408 and dropped. An answer must be taken within the same time.
  std::chrono::milliseconds RequestTime{10'000};
  // Connections beyond this are answered 503 and closed at once.
  size_t MaxConnections = 512;
  // What the answers that clients have yet to take may hold in all, each answer counted once
  // however many connections send it; beyond it, the connections that have waited longest for
  // their answer to be taken are closed until the rest fit, and the memory of an answer goes
  // with its last connection. Room for two of the largest answers (the page of a text file of
  // 1 MiB, up to six) at once.
  size_t MaxQueuedBytes = 16 << 20;
};

// An answer smaller than this is not counted against ConnectionLimits::MaxQueuedBytes: no
// more than a connection holds anyway to read a request, so that the connections cap it, and
// the many small answers are sent without the threads counting anything together.
inline constexpr size_t kCountedAnswerBytes = 16 << 10;

// One answered (or refused) request, for the log.
struct RequestRecord {
  std::string_view Method;  // "-" when the request could not be read
  std::string_view Target;
  int Status = 0;
  size_t BodyBytes = 0;  // of the body, as many as were sent
  int64_t Microseconds = 0;
};

// The statuses that the server counts one by one; any other is counted as "other".
inline constexpr std::array<int, 12> kCountedStatuses = {200, 304, 400, 404, 405, 408,
                                                         413, 414, 431, 500, 501, 503};

// What the server did since it started, summed over its workers.
struct ServerCounts {
  // Answers by status, in the order of kCountedStatuses, then the others.
  std::array<uint64_t, kCountedStatuses.size() + 1> Answers{};
  uint64_t BytesSent = 0;  // status lines, headers and bodies
  size_t ConnectionsOpen = 0;
  // The memory of the answers that clients have yet to take (ConnectionLimits::MaxQueuedBytes).
  size_t QueuedBytes = 0;
  // Connections closed because the answers waiting for their clients held too much.
  uint64_t ClosedForRoom = 0;
};

// What a connection keeps for its handler from one request to the next, so that the handler
// need not take hold of what it answers from at each request (a count of references that every
// thread would touch): an answer of ServedAnswer::OfVersion may point into what Held holds,
// which the handler changes only when it is called again, after the answer before was sent.
struct ConnectionHold {
  uint64_t Generation = 0;  // the handler's, telling whether what it holds is still current
  std::shared_ptr<const void> Held;
};

using RequestHandler = std::function<ServedAnswer(const WebRequest&, ConnectionHold&)>;
using RequestLogger = std::function<void(const RequestRecord&)>;

// An HTTP/1.1 server on one listening socket. The HTTP library reads and writes the messages;
// this class keeps each connection within its limits and hands each request to `handler`,
// which runs on several threads at once.
class HttpServer {
 public:
  // Listens on `address`; throws boost::system::system_error when it cannot. Each of `workers`
  // is run by one thread of its own; the connections are spread over them, and each stays on
  // its worker, so that the threads share nothing but the handler. The first worker accepts;
  // while the process is out of descriptors it waits a little longer each time before it
  // accepts again, and the connections wait in the listening queue.
  HttpServer(const std::vector<boost::asio::io_context*>& workers,
             const boost::asio::ip::tcp::endpoint& address, ConnectionLimits limits,
             RequestHandler handler, RequestLogger logger);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t Port() const;
  ServerCounts Counts() const;
  // Stops accepting; connections waiting for a request are closed, and those answering one
  // close once it is answered. The workers then run out of work.
  void Stop();

  struct AcceptorState;

 private:
  std::shared_ptr<AcceptorState> state_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_HTTP_SERVER_H_
