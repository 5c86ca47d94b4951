/*
 * Drives a Host in memory: a test hands it datagrams with a sender's port and a time, and the
 * host's answers come back through a callback that fills a list. LinkClient plays the player's
 * side, so joining is a loop of its datagrams and the host's answers. Time moves only when a test
 * changes it, which makes resending and expiry repeatable. The game server behind the host is a
 * real loopback socket, used to see what is relayed.
 */
#include "varnok/online/hosting/host.h"

#include <gmock/gmock.h>

#include <random>

#include "qor/base/text.h"
#include "qor/logging/log_output.h"
#include "tests/support/log_capture.h"
#include "tests/support/online/link_client.h"
#include "tests/support/scoped_state.h"
#include "varnok/online/net/server_datagrams.h"

namespace varnok::hosting {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::FromHex;
using test::LinkClient;
using testing::ElementsAre;
using Datagrams = std::vector<std::string>;

class Hosting : public testing::Test {
 protected:
  Hosting() {
    host_.SetIdentity(12, 34);
    // The 48 slashes stand for 6 one-bits each, 288 bits in all, which are the 36 FF bytes
    // expected in the player's messages below.
    host_.Expect("ticket", {7, "Al", 0x1122334455667788, DecodeXnAddr(std::string(48, '/'))}, now_);
  }

  // What the host answers.
  Datagrams Send(std::string_view datagram, uint16_t port = 1) {
    // The callback runs during the call, so the answers are there when it returns. The exchange
    // also takes whatever an earlier Tick left behind; a test that wants those apart must empty
    // sent_ first.
    host_.Datagram(qor::AsBytes(datagram), {kLocalHost, port}, now_);
    return std::exchange(sent_, {});
  }
  // Four rounds are enough for a join without losses. Success is not checked here, since some
  // tests use this for clients that must be refused.
  void Join(LinkClient& client) {
    for (int step = 0; step < 4; ++step) {
      for (const std::string& answer : Send(client.JoinDatagram())) client.Receive(answer);
    }
  }
  // The zero byte parts the name from the hash. A host that gave no answer would make at() throw.
  bool Knock(const std::string& name, const char* password) {
    return Send("VNRXPASS" + name + '\0' + MatchPasswordHash(password)).at(0) == "VNRXPSOK";
  }

