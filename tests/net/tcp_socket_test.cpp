/*
 * Drives TCPSocket against real loopback peers and checks its state, its exceptions and the exact
 * bytes on the wire. The TCPSocket tests cover plain connections, with a replaceable resolver
 * feeding made-up address lists to connect(). The TlsSocket tests start from a connected plain
 * socket, call start_tls() and look at the state it ends in. They share the certificate folders on
 * disk and the log, so a test that changes a folder puts it back before it ends. Peers that must
 * answer are in-process servers, started before the socket connects; their port is read from the
 * running server.
 */
#include "net/tcp_socket.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "net_test_support.h"
#include "support/test_support.h"
#include "test_server/test_server.h"

using orvane::TCPSocket;
using namespace net_test;
using orvane_test::LogWatch;
using orvane_test::read_file;
using orvane_test::write_file;

namespace {

// No port is set here, so tests ask server.port() after start(). The null log turns the server's
// logging off.
test_server::Server::Options quiet(const char* address = "127.0.0.1") {
  test_server::Server::Options options;
  options.address = address;
  options.log = nullptr;
  return options;
}

// Uses the steady clock, so a change of the system time during a test cannot bend the result.
// Fractions of a millisecond are cut off.
long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// A resolver that hands out the listed numeric addresses in order (or fails for none), so a
// test can put an IPv6 address before an IPv4 one.
std::vector<std::string> fake_addresses;

// Stands in for getaddrinfo and keeps its contract: zero and a list on success, an EAI_ code
// otherwise. The host name and the hints are ignored, so any name resolves to fake_addresses. An
// empty list gives EAI_NONAME and leaves *result untouched.
int fake_resolve(const char*, const char* service, const addrinfo*, addrinfo** result) {
  if (fake_addresses.empty()) return EAI_NONAME;
  addrinfo* head = nullptr;
  // Points at the link to fill next: first head, then the ai_next of the newest entry. This keeps
  // the list in the order of fake_addresses, which the fallback test depends on.
  addrinfo** tail = &head;
  for (const std::string& text : fake_addresses) {
    auto* entry = new addrinfo{};
    // sockaddr_storage is large enough for either address family. fake_release deletes through
    // this same type, so the two must change together.
    auto* storage = new sockaddr_storage{};
    entry->ai_socktype = SOCK_STREAM;
    entry->ai_protocol = IPPROTO_TCP;
    entry->ai_addr = reinterpret_cast<sockaddr*>(storage);
    // The service arrives as decimal text, such as "2000", and socket addresses hold the port in
    // network byte order.
    uint16_t port = htons(static_cast<uint16_t>(atoi(service)));
    auto* v6 = reinterpret_cast<sockaddr_in6*>(storage);
    auto* v4 = reinterpret_cast<sockaddr_in*>(storage);
    // The word "unix" makes an entry of a family that TCP over IP cannot use, to see that
    // connect() passes over it.
    if (text == "unix") {
      entry->ai_family = storage->ss_family = AF_UNIX;
      entry->ai_addrlen = sizeof(sockaddr_storage);
    } else if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
      entry->ai_family = v6->sin6_family = AF_INET6;
      v6->sin6_port = port;
      entry->ai_addrlen = sizeof(sockaddr_in6);
    } else {
      inet_pton(AF_INET, text.c_str(), &v4->sin_addr);
      entry->ai_family = v4->sin_family = AF_INET;
      v4->sin_port = port;
      entry->ai_addrlen = sizeof(sockaddr_in);
    }
    *tail = entry;
    tail = &entry->ai_next;
  }
  *result = head;
  return 0;
}

// Frees what fake_resolve allocated, entry by entry. The next pointer is read before its entry is
// deleted; a null list does nothing.
void fake_release(addrinfo* list) {
  while (list) {
    addrinfo* next = list->ai_next;
    delete reinterpret_cast<sockaddr_storage*>(list->ai_addr);
    delete list;
    list = next;
  }
}

// Swaps the resolver for the length of a scope. The resolver and fake_addresses are shared by the
// whole program, so keep only one of these alive at a time: the first to be destroyed brings the
// normal resolver back for everyone.
struct FakeResolver {
  explicit FakeResolver(std::vector<std::string> addresses) {
    fake_addresses = std::move(addresses);
    TCPSocket::set_resolver({fake_resolve, fake_release});
  }
  ~FakeResolver() { TCPSocket::reset_resolver(); }
};

