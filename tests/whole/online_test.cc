// Two players find a dedicated server of the real program in the browser, pass its password, join,
// chat and leave, each in a real program of their own, through real keys and mouse.
#include <gmock/gmock.h>

#include <list>
#include <thread>

#include "qor/base/text.h"
#include "tests/support/hands/hands.h"
#include "tests/support/online/chat_relay.h"
#include "tests/support/online/registry.h"
#include "tests/support/program/program.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/wait.h"
#include "varnok/app/info/version.h"
#include "varnok/online/net/endpoint.h"

namespace {

using test::Hands;
using test::PageLine;
using test::Program;
using testing::HasSubstr;
using testing::Not;

constexpr char kServerName[] = "Harbour";
constexpr char kPassword[] = "abc";
// Rows of the home page and of the pause page.
constexpr float kMenuLeft = 133, kServerBrowserRow = 154, kPauseLeaveRow = 588;
constexpr char kFrameReport[] = "sample: view ";
constexpr char kPadReport[] = "sample: pad ", kNoButtons[] = "sample: pad 00000000 ";

// One player's own installation and run of the program, with the setup done.
class Client {
 public:
  Client(const std::string& name, const test::Registry& registry) : name_(name) {
    // As a start after the setup and after the news of this version leaves it.
    installation_.Replace(
        "bin/user/varnok-settings.txt",
        fmt::format("launcher_setup = done\nplayer_name = {}\nplayer_name_chosen = 1\n"
                    "last_version = {}\n{}",
                    name, varnok::VnVersion(), test::kPlainPicture));
    installation_.Replace("game/sample.txt", "report_view\nreport_pad\n");
    program_.emplace(installation_,
                     std::vector<std::string>{"--log_level=debug",
                                              "--vn_backend_registry=" + registry.address()},
                     std::vector<std::string>{"VN_LOOPBACK_ONLY=1"});
    program_->set_name(name);
    hands_.emplace(*program_, kFrameReport);
  }

  const std::string& name() const { return name_; }
  Program& program() { return *program_; }
  const Hands& hands() const { return *hands_; }
  bool WaitFor(std::string_view text, int times = 1) const {
    return program_->WaitFor(text, times);
  }
  int Count(std::string_view text) const { return program_->Count(text); }
  // The menu's page, as it last said.
  std::string Page() const { return test::LastPage(*program_); }
  // The title reports its view in each frame.
  void WaitForFrames(int frames) const {
    EXPECT_TRUE(test::WaitForFrames(*program_, kFrameReport, frames));
  }

 private:
  std::string name_;
  test::Installation installation_;
  std::optional<Program> program_;
  std::optional<Hands> hands_;
};

class Online : public testing::Test {
 protected:
  Online() {
    registry_.ListAt(relay_.address(), /*official=*/true);
    server_.emplace(server_installation_,
                    std::vector<std::string>{
                        "--server", "--log_level=debug",
                        "--user_data_root=" + server_installation_.user_dir().native(),
                        "--vn_gm_backend=" + registry_.address(),
                        "--vn_gm_listen=" + varnok::FormatAddress(kHost),
                        fmt::format("--vn_gm_name={}", kServerName),
                        fmt::format("--vn_gm_password={}", kPassword), "--vn_gm_listed=true"},
                    std::vector<std::string>{"VN_LOOPBACK_ADDR=" + host_});
    server_->set_name("the server");
  }
  // A failed case shows what the relay and the registry saw; the programs show their own output.
  void TearDown() override {
    if (!HasFailure()) return;
    fmt::print("The relay, which passed {} datagrams to the server and {} to the players:\n{}\n",
               relay_.passed_to_server(), relay_.passed_to_players(), relay_.journal());
    fmt::print("The registry's requests:\n{}\n", registry_.AllRequests());
  }

  void FindsTheServerAndPassesThePassword(Client& client);
  void EntersTheBattle(Client& client);
  // Opens the chat's line, types the text and sends it; `typing_from` is where the program's
  // output stood when the typing began.
  void Types(Client& client, const std::string& text, size_t* typing_from = nullptr);
  void Says(Client& client, const std::string& text);
  void Pauses(Client& client);
  // From the pause page.
  void Leaves(Client& client);

