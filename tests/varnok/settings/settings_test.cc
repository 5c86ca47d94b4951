/*
 * Takes the settings file through its life in a temporary folder: loose reading, sorted writing, a
 * kill in the middle of a save, the climb from an old format, and the start that carries saved
 * values into flags. An entry "cvar.x" belongs to the flag "x", which may register before or after
 * the file is read. Flags are shared by the whole process, so tests hold them in scoped objects or
 * set them anew, while the folder and the log belong to one test. The last tests settle the
 * player's id and name, the latter with a local registry that answers or stays silent.
 */
#include "varnok/settings/settings.h"

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "tests/support/log_capture.h"
#include "tests/support/online/registry.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"
#include "varnok/guest/identity.h"
#include "varnok/settings/frame_rates.h"
#include "varnok/settings/migrations.h"
#include "varnok/settings/saved_flags.h"
#include "varnok/settings/soldier_name.h"
#include "varnok/settings/startup.h"
#include "varnok/settings/upscaler.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using qor::cvar::GetFlagByName;
using testing::ElementsAre;

class SettingsTest : public testing::Test {
 protected:
  Settings Loaded() const { return Settings::Of(dir.path()); }
  void Write(std::string_view text) const { dir.Write(kSettingsFileName, text); }

  test::TempDir dir;
  test::LogCapture log;
};

// Stands in for a flag of the renderer, when that is not linked. Its storage lives on after it, as
// the program's own flags' do: a text flag never frees its value.
class RendererFlag {
 public:
  // The name is known only while this object lives; after that, a lookup finds no such flag.
  explicit RendererFlag(const char* name) : registrar_(NewFlag(), name, "", "") {}

 private:
  static qor::cvar::Flag<std::string>& NewFlag() {
    // The vector is never destroyed, not even at exit. It holds pointers, so a reference handed
    // out earlier stays valid when the vector grows.
    static auto* const flags = new std::vector<std::unique_ptr<qor::cvar::Flag<std::string>>>;
    return *flags->emplace_back(std::make_unique<qor::cvar::Flag<std::string>>(""));
  }

  qor::cvar::FlagRegistrar registrar_;
};

TEST_F(SettingsTest, ReadsLooselyAndWritesOneLineAnEntry) {
  // The comment and "junk", which has no equals sign, are dropped. The later "b" wins over the
  // first, and its line splits at the first equals sign only, so the value is "x=y". An empty key
  // is an entry like the others.
  Write("# a = 1\r\n\tb = 1\r\njunk\nb= x=y \r\n=empty key\nc =\n");
  Settings settings = Loaded();
  EXPECT_EQ(settings.Get("c", "fallback"), "");
  // The line break in the value becomes a blank. Written as it is, it would start a second line,
  // which the next load would take for a setting of its own.
  ASSERT_TRUE(settings.Store("name", "x\ncvar.vn_update_feed = y"));
  EXPECT_EQ(dir.Read(kSettingsFileName),
            "# Varnok PC settings (our menu)\n = empty key\nb = x=y\nc = \nname = x "
            "cvar.vn_update_feed = y\n");
  EXPECT_EQ(fs::status(settings.file).permissions(), fs::perms(0600));
}

TEST(LeadingNumber, ReadsAsStrtodDoesAndZeroForWhatIsNotFinite) {
  for (const char* text :
       {"",      "abc",    " 12.5x",  "\t\n-3", "+7",   "+-5",      "++5",     "-+5",
        " +.5",  "5.",     "-.25e-2", "1e5",    "1e",   "-0",       "0x10",    "-0X1p4",
        "1e999", "-1e999", "1e-400",  "nan",    "-inf", "infinity", "2.000000"}) {
    // The C library is the yardstick: "0x10" gives 16 and "+-5" gives 0. Only results that are not
    // finite differ, as "1e999", which is infinity there and 0 here.
    const double expected = std::strtod(text, nullptr);
    EXPECT_EQ(LeadingNumber(text), std::isfinite(expected) ? expected : 0) << text;
  }
}

