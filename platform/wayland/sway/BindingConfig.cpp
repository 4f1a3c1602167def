// Reading key bindings out of a sway configuration: line joining, blocks,
// variables, modes, includes, and sway's modifier names.
#include "platform/wayland/sway/BindingConfig.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>

namespace platform::wayland::sway {

namespace {

// Turns sway configuration text into the key bindings of the default mode, then tells which Tab
// and Escape combinations they occupy. Text is cut into logical lines, has its variables expanded
// and is split into words; Reader puts the words of the enclosing block in front of each line and
// passes the result to handle(), which sets variables, recurses into includes or edits the binding
// list. One Reader serves the whole run, so what an included text sets or binds stays in force for
// the lines after it.
constexpr int maxIncludeDepth = 8;

std::string lower(std::string text)
{
    // std::tolower is defined only for EOF and values an unsigned char can hold, hence the
    // parameter type.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Physical lines joined where one ends in a backslash; comments and blank
// lines dropped.
std::vector<std::string> logicalLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string raw;
    std::string pending;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (!raw.empty() && raw.back() == '\\') {
            raw.pop_back();
            pending += raw;
            continue;
        }
        // The comment test comes after joining, so a comment that ends in a backslash takes the
        // following line with it. Nothing is inserted at the join: the blank between two words
        // must stand before the backslash or at the start of the next line.
        std::string line = trim(pending + raw);
        pending.clear();
        if (line.empty() || line.front() == '#')
            continue;
        lines.push_back(std::move(line));
    }
    // Text whose final line ends in a backslash leaves its words in pending; they still count as a
    // line.
    if (const std::string last = trim(pending); !last.empty() && last.front() != '#')
        lines.push_back(last);
    return lines;
}

// Words split on blanks, quotes keeping blanks inside one word.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            // Inside quotes a backslash escapes only the quote that opened them; before any other
            // character it is kept as it is.
            if (c == '\\' && i + 1 < line.size() && line[i + 1] == quote)
                word += line[++i];
            else if (c == quote)
                quote = 0;
            else
                word += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            // Set at the quote itself, so that "" yields an empty word. Quotes do not end a word
            // either: a "b c"d gives the two words a and b cd.
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        out.push_back(word);
    return out;
}

class Reader {
public:
    explicit Reader(const IncludeReader& includes) : includes_(includes) {}

    void read(const std::string& text, int depth, const std::vector<std::string>& outerBlock)
    {
        const std::vector<std::string> lines = logicalLines(text);
        // Each entry holds all the words in front of a line at that nesting. After `mode "default"
        // {` the top is [mode, default], so an inner `bindsym Mod4+Tab exec foo` reaches handle()
        // as mode default bindsym Mod4+Tab exec foo.
        std::vector<std::vector<std::string>> blocks{outerBlock};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            if (line == "}") {
                // The bottom entry stays even when there is a stray closing brace, because
                // blocks.back() is read for every command.
                if (blocks.size() > 1)
                    blocks.pop_back();
                continue;
            }
            if (line == "{")
                continue; // taken with the line before it
            bool opens = false;
            if (line.back() == '{') {
                opens = true;
                line = trim(line.substr(0, line.size() - 1));
            } else if (i + 1 < lines.size() && lines[i + 1] == "{") {
                opens = true;
            }
            std::vector<std::string> command = blocks.back();
            // Expansion comes before splitting, so a variable whose value contains blanks gives
            // several words.
            for (std::string& w : words(expand(line)))
                command.push_back(std::move(w));
            if (opens) {
                blocks.push_back(command);
                continue;
            }
            handle(command, depth);
        }
    }

    std::vector<KeyBinding> bindings;