// The port is copied out before the listener is destroyed. The number is not reserved afterwards,
// so connect to it right away.
uint16_t closed_port() {
  SilentListener listener;
  return listener.port();  // nothing listens there once the listener is gone
}

}  // namespace

TEST(TCPSocket, PlainConnectionWritesReadsAndReportsEveryClosedState) {
  test_server::Server server(quiet());
  ASSERT_TRUE(server.start());
  TCPSocket socket;
  socket.connect("127.0.0.1", server.port());
  EXPECT_EQ(socket.state(), TCPSocket::Plain);
  EXPECT_EQ(socket.peer_address().to_string(), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(socket.peer_address().port(), server.port());
  const uint8_t* address = socket.peer_address().address_bytes();
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(address, address + 4), (std::vector<uint8_t>{127, 0, 0, 1}));

  // Sending nothing is allowed on an open connection: it reports 0 bytes and does not throw.
  EXPECT_EQ(socket.send("", 0), 0u);
  // A frame is a type byte, a two-byte little-endian length and the payload. The length counts the
  // type byte too: two payload bytes give 3, 0.
  const uint8_t frame[] = {10, 3, 0, 0xAB, 0xCD};
  EXPECT_EQ(socket.send(frame, sizeof(frame)), sizeof(frame));
  auto got = server.wait_for(10, 5000);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->payload, (std::vector<uint8_t>{0xAB, 0xCD}));

  ASSERT_TRUE(server.send(0, {'h', 'i'}));
  ASSERT_TRUE(socket.poll(5000));
  uint8_t buffer[16];
  ASSERT_EQ(socket.receive(buffer, sizeof(buffer)), 5u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), (std::vector<uint8_t>{0, 3, 0, 'h', 'i'}));
  // A timeout of 0 asks without waiting. The five bytes were the whole frame, so nothing is left
  // to read.
  EXPECT_FALSE(socket.poll(0));

  server.close_client();
  // A close by the peer also makes a socket readable, so poll() returns true and only receive()
  // reveals the loss.
  ASSERT_TRUE(socket.poll(5000));
  EXPECT_THROW(socket.receive(buffer, sizeof(buffer)), orvane::LostConnection);

  socket.close();
  EXPECT_EQ(socket.state(), TCPSocket::Closed);
  EXPECT_EQ(socket.peer_address().family(), 0);
  EXPECT_THROW(socket.send(frame, sizeof(frame)), orvane::NotConnected);
  EXPECT_THROW(socket.poll(0), orvane::NotConnected);
  EXPECT_THROW(socket.receive(buffer, sizeof(buffer)), orvane::NotConnected);
  // The states are forced by hand, which reaches them without a TLS exchange. A rejected
  // certificate counts as not connected, while a running handshake has an exception of its own.
  socket.set_state(TCPSocket::CertificateRejected);
  EXPECT_THROW(socket.send(frame, sizeof(frame)), orvane::NotConnected);
  socket.set_state(TCPSocket::Handshaking);
  EXPECT_THROW(socket.send(frame, sizeof(frame)), orvane::InTlsHandshake);
  EXPECT_THROW(socket.receive(buffer, sizeof(buffer)), orvane::InTlsHandshake);
}

TEST(TCPSocket, ConnectsOverIPv6AndShowsTheAddressInBrackets) {
  test_server::Server server(quiet("::1"));
  ASSERT_TRUE(server.start());
  TCPSocket socket;
  socket.connect("::1", server.port());
  EXPECT_EQ(socket.peer_address().family(), AF_INET6);
  EXPECT_EQ(socket.peer_address().to_string(), "[::1]:" + std::to_string(server.port()));
  const uint8_t* address = socket.peer_address().address_bytes();
  // An IPv6 address has 16 bytes; ::1 is fifteen zeros and a final 1.
  EXPECT_EQ(address[15], 1);
  // The system can complete a connection before the server's thread has accepted it, hence the
  // wait.
  EXPECT_TRUE(server.wait_for_connections(1, 5000));
}

