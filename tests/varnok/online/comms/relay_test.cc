#include <gmock/gmock.h>

#include "qor/base/text.h"
#include "tests/support/online/chat_relay.h"
#include "tests/support/online/link_client.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait.h"
#include "varnok/online/comms/engine/engine.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::Field;

// A player's game, written out in bytes.
class Game {
 public:
  explicit Game(const varnok::Endpoint& relay) : relay_(relay) {}

  void Say(std::string_view body) const { Send("VNRXCOMM" + std::string(body)); }
  void Send(std::string_view bytes) const { socket_.Send(relay_, qor::AsBytes(bytes)); }
  // The next chat datagram of that kind without the magic, passing over the others.
  std::string Next(char kind) {
    for (;;) {
      const std::string datagram = NextDatagram();
      if (datagram.empty() || datagram[8] == kind) return datagram.substr(8);
    }
  }
  // Empty when none comes within a generous time.
  std::string NextDatagram() {
    uint8_t buffer[2048];
    const auto datagram = socket_.Receive(buffer, varnok::DeadlineIn(60s));
    if (!datagram) return {};
    EXPECT_EQ(datagram->from, relay_);
    return std::string(qor::AsText(datagram->bytes));
  }
  // Says hello as a name of two letters and gives the welcome.
  std::string Join(std::string_view name, std::string_view team_and_squad) {
    Say(FromHex("01 01") + FromHex(team_and_squad) + "\x02" + std::string(name));
    return Next(2);
  }

 private:
  varnok::Endpoint relay_;
  varnok::UdpSocket socket_ = *varnok::UdpSocket::Bind({varnok::kLocalHost});
};

class Relay : public testing::Test {
 protected:
  // Stands for the game server behind the relay.
  const varnok::UdpSocket server_ = *varnok::UdpSocket::Bind({varnok::kLocalHost});
  ChatRelay relay_{{varnok::kLocalHost}, server_.local()};
};

TEST_F(Relay, WelcomesPlayersAndHandsEachLineToItsChannel) {
  Game al(relay_.address()), bo(relay_.address()), cy(relay_.address());
  EXPECT_EQ(al.Join("Al", "01 02"), FromHex("02 0001"));
  EXPECT_EQ(bo.Join("Bo", "01 02"), FromHex("02 0002"));
  EXPECT_EQ(cy.Join("Cy", "02 00"), FromHex("02 0003"));
  EXPECT_EQ(cy.Next(6), FromHex("06 03 0001 01 00 02 416C 0002 01 00 02 426F 0003 02 00 02 4379"));
  // A repeated hello keeps the id.
  EXPECT_EQ(al.Join("Al", "01 02"), FromHex("02 0001"));

  // The players send each message twice, and the relay passes on what it gets.
  const std::string to_all = FromHex("05 0001 0004 00 02 6869");
  al.Say(to_all);
  al.Say(to_all);
  const std::string line = FromHex("04 0001 0004 00 00 02 416C 02 6869");
  for (Game* game : {&al, &bo, &cy}) {
    EXPECT_EQ(game->Next(4), line);
    EXPECT_EQ(game->Next(4), line);
  }
  // Cy is on the other side, and only Al and Bo share a squad.
  bo.Say(FromHex("05 0002 0001 01 01 74"));
  cy.Say(FromHex("05 0003 0001 02 01 73"));
  cy.Say(FromHex("05 0003 0002 01 01 74"));
  al.Say(FromHex("05 0001 0005 02 01 71"));
  for (Game* game : {&al, &bo})
    EXPECT_EQ(game->Next(4), FromHex("04 0002 0001 01 00 02 426F 01 74"));
  EXPECT_EQ(cy.Next(4), FromHex("04 0003 0002 01 00 02 4379 01 74"));
  for (Game* game : {&al, &bo})
    EXPECT_EQ(game->Next(4), FromHex("04 0001 0005 02 00 02 416C 01 71"));

  EXPECT_THAT(relay_.chats(),
              ElementsAre(Field(&ChatRelay::Chat::text, "hi"), Field(&ChatRelay::Chat::text, "hi"),
                          Field(&ChatRelay::Chat::text, "t"), Field(&ChatRelay::Chat::text, "s"),
                          Field(&ChatRelay::Chat::text, "t"), Field(&ChatRelay::Chat::text, "q")));
}

TEST_F(Relay, RefusesAPlayerThatItDoesNotKnowAndForgetsOneThatSaysBye) {
  Game al(relay_.address()), bo(relay_.address());
  al.Join("Al", "00 00");
  bo.Join("Bo", "00 00");
  // Another's id, or a kind that only the relay sends, is not taken.
  bo.Say(FromHex("05 0001 0001 00 01 78"));
  bo.Say(FromHex("04 0001 0001 00 00 02 416C 01 78"));
  bo.Say(FromHex("09 0002"));
  for (const char* roster :
       {"06 01 0001 00 00 02 416C", "06 02 0001 00 00 02 416C 0002 00 00 02 426F",
        "06 01 0001 00 00 02 416C"}) {
    EXPECT_EQ(al.Next(6), FromHex(roster));
  }
  EXPECT_EQ(relay_.byes(), 1);
  EXPECT_THAT(relay_.chats(), ElementsAre());

  bo.Say(FromHex("05 0002 0001 00 01 78"));
  EXPECT_EQ(bo.Next(10), FromHex("0A 03 04") + "who?");
  bo.Say(FromHex("0A"));
  EXPECT_EQ(bo.Join("Bo", "00 00"), FromHex("02 0003"));
}