private:
    // sway replaces the longest variable name that matches at each '$'.
    std::string expand(const std::string& line) const
    {
        // The name being set is not replaced; its value is.
        const auto setWords = words(line);
        // Without this, a second `set $mod Mod1` after `set $mod Mod4` would become `set Mod4
        // Mod1`, which handle() ignores because the name no longer starts with '$'.
        if (setWords.size() >= 2 && lower(setWords[0]) == "set" && !setWords[1].empty() && setWords[1][0] == '$') {
            const auto at = line.find(setWords[1]);
            const std::size_t valueStart = at + setWords[1].size();
            return line.substr(0, valueStart) + expandFrom(line.substr(valueStart));
        }
        return expandFrom(line);
    }

    std::string expandFrom(const std::string& text) const
    {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '$') {
                const std::string* best = nullptr;
                const std::string* value = nullptr;
                for (const auto& [name, v] : variables_) {
                    // Names are stored with their '$'. With both $m and $mod set, $mod+Tab matches
                    // both and the longer one wins, whatever the map's order.
                    if (text.compare(i, name.size(), name) == 0 && (!best || name.size() > best->size())) {
                        best = &name;
                        value = &v;
                    }
                }
                if (best) {
                    // The value is not scanned again, as its own variables were replaced when it
                    // was set. A '$' that matches no name falls through and is copied unchanged.
                    out += *value;
                    i += best->size();
                    continue;
                }
            }
            out += text[i++];
        }
        return out;
    }

    void handle(std::vector<std::string> command, int depth)
    {
        if (command.empty())
            return;
        const std::string verb = lower(command[0]);
        if (verb == "set" && command.size() >= 3 && !command[1].empty() && command[1][0] == '$') {
            std::string value;
            for (std::size_t k = 2; k < command.size(); ++k)
                value += (k > 2 ? " " : "") + command[k];
            variables_[command[1]] = value;
            return;
        }
        if (verb == "mode") {
            // mode [--pango_markup] <name> <command...>: only "default" counts.
            std::size_t k = 1;
            while (k < command.size() && command[k].rfind("--", 0) == 0)
                ++k;
            if (k >= command.size() || command[k] != "default")
                return;
            // Drops the mode prefix and handles the rest as a plain command: for mode
            // --pango_markup default bindsym ..., k is 2 and three words go. A bare mode default
            // leaves nothing, which the check for an empty command catches.
            command.erase(command.begin(), command.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            handle(std::move(command), depth);
            return;
        }
        if (verb == "include" && command.size() >= 2) {
            // The main text has depth 0, so texts are read down to depth 8 and includes inside
            // those are ignored. This ends the recursion when a file includes itself.
            if (!includes_ || depth >= maxIncludeDepth)
                return;
            std::string pattern;
            for (std::size_t k = 1; k < command.size(); ++k)
                pattern += (k > 1 ? " " : "") + command[k];
            // The included text starts with no outer block, since any mode default prefix has been
            // removed by now and other modes have already returned.
            for (const std::string& text : includes_(pattern))
                read(text, depth + 1, {});
            return;
        }
        const bool bind = verb == "bindsym" || verb == "bindcode";
        const bool unbind = verb == "unbindsym" || verb == "unbindcode";
        if (!bind && !unbind)
            return;
        std::size_t k = 1;
        while (k < command.size() && command[k].rfind("--", 0) == 0)
            ++k;
        if (k >= command.size())
            return;
        auto binding = parseCombination(command[k], verb.find("code") != std::string::npos);
        if (!binding)
            return;
        // A later binding replaces an earlier one for the same combination, and an unbind is this
        // removal with nothing added. A keycode and a keysym binding never replace each other,
        // even if they mean the same key.
        std::erase_if(bindings, [&](const KeyBinding& b) {
            return b.modifiers == binding->modifiers && b.keys == binding->keys && b.byCode == binding->byCode;
        });
        if (!bind)
            return;
        binding->runsQuorvex = runsQuorvexTrigger({command.begin() + static_cast<std::ptrdiff_t>(k) + 1, command.end()});
        bindings.push_back(*binding);
    }

    // `exec quorvex --next`, `exec /usr/local/bin/quorvex --previous`,
    // `exec "quorvex --next"`: sway hands exec's words to the shell joined.
    static bool runsQuorvexTrigger(const std::vector<std::string>& command)
    {
        std::string joined;
        for (const std::string& w : command)
            joined += w + " ";
        // Splitting the joined text again makes `exec "quorvex --next"`, which arrives as two
        // words, into three, the same as the unquoted form.
        std::vector<std::string> parts = words(joined);
        if (parts.empty() || lower(parts.front()) != "exec")
            return false;
        parts.erase(parts.begin());
        if (!parts.empty() && parts.front() == "--no-startup-id")
            parts.erase(parts.begin());
        // Exactly a program and one option must remain; a command with further arguments is not
        // counted as a trigger.
        if (parts.size() != 2)
            return false;
        const std::string& program = parts[0];
        const auto slash = program.rfind('/');
        const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
        return name == "quorvex" && (parts[1] == "--next" || parts[1] == "--previous");
    }

    // Mod4+Shift+Tab becomes the mod4 and shift bits with the single key "tab". A combination with
    // an empty part, as in Mod4++a, or with modifiers alone gives nullopt, and handle() then skips
    // the line.
    static std::optional<KeyBinding> parseCombination(const std::string& text, bool byCode)
    {
        KeyBinding binding;
        binding.byCode = byCode;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, '+')) {
            if (part.empty())
                return std::nullopt;
            if (const std::uint32_t bit = modifierBit(part))
                binding.modifiers |= bit;
            else
                binding.keys.push_back(lower(part));
        }
        if (binding.keys.empty())
            return std::nullopt;
        // Sorted so that a+b and b+a compare equal when handle() looks for a binding to replace.
        std::sort(binding.keys.begin(), binding.keys.end());
        return binding;
    }

    // Only a reference: the callable must outlive the Reader, as it does within
    // defaultModeBindings().
    const IncludeReader& includes_;
    std::map<std::string, std::string> variables_;
};