// The address that works comes last, so reaching it shows that an unusable family and a refused
// connection each move connect() on to the next entry.
TEST(TCPSocket, FallsBackAcrossResolvedAddressesSkippingOtherFamilies) {
  test_server::Server server(quiet());
  ASSERT_TRUE(server.start());
  // Nothing listens on ::1 at that port, so only the IPv4 address accepts.
  FakeResolver resolver({"unix", "::1", "127.0.0.1"});
  TCPSocket socket;
  socket.connect("dual.example", server.port());
  EXPECT_EQ(socket.peer_address().family(), AF_INET);
  EXPECT_EQ(socket.peer_address().to_string(), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_TRUE(server.wait_for_connections(1, 5000));
}

TEST(TCPSocket, ResolutionAndConnectionFailuresNameTheHost) {
  TCPSocket socket;
  {
    // The inner block puts the normal resolver back before the second half, which connects to a
    // numeric address.
    FakeResolver resolver({});
    try {
      socket.connect("nowhere.example", 2000);
      FAIL() << "resolved";
    } catch (const orvane::ResolutionFailure& e) {
      EXPECT_STREQ(e.what(), "Failed to resolve host nowhere.example");
    }
  }
  try {
    socket.connect("127.0.0.1", closed_port());
    FAIL() << "connected";
  } catch (const orvane::ConnectionFailure& e) {
    EXPECT_STREQ(e.what(), "Failed to connect to 127.0.0.1");
  }
  // The same socket went through both failures, so a failed connect() leaves it closed and ready
  // for another try.
  EXPECT_EQ(socket.state(), TCPSocket::Closed);
}

TEST(TCPSocket, ConnectingToAPeerThatNeverAnswersTimesOut) {
  SilentListener full(true);
  TCPSocket socket;
  socket.set_timeouts(300, 300);
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(socket.connect("127.0.0.1", full.port()), orvane::ConnectionFailure);
  // Ten times the 300 ms limit, so a slow machine passes while a connect() without a limit of its
  // own does not.
  EXPECT_LT(elapsed_ms(start), 3000);
  EXPECT_EQ(socket.state(), TCPSocket::Closed);
}

class TlsSocket : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one. The trusted authority set
  // up here is therefore shared state.
  static void SetUpTestSuite() {
    start_logging("log");
    certificates();
    trust_test_authority();
  }
  // A test server that runs the TLS handshake as each client connects, with the certificate
  // for "localhost" (and 127.0.0.1).
  static test_server::Server::Options tls_from_the_start() {
    test_server::Server::Options options = quiet();
    options.certificate_file = certificates().localhost;
    options.key_file = certificates().localhost_key;
    options.tls_at_accept = true;
    return options;
  }
};

TEST_F(TlsSocket, CertificateOfTheTestAuthorityFromTheUsersFolderIsAccepted) {
  OpensslServer server(certificates().localhost, certificates().localhost_key);
  TCPSocket socket;
  socket.connect("127.0.0.1", server.port());
  socket.start_tls("localhost");
  EXPECT_EQ(socket.state(), TCPSocket::Encrypted);
  const uint8_t frame[] = {14, 1, 0};
  EXPECT_EQ(socket.send(frame, sizeof(frame)), sizeof(frame));
  socket.start_tls("localhost");  // already encrypted: nothing happens
  EXPECT_EQ(socket.state(), TCPSocket::Encrypted);
  socket.close();

  std::string log = main_log_text();
  EXPECT_NE(log.find("Set up an encrypted connection to server localhost using TLS"), std::string::npos) << log;
  // The log must also name a folder that is missing. That failure is expected and does not stop
  // the handshake, as the trusted authority comes from the user's folder.
  EXPECT_NE(log.find("Failed to load certificates from directory \"./certificates\": No such file or directory"),
            std::string::npos)
      << log;
}