  // Within the limit that CMakeLists.txt gives the case.
  const test::CaseLimit case_limit_{std::chrono::seconds(780)};
  const std::string host_ = test::OwnLoopbackAddress();
  const uint32_t host_address_ = *varnok::ParseIpv4(host_);
  // The registry lists the relay, which carries all but the chat on to the server's own port.
  const varnok::Endpoint kHost{host_address_, 18301};
  test::Registry registry_{host_};
  // The least relay, which answers only the hellos of players that it does not know yet.
  test::ChatRelay relay_{{host_address_, 18300}, kHost, test::ChatRelay::Welcomes::kNewPlayersOnly};
  const test::Installation server_installation_;
  std::optional<Program> server_;
};

void Online::FindsTheServerAndPassesThePassword(Client& client) {
  const Hands& hands = client.hands();
  ASSERT_TRUE(test::WaitForHomePage(client.program()));
  // The game starts behind the menu, and once it reaches its own main menu the menu shows its main
  // menu, which has the same rows as the home page, unless the browser is open already. The list
  // comes from the registry on a thread of the browser's own, and the server is on the first tab.
  ASSERT_TRUE(hands.ActUntil(
      [&] {
        if (client.Page() != "server browser") {
          hands.Click(kMenuLeft, kServerBrowserRow);
          const auto browses = [&] { return client.Page() == "server browser"; };
          if (!test::WaitUntil(browses, test::kPatience)) return;
        }
        hands.Tap({"Return"});
      },
      fmt::format("VN browser: join {}", kServerName)));
  // The knock goes through the relay to the server, whose answer comes back from the address
  // that the list gives. What is typed before the pop-up has asked for text input does not come
  // as text, so a first try can come out wrong, and the player types again.
  ASSERT_TRUE(hands.ActUntil(
      [&] {
        hands.Type(kPassword);
        hands.Tap({"Return"});
      },
      fmt::format("VN join: the password for {} was right", kServerName)));
}

void Online::EntersTheBattle(Client& client) {
  ASSERT_TRUE(client.WaitFor("VN comms: to " + varnok::FormatAddress(relay_.address())));
  ASSERT_TRUE(client.WaitFor("VN comms: in, id "));
  // A on the deploy screen enters the battle.
  ASSERT_TRUE(client.WaitFor("sample: screen deploy"));
  ASSERT_TRUE(client.hands().TapUntil({"space"}, "sample: screen match"));
}

void Online::Types(Client& client, const std::string& text, size_t* typing_from) {
  // T opens the line, and is not typed into it; the line says when it takes what is typed, which
  // is all that comes after T. Typed keys are not dropped, so the line is typed once.
  ASSERT_TRUE(test::OpenTheChatLine(client.hands(), client.program()));
  if (typing_from) *typing_from = client.program().output().size();
  client.hands().Type(text);
  client.hands().Tap({"Return"});
}

void Online::Says(Client& client, const std::string& text) {
  const std::string own_line = fmt::format("VN comms: chat all {}: ", client.name());
  const int said = client.Count(own_line);
  size_t typing_from = 0;
  ASSERT_NO_FATAL_FAILURE(Types(client, text, &typing_from));
  ASSERT_TRUE(client.WaitFor(own_line, said + 1));
  // Until the line comes back from the relay the game saw no button of the typing, such as the
  // B of an e.
  const std::string output = client.program().output();
  const std::string_view typing = std::string_view(output).substr(
      typing_from, output.find(own_line, typing_from) - typing_from);
  EXPECT_EQ(test::Occurrences(typing, kPadReport), test::Occurrences(typing, kNoButtons));
}

void Online::Pauses(Client& client) {
  ASSERT_TRUE(test::ShowThePause(client.hands(), client.program()));
}

void Online::Leaves(Client& client) {
  ASSERT_TRUE(
      test::LeaveThroughThePause(client.hands(), client.program(), kMenuLeft, kPauseLeaveRow));
  ASSERT_TRUE(client.WaitFor(" (left the match)"));
}

TEST_F(Online, TwoPlayersFindTheServerPassThePasswordJoinChatAndLeave) {
  ASSERT_TRUE(server_->WaitFor("VN GM host: listening on " + varnok::FormatAddress(kHost)));
  std::list<Client> clients;
  for (const char* name : {"Ada", "Bea"}) {
    Client& client = clients.emplace_back(name, registry_);
    ASSERT_NO_FATAL_FAILURE(FindsTheServerAndPassesThePassword(client));
    ASSERT_NO_FATAL_FAILURE(EntersTheBattle(client));
  }
  Client &ada = clients.front(), &bea = clients.back();
  for (const char* name : {"Ada", "Bea"}) {
    EXPECT_THAT(server_->output(),
                HasSubstr(fmt::format("VN GM host: password: {} showed the right one", name)));
  }

  ASSERT_NO_FATAL_FAILURE(Says(ada, "hello all"));
  for (Client* client : {&ada, &bea}) {
    EXPECT_TRUE(client->WaitFor("VN comms: chat all Ada: hello all\n"));
  }
  // Names and texts are censored where they are shown.
  ASSERT_NO_FATAL_FAILURE(Says(bea, "crap, hi Ada"));
  for (Client* client : {&ada, &bea}) {
    EXPECT_TRUE(client->WaitFor("VN comms: chat all Bea: ****, hi Ada\n"));
  }
  bea.WaitForFrames(3);
  bea.hands().Look().SaveScreenshot("online_chat");
  // Each message reached the relay twice with one number, and is shown once.
  const std::vector<test::ChatRelay::Chat> chats = relay_.chats();
  ASSERT_EQ(chats.size(), 4u);
  EXPECT_EQ(chats[0].sequence, chats[1].sequence);
  EXPECT_EQ(chats[0].text, "hello all");
  EXPECT_EQ(ada.Count("VN comms: chat all Ada: hello all\n"), 1);

  // A broadcast shows over the pause page too.
  ASSERT_NO_FATAL_FAILURE(Pauses(ada));
  relay_.Broadcast(1, 2, 10, "Back in five minutes");
  for (Client* client : {&ada, &bea}) {
    EXPECT_TRUE(client->WaitFor("VN comms: server broadcast 1 (restart): Back in five minutes"));
  }
  // The banner slides in with the next frames.
  ada.WaitForFrames(15);
  ada.hands().Look().SaveScreenshot("online_broadcast");

  ASSERT_NO_FATAL_FAILURE(Leaves(ada));
  ASSERT_NO_FATAL_FAILURE(Pauses(bea));
  ASSERT_NO_FATAL_FAILURE(Leaves(bea));
  EXPECT_TRUE(test::WaitUntil([&] { return relay_.byes() == 2; }));
  for (Client* client : {&ada, &bea}) EXPECT_EQ(client->program().Close(), 0);
}

// The relay's welcome holds however long it says nothing. When it goes away, beside a server that
// goes on, the player is told that a line did not come back; when it comes back, knowing the player
// no more, it says so, and the chat is in again.
TEST_F(Online, ChatGoesOnThroughAQuietRelayAndOneThatGoesAwayAndComesBack) {
  constexpr char kWelcomed[] = "VN comms: in, id ";
  constexpr char kLost[] = "did not send a text back";
  // The renderer draws the overlay's last whole frame, a present or two behind, and frames come
  // slowly on a loaded machine.
  constexpr int kFramesToShow = 6;
  ASSERT_TRUE(server_->WaitFor("VN GM host: listening on " + varnok::FormatAddress(kHost)));
  Client ada("Ada", registry_);
  ASSERT_NO_FATAL_FAILURE(FindsTheServerAndPassesThePassword(ada));
  ASSERT_NO_FATAL_FAILURE(EntersTheBattle(ada));

  // Longer than any silence after which the relay could have been given up.
  std::this_thread::sleep_for(std::chrono::seconds(25));
  ASSERT_NO_FATAL_FAILURE(Says(ada, "still there?"));
  EXPECT_TRUE(ada.WaitFor("VN comms: chat all Ada: still there?\n"));
  EXPECT_EQ(ada.Count(kWelcomed), 1);
  EXPECT_THAT(relay_.journal(), Not(HasSubstr("left unanswered")));
  ada.WaitForFrames(kFramesToShow);
  ada.hands().Look().SaveScreenshot("online_chat_quiet_relay");

  relay_.GoAway();
  ASSERT_NO_FATAL_FAILURE(Types(ada, "anyone?"));
  ASSERT_TRUE(ada.WaitFor(kLost));
  ada.WaitForFrames(kFramesToShow);
  ada.hands().Look().SaveScreenshot("online_chat_relay_away");
  EXPECT_EQ(ada.Count("VN comms: chat all Ada: anyone?"), 0);

  relay_.ComeBack();
  ASSERT_TRUE(ada.WaitFor(kWelcomed, 2));
  ASSERT_NO_FATAL_FAILURE(Says(ada, "back again"));
  EXPECT_TRUE(ada.WaitFor("VN comms: chat all Ada: back again\n"));
  EXPECT_EQ(ada.Count(kLost), 1);
  ada.WaitForFrames(kFramesToShow);
  ada.hands().Look().SaveScreenshot("online_chat_relay_back");

  ASSERT_NO_FATAL_FAILURE(Pauses(ada));
  ASSERT_NO_FATAL_FAILURE(Leaves(ada));
  EXPECT_EQ(ada.program().Close(), 0);
}

}  // namespace
