#include "web/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qm::tool {
namespace {

namespace net = boost::asio;

// Generous for a loaded machine: what is tested is what the server does, not how soon.
constexpr auto kPatience = std::chrono::seconds(20);

// A server on 127.0.0.1, port 0, run by one thread of its own and stopped with the test.
class RunningServer {
 public:
  RunningServer(ConnectionLimits limits, RequestHandler handler) {
    server_.emplace(std::vector<net::io_context*>{&io_},
                    net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0), limits,
                    std::move(handler), RequestLogger());
    thread_ = std::thread([this] { io_.run(); });
  }
  ~RunningServer() {
    server_->Stop();
    thread_.join();
  }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  HttpServer& server() { return *server_; }

 private:
  net::io_context io_{1};
  std::optional<HttpServer> server_;
  std::thread thread_;
};

// A client that sends one request and then reads nothing, with the least receive buffer the
// system allows, so that the answer waits in the server.
class NeverReadingClient {
 public:
  explicit NeverReadingClient(uint16_t port) : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
    int smallest = 1;
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof(smallest));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    std::string request = "GET /big HTTP/1.1\r\nHost: t\r\n\r\n";
    connected_ = connected_ && write(socket_, request.data(), request.size()) ==
                                   static_cast<ssize_t>(request.size());
  }
  ~NeverReadingClient() { close(socket_); }
  NeverReadingClient(const NeverReadingClient&) = delete;
  NeverReadingClient& operator=(const NeverReadingClient&) = delete;

  bool Connected() const { return connected_; }

  // Reads at last, until `enough` bytes came or the server closed; the bytes read, kept in
  // `bytes` when given.
  size_t Read(size_t enough, std::string* bytes = nullptr) const {
    size_t total = 0;
    std::vector<char> buffer(1 << 16);
    pollfd waiting{socket_, POLLIN, 0};
    while (total < enough &&
           poll(&waiting, 1, static_cast<int>(kPatience / std::chrono::milliseconds(1))) == 1) {
      ssize_t got = read(socket_, buffer.data(), buffer.size());
      if (got <= 0) break;
      total += static_cast<size_t>(got);
      if (bytes != nullptr) bytes->append(buffer.data(), static_cast<size_t>(got));
    }
    return total;
  }

 private:
  int socket_;
  bool connected_ = false;
};

// A body large enough that the system's buffers of a client that reads nothing cannot take it.
constexpr size_t kBodyBytes = 8 << 20;

std::shared_ptr<const PreparedResponse> LargeAnswer(char fill = 'x') {
  WebResponse response{200, {{"Content-Type", "text/plain"}}, std::string(kBodyBytes, fill)};
  return Prepare(std::move(response));
}

bool Within(const std::function<bool()>& check) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Each client waits for an answer of its own: once they hold more than the room, the clients
// that have waited longest are closed, and those left are served whole when they read.
TEST(HttpServerTest, AnswersThatClientsDoNotTakeHoldNoMoreThanTheRoom) {
  constexpr size_t kClients = 8;
  std::atomic<size_t> asked = 0;
  // Three answers fit, with the little beside their bodies.
  RunningServer running(ConnectionLimits{.MaxQueuedBytes = 3 * kBodyBytes + (64 << 10)},
                        [&asked](const WebRequest&, ConnectionHold&) -> ServedAnswer {
                          ++asked;
                          return LargeAnswer();
                        });
  std::vector<std::unique_ptr<NeverReadingClient>> clients;
  for (size_t i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<NeverReadingClient>(running.server().Port()));
    ASSERT_TRUE(clients.back()->Connected());
    // One after another, so that which has waited longest is known.
    ASSERT_TRUE(Within([&] { return asked == i + 1; }));
  }
  // The five oldest go.
  ASSERT_TRUE(Within([&] { return running.server().Counts().ClosedForRoom == kClients - 3; }))
      << running.server().Counts().ClosedForRoom;
  EXPECT_LE(running.server().Counts().QueuedBytes, 3 * kBodyBytes + (64 << 10));
  for (size_t i = 0; i < kClients; ++i) {
    SCOPED_TRACE(i);
    size_t read = clients[i]->Read(kBodyBytes + 1);
    if (i < kClients - 3) {
      EXPECT_LT(read, kBodyBytes) << "closed before its answer was sent";
    } else {
      EXPECT_GT(read, kBodyBytes) << "served whole";
    }
  }
  EXPECT_TRUE(Within([&] { return running.server().Counts().QueuedBytes == 0; }))
      << "the memory goes with the clients";
}

