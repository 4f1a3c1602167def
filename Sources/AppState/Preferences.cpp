// Typed reading of stored settings, with an answer for every stored value.
#include "Sources/AppState/Preferences.h"

#include <cctype>

namespace preferences {

namespace {
bool equalsIgnoringCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    }
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
} // namespace

// Text counts as true, as a defaults store reads it, when, with surrounding
// white space ignored, it is "true" or "yes" in any mix of letter case, or it
// begins with a digit from 1 to 9 ("1", "2", "7 days"). Everything else is
// false: "false", "no", "0", "01", "-1", "on", the empty text. A settings
// file hands every value back as text, so this is the rule that matters
// after a restart.
bool boolFromText(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (equalsIgnoringCase(text, "true") || equalsIgnoringCase(text, "yes"))
        return true;
    return !text.empty() && text.front() >= '1' && text.front() <= '9';
}

// Booleans as they are; numbers are true when non-zero; text by the rule
// above; lists, dictionaries and values of no known kind are false.
bool boolValue(const std::optional<platform::Value>& stored)
{
    if (!stored)
        return false;
    if (auto b = stored->asBool())
        return *b;
    if (auto d = stored->asDouble())
        return *d != 0.0;
    if (auto* text = stored->asString())
        return boolFromText(*text);
    return false;
}

ModifierKey modifierKeyValue(const std::optional<platform::Value>& stored)
{
    if (stored) {
        if (auto* text = stored->asString()) {
            if (auto key = modifierkey::fromRawValue(*text))
                return *key;
        }
    }
    return ModifierKey::command;
}

bool loadInclusion(platform::SettingsStore& store, const std::string& key)
{
    if (!store.object(key))
        store.setDefault(key, true);
    return boolValue(store.object(key));
}

} // namespace preferences
