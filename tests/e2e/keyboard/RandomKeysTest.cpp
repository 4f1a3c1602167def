// Random sequences of the modifier, Tab, Shift, Escape, Ctrl and an ordinary
// key, with keymap changes mixed in, typed through XTEST at the real program
// from a fixed seed. After every round the keyboard is free, no panel is on
// screen, Quorvex is alive, and the focused application got exactly the keys
// that were not part of a session: what it gets for each key without
// Quorvex running, learnt first.
#include "tests/e2e/keyboard/Recorder.h"
#include "tests/e2e/keyboard/Keymap.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::vector<std::string> modifiers = {"Super_L", "Shift_L", "Control_L"};
const std::vector<std::string> keys = {"Super_L", "Tab", "Shift_L", "Escape", "Control_L", "a"};
const char* const shownLine = "\u2705 Setting isSwitcherVisible = true";
const char* const noWindowsLine = "\u26A0\uFE0F No windows found!";

int fromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class RandomKeys : public ::testing::Test {
protected:
    // The set of held modifiers as a key into the table of learnt bytes.
    std::string held() const
    {
        std::string out;
        for (const auto& m : modifiers)
            out += down.count(m) ? m + "+" : "";
        return out;
    }

    // What the recorder gets for `key` under every combination of modifiers,
    // with nothing between it and the keyboard.
    void learn()
    {
        std::string before = recorder.text();
        for (int mask = 0; mask < 8; ++mask) {
            for (const std::string& key : {std::string("Tab"), std::string("Escape"), std::string("a")}) {
                for (int m = 0; m < 3; ++m) {
                    if (mask & (1 << m))
                        press(modifiers[m]);
                }
                const std::string combo = held();
                session.tap(key);
                for (int m = 2; m >= 0; --m) {
                    if (mask & (1 << m))
                        release(modifiers[m]);
                }
                // A marker no combination produces ends each sample.
                session.tap("z");
                std::string got;
                ASSERT_TRUE(e2e::XSession::waitFor([&] {
                    got = recorder.text();
                    return got.size() > before.size() && got.back() == 'z';
                })) << combo << key;
                bytes[combo + key] = got.substr(before.size(), got.size() - before.size() - 1);
                before = got;
            }
        }
        expected = before;
    }

    void press(const std::string& key)
    {
        session.keyDown(key);
        down.insert(key);
    }

    void release(const std::string& key)
    {
        session.keyUp(key);
        down.erase(key);
    }

    bool panelMapped() { return session.findViewable("quorvex-switcher").has_value(); }

    std::size_t sessionsOpened() const
    {
        const std::string out = quorvex.output();
        return occurrences(out, shownLine) + occurrences(out, noWindowsLine);
    }

    // A keymap change like those input tools make: a spare keycode gets a
    // keysym, or loses it; every other round it is a second Tab key, which
    // changes the keys Quorvex grabs.
    void changeKeymap(int round)
    {
        xcb_connection_t* c = session.connection();
        if (!spare) {
            const tapfixture::Keymap map = tapfixture::readKeymap(session);
            per = map.per;
            spare = tapfixture::spareKeycode(map);
            ASSERT_NE(spare, 0) << "no spare keycode";
        }
        spareSet = !spareSet;
        std::vector<xcb_keysym_t> syms(static_cast<std::size_t>(per), 0);
        if (spareSet)
            syms[0] = round % 2 ? 0xff09 /* Tab */ : 0xffc6 /* F9 */;
        xcb_change_keyboard_mapping(c, 1, spare, static_cast<std::uint8_t>(per), syms.data());
        session.sync();
    }

    e2e::XSession session;
    e2e::Recorder recorder;
    e2e::Process quorvex;
    std::set<std::string> down;
    std::map<std::string, std::string> bytes;
    std::string expected;
    xcb_keycode_t spare = 0;
    int per = 0;
    bool spareSet = false;
};

TEST_F(RandomKeys, EveryKeyBelongsToASessionOrReachesTheApplicationNeverBoth)
{
    const int rounds = fromEnvironment("QUORVEX_RANDOM_KEY_ROUNDS", 300);
    const unsigned seed = static_cast<unsigned>(fromEnvironment("QUORVEX_RANDOM_KEY_SEED", 20261217));
    ASSERT_TRUE(recorder.open(session));
    learn();
    ASSERT_FALSE(HasFatalFailure());

    quorvex = session.spawn({QUORVEX_BINARY}, {"QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(e2e::XSession::waitFor([&] { return quorvex.output().find("[Quorvex] Event tap active") != std::string::npos; }))
        << quorvex.output();

    std::mt19937 random(seed);
    bool active = false;
    std::string log;
    int sessions = 0, keymapChanges = 0;
    for (int round = 0; round < rounds; ++round) {
        log.clear();
        const int steps = 1 + static_cast<int>(random() % 10);
        for (int step = 0; step < steps; ++step) {
            if (random() % 12 == 0) {
                changeKeymap(round);
                ++keymapChanges;
                log += "keymap ";
                continue;
            }
            const std::string key = keys[random() % keys.size()];
            const bool isModifier = key == "Super_L" || key == "Shift_L" || key == "Control_L";
            if (down.count(key)) {
                release(key);
                log += "-" + key + " ";
                if (key == "Super_L" && active) {
                    active = false;
                    ASSERT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); }))
                        << "round " << round << ": " << log;
                }
                continue;
            }
            const std::string combo = held();
            const std::size_t opened = sessionsOpened();
            press(key);
            log += "+" + key + " ";
            if (!isModifier) {
                // Ordinary keys go straight up again, as typing does.
                release(key);
            }
            if (isModifier)
                continue;
            if (active) {
                if (key == "Escape") {
                    active = false;
                    ASSERT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); }))
                        << "round " << round << ": " << log;
                }
                continue;
            }
            // Only the exact combination Quorvex grabs opens a session.
            if (key == "Tab" && down.count("Super_L") && !down.count("Control_L")) {
                active = true;
                ++sessions;
                ASSERT_TRUE(e2e::XSession::waitFor([&] { return sessionsOpened() > opened; }))
                    << "round " << round << ": " << log << "\n" << quorvex.output();
                continue;
            }
            expected += bytes[combo + key];
        }
        // Every key up at the end of a round.
        for (const std::string& m : {std::string("Control_L"), std::string("Shift_L"), std::string("Super_L")}) {
            if (down.count(m)) {
                release(m);
                log += "-" + m + " ";
            }
        }
        active = false;

        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed) + ": " + log);
        ASSERT_TRUE(e2e::XSession::waitFor([&] { return session.keyboardGrabbable(); })) << "the keyboard stayed grabbed";
        std::string got;
        ASSERT_TRUE(recorder.holds(expected, got)) << "expected:\n" << ::testing::PrintToString(expected)
                                                   << "\ngot:\n" << ::testing::PrintToString(got);
        ASSERT_TRUE(e2e::XSession::waitFor([&] { return !panelMapped(); }, 3s)) << "a panel stayed on screen";
        ASSERT_TRUE(quorvex.running()) << quorvex.output();
    }
    std::printf("%d rounds from seed %u: %d sessions, %zu bytes to the application, %d keymap changes\n", rounds,
                seed, sessions, expected.size(), keymapChanges);
    // A sequence that never opened a session, or never let a key through,
    // would prove nothing.
    EXPECT_GT(sessions, rounds / 10);
    EXPECT_GT(expected.size(), static_cast<std::size_t>(rounds / 10));
    quorvex.kill(SIGTERM);
    EXPECT_EQ(quorvex.wait(10s), 0);
}

} // namespace