TEST_F(SettingsTest, SavedFlagsFollowTheStoreAndTheFlags) {
  Settings settings(dir / kSettingsFileName);
  SavedFlags flags(settings);
  // Neither the store nor a flag knows the name yet. The same object is asked throughout, so it
  // must notice a flag that comes or goes later and an entry that is set or erased.
  EXPECT_EQ(flags.Get("test_saved_late"), "");
  {
    const RendererFlag late("test_saved_late");
    EXPECT_EQ(flags.Get("test_saved_late"), "");
    qor::cvar::SetFlagByName("test_saved_late", "flag");
    EXPECT_EQ(flags.Get("test_saved_late"), "flag");
    settings.Set("cvar.test_saved_late", "saved");
    EXPECT_EQ(flags.Get("test_saved_late"), "saved");
    // An empty saved value counts as none, and the flag's own value shows again.
    settings.Set("cvar.test_saved_late", "");
    EXPECT_EQ(flags.Get("test_saved_late"), "flag");
    settings.Set("cvar.test_saved_late", "again");
    settings.Erase("cvar.test_saved_late");
    EXPECT_EQ(flags.Get("test_saved_late"), "flag");
  }
  EXPECT_EQ(flags.Get("test_saved_late"), "");
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsLeftAlone) {
  // A link to itself cannot be opened by any user, while file permissions would not stop a test
  // that runs as root.
  fs::create_symlink(kSettingsFileName, dir / kSettingsFileName);
  // Saving here would put a file with next to nothing in it over one whose contents are unknown,
  // so both ways of writing refuse. Two loads log the trouble once.
  EXPECT_FALSE(Loaded().Store("a", "1"));
  EXPECT_FALSE(Loaded().Save());
  EXPECT_TRUE(fs::is_symlink(dir / kSettingsFileName));
  EXPECT_EQ(log.Count("cannot be read"), 1);
}

TEST_F(SettingsTest, AProcessKilledWhileSavingLeavesAWholeFile) {
  Settings settings(dir / kSettingsFileName);
  // Many entries make a save take longer, so that more of the kills land inside one.
  for (int i = 0; i < 2000; ++i) settings.Set(fmt::format("stat.event_{:04}", i), "12,3456");
  ASSERT_TRUE(settings.Save());
  const std::string whole = dir.Read(kSettingsFileName);
  // The delay grows from 0.5 ms in round 0 to 8.2 ms in round 11, to hit different points of a
  // save.
  for (int round = 0; round < 12; ++round) {
    const pid_t saver = fork();
    ASSERT_NE(saver, -1);
    // The child saves until it is killed and so never returns into the test framework, where it
    // would go on as a second run of the tests.
    if (saver == 0) {
      while (true) settings.Save();
    }
    // Wherever the kill lands, the file is the last whole save.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 700 * round));
    kill(saver, SIGKILL);
    // The child must be gone before the file is read, or a last write could still be under way.
    waitpid(saver, nullptr, 0);
    EXPECT_EQ(dir.Read(kSettingsFileName), whole) << "killed in round " << round;
  }
}

TEST_F(SettingsTest, AnOldFileClimbsTheWholeLadderInOneStart) {
  Write(
      "install_defaults=1\nfullscreen=on\nfullscreen_mode=1920x1080@144\ncvar.native_gi_distance="
      "4\n"
      "cvar.vn_performance_metrics=fps\ncvar.prismark_resolution_scale=1\ncvar.vn_invert_rs_y="
      "on\n");
  Settings settings = Loaded();
  // The three run in this order on one object. The old file says 1 for install_defaults and ends
  // at 5, and the single inverted look setting turns into one flip value for each of four schemes.
  MigrateOldSettings(settings);
  WriteNewInstallDefaults(settings);
  MigrateInvert041(settings);
  // The whole file is compared, so an entry left behind or added by mistake fails too. The test
  // itself never saves: what is on disk was written by the steps.
  EXPECT_EQ(dir.Read(kSettingsFileName), R"(# Varnok PC settings (our menu)
cvar.native_gi_distance = 3
cvar.prismark_scaling = fsr
cvar.vn_invert_rs_y = false
cvar.vn_mouse_invert_y_vehicle = false
cvar.vn_performance_metrics = off
cvar.vn_upscaler_mode = performance
fullscreen = on
fullscreen_mode = desktop
game.GstInput.Scheme1FlipY = 1
game.GstInput.Scheme2FlipY = 1
game.GstInput.Scheme3FlipY = 0
game.GstInput.Scheme4FlipY = 1
gi_full_capped = 1
install_defaults = 5
settings_041_invert = 1
)");
}

