/*
 * Tests the client's side of the server registry, from writing and reading single JSON lines up to
 * the list that a background thread keeps fresh. A registry run by the test gives prepared
 * answers, records the requests it gets and can be told to misbehave, by resetting, staying
 * silent, trickling or never ending. Against it the tests check what is listed, reserved and
 * found, and that neither a request nor the end of a list hangs. The last test leaves the registry
 * aside and asks servers directly over UDP.
 */
#include "tests/support/online/registry.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <sys/socket.h>

#include "qor/base/text.h"
#include "tests/support/python.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait.h"
#include "varnok/online/net/server_datagrams.h"
#include "varnok/online/net/socket.h"
#include "varnok/online/registry/registry_request.h"
#include "varnok/online/registry/server_list.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using Fault = test::Registry::Fault;

TEST(JsonLine, FindsAFieldByAFlatSearch) {
  const std::pair<const char*, const char*> kCases[] = {
      {R"({"a": {"b": 1}, "b": 2})", "1"},
      {R"({"b" : 1})", ""},
      {R"({"b": null})", ""},
      {R"({"b": -3.5})", "-3"},
      {R"({"b": [ "a" , 1 ]})", "a:1"},
      {R"({"b":    true})", "true"},
      {R"({"b": "\"\\\n\u000a\/"})", "\"\\  /"},
      {R"({"b": "\ud83dx\ude00"})", "\uFFFDx\uFFFD"},
      {R"({"b": "cut\u12)", "cutu12"},
      {R"({"b": "cut\)", "cut\\"},
      {R"({"b":)", ""}};
  for (const auto& [text, value] : kCases) EXPECT_EQ(JsonField(text, "b"), value) << text;
}

TEST(JsonLine, AgreesWithARealJsonLibrary) {
  const std::string text = "\"q\" \\ {é€😀}\x7F";
  // Python checks the writer first: the tab must survive, and the stray byte FF must arrive as the
  // character U+00FF. It then writes the text itself with non-ASCII characters escaped, which
  // makes the reader join the emoji's two halves.
  const std::string echoed = test::RunPython(
      "import json, sys; assert json.loads(sys.argv[1])['a'] == sys.argv[2] + '\\t\\xff'\n"
      "print(json.dumps({'a': sys.argv[2]}))",
      {JsonLine().Text("a", text + "\t\xFF").str(), text});
  // DEL reaches the reader as a blank, as every other control character does.
  EXPECT_EQ(JsonField(echoed, "a"), "\"q\" \\ {é€😀} ");
}

TEST(Address, NeedsADottedHostAndARealPort) {
  EXPECT_EQ(FormatAddress(ParseAddress("203.0.113.24:65535").value()), "203.0.113.24:65535");
  // 65537 would turn into port 1 if it were cut to 16 bits, so the range has to be checked before
  // the number is narrowed.
  for (const char* text :
       {"", "1.2.3.4", "1.2.3.4:0", "1.2.3.4:65537", "1.2.3.4:x", "localhost:1"}) {
    EXPECT_FALSE(ParseAddress(text)) << text;
  }
}

class Backend : public testing::Test {
 protected:
  static void AwaitFreshList(ServerList& list) {
    // The request under way may be older than this call.
    for (int i = 0; i < 2; ++i) {
      // The count is taken before Refresh; taken after it, a quick request could already be
      // counted and the wait would fail.
      const uint64_t seen = list.list_requests();
      list.Refresh();
      ASSERT_TRUE(test::WaitUntil([&] { return list.list_requests() > seen; }));
    }
  }

  const std::string host_ = test::OwnLoopbackAddress();
  test::Registry registry_{host_, 18250};
  // Points the requests that name no host at this test's registry.
  test::ScopedFlag online_host_{"vn_online_host", host_};
};

