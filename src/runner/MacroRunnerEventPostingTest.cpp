#include "actions/InsertDateAction.h"
#include "core/Text.h"
#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;
using platform::SynthType;

class EventPostingTest : public RunnerTest {
protected:
    // Runs one step as the first of a macro and gives what it posted, without the pointer's return.
    std::vector<platform::SynthEvent> runStep(std::shared_ptr<Action> step, Duration forHowLong = 1s) {
        runner.run(makeMacro({std::move(step)}), false, 1, false);
        loop().advance(forHowLong);
        std::vector<platform::SynthEvent> events;
        for (auto& e : posted())
            if (e.event.type != SynthType::mouseMoved) events.push_back(e.event);
        return events;
    }
};

TEST(ModifierFlags, eachModifierAndTheirUnion) {
    const std::pair<Modifier, std::uint64_t> table[] = {
        {Modifier::capsLock, 0x10000},   {Modifier::shift, 0x20000},        {Modifier::control, 0x40000},
        {Modifier::alt, 0x80000},        {Modifier::command, 0x100000},     {Modifier::fn, 0x800000},
        {Modifier::bothShifts, 0x20006}, {Modifier::bothControls, 0x42001}, {Modifier::bothAlts, 0x80060},
        {Modifier::bothCommands, 0x100018}};
    for (auto [modifier, flags] : table) EXPECT_EQ(modifierEventFlags(modifier), flags) << rawValue(modifier);
    EXPECT_EQ(modifierEventFlags(ModifierSet{Modifier::command, Modifier::shift}), 0x120000u);
    EXPECT_EQ(modifierEventFlags(ModifierSet{}), 0u);
}