TEST_F(SettingsTest, ANewInstallsDefaultsReachFlagsThatRegisterLater) {
  // There is no launcher_setup line here, unlike in the tests below, so the new install's defaults
  // are written.
  Write("cvar.vn_temporal = dlss\ncvar.registered_later = 7\n");
  ApplyStartupDisplaySettings(dir.path());
  EXPECT_EQ(Loaded().values().size(), 26);
  EXPECT_EQ(GetFlagByName("fullscreen"), "true");
  EXPECT_EQ(GetFlagByName("vn_temporal"), "off");
  // The saved 7 had no flag to go to at the start. It is kept until the flag registers and is
  // given to it then.
  const RendererFlag later("registered_later");
  EXPECT_EQ(GetFlagByName("registered_later"), "7");
}

TEST_F(SettingsTest, TheRenderersOwnTemporalUpscalerStaysAcrossStarts) {
  const RendererFlag antialiasing("prismark_antialiasing");
  // Flags outlast a start within one process, so the second pass begins with what the first one
  // left.
  for (int start = 0; start < 2; ++start) {
    Write("launcher_setup = done\ncvar.vn_temporal = taa\ntemporal_support = ,taa,\n");
    ApplyStartupDisplaySettings(dir.path());
    EXPECT_EQ(GetFlagByName("vn_temporal"), "taa");
    EXPECT_EQ(GetFlagByName("prismark_antialiasing"), "taa");
  }
  EXPECT_FALSE(log.Has("does not run on this GPU"));
}

TEST_F(SettingsTest, GrassIsOnAtEveryStartWhateverWasSaved) {
  const RendererFlag grass("native_grass");
  for (const char* saved : {"", "cvar.native_grass = false\n", "cvar.native_grass = true\n"}) {
    // Set to false first, so that a true seen afterwards comes from this start and not from the
    // pass before.
    qor::cvar::SetFlagByName("native_grass", "false");
    Write(std::string("launcher_setup = done\n") + saved);
    ApplyStartupDisplaySettings(dir.path());
    EXPECT_EQ(GetFlagByName("native_grass"), "true") << saved;
  }
}

TEST_F(SettingsTest, UpscalerChoicesBecomeTheRenderersFlags) {
  const RendererFlag flags[] = {
      RendererFlag("prismark_antialiasing"), RendererFlag("prismark_scaling"),
      RendererFlag("prismark_upscale_ratio"), RendererFlag("prismark_sharpness")};
  // The expected text lists antialiasing, scaling, upscale ratio and sharpness. With no NIS
  // support, "nis" falls back to "fsr". 200 percent gives 0.67, which is 100 / 150, and 100.4
  // gives the same 0.00 as 100.
  const struct {
    const char *temporal, *post_aa, *scaling, *percent, *expected;
  } cases[] = {
      {"dlss", "off", "fsr", "100", "dlaa bilinear 0.00 0.0"},
      {"taa", "off", "fsr", "100", "taa bilinear 0.00 0.5"},
      {"off", "smaa_high", "nis", "100", "smaa_high fsr 1.50 -1.0"},
      {"off", "msaa", "bilinear", "200", "fxaa bilinear 0.67 0.5"},
      {"off", "off", "bilinear", "100.4", "off bilinear 0.00 0.5"},
  };
  // This value reaches the renderer only in the rows that come out as taa, fxaa or off; dlaa and
  // fsr get sharpness values of their own.
  SetPlainSharpness("0.5");
  for (const auto& c : cases) {
    const test::ScopedFlag temporal("vn_temporal", c.temporal), post_aa("vn_post_aa", c.post_aa),
        scaling("prismark_scaling", c.scaling), percent("vn_render_scale", c.percent);
    ApplyUpscaler(/*log=*/false, /*nis_support=*/"0");
    EXPECT_EQ(fmt::format("{} {} {:.2f} {:.1f}", GetFlagByName("prismark_antialiasing"),
                          GetFlagByName("prismark_scaling"),
                          qor::cvar::Query<double>("prismark_upscale_ratio"),
                          qor::cvar::Query<double>("prismark_sharpness")),
              c.expected);
  }
  // 3840 / 1.5 = 2560 and 2160 / 1.5 = 1440.
  EXPECT_EQ(DrawnSizeFor(3840, 2160, 1.5), std::pair(2560, 1440));
}