  // The order of these members matters: host_ is built from the socket's address and now_, and its
  // callback writes to sent_, so all three must exist before it and outlive it.
  const UdpSocket game_server_ = *UdpSocket::Bind({kLocalHost});
  Datagrams sent_;
  Time now_ = Time() + 1h;
  Host host_{"M", 0x01020304, game_server_.local(),
             [this](const Endpoint&, Bytes datagram) { sent_.emplace_back(qor::AsText(datagram)); },
             now_};
};

TEST_F(Hosting, AnswersWithTheBytesWorkedByHand) {
  EXPECT_EQ(MatchPasswordHash(""), "2129463320aaa89b");
  EXPECT_EQ(MatchPasswordHash("abc"), "9af1900bf7449c1f");
  EXPECT_THAT(Send("VNRXPRBE" + std::string(42, 'x')),
              ElementsAre("VNRXPONG" + std::string(32, 'x')));
  EXPECT_THAT(
      Send(FromHex("00 0A 00 81 00 00 00 01 00 00 00 05"), 2),
      ElementsAre(
          FromHex("00 12 00 67 00 81 00 00 00 06 12 00 00 00 00 02 00 00 00 05"),
          FromHex("001D 0067 0131 00 00000612 00 00000100 000000FF 00000000 00000000 0000 40")));
  // The client's identity, confirming the host's, and the INIT again.
  EXPECT_THAT(Send(FromHex("0012 0067 0081 00 0000ABCD 01 00000001 00000005"), 2),
              ElementsAre(FromHex("000A 0081 00000002 00000005")));

  LinkClient client("ticket");
  Join(client);
  const auto player = [](const char* d) {
    return FromHex("80000007 80000001 80000001 80000002 416C 80 000000000000"s + d +
                   "1122334455667788 8082") +
           std::string(36, '\xFF') + FromHex("03E8 0080 00000000000000");
  };
  // The fixture's values can be found again in these bytes: the name M as 4D, the identity 12 and
  // 34 as 0C and 22, the address 01020304, and player 7 as 80000007. The order of the six messages
  // is part of what is checked.
  EXPECT_THAT(
      client.gm_messages,
      ElementsAre(
          FromHex(
              "82 8014 80000001 4D 8000 818181 0000 00000100 80 01 001001000000 0000000000000000 "
              "0002 01"
              "80000022 80000000 80000000 80000001 4D 80 000000000000 0B86 000900000000000C 8082"
              "01020304 000000000000 CCCCCCCCCCCC 0000000000000000000000000000000000000000"
              "1771 0080 00000000000000"),
          "\x83" + player("0D83"), FromHex("85 80000007") + player("0D85"), FromHex("88 80000007"),
          FromHex("89 80000007 80000000 80000000 00000000 00000400 80000000 00000000 00"),
          FromHex("95 01 80000022 00")));
  EXPECT_THAT(host_.PlayerNames(), ElementsAre("Al"));
}

TEST_F(Hosting, DeliversRepeatedMessagesOnceAndInOrder) {
  const test::LogCapture log;
  // The packet, number 258 or 0x102, holds its messages newest first, C2 to C0, yet the log below
  // must show them oldest first, as 64 to 66.
  const std::string three =
      LinkClient::Packet(0x20000000 | 258, 255, FromHex("01 C2 06  01 C1 06 03  01 C0 06 03"));
  EXPECT_THAT(Send(three), ElementsAre(testing::EndsWith(FromHex("00000100 00000102"))));
  EXPECT_THAT(Send(three), ElementsAre());
  // Number 259 was never sent, so 260 leaves a gap: its C4 gets no answer and must not appear in
  // the log.
  EXPECT_THAT(Send(LinkClient::Packet(260, 255, FromHex("01 C4 06"))), ElementsAre());
  EXPECT_THAT(
      log.lines(),
      ElementsAre(testing::EndsWith("new client"), testing::EndsWith("message 64: C0"),
                  testing::EndsWith("message 65: C1"), testing::EndsWith("message 66: C2")));
}

TEST_F(Hosting, AJoinSurvivesLostRepeatedAndReorderedDatagrams) {
  std::mt19937 random(1);
  LinkClient client("ticket");
  for (int round = 0; round < 200; ++round) {
    Datagrams in_flight;
    // A client's datagram is lost, sent once or sent twice. Each answer to it is then shuffled
    // among the others and dropped half of the time, and what is not received in this round is
    // gone unless the host sends it again.
    for (int copies = random() % 3; copies > 0; --copies) {
      for (const std::string& answer : Send(client.JoinDatagram())) in_flight.push_back(answer);
    }
    host_.Tick(now_ += 100ms);
    for (const std::string& resent : std::exchange(sent_, {}))
      in_flight.insert(in_flight.end(), 2, resent);
    std::ranges::shuffle(in_flight, random);
    for (const std::string& datagram : in_flight) {
      if (random() % 2) client.Receive(datagram);
    }
  }
  // Six is the number of messages in an undisturbed join, so none was lost and none delivered
  // twice.
  EXPECT_EQ(client.gm_messages.size(), 6u);
  host_.Tick(now_ + 1s);
  EXPECT_THAT(sent_, ElementsAre()) << "all has been acknowledged";
}

TEST_F(Hosting, APeerEndsByLeavingRelinkingOrSilenceAndATicketServesOnce) {
  const std::function<void()> endings[] = {
      [&] { Send(LinkClient::Packet(258, 0, "\x01\x81\x06")); },
      [&] {
        EXPECT_THAT(Send(LinkClient::Packet(1, 6)).at(0),
                    testing::EndsWith(FromHex("00000002 00000006")));
      },
      [&] { host_.Tick(now_ += 31s); }};
  const test::LogCapture log;
  for (const auto& end : endings) {
    // Each ending gets a new ticket. The copycat shows the same one after its first user has gone,
    // and must still get no messages.
    host_.Expect("s3cret", {.name = "Bo"}, now_);
    LinkClient client("s3cret", 7), copycat("s3cret", 8);
    Join(client);
    EXPECT_THAT(host_.PlayerNames(), ElementsAre("Bo"));
    end();
    EXPECT_THAT(host_.PlayerNames(), ElementsAre());
    Join(copycat);
    EXPECT_THAT(copycat.gm_messages, ElementsAre());
  }
  // A ticket is a credential, and stays out of the log.
  EXPECT_GE(log.Count("hello with unknown ticket of 6 bytes"), 3);
  EXPECT_EQ(log.Count("s3cret"), 0);
  // This ticket was announced by the fixture and not used; by now it is more than 300 seconds old
  // and no longer lets anyone in.
  host_.Tick(now_ += 300s);
  LinkClient late("ticket");
  Join(late);
  EXPECT_FALSE(late.joined());
}

TEST_F(Hosting, ALockedMatchLetsInOnePlayerForEachRightKnock) {
  EXPECT_TRUE(Knock("Al", "any") && host_.LetIn("stranger", now_));
  const test::ScopedFlag password("vn_gm_password", "abc");
  // The knock that was accepted before a password was set gives Al no entry now.
  EXPECT_FALSE(Knock("Al", "abd") || host_.LetIn("Al", now_));
  EXPECT_THAT(Send("VNRXPASS"), ElementsAre("VNRXPSNO"));

  EXPECT_TRUE(Knock("A\tl", "abc") && Knock("AL", "abc"));
  // A right knock also lets in one player under another name; that credit is then spent.
  EXPECT_TRUE(host_.LetIn("renamed", now_));
  EXPECT_FALSE(host_.LetIn("stranger", now_)) << "the second knock only renewed the credit";
  // For the name that knocked, letter case does not matter and the knock lasts less than 120
  // seconds: 119 is in time, 120 is not. Being let in does not prolong it.
  EXPECT_TRUE(host_.LetIn("al", now_ + 119s));
  EXPECT_FALSE(host_.LetIn("al", now_ + 120s));

  EXPECT_TRUE(Knock("Bo", "abc"));
  EXPECT_FALSE(host_.LetIn("stranger", now_ + 10min));
}

TEST_F(Hosting, StrangersReachNothingAndDisturbNobody) {
  qor::SetConsoleLogLevel(qor::LogLevel::kWarning);
  LinkClient player("ticket"), stranger("guess");
  Join(player);
  std::mt19937 random(2);
  const std::string seeds[] = {
      stranger.JoinDatagram(), stranger.GamePacket("evil"),
      LinkClient::Packet(0xF0000101, 0, FromHex("01 80 0000 FFFFFFFF 41 06 0A 01 84 46 FF"))};
  for (int i = 0; i < 30000; ++i) {
    std::string datagram = seeds[random() % 3];
    // Half of the datagrams get one random byte, and about half are cut short, possibly to
    // nothing. The ports begin at 2, so none of them comes from the player's port 1.
    if (random() % 2) datagram[random() % datagram.size()] = random();
    // Few ports give each peer a history; many make peers without end.
    const uint16_t port = 2 + random() % (i < 20000 ? 200 : 60000);
    Send(datagram.substr(0, random() % 2 ? datagram.size() : random() % datagram.size()), port);
  }
  // The joined player and 256 strangers: the host keeps no more peers, however many ports are
  // tried.
  EXPECT_EQ(host_.peers().size(), 257u);
  // This holds for the player too, who has sent no game packet yet.
  for (const Peer& peer : host_.peers()) EXPECT_FALSE(peer.server_socket());

  Send(player.GamePacket("good"));
  uint8_t buffer[64];
  const UdpSocket::Received relayed = game_server_.Receive(buffer, DeadlineIn(60s)).value();
  EXPECT_EQ(qor::AsText(relayed.bytes), "\0\4good"s);
  // The one sender that the game server hears, and only while the player is there.
  EXPECT_TRUE(TunnelSocket::IsTunnel(relayed.from));

  Peer& peer = host_.peers().front();
  // Behind the two leading bytes 4085 is the largest size that goes out. Had the 4086 bytes been
  // sent, they would be the first entry in sent_ and the size below would differ.
  for (const size_t size : {4086, 4085})
    peer.FromServer(qor::AsBytes("\xFF\xFF" + std::string(size, 'x')));
  player.Receive(sent_.at(0));
  EXPECT_EQ(player.game_packets.at(0).size(), 4085u);

  // A player who never acknowledges cannot pile answers up for ever.
  for (uint32_t number = 258; number < 600; ++number)
    Send(LinkClient::Packet(number, 0, "\x01\x84\x06"));
  EXPECT_THAT(host_.PlayerNames(), ElementsAre());
  host_.DropAll();
  EXPECT_FALSE(TunnelSocket::IsTunnel(relayed.from));
}

}  // namespace
}  // namespace varnok::hosting