TEST(TypedTextEvents, onePairPerCharacterOnKeyThreeWithTheCharactersUnits) {
    struct Case {
        std::string text;
        std::vector<std::size_t> unitsPerCharacter;
    };
    const Case cases[] = {
        {"hello", {1, 1, 1, 1, 1}},
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", {4}}, // thumbs up with a skin tone
        {"e\xCC\x81", {2}},                       // e and a combining acute accent
        {"a\r\nb", {1, 2, 1}},
        {"", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto events = typedTextEvents(c.text);
        ASSERT_EQ(events.size(), 2 * c.unitsPerCharacter.size());
        for (std::size_t i = 0; i < c.unitsPerCharacter.size(); ++i) {
            EXPECT_EQ(events[2 * i].type, SynthType::keyDown);
            EXPECT_EQ(events[2 * i + 1].type, SynthType::keyUp);
            EXPECT_EQ(events[2 * i].keyCode, 3);
            EXPECT_EQ(events[2 * i].unicode.size(), c.unitsPerCharacter[i]);
            EXPECT_EQ(events[2 * i].unicode, events[2 * i + 1].unicode);
            EXPECT_EQ(events[2 * i].flags, 0u);
        }
    }
    EXPECT_EQ(typedTextEvents("hello")[0].unicode, u"h");
}

std::string withMarks(std::size_t marks) {
    std::string text = "a";
    for (std::size_t i = 0; i < marks; ++i) text += "\xCC\x81"; // combining acute accent
    return text;
}

std::vector<std::size_t> codePointsPerKeyDown(const std::vector<platform::SynthEvent>& events) {
    std::vector<std::size_t> counts;
    for (auto& event : events)
        if (event.type == SynthType::keyDown) counts.push_back(text::codePoints(event.unicode).size());
    return counts;
}

TEST(TypedTextEvents, aClusterPastABaseAndThirtyMarksGoesOnInFollowingKeyEvents) {
    struct Case {
        std::size_t marks;
        std::vector<std::size_t> codePoints;
    };
    const Case cases[] = {{30, {31}}, {31, {31, 1}}, {100, {31, 31, 31, 8}}};
    for (auto& [marks, codePoints] : cases) {
        SCOPED_TRACE(marks);
        EXPECT_EQ(codePointsPerKeyDown(typedTextEvents(withMarks(marks) + "b")),
                  [&] { auto all = codePoints; all.push_back(1); return all; }());
    }
}

TEST_F(EventPostingTest, aLongClusterInPiecesIsCutAsTheWholeTextIs) {
    // The cluster crosses pieces and is longer than a chunk's window at first.
    const std::string cluster = withMarks(2'000);
    std::vector<std::string> pieces{"x" + cluster.substr(0, 1'001), cluster.substr(1'001), "yz"};
    auto step = std::make_shared<TypedTextAction>(pieces, 0, notesApp(), notesApp());
    auto events = runStep(step, 60s);
    EXPECT_EQ(events, typedTextEvents("x" + cluster + "yz"));
    EXPECT_EQ(desk.app("com.example.notes").typedText(), "x" + cluster + "yz");
}

TEST_F(EventPostingTest, anAbortStopsAHugeClusterAfterTheKeyEventUnderWay) {
    runner.run(makeMacro({typed(withMarks(500'000))}), false, 1, false);
    loop().advance(1s);
    runner.abort();
    const auto atAbort = posted().size();
    loop().advance(1h);
    // At most the key-up of the pair under way, then the pointer's return.
    EXPECT_LE(posted().size() - atAbort, 2u);
    EXPECT_EQ(posted().back().event.type, SynthType::mouseMoved);
    for (auto& e : posted()) EXPECT_LE(text::codePoints(e.event.unicode).size(), 31u);
    EXPECT_FALSE(runner.isRunning);
}

TEST_F(EventPostingTest, aPendingInterruptHoldsTheTypingStillUntilItsAbort) {
    runner.run(makeMacro({typed(std::string(1'000, 'k'))}), false, 1, false);
    loop().advance(101ms);
    interruptRequested = true;
    const auto atInterrupt = posted().size();
    loop().advance(50ms);
    EXPECT_LE(posted().size() - atInterrupt, 1u);
    EXPECT_EQ(posted().back().event.type, SynthType::keyUp);
    runner.abort();
    interruptRequested = false;
    loop().advance(1s);
    EXPECT_EQ(posted().back().event.type, SynthType::mouseMoved);
    EXPECT_FALSE(runner.isRunning);
}

TEST_F(EventPostingTest, typedTextPostsTwoMillisecondsApart) {
    auto events = runStep(typed("hello"), 19ms);
    EXPECT_EQ(events.size(), 10u);
    EXPECT_THAT(postedTimes(), ElementsAre(0, 2, 4, 6, 8, 10, 12, 14, 16, 18));
    loop().advance(1ms);
    // The last event's pause is over at 20 ms, and only then the pointer returns.
    EXPECT_EQ(posted().back().event.type, SynthType::mouseMoved);
    EXPECT_EQ(desk.app("com.example.notes").typedText(), "hello");
}

TEST_F(EventPostingTest, aTypedTextInPiecesAndChunksTypesEveryCharacterOfTheJoinedText) {
    // Characters that span pieces, and a text long enough for many chunks.
    std::vector<std::string> pieces{"ab", "e", "\xCC\x81", "\xF0\x9F\x91\x8D", "\xF0\x9F\x8F\xBD", ""};
    std::string longPiece;
    for (int i = 0; i < 300; ++i) longPiece += i % 7 == 0 ? "\xC3\xA9" : i % 11 == 0 ? "\xE2\x82\xAC" : "z";
    pieces.push_back(longPiece);
    std::string joined;
    for (auto& piece : pieces) joined += piece;
    auto step = std::make_shared<TypedTextAction>(pieces, 0, notesApp(), notesApp());
    auto events = runStep(step, 10s);
    EXPECT_EQ(events, typedTextEvents(joined));
    EXPECT_EQ(desk.app("com.example.notes").typedText(), joined);
}

TEST_F(EventPostingTest, anAbortStopsALongTextWithNoKeyLeftDown) {
    runner.run(makeMacro({typed(std::string(100'000, 'k'))}), false, 1, false);
    loop().advance(1s);
    runner.abort();
    const auto atAbort = posted().size();
    loop().advance(200ms);
    const auto atStop = posted().size();
    loop().advance(1h);
    EXPECT_EQ(posted().size(), atStop);
    // The key pair under way ends, then the pointer goes back.
    EXPECT_LE(atStop - atAbort, 2u);
    EXPECT_EQ(posted().back().event.type, SynthType::mouseMoved);
    EXPECT_EQ((atStop - 1) % 2, 0u);
    EXPECT_FALSE(runner.isRunning);
}

TEST_F(EventPostingTest, emptyTypedTextPostsNothing) {
    auto events = runStep(typed(""));
    EXPECT_TRUE(events.empty());
    EXPECT_THAT(postedTimes(), ElementsAre(0));
}

TEST_F(EventPostingTest, systemKeystrokeCarriesActiveModifiersDownAndHeldModifiersUp) {
    auto events = runStep(key(KeyboardKey::a, {Modifier::command, Modifier::shift}, {Modifier::shift}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].flags, 0x120000u);
    EXPECT_EQ(events[1].flags, 0x20000u);
    EXPECT_EQ(events[0].keyCode, desk.keyboardLayout().codeForKeyName("a"));
}

TEST_F(EventPostingTest, browserKeystrokeKeyUpHasNoFlags) {
    desk.installApp({.bundleId = "com.google.Chrome", .name = "Chrome", .bundlePath = "/Applications/Chrome.app",
                     .running = true});
    desk.setFrontmost("com.google.Chrome");
    auto step = std::make_shared<BrowserKeystrokeAction>(ExtensionSupportedBrowser::chrome,
                                                         boost::urls::url("https://example.com/"), std::nullopt,
                                                         KeyboardKey::a, ModifierSet{Modifier::control}, nullptr, 0);
    auto events = runStep(step);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].flags, 0x40000u);
    EXPECT_EQ(events[1].flags, 0u);
}

TEST_F(EventPostingTest, onlyTheDesktopsCopyChordWaitsAfterPosting) {
    struct Case {
        platform::ClipboardChords chords;
        ModifierSet modifiers;
        bool waits;
    };
    const Case cases[] = {{platform::commandClipboardChords, {Modifier::command}, true},
                          {platform::commandClipboardChords, {Modifier::command, Modifier::shift}, false},
                          {platform::commandClipboardChords, {Modifier::control}, false},
                          {platform::controlClipboardChords, {Modifier::control}, true},
                          {platform::controlClipboardChords, {Modifier::command}, false}};
    for (auto& [chords, modifiers, waits] : cases) {
        SCOPED_TRACE(joinedRawValues(modifiers) + (chords.copy.modifierFlags == platform::controlModifierFlag ? " on control" : ""));
        desk.keyboardLayout().setClipboardChords(chords);
        auto step = key(KeyboardKey::c, modifiers);
        auto done = runner.waitAfterCopyKeystroke(*step);
        loop().advance(99ms);
        EXPECT_EQ(done.isPending(), waits);
        loop().advance(1ms);
        EXPECT_TRUE(done.isFulfilled());
    }
}

TEST_F(EventPostingTest, insertDateTypesTenMillisecondsApart) {
    auto format = DateFormat({DateFormatPart::rawString("ab")});
    runStep(std::make_shared<InsertDateAction>(format, 0, notesApp(), notesApp()));
    EXPECT_THAT(postedTimes(), ElementsAre(0, 10, 20, 30, 40));
    EXPECT_EQ(desk.app("com.example.notes").typedText(), "ab");
}

TEST_F(EventPostingTest, postEventsTakesTheDelayAfterEveryEvent) {
    auto done = runner.postEvents(typedTextEvents("ab"), 10);
    loop().advance(39ms);
    EXPECT_TRUE(done.isPending());
    loop().advance(1ms);
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_TRUE(runner.postEvents({}, 10).isFulfilled());
}

} // namespace
} // namespace quillory::testing