TEST(FrameRates, FollowTheScreenAndALimitOutsideTheGame) {
  EXPECT_THAT(RatesOffered(60, 0), ElementsAre("30", "60", "unlimited"));
  // A limit of 75 takes away the rates above it and "unlimited" as well.
  EXPECT_THAT(RatesOffered(144, 75), ElementsAre("30", "60"));
  // A saved rate that is not on offer drops to the next lower one, here 120. "unlimited" under a
  // limit becomes the highest rate left, and text that is no rate the lowest.
  EXPECT_EQ(RateInForce("144", RatesOffered(144, 0)), "120");
  EXPECT_EQ(RateInForce("unlimited", RatesOffered(144, 100)), "90");
  EXPECT_EQ(RateInForce("junk", RatesOffered(0, 0)), "30");
}

TEST_F(SettingsTest, AStoredIdIsKeptOnlyWhenItIsWhollyHexadecimalAndNotZero) {
  const test::ScopedFlag offline("vn_online_host", "");
  // Parsing alone would not do: strtoul reads "-1" as 0xFFFFFFFF and stops at the G of "12G45678"
  // without an error. An id that is kept stays in the file as written, small letters included.
  const struct {
    const char* stored;
    std::optional<uint32_t> kept;
  } cases[] = {{"0000002A", 0x2A},         {"ffffffff", 0xFFFFFFFF}, {"12G45678", std::nullopt},
               {"00000000", std::nullopt}, {"-1", std::nullopt},     {"", std::nullopt}};
  for (const auto& c : cases) {
    Write(fmt::format("player_name = Ada\nplayer_id = {}\n", c.stored));
    ApplyPlayerIdentity(dir.path());
    const std::string id = Loaded().Get("player_id");
    if (c.kept) {
      EXPECT_EQ(PlayerId(), *c.kept) << c.stored;
      EXPECT_EQ(id, c.stored);
    } else {
      // The new id must be in the file as well as in memory, or the next start would make another
      // one.
      EXPECT_THAT(id, testing::MatchesRegex("[0-9A-F]{8}")) << c.stored;
      EXPECT_EQ(fmt::format("{:08X}", PlayerId()), id);
      EXPECT_NE(PlayerId(), 0u);
    }
  }
}

TEST_F(SettingsTest, TheIdentityIsKeptAndANameFromTheRegistryHoldsForOneRun) {
  // The only copy on this machine, whose id online is the stored one.
  const test::ScopedEnv one_copy("VN_LOOPBACK_ADDR", std::nullopt);
  test::Registry registry;
  const test::ScopedFlag address("vn_backend_registry", registry.address());
  // Neither value can be kept: the name is refused and a "Soldier" with four digits takes its
  // place, and the id is replaced by a new one.
  Write("player_name = x1488\nplayer_id = junk\n");
  ApplyPlayerIdentity(dir.path());
  // Ends the check that the line before began, so the name, the log and the requests are settled
  // when they are read.
  FinishNameCheck();
  const std::string file = dir.Read(kSettingsFileName), name = PlayerName();
  EXPECT_THAT(name, testing::MatchesRegex("Soldier[1-9][0-9]{3}"));
  EXPECT_EQ(Loaded().Get("player_name_refused"), "1");
  EXPECT_TRUE(log.Has(name + " is free online"));
  // The request carries the new id from the file, not the "junk" that was there before.
  EXPECT_THAT(registry.Requests("name"),
              ElementsAre(fmt::format(R"({{"op": "name", "name": "{}", "id": "{}"}})", name,
                                      Loaded().Get("player_id"))));

  registry.Answer("name", R"({"name": "Other"})");
  ApplyPlayerIdentity(dir.path());
  FinishNameCheck();
  EXPECT_EQ(PlayerName(), "Other");
  // The registry's name is not written down, so the next start asks again with the player's own.
  EXPECT_EQ(dir.Read(kSettingsFileName), file);

  // A registry that never answers must not keep anyone from playing: the chosen name stands.
  registry.SetFault(test::Registry::Fault::kSilent);
  NameChosen("Ada");
  EXPECT_TRUE(PollNameCheck(/*force=*/true));
  EXPECT_TRUE(log.Has("did not answer in 3 s; playing as Ada"));
}

}  // namespace
}  // namespace varnok