TEST_F(Relay, CarriesAVoiceToTheOthersAndABroadcastToAll) {
  Game al(relay_.address()), bo(relay_.address());
  al.Join("Al", "01 00");
  bo.Join("Bo", "01 00");
  const std::string block = FromHex("0010 05 00") + std::string(160, '\x37');
  al.Say(FromHex("07 0001 FFFF 3F800000 40000000 C0000000 01 00A4") + block);
  EXPECT_EQ(bo.Next(8), FromHex("08 0001 FFFF 3F800000 40000000 C0000000 01 00A4") + block);
  al.Say(FromHex("03 0001 01 04 01 00000000 41200000 00000000"));
  EXPECT_TRUE(WaitUntil([&] { return relay_.players().at(1).squad == 4; }));
  EXPECT_EQ(relay_.players().at(1).voice_frames, 1);
  EXPECT_EQ(relay_.players().at(1).position[1], 10);

  relay_.Broadcast(9, 2, 20, "Back soon");
  for (Game* game : {&al, &bo})
    EXPECT_EQ(game->Next(11), FromHex("0B 0009 02 14 09") + "Back soon");
}

TEST_F(Relay, PassesAllElseToTheServerAsOneSenderForEachPlayer) {
  Game al(relay_.address()), bo(relay_.address());
  al.Send("VNRXPINGal");
  bo.Send("VNRXPINGbo");
  uint8_t buffer[64];
  const auto from_al = server_.Receive(buffer, varnok::DeadlineIn(60s)).value();
  EXPECT_EQ(qor::AsText(from_al.bytes), "VNRXPINGal");
  const varnok::Endpoint al_sender = from_al.from;
  const auto from_bo = server_.Receive(buffer, varnok::DeadlineIn(60s)).value();
  EXPECT_NE(from_bo.from, al_sender);
  al.Send("");
  EXPECT_EQ(server_.Receive(buffer, varnok::DeadlineIn(60s)).value().from, al_sender);

  // What a stranger sends to a player's socket goes nowhere; the server's answers go back.
  varnok::UdpSocket::Bind({varnok::kLocalHost})->Send(al_sender, qor::AsBytes("stranger"));
  server_.Send(al_sender, qor::AsBytes("VNRXPONGal"));
  EXPECT_EQ(al.NextDatagram(), "VNRXPONGal");
  EXPECT_EQ(relay_.passed_to_server(), 3);
  EXPECT_EQ(relay_.passed_to_players(), 1);
}

// The program's own chat client against the relay, the other player in bytes.
TEST_F(Relay, ThePlayersClientIsWelcomedAndItsLinesComeBackOnce) {
  using namespace varnok::comms;
  Engine engine({.in_match = [] { return true; },
                 .player_name = [] { return "Al"; },
                 .master_volume = [] { return 100; },
                 .name_allowed = [](std::string_view) { return true; },
                 .censor = [](std::string_view text) { return std::string(text); }});
  const auto step_until = [&](const auto& condition) {
    return WaitUntil([&] {
      engine.Step();
      return condition();
    });
  };
  Game bo(relay_.address());
  bo.Join("Bo", "00 00");
  SetJoinedAddress(FormatAddress(relay_.address()));
  ASSERT_TRUE(step_until([] { return Connected(); }));

  SendChat(Channel::kAll, "hello");
  ASSERT_TRUE(step_until([&] { return relay_.chats().size() == 2; }));
  EXPECT_EQ(relay_.chats()[0].sequence, relay_.chats()[1].sequence);
  EXPECT_EQ(bo.Next(4), FromHex("04 0002") + FromHex("0001 00 00 02 416C 05") + "hello");
  bo.Say(FromHex("05 0001 0001 00 02") + "hi");
  // The chat lines are the process's, and other tests have added theirs.
  ASSERT_TRUE(step_until([] {
    const std::vector<ChatLine> last = RecentChat(1);
    return !last.empty() && last[0].text == "hi";
  }));
  const std::vector<ChatLine> lines = RecentChat(2);
  EXPECT_EQ(lines[0].text, "hello");
  EXPECT_TRUE(lines[0].own);
  EXPECT_EQ(lines[1].from, "Bo");
  EXPECT_FALSE(lines[1].own);

  SetJoinedAddress("");
  engine.Step();
  EXPECT_TRUE(WaitUntil([&] { return relay_.byes() == 1; }));
}

}  // namespace
}  // namespace test
