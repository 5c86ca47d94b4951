#include "varnok/online/comms/engine/engine.h"

#include <SDL3/SDL_hints.h>
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "qor/base/binary_writer.h"
#include "qor/base/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/online/chat_relay.h"
#include "tests/support/online/link_client.h"
#include "tests/support/own_process.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace varnok::comms {
namespace {

using namespace std::chrono_literals;
using test::FromHex;
using testing::ElementsAre;
using Bodies = std::vector<std::string>;

// Loopback keeps a thread's datagrams in order, so all before this one have arrived with it.
void AwaitDelivery() {
  const UdpSocket socket = *UdpSocket::Bind({kLocalHost});
  uint8_t byte[1] = {};
  socket.Send(socket.local(), byte);
  EXPECT_TRUE(socket.Receive(byte, DeadlineIn(60s)));
}

// SDL takes its environment once, and lets that win over a hint of normal priority.
class ScopedSdlHint {
 public:
  ScopedSdlHint(const char* name, const std::string& value) : name_(name) {
    SDL_SetHintWithPriority(name, value.c_str(), SDL_HINT_OVERRIDE);
  }
  ~ScopedSdlHint() { SDL_ResetHint(name_); }

 private:
  const char* name_;
};

// SDL's disk driver: a microphone that hears a tone, and a loudspeaker that writes a file.
class DiskAudio {
 public:
  bool HasSounded() const { return dir_.Read("out").find_first_not_of('\0') != std::string::npos; }

 private:
  // A square wave is a tone whatever the device's rate and number of channels.
  static std::vector<uint8_t> Tone() {
    qor::BinaryWriter recording(std::endian::little);
    for (int i = 0; i < 4'000'000; ++i) recording.U16(i / 64 % 2 ? 0x1000 : 0xF000);
    return recording.Take();
  }

  const test::TempDir dir_;
  const ScopedSdlHint driver_{SDL_HINT_AUDIO_DRIVER, "disk"};
  const ScopedSdlHint input_{SDL_HINT_AUDIO_DISK_INPUT_FILE, dir_.Write("in", Tone())};
  const ScopedSdlHint output_{SDL_HINT_AUDIO_DISK_OUTPUT_FILE, dir_ / "out"};
};

// Plays the relay.
class Chat : public testing::Test {
 protected:
  Chat() { Move(); }
  ~Chat() override {
    SetJoinedAddress("");
    engine_.Step();
  }

  void Move() {
    relay_ = *UdpSocket::Bind({kLocalHost});
    SetJoinedAddress(FormatAddress(relay_.local()));
  }
  // Steps the engine and gives what it has sent, without the magic.
  Bodies Step(qor::Clock::duration after = {}) {
    clock_.Advance(after);
    AwaitDelivery();
    engine_.Step();
    AwaitDelivery();
    Bodies bodies;
    uint8_t buffer[512];
    while (const auto datagram = relay_.Receive(buffer)) {
      client_ = datagram->from;
      bodies.emplace_back(qor::AsText(datagram->bytes).substr(8));
    }
    return bodies;
  }
  void Relay(const std::string& body) { relay_.Send(client_, qor::AsBytes("VNRXCOMM" + body)); }
  void Welcome() {
    Step();
    Relay(FromHex("02 0007"));
    Step();
    Step();
  }
  void SayHelloUntilWelcomed();
  // Points the chat at a relay on its own thread and steps it until that relay has welcomed it
  // and all that the relay sent with the welcome has come.
  bool Joins(const test::ChatRelay& relay) {
    SetJoinedAddress(FormatAddress(relay.address()));
    const bool joined = StepsUntil(
        [&] { return Connected() && qor::Contains(relay.journal(), "roster"); }, kStateSeconds);
    Step();
    return joined;
  }
  // Steps the engine, each step that much later, while the relay's thread answers.
  bool StepsUntil(const std::function<bool()>& done, qor::Clock::duration between = {}) {
    return test::WaitUntil([&] {
      Step(between);
      return done();
    });
  }
  static std::string LastLine() {
    const std::vector<ChatLine> lines = RecentChat(1);
    if (lines.empty()) return "";
    return lines[0].from + (lines[0].own ? " (own): " : ": ") + lines[0].text;
  }
  static constexpr std::chrono::milliseconds kStateSeconds{500};