TEST_F(Backend, ListsWhatCanBeJoinedAndEmptiesWithoutAnAnswer) {
  // The answer breaks off inside its last server, and the first name holds a brace, a quote and a
  // bracket that must not end the entry. The modern server and the broken one are left out, so two
  // remain. The total of -1 is not usable, and the players of those two are added instead: 3 + 4 =
  // 7.
  registry_.Answer(
      "list",
      R"({"required_version": "0.5", "players_online": -1, "servers": [)"
      R"({"gid": "1", "name": "a}\"]", "address": ["1.2.3.4", 5], "players": 3, )"
      R"("description": "  [locked] [player host] Friday [locked]"}, )"
      R"({"gid": "2", "mode": "modern", "players": 9}, {"gid": "3", "players": 4}, {"gid": "cut")");
  ServerList list;
  AwaitFreshList(list);
  const ServerList::Servers servers = list.servers();
  ASSERT_EQ(servers->size(), 2u);
  const ServerInfo& first = servers->front();
  // Marks at the start of the description become the flags checked below and are removed; the
  // later [locked] is ordinary text and stays.
  EXPECT_EQ(first.name + "|" + first.address + "|" + first.description,
            "a}\"]|1.2.3.4:5|Friday [locked]");
  EXPECT_TRUE(first.locked && first.player_host && list.reachable());
  EXPECT_EQ(list.players_online(), 7);
  EXPECT_EQ(registry_.Requests("list").at(0),
            R"({"op": "list", "version": "0.4.6.2", "platform": "linux"})");
  std::vector<ServerInfo> direct;
  EXPECT_TRUE(ServerList::ListAt(host_, direct) && direct.size() == 2);

  registry_.SetFault(Fault::kReset);
  AwaitFreshList(list);
  EXPECT_FALSE(list.reachable());
  EXPECT_THAT(*list.servers(), ElementsAre());
  // The version learned earlier outlives the failure, although the servers do not.
  EXPECT_EQ(list.required_version(), "0.5");
}

TEST_F(Backend, NamesThatARealJsonWriterMadeComeBackExactly) {
  const std::vector<std::string> names{"\"q\" {b} [c]", "Café ñ", "😀 emoji", "back\\slash",
                                       "tab\there"};
  // Python's print adds a line break, which is trimmed so that the answer is exactly one JSON
  // object.
  registry_.Answer("list", qor::TrimEnd(test::RunPython(
                               "import json, sys\n"
                               "print(json.dumps({'servers': [{'gid': str(i), 'name': n} for i, n "
                               "in enumerate(sys.argv[1:])]}))",
                               names)));
  ServerList list;
  AwaitFreshList(list);
  std::vector<std::string> listed;
  // Held, since the list's thread may replace it while the loop runs.
  const ServerList::Servers servers = list.servers();
  for (const ServerInfo& server : *servers) listed.push_back(server.name);
  EXPECT_THAT(listed, ElementsAre(names[0], names[1], names[2], names[3], "tab here"));
}

TEST_F(Backend, ReservesAndFinds) {
  using enum ServerList::Reservation;
  // The quotes in this id must be escaped, or it would add a second op field to the request.
  EXPECT_EQ(ServerList::Reserve("a\", \"op\": \"x"), kHeld);
  EXPECT_THAT(
      registry_.Requests("reserve"),
      ElementsAre(
          R"({"op": "reserve", "gid": "a\", \"op\": \"x", "version": "0.4.6.2", "platform": "linux"})"));
  std::string required;
  registry_.Answer("reserve", R"({"op": "outdated", "required": "0.5.0"})");
  EXPECT_EQ(ServerList::Reserve("1", &required), kOutdated);
  EXPECT_EQ(required, "0.5.0");
  registry_.Answer("reserve", R"({"op": "full"})");
  EXPECT_EQ(ServerList::Reserve("1"), kRefused);

  ServerInfo found;
  EXPECT_FALSE(ServerList::Find("localhost", 7, found));
  registry_.Answer("find", R"({"server": {"gid": "9", "tick": 60}})");
  EXPECT_TRUE(ServerList::Find("localhost", 7, found) && found.tick == 60);
  // This is the request of the first, unsuccessful search: the host name has already been resolved
  // to a numeric address.
  EXPECT_THAT(registry_.Requests("find").at(0),
              testing::HasSubstr(R"("address": "127.0.0.1", "port": 7, )"));
}