TEST_F(TlsSocket, BadCertificatesAreRefusedWithTheirException) {
  // The member pointers pick a certificate and its key out of certificates(), so each row can name
  // its pair before the loop fetches the values.
  struct Case {
    const char* name;
    std::string test_server::TestCertificates::*certificate;
    std::string test_server::TestCertificates::*key;
    const char* certificate_host;  // null: not a host-name mismatch
    const char* text;
  } cases[] = {
      {"self-signed", &test_server::TestCertificates::self_signed, &test_server::TestCertificates::self_signed_key,
       nullptr, "The server certificate could not be verified"},
      {"expired", &test_server::TestCertificates::expired, &test_server::TestCertificates::expired_key, nullptr,
       "The server certificate could not be verified"},
      {"other host", &test_server::TestCertificates::other_host, &test_server::TestCertificates::other_host_key,
       "other.example", "The host name of the game server does not match the certificate"},
      {"other host without a common name", &test_server::TestCertificates::no_name,
       &test_server::TestCertificates::no_name_key, "<unknown>",
       "The host name of the game server does not match the certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpensslServer server(certificates().*c.certificate, certificates().*c.key);
    TCPSocket socket;
    socket.connect("127.0.0.1", server.port());
    try {
      socket.start_tls("localhost");
      // ADD_FAILURE records the error without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const orvane::HostnameMismatch& e) {
      // Only rows with a certificate_host may end here. ASSERT leaves the test on a null, which
      // keeps it from being compared as a string further down.
      ASSERT_NE(c.certificate_host, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.text);
      EXPECT_EQ(e.expected_host(), "localhost");
      EXPECT_EQ(e.certificate_host(), c.certificate_host);
    } catch (const orvane::InvalidCertificate& e) {
      EXPECT_EQ(c.certificate_host, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_EQ(socket.state(), TCPSocket::CertificateRejected);
    const uint8_t frame[] = {14, 1, 0};
    EXPECT_THROW(socket.send(frame, sizeof(frame)), orvane::NotConnected);
  }
}

TEST_F(TlsSocket, AnAuthorityInTheUpdatesFolderIsNotTrusted) {
  std::string own = std::string(user_base_dir()) + "certificates";
  std::string updates = std::string(updates_dir()) + "certificates";
  // With the user's own folder gone, the updates folder is the only one of the two that holds the
  // authority, so an accepted certificate could only have come from there.
  ASSERT_EQ(std::system(("rm -rf '" + own + "'").c_str()), 0);
  std::string error;
  ASSERT_TRUE(test_server::install_authority(certificates(), updates, &error)) << error;

  OpensslServer server(certificates().localhost, certificates().localhost_key);
  TCPSocket socket;
  socket.connect("127.0.0.1", server.port());
  EXPECT_THROW(socket.start_tls("localhost"), orvane::InvalidCertificate);
  EXPECT_EQ(socket.state(), TCPSocket::CertificateRejected);

  // Later tests need the trust that SetUpTestSuite arranged, so the updates folder is emptied and
  // the authority goes back into the user's folder.
  ASSERT_EQ(std::system(("rm -rf '" + updates + "'").c_str()), 0);
  trust_test_authority();
}

TEST_F(TlsSocket, AnEmptyHostNameIsRefusedBeforeTheHandshake) {
  test_server::Server server(quiet());
  ASSERT_TRUE(server.start());
  TCPSocket socket;
  socket.connect("127.0.0.1", server.port());
  try {
    socket.start_tls("");
    FAIL() << "started TLS";
  } catch (const orvane::InvalidCertificate&) {
    FAIL() << "not a certificate problem";
  } catch (const orvane::EncryptError& e) {
    EXPECT_STREQ(e.what(), "Failed to set host name for verification: no host name given");
  }
  // Still Plain, not Handshaking: the name is checked before the state changes.
  EXPECT_EQ(socket.state(), TCPSocket::Plain);
}

TEST_F(TlsSocket, APeerThatNeverAnswersTheHandshakeTimesOut) {
  SilentListener silent;
  TCPSocket socket;
  // Both limits lie below the 3000 ms allowed further down, so the bound holds whichever of them
  // ends the wait.
  socket.set_timeouts(2000, 300);
  socket.connect("127.0.0.1", silent.port());
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(socket.start_tls("localhost"), orvane::EncryptError);
  EXPECT_LT(elapsed_ms(start), 3000);
  // A timed-out handshake does not close the socket by itself; the caller has to call close().
  EXPECT_EQ(socket.state(), TCPSocket::Handshaking);
  socket.close();
  EXPECT_EQ(socket.state(), TCPSocket::Closed);
}

TEST_F(TlsSocket, EncryptedFramesFlowBothWaysAndAClosedPeerIsAReceiveError) {
  test_server::Server server(tls_from_the_start());
  ASSERT_TRUE(server.start());
  TCPSocket socket;
  socket.connect("127.0.0.1", server.port());
  socket.start_tls("localhost");
  ASSERT_EQ(socket.state(), TCPSocket::Encrypted);

  // The length is 2 for one payload byte, as it includes the type byte.
  const uint8_t frame[] = {10, 2, 0, 0x42};
  EXPECT_EQ(socket.send(frame, sizeof(frame)), sizeof(frame));
  auto got = server.wait_for(10, 5000);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->payload, std::vector<uint8_t>{0x42});

  ASSERT_TRUE(server.send(0, {'o', 'k'}));
  std::vector<uint8_t> received;
  uint8_t buffer[64];
  // Session tickets may come first and give reads of nothing.
  for (int i = 0; i < 10 && received.size() < 5; ++i) {
    ASSERT_TRUE(socket.poll(5000));
    size_t n = socket.receive(buffer, sizeof(buffer));
    // A read of nothing has n at 0 and adds nothing. The loop goes on until the five bytes of the
    // frame are together, or gives up after ten reads.
    received.insert(received.end(), buffer, buffer + n);
  }
  EXPECT_EQ(received, (std::vector<uint8_t>{0, 3, 0, 'o', 'k'}));

  server.close_client();
  try {
    // Reads without data may still come before the close is seen, so up to ten are allowed; the
    // exception is what ends the loop.
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(socket.poll(5000));
      socket.receive(buffer, sizeof(buffer));
    }
    FAIL() << "no error";
  } catch (const orvane::ReceiveError& e) {
    // The plain test expects LostConnection for a closed peer; over TLS the same event is a
    // ReceiveError with this text.
    EXPECT_STREQ(e.what(), "SSL connection closed by peer");
  }
}

// A host name goes out as the name the server picks its certificate by; an address does not.
TEST_F(TlsSocket, TheHostNameIsSentForTheServerToPickItsCertificate) {
  // An empty sent means the server saw no name at all.
  struct Case {
    const char* host;
    const char* sent;
  } cases[] = {{"localhost", "localhost"}, {"127.0.0.1", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    test_server::Server server(tls_from_the_start());
    ASSERT_TRUE(server.start());
    TCPSocket socket;
    socket.connect("127.0.0.1", server.port());
    socket.start_tls(c.host);
    EXPECT_EQ(socket.state(), TCPSocket::Encrypted);
    // start_tls() returning tells only that the client is done. A frame that the server has
    // decrypted proves its side is done too, so the name read after it is final.
    const uint8_t frame[] = {14, 1, 0};
    ASSERT_EQ(socket.send(frame, sizeof(frame)), sizeof(frame));
    ASSERT_TRUE(server.wait_for(14, 5000)) << "the handshake is done on both sides";
    EXPECT_EQ(server.tls_server_name(), c.sent);
  }
}

// The hashed look-up finds only files named by their hash: a certificate the player put into
// the folder under a name of its own is loaded anyway, and a file that holds none is named
// in the log.
TEST_F(TlsSocket, CertificateFilesUnderNamesOfTheirOwnAreLoaded) {
  const std::string own = std::string(user_base_dir()) + "certificates";
  // Starts from an empty folder, so no hash-named file of the authority is left that could make
  // the handshake succeed.
  ASSERT_EQ(std::system(("rm -rf '" + own + "' && mkdir -p '" + own + "'").c_str()), 0);
  write_file(own + "/our game server.pem", read_file(certificates().authority));
  write_file(own + "/README", "Put the certificates you trust here.\n");

  // Created before start_tls(), so that the message about README falls within what it watches.
  LogWatch log;
  OpensslServer server(certificates().localhost, certificates().localhost_key);
  TCPSocket socket;
  socket.connect("127.0.0.1", server.port());
  EXPECT_NO_THROW(socket.start_tls("localhost"));
  EXPECT_EQ(socket.state(), TCPSocket::Encrypted);
  // A file without a certificate is reported and passed over; the one beside it is still loaded,
  // as the Encrypted state shows.
  EXPECT_TRUE(log.has("Certificate file \"" + own + "/README\" was not loaded")) << log.text();

  // Removes the two hand-made files and installs the authority again for the tests that follow.
  ASSERT_EQ(std::system(("rm -rf '" + own + "'").c_str()), 0);
  trust_test_authority();
}