bool isTab(const KeyBinding& binding, bool allowLeftTab)
{
    if (binding.keys.size() != 1)
        return false;
    const std::string& key = binding.keys.front();
    // A bound keycode is judged on the usual evdev keymap, where 23 is Tab.
    if (binding.byCode && key == "23")
        return true;
    return key == "tab" || (allowLeftTab && key == "iso_left_tab");
}

} // namespace

// Zero means "not a modifier", and parseCombination() then takes the part as a key. Case is
// ignored, and aliases such as alt and mod1 share one bit, so either spelling matches the other.
std::uint32_t modifierBit(const std::string& name)
{
    static const std::map<std::string, std::uint32_t> names{
        {"shift", modbit::shift}, {"lock", modbit::lock}, {"control", modbit::ctrl}, {"ctrl", modbit::ctrl},
        {"mod1", modbit::mod1},   {"alt", modbit::mod1},  {"mod2", modbit::mod2},    {"mod3", modbit::mod3},
        {"mod4", modbit::mod4},   {"mod5", modbit::mod5},
    };
    const auto it = names.find(lower(name));
    return it == names.end() ? 0 : it->second;
}

std::vector<KeyBinding> defaultModeBindings(const std::string& config, const IncludeReader& includes)
{
    Reader reader(includes);
    reader.read(config, 0, {});
    return reader.bindings;
}

// Modifiers must match exactly: for mod4, a binding on Mod4+Ctrl+Tab takes nothing. Bindings that
// run quorvex itself are reported in the user fields, apart from foreign ones.
TabCombinations takenTabCombinations(const std::vector<KeyBinding>& bindings, std::uint32_t modifier)
{
    TabCombinations taken;
    for (const KeyBinding& b : bindings) {
        // Shift+Tab reaches sway as ISO_Left_Tab with Shift used up, and as
        // Tab with Shift held: either form catches our previous-binding.
        if (b.modifiers == modifier && isTab(b, false))
            (b.runsQuorvex ? taken.userNext : taken.next) = true;
        // For mod4, both Mod4+Shift+Tab and Mod4+ISO_Left_Tab count as previous; the last test
        // keeps plain Mod4+Tab, already handled as next, out of it.
        if ((b.modifiers == (modifier | modbit::shift) && isTab(b, true))
            || (b.modifiers == modifier && isTab(b, true) && !isTab(b, false)))
            (b.runsQuorvex ? taken.userPrevious : taken.previous) = true;
        if (b.modifiers == modifier && b.keys.size() == 1
            && (b.keys.front() == "escape" || (b.byCode && b.keys.front() == "9")))
            taken.escape = true;
    }
    return taken;
}

} // namespace platform::wayland::sway