TEST_F(Backend, NoRegistryHoldsARequestOrTheListsEnd) {
  for (const Fault fault : {Fault::kSilent, Fault::kEndless, Fault::kTrickle}) {
    registry_.SetFault(fault);
    std::string answer;
    EXPECT_FALSE(RegistryRequest(JsonLine().Text("op", "players"), answer));
    // An endless answer is cut off a little above 4 MiB, so a registry that keeps sending cannot
    // fill the memory.
    EXPECT_LE(answer.size(), fault == Fault::kEndless ? (4u << 20) + 4096 : 40u);
  }
  // The registry is still trickling from the last round. The list is destroyed with this request
  // unfinished, and the test would hang if its thread waited for the end.
  const ServerList list;
  EXPECT_TRUE(test::WaitUntil([&] { return !registry_.Requests("list").empty(); }));
}

TEST_F(Backend, TheListEndsAtOnceWhileItsRequestHangs) {
  registry_.SetFault(Fault::kSilent);
  std::optional<ServerList> list(std::in_place);
  // Without this wait the list could be destroyed before its request begins, and the test would
  // show nothing.
  ASSERT_TRUE(test::WaitUntil([&] { return !registry_.Requests("list").empty(); }));
  const auto start = std::chrono::steady_clock::now();
  list.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(Registry, OneThatRefusesOrNeverAcceptsFailsTheRequestInTime) {
  const std::string host = test::OwnLoopbackAddress();
  std::string answer;
  // Nothing has been set to listen here, so the connection is refused.
  EXPECT_FALSE(RegistryRequest(JsonLine().Text("op", "players"), answer, host + ":18250"));

  // A listener whose queue is full lets no connection complete.
  const qor::UniqueFd listener(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0};
  inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener.get(), 0), 0);
  socklen_t size = sizeof address;
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size);
  const Endpoint endpoint{*ParseIpv4(host), ntohs(address.sin_port)};
  // Keeps the completed connections open, so that their places in the queue stay taken. Attempts
  // beyond the queue's room run into their 200 ms limit.
  std::vector<TcpStream> queued;
  for (int i = 0; i < 4; ++i) {
    if (auto stream = TcpStream::Connect(endpoint, DeadlineIn(200ms)))
      queued.push_back(std::move(*stream));
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RegistryRequest(JsonLine().Text("op", "players"), answer, FormatAddress(endpoint)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
  EXPECT_EQ(answer, "");
}

TEST(ServerDatagrams, OnlyTheServerThatWasAskedCanAnswer) {
  const UdpSocket honest = *UdpSocket::Bind({kLocalHost}), silent = *UdpSocket::Bind({kLocalHost});
  // Both sockets are read, but the answers leave from the honest one alone. A request to the
  // silent one is therefore answered from an address that was not asked, and must count as
  // unanswered. The thread is declared after the sockets, so it is joined before they close.
  const std::jthread answerer([&](std::stop_token stop) {
    uint8_t buffer[64];
    while (!stop.stop_requested()) {
      for (const UdpSocket* asked : {&honest, &silent}) {
        const auto request = asked->Receive(buffer, DeadlineIn(1ms));
        if (!request) continue;
        const std::string text(qor::AsText(request->bytes));
        honest.Send(
            request->from,
            qor::AsBytes(text.starts_with("VNRXPING") ? "VNRXPONG" + text.substr(8) : "VNRXPSOK"));
      }
    }
  });
  const std::optional<Endpoint> servers[] = {silent.local(), std::nullopt, honest.local()};
  std::vector<int> pings;
  // The sweep is repeated because a single one may end before the answerer has had its turn. The
  // entry without an address keeps its place as -1, so results line up with the servers.
  ASSERT_TRUE(test::WaitUntil([&] { return (pings = PingSweep(servers, 1))[2] >= 0; }));
  EXPECT_THAT(pings, ElementsAre(-1, -1, testing::_));
  EXPECT_EQ(KnockMatch(FormatAddress(silent.local()), "a", "b"), KnockResult::kNoAnswer);

  std::vector<ServerInfo> fresh{{.gid = "1"}, {.gid = "2", .ping = 9}, {.gid = "3"}};
  // An old ping fills in only where the fresh entry has none: server 1 takes 5, server 2 keeps its
  // newer 9, and server 3 was not known before.
  CarryPingsOver({{.gid = "1", .ping = 5}, {.gid = "2", .ping = 6}}, fresh);
  EXPECT_THAT((std::array{fresh[0].ping, fresh[1].ping, fresh[2].ping}), ElementsAre(5, 9, -1));
}

}  // namespace
}  // namespace varnok
