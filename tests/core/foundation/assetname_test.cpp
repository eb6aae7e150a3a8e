// Asset names: the flags after "?", their splitting, joining, adding and removing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/foundation/tassetname.h"

using namespace LF50;

namespace {

// The set is walked in its own order and holds no duplicates, so the vector can be compared
// directly with a list written in sorted order.
std::vector<std::string> Strings(const std::set<TString>& flags)
{
    std::vector<std::string> result;
    for (const TString& flag : flags)
        result.emplace_back(flag.CStr());
    return result;
}

TEST(AssetNameTest, StripFlagsCutsAtTheFirstQuestionMark)
{
    EXPECT_STREQ(AssetNameStripFlags("images/door.png?alpha,slow").CStr(), "images/door.png");
    EXPECT_STREQ(AssetNameStripFlags("a?b?c").CStr(), "a");
    EXPECT_STREQ(AssetNameStripFlags("images/door.png").CStr(), "images/door.png");
    EXPECT_STREQ(AssetNameStripFlags("?x").CStr(), "");
}

TEST(AssetNameTest, FlagsAreTheSortedPiecesAfterTheFirstQuestionMark)
{
    struct Case {
        const char* name;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"a", {}},
        {"a?", {}},
        {"a?b", {"b"}},
        {"a?c,b,a", {"a", "b", "c"}},
        {"a?b,b", {"b"}},
        {"a?b?c", {"b", "c"}},       // "?" separates too
        {"a?b,,c", {"", "b", "c"}},  // an empty piece between two separators is a flag
        {"a?,b", {"", "b"}},
        {"a?b,", {"b"}},             // but not at the very end
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strings(AssetNameFlags(c.name)), c.flags) << c.name;
}

TEST(AssetNameTest, JoinGivesQuestionMarkAndSortedFlagsOrNothing)
{
    // No flags must give an empty text rather than a lone "?", so that a bare name followed by the
    // joined flags stays the bare name.
    EXPECT_STREQ(AssetNameJoinFlags({}).CStr(), "");
    EXPECT_STREQ(AssetNameJoinFlags({"slow", "alpha"}).CStr(), "?alpha,slow");
    EXPECT_STREQ(AssetNameJoinFlags({"x"}).CStr(), "?x");
}

TEST(AssetNameTest, AddAndRemoveFlags)
{
    struct Case {
        bool add;
        const char* name;
        const char* flags;
        const char* expected;
    };
    // Adding forms the union of both lists: "a?b,a" with "c,a" gives the set a, b, c, hence
    // "a?a,b,c" with a only once. Removing the last flag also removes the "?", and removing a flag
    // the name does not have leaves the name as it was.
    const Case cases[] = {
        {true, "a?b,a", "c,a", "a?a,b,c"},
        {true, "a", "c", "a?c"},
        {true, "a", "", "a"},
        {true, "dir/x.png?slow", "alpha", "dir/x.png?alpha,slow"},
        {false, "a?b,c", "b", "a?c"},
        {false, "a?b", "b", "a"},
        {false, "a?b", "z", "a?b"},
        {false, "a?c,b,a", "a,c", "a?b"},
    };
    // The flags are passed without a leading "?", unlike the text that joining returns. An empty
    // list adds nothing, not an empty flag.
    for (const Case& c : cases) {
        const TString result = c.add ? AssetNameAddFlags(c.name, c.flags) : AssetNameRemoveFlags(c.name, c.flags);
        EXPECT_STREQ(result.CStr(), c.expected) << (c.add ? "add " : "remove ") << c.name << " / " << c.flags;
    }
}

} // namespace
