#include "store/LegacyKeyNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

// Every label older versions wrote, with the stored name of the key it stands for.
std::vector<std::pair<std::string, std::string>> legacyLabels() {
    std::vector<std::pair<std::string, std::string>> labels;
    for (char c = 'a'; c <= 'z'; ++c) labels.emplace_back(std::string(1, c), std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) labels.emplace_back(std::string(1, c), std::string(1, c));
    for (int n = 0; n <= 9; ++n) labels.emplace_back("NUM " + std::to_string(n), "keypad" + std::to_string(n));
    for (int n = 1; n <= 15; ++n) labels.emplace_back("F" + std::to_string(n), "f" + std::to_string(n));
    const std::vector<std::pair<std::string, std::string>> named{
        {"=", "equal"},        {"-", "minus"},          {"]", "rightBracket"},  {"[", "leftBracket"},
        {"'", "quote"},        {";", "semicolon"},      {",", "comma"},         {"/", "slash"},
        {".", "period"},       {"`", "grave"},          {"\\", "backslash"},    {" ", "space"},
        {"RETURN", "return"},  {"TAB", "tab"},          {"BACKSPACE", "delete"}, {"ESCAPE", "escape"},
        {"ENTER", "keypadEnter"}, {"NUM ENTER", "keypadEnter"}, {"NUM .", "keypadDecimal"},
        {"*", "keypadMultiply"}, {"+", "keypadPlus"},   {"CLEAR", "keypadClear"}, {"NUM /", "keypadDivide"},
        {"NUM -", "keypadMinus"}, {"NUM =", "keypadEquals"}, {"HELP", "help"},  {"HOME", "home"},
        {"PGUP", "pageUp"},    {"DELETE", "forwardDelete"}, {"END", "end"},     {"PGDN", "pageDown"},
        {"LEFT", "leftArrow"}, {"RIGHT", "rightArrow"}, {"DOWN", "downArrow"},  {"UP", "upArrow"},
    };
    labels.insert(labels.end(), named.begin(), named.end());
    return labels;
}

TEST(ConvertLegacyKeyName, everyLabelGivesItsKey) {
    const auto labels = legacyLabels();
    ASSERT_EQ(labels.size(), 96u);
    std::set<std::string> keys;
    for (const auto& [label, key] : labels) {
        EXPECT_EQ(convertLegacyKeyName(label), key) << '"' << label << '"';
        keys.insert(key);
    }
    // Only the two Enter labels share a key.
    EXPECT_EQ(keys.size(), 95u);
}

TEST(ConvertLegacyKeyName, labelsOutsideTheTableGiveTheAKey) {
    for (const char* label : {"return", "Return", "", "F16", "SPACE", "NUM10", "num 3", " RETURN", "A", "ab", "é"})
        EXPECT_EQ(convertLegacyKeyName(label), "a") << '"' << label << '"';
}

} // namespace
} // namespace quillory