  test::ManualClock clock_;
  test::LogCapture log_;
  UdpSocket relay_ = *UdpSocket::Bind();
  Endpoint client_;
  Engine engine_{
      {.in_match = [] { return true; },
       .player_name = [] { return "Al"; },
       .master_volume = [] { return 100; },
       .name_allowed = [](std::string_view name) { return name != "bad"; },
       .censor = [](std::string_view text) { return qor::ReplaceAll(text, "bad", "***"); }}};
};

// The chat's lines are the process's own, and the cases before may have left some: the case runs
// in a process of its own.
TEST(ChatAlone, SaysHelloOnAScheduleUntilItIsWelcome) {
  test::RunInOwnProcess([] {
    struct Hello : Chat {
      void TestBody() override { SayHelloUntilWelcomed(); }
    } hello;
    hello.TestBody();
  });
}

void Chat::SayHelloUntilWelcomed() {
  const std::string hello = FromHex("01 01 00 00 02 416C");
  for (const auto pause : {0s, 2s, 2s, 60s}) {
    if (pause > 0s) {
      EXPECT_THAT(Step(pause - 10ms), ElementsAre());
    }
    EXPECT_THAT(Step(11ms), ElementsAre(hello));
  }
  for (const char* text : {"a", "b"}) SendChat(Channel::kAll, text);
  UdpSocket::Bind()->Send(client_, qor::AsBytes("VNRXCOMM" + FromHex("02 0007")));
  Step();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(RecentChat(9).size(), 1u);
  EXPECT_EQ(LastLine(), ": Chat is not available on this server yet.");
  // Once a connection, however long after the last.
  SendChat(Channel::kAll, "c");
  Step(13s);
  EXPECT_EQ(RecentChat(9).size(), 1u);

  Relay(FromHex("02 0007"));
  Step();
  NoteCamera({.position = {1, 2, -2}});
  NoteInWorld(true);
  EXPECT_THAT(Step(), ElementsAre(FromHex("03 0007 00 00 01 3F800000 40000000 C0000000")));
  Relay(FromHex("0A 03"));
  Step();
  EXPECT_FALSE(Connected());
  EXPECT_THAT(Step(), ElementsAre(hello));
  // A relay that has forgotten the client does not make a new connection; another server does.
  SendChat(Channel::kAll, "d");
  Step(13s);
  EXPECT_EQ(RecentChat(9).size(), 1u);
  Move();
  Step();
  SendChat(Channel::kAll, "e");
  Step();
  EXPECT_EQ(RecentChat(9).size(), 2u);
  EXPECT_EQ(LastLine(), ": Chat is not available on this server yet.");
}

TEST_F(Chat, SendsATextTwiceAndShowsALineOnceForEachServer) {
  Welcome();
  SendChat(Channel::kAll, "hi");
  SendChat(Channel::kSquad, "no");
  EXPECT_THAT(Step(),
              ElementsAre(FromHex("05 0007 0001 00 02 6869"), FromHex("05 0007 0001 00 02 6869")));
  EXPECT_THAT(LastLine(), testing::HasSubstr("You are not in a squad."));

  const std::string line = FromHex("04 0007 0001 01 00") + "\3bad\5a\nbad";
  const std::string broadcast = FromHex("0B 0000 07 C8") + "\3bad";
  for (const int shown : {1, 2}) {
    for (const std::string& body : {line, line, broadcast, broadcast}) Relay(body);
    Step();
    EXPECT_EQ(LastLine(), "*** (own): a ***");
    EXPECT_EQ(log_.Count("chat team ***: a ***"), shown);
    EXPECT_EQ(log_.Count("server broadcast 0 (message): ***"), shown);
    EXPECT_EQ(CurrentBroadcast().value().seconds, 30);

    const UdpSocket old_relay = std::move(relay_);
    Move();
    Welcome();
    uint8_t buffer[64];
    EXPECT_EQ(qor::AsText(old_relay.Receive(buffer).value().bytes).substr(8), FromHex("09 0007"));
  }
  clock_.Advance(31s);
  EXPECT_FALSE(CurrentBroadcast());
}

// In the training level no server is joined, and nothing would ever take a text. The player is
// told once, until a server or none is joined again.
TEST_F(Chat, ATextWithNoServerJoinedGivesTheNotice) {
  constexpr char kOffline[] = ": Your message was not sent: chat works only in online matches.";
  constexpr char kMark[] = ": mark";
  SetJoinedAddress("");
  engine_.Step();
  for (const bool told : {true, false}) {
    AddLine({.text = "mark", .notice = true});
    SendChat(Channel::kAll, "hello");
    clock_.Advance(13s);
    EXPECT_EQ(LastLine(), told ? kOffline : kMark);
  }
  SetJoinedAddress("");
  SendChat(Channel::kAll, "hello");
  EXPECT_EQ(LastLine(), kOffline);
  EXPECT_THAT(TakeOutbox(), ElementsAre());
}

// Each text that the relay does not send back is looked for, also one sent beside another that
// comes back.
TEST_F(Chat, ATextLostBesideOneThatComesBackIsTold) {
  Welcome();
  SendChat(Channel::kAll, "hi");
  SendChat(Channel::kAll, "ho");
  EXPECT_EQ(Step().size(), 4u);
  Relay(FromHex("04 0007 0001 00 00 02 416C 02 6869"));
  Step(1s);
  EXPECT_EQ(LastLine(), "Al (own): hi");
  Step(2100ms);
  EXPECT_EQ(log_.Count("did not send a text back"), 1);
  EXPECT_EQ(LastLine(),
            ": The server's chat did not answer: your message may not have reached anyone.");
}

// The least relay answers the hello of a player that it does not know yet, and no other. Its
// welcome holds however long it says nothing: the chat only reports its state meanwhile, and the
// next text is carried.
TEST_F(Chat, AWelcomeHoldsThroughTheRelaysSilence) {
  const UdpSocket server = *UdpSocket::Bind({kLocalHost});
  const test::ChatRelay relay({kLocalHost}, server.local(),
                              test::ChatRelay::Welcomes::kNewPlayersOnly);
  ASSERT_TRUE(Joins(relay)) << relay.journal();
  for (int i = 0; i < 240; ++i) Step(kStateSeconds);
  EXPECT_TRUE(Connected());

  SendChat(Channel::kAll, "still there?");
  EXPECT_TRUE(StepsUntil([] { return LastLine() == "Al (own): still there?"; })) << relay.journal();
  const std::string journal = relay.journal();
  EXPECT_EQ(
      std::ranges::count_if(qor::SplitLines(journal),
                            [](std::string_view line) { return qor::Contains(line, "hello"); }),
      1)
      << journal;
}

// Texts sent while the relay is away do not come back, which the player is told once, and the
// welcome holds. The relay that comes back knows the client no more and says so; the client says
// hello, is welcomed, and its texts come back again, and one lost later is told again.
TEST_F(Chat, ARelayThatGoesAwayAndComesBack) {
  constexpr char kLost[] = "did not send a text back";
  // A text sent back within 3 s is not lost.
  constexpr auto kEchoTime = 3100ms;
  const UdpSocket server = *UdpSocket::Bind({kLocalHost});
  test::ChatRelay relay({kLocalHost}, server.local(), test::ChatRelay::Welcomes::kNewPlayersOnly);
  ASSERT_TRUE(Joins(relay)) << relay.journal();
  relay.GoAway();

  SendChat(Channel::kAll, "anyone?");
  Step();
  Step(2900ms);
  EXPECT_EQ(log_.Count(kLost), 0);
  Step(200ms);
  EXPECT_EQ(log_.Count(kLost), 1);
  EXPECT_EQ(LastLine(),
            ": The server's chat did not answer: your message may not have reached anyone.");
  // Once while the relay is silent.
  SendChat(Channel::kAll, "hello?");
  Step();
  Step(kEchoTime);
  EXPECT_EQ(log_.Count(kLost), 1);
  for (int i = 0; i < 120; ++i) Step(kStateSeconds);
  EXPECT_TRUE(Connected());

  relay.ComeBack();
  EXPECT_TRUE(StepsUntil([&] { return relay.players().size() == 1 && Connected(); }, kStateSeconds))
      << relay.journal();
  SendChat(Channel::kAll, "back?");
  EXPECT_TRUE(StepsUntil([] { return LastLine() == "Al (own): back?"; })) << relay.journal();

  relay.GoAway();
  SendChat(Channel::kAll, "gone again?");
  Step();
  Step(kEchoTime);
  EXPECT_EQ(log_.Count(kLost), 2);
}

TEST_F(Chat, ACutOrDamagedDatagramDoesNoHarm) {
  const std::string bodies[] = {
      FromHex("04 0001 0001 00 00 01 41 01 42"), FromHex("06 02 0001 00 00 01 41 0002 00 00 01 42"),
      FromHex("0B 0001 00 05 01 41"),
      FromHex("08 0001 0001 7FC00000 7F800000 00000000 01 00A4") + std::string(164, '\xFF')};
  for (const std::string& body : bodies) {
    const std::string whole = "VNRXCOMM" + body;
    for (size_t size = 0; size <= whole.size(); ++size) {
      EXPECT_EQ(ParseRelayDatagram(qor::AsBytes(whole).first(size)).has_value(),
                size == whole.size());
    }
  }
  Welcome();
  std::mt19937 random(1);
  for (int i = 0; i < 3000; ++i) {
    std::string body = bodies[random() % 4];
    body[1 + random() % std::min<size_t>(body.size() - 1, 24)] = random();
    Relay(body);
    Step(5ms);
  }
  EXPECT_TRUE(Connected());
  EXPECT_EQ(RecentChat(100).size(), 60u);
}

TEST_F(Chat, AVoiceGoesFromTheMicrophoneThroughTheRelayToTheLoudspeaker) {
  const DiskAudio audio;
  const test::ScopedFlag mode("vn_voice_mode", "open");
  NoteCamera({.first_axis = {1, 0, 0}});
  NoteInWorld(true);
  Welcome();
  Relay(FromHex("06 01 0007 00 00 02 426F"));

  EXPECT_TRUE(test::WaitUntil([&] {
    for (const std::string& body : Step()) {
      EXPECT_EQ(body.size() + 8, 192u);
      Relay('\x08' + body.substr(1));
    }
    return Transmitting() && Speaking() == Bodies{"Bo"} && audio.HasSounded();
  }));
}

// Another player, who says back what it hears, through the test relay: the voice goes out of the
// microphone, through the relay twice, and out of the loudspeaker as that player's.
TEST(Voice, GoesThroughTheRelayToAnotherPlayerAndBack) {
  const DiskAudio audio;
  const test::ScopedFlag mode("vn_voice_mode", "open");
  const UdpSocket server = *UdpSocket::Bind({kLocalHost});
  const test::ChatRelay relay({kLocalHost}, server.local());
  const UdpSocket bo = *UdpSocket::Bind({kLocalHost});
  bo.Send(relay.address(), qor::AsBytes("VNRXCOMM" + FromHex("01 01 00 00 02 426F")));
  Engine engine({.in_match = [] { return true; },
                 .player_name = [] { return "Al"; },
                 .master_volume = [] { return 100; },
                 .name_allowed = [](std::string_view) { return true; },
                 .censor = [](std::string_view text) { return std::string(text); }});
  NoteCamera({.first_axis = {1, 0, 0}});
  NoteInWorld(true);
  SetJoinedAddress(FormatAddress(relay.address()));

  // Bo's id is the first that the relay gives, and a voice that comes in has a voice's layout.
  const auto echo = [&] {
    uint8_t buffer[2048];
    while (const auto datagram = bo.Receive(buffer)) {
      std::string bytes(qor::AsText(datagram->bytes));
      if (bytes.size() != 192 || bytes[8] != '\x08') continue;
      bytes.replace(8, 3, FromHex("07 0001"));
      bo.Send(relay.address(), qor::AsBytes(bytes));
    }
  };
  EXPECT_TRUE(test::WaitUntil([&] {
    engine.Step();
    echo();
    return Speaking() == std::vector<std::string>{"Bo"} && audio.HasSounded();
  }));
  EXPECT_GT(relay.players().at(1).voice_frames, 0);
  EXPECT_GT(relay.players().at(2).voice_frames, 0);
  SetJoinedAddress("");
  engine.Step();
}

TEST_F(Chat, WithoutASoundDeviceTheTalkersAreStillNamed) {
  const ScopedSdlHint driver(SDL_HINT_AUDIO_DRIVER, "none");
  NoteCamera({});
  Welcome();
  Relay(FromHex("06 01 0009 00 00 02 426F"));
  for (const char* sequence : {"0001", "0002"}) {
    Relay(FromHex("08 0009") + FromHex(sequence) + std::string(12, '\0') + FromHex("01 00A4") +
          std::string(164, '\0'));
  }
  Step(21ms);
  EXPECT_THAT(Speaking(), ElementsAre("Bo"));
  Step(310ms);
  EXPECT_THAT(Speaking(), ElementsAre());
  EXPECT_EQ(log_.Count("SDL audio did not start"), 1);
}

// A name that a stranger sends reaches the chat and the log without a control character.
TEST_F(Chat, ANameWithControlCharactersIsShownAndLoggedWithBlanks) {
  Welcome();
  Relay(FromHex("04 0009 0001 00 00") + "\5A\x7f\xc2\x9b\x1b" + "\2hi");
  Step();
  EXPECT_EQ(LastLine(), "A   : hi");
  EXPECT_EQ(log_.Count("VN comms: chat all A   : hi"), 1);
}

}  // namespace
}  // namespace varnok::comms