// One answer shared by many clients that read nothing is counted once: none of them is closed.
TEST(HttpServerTest, AnAnswerSharedByManyClientsIsCountedOnce) {
  constexpr size_t kClients = 16;
  std::shared_ptr<const PreparedResponse> shared = LargeAnswer();
  std::atomic<size_t> asked = 0;
  RunningServer running(ConnectionLimits{.MaxQueuedBytes = 2 * kBodyBytes},
                        [&asked, &shared](const WebRequest&, ConnectionHold&) -> ServedAnswer {
                          ++asked;
                          return shared;
                        });
  std::vector<std::unique_ptr<NeverReadingClient>> clients;
  for (size_t i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<NeverReadingClient>(running.server().Port()));
    ASSERT_TRUE(clients.back()->Connected());
  }
  ASSERT_TRUE(Within([&] { return asked == kClients && shared->Senders == kClients; }))
      << shared->Senders;
  EXPECT_EQ(running.server().Counts().QueuedBytes, shared->MemoryBytes());
  EXPECT_EQ(running.server().Counts().ClosedForRoom, 0U);
  clients.clear();
  EXPECT_TRUE(Within([&] { return running.server().Counts().QueuedBytes == 0; }));
  EXPECT_EQ(shared->Senders, 0U);
}

// An answer smaller than what a connection holds anyway is never counted.
TEST(HttpServerTest, SmallAnswersAreNotCounted) {
  std::shared_ptr<const PreparedResponse> small =
      Prepare(WebResponse{200, {}, std::string(kCountedAnswerBytes / 2, 'x')});
  std::atomic<size_t> asked = 0;
  RunningServer running(ConnectionLimits{.MaxQueuedBytes = 1},
                        [&](const WebRequest&, ConnectionHold&) -> ServedAnswer {
                          ++asked;
                          return small;
                        });
  NeverReadingClient client(running.server().Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(Within([&] { return asked == 1; }));
  EXPECT_EQ(small->Senders, 0U);
  EXPECT_GT(client.Read(kCountedAnswerBytes / 2 + 1), kCountedAnswerBytes / 2);
  EXPECT_EQ(running.server().Counts().ClosedForRoom, 0U);
}

// An answer that the handler gives from what the connection holds is sent from there, and the
// connection holds it until the answer is sent, however soon the handler takes up another
// version: the answer arrives whole and of the version it began with. (Its body is a block of
// its own, handed back to the system when freed: sent from freed memory, it would not arrive.)
TEST(HttpServerTest, AnAnswerFromWhatAConnectionHoldsOutlivesAVersionSwitch) {
  std::mutex mutex;
  std::shared_ptr<const PreparedResponse> current = LargeAnswer('a');
  std::atomic<uint64_t> generation = 1;
  std::atomic<size_t> asked = 0;
  std::atomic<size_t> taken_again = 0;
  // Room for both answers waiting at once.
  const ConnectionLimits limits{.MaxQueuedBytes = 4 * kBodyBytes};
  RunningServer running(limits, [&](const WebRequest&, ConnectionHold& hold) -> ServedAnswer {
    ++asked;
    if (hold.Generation != generation) {
      std::lock_guard lock(mutex);
      hold.Held = current;
      hold.Generation = generation;
      ++taken_again;
    }
    return ServedAnswer::OfVersion(*static_cast<const PreparedResponse*>(hold.Held.get()));
  });
  NeverReadingClient old_version(running.server().Port());
  ASSERT_TRUE(old_version.Connected());
  ASSERT_TRUE(Within([&] { return asked == 1; }));
  {
    std::lock_guard lock(mutex);
    // The connection's hold is now all that keeps the first version.
    current = LargeAnswer('b');
    ++generation;
  }
  NeverReadingClient new_version(running.server().Port());
  ASSERT_TRUE(new_version.Connected());
  ASSERT_TRUE(Within([&] { return asked == 2; }));

  for (auto [client, fill] : {std::pair{&old_version, 'a'}, std::pair{&new_version, 'b'}}) {
    SCOPED_TRACE(fill);
    std::string reply;
    client->Read(kBodyBytes + 1, &reply);
    size_t body = reply.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_NE(reply.find("Content-Length: " + std::to_string(kBodyBytes) + "\r\n"),
              std::string::npos);
    std::string_view sent = std::string_view(reply).substr(body + 4);
    EXPECT_EQ(sent.size(), kBodyBytes);
    EXPECT_EQ(sent.find_first_not_of(fill), std::string_view::npos) << "of one version, whole";
  }
  EXPECT_EQ(taken_again, 2U) << "each connection took its version once";
}

}  // namespace
}  // namespace qm::tool
