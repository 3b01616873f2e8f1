// The MS-NRBF reader on streams it must accept and on streams it must
// refuse without harm.
#include <gtest/gtest.h>

#include <random>

#include "platform/nrbf/nrbf.h"
#include "profile/corvalix_config_data.h"
#include "profile_fixture.h"

namespace domino::testing {
namespace {

// These tests build NRBF streams byte by byte with the chained Bytes helper, pass them to
// nrbf::read and check either the resulting graph or a FormatError. The hand-built streams mostly
// start from the header made here, followed by records, each opened by its type byte, and an end
// record of type 11. Another test sends a graph through the writer and back. The last one damages
// a valid profile with a fixed random seed and also runs the profile mapping on whatever still
// reads.
Bytes header() {
    Bytes b;
    // Record type 0, root id 1, header id -1, then major version 1 and minor version 0: one byte
    // and four 32-bit numbers, 17 bytes in all. The root object of the streams below therefore has
    // id 1.
    b.u8(0).i32(1).i32(-1).i32(1).i32(0);
    return b;
}

// Strings decode as the format's platform decodes them: each maximal
// ill-formed subpart becomes one U+FFFD, well-formed text stays.
TEST(Nrbf, IllFormedUtf8DecodesToReplacementCharacters) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    // The literal with "b" is split after \x80 because a hex escape takes all hex digits that
    // follow, and b is one. A cut sequence such as E2 82 gives one replacement, while the bytes of
    // an overlong form or a surrogate give one each, as no valid character starts that way.
    const Case cases[] = {
        {"plain", "plain"},
        {"Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x80\x84", "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x80\x84"},
        {"a\x80"
         "b",
         "a" + R + "b"},
        {"\xFF\xFE", R + R},
        {"\xC3", R},
        {"\xE2\x82", R},
        {"\xE2\x82z", R + "z"},
        {"\xC0\xAF", R + R},                  // overlong
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x80", R},
    };
    for (const auto& k : cases) EXPECT_EQ(nrbf::utf8Replacing(k.in), k.out) << k.in;
}

TEST(Nrbf, ReadsUntypedSystemClassesArraysAndTypedPrimitives) {
    // A system class without member types (values as MemberPrimitiveTyped
    // and string records), holding an array of strings with a null run.
    Bytes b = header();
    // Record 2 carries the object id, the class name, the member count and the names, but no
    // types, so each value below has to tell its own type.
    b.u8(2).i32(1).str("System.Thing").i32(3).str("count").str("label").str("list");
    // Type 9 is Int64, sent here as two 32-bit halves.
    b.u8(8).u8(9).i32(0).i32(0);  // MemberPrimitiveTyped Int64 (low, high)
    b.u8(6).i32(2).str("x");
    b.u8(17).i32(3).i32(4);  // ArraySingleString in place, 4 items
    // A reference to string 2, a run of two nulls and a new string fill the four items: 1 + 2 + 1.
    b.u8(9).i32(2).u8(13).u8(2).u8(6).i32(4).str("last");
    b.u8(11);
    const nrbf::Graph g = nrbf::read(b.b);
    const nrbf::ClassObject* root = g.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className, "System.Thing");
    EXPECT_FALSE(root->libraryName.has_value());
    EXPECT_EQ(root->members[0].value, nrbf::Value(std::int64_t(0)));
    EXPECT_EQ(root->members[1].value, nrbf::Value(std::string("x")));
    // The array was written in place as a member but is still stored under its own id, 3.
    const auto& array = std::get<nrbf::ArrayObject>(g.nodes.at(3));
    ASSERT_EQ(array.items.size(), 4u);
    EXPECT_EQ(array.items[0], nrbf::Value(std::string("x")));  // resolved reference
    EXPECT_EQ(array.items[1], nrbf::Value(nrbf::Null{}));
    EXPECT_EQ(array.items[3], nrbf::Value(std::string("last")));
}

TEST(Nrbf, WriterAndReaderAgreeOnEveryPrimitive) {
    using P = nrbf::PrimitiveType;
    nrbf::ClassObject obj;
    obj.className = "All";
    obj.libraryName = "lib";
    const std::vector<std::pair<P, nrbf::Value>> values = {
        {P::Boolean, true},
        {P::Byte, std::uint8_t(200)},
        {P::Char, std::string("\xc3\xb1")},
        {P::Decimal, std::string("12.5")},
        {P::Double, 2.25},
        {P::Int16, std::int16_t(-3)},
        {P::Int32, std::int32_t(-70000)},
        {P::Int64, std::int64_t(-1) << 40},
        {P::SByte, std::int8_t(-5)},
        {P::Single, 1.5f},
        {P::TimeSpan, std::int64_t(36000000000)},
        {P::DateTime, std::uint64_t(1) << 62},
        {P::UInt16, std::uint16_t(65535)},
        {P::UInt32, std::uint32_t(4000000000u)},
        {P::UInt64, std::uint64_t(-1)},
    };
    // The counter runs on through both loops, so the names stay unique: m0 to m14 for the fifteen
    // typed members, then o15 to o27.
    int i = 0;
    for (const auto& [p, v] : values)
        obj.members.push_back({"m" + std::to_string(i++), nrbf::MemberType::primitiveOf(p), v});
    // The same values in untyped slots travel as MemberPrimitiveTyped records.
    nrbf::MemberType object;
    // Char and Decimal values are held as std::string, so in an untyped slot nothing would tell
    // them from ordinary text.
    for (const auto& [p, v] : values)
        if (p != P::Char && p != P::Decimal)
            obj.members.push_back({"o" + std::to_string(i++), object, v});
    nrbf::Graph g;
    g.nodes.emplace(1, obj);
    const nrbf::Graph back = nrbf::read(nrbf::write(g));
    ASSERT_NE(back.root(), nullptr);
    // A shorter result would make the indexing in the loop below run out of range, so the test
    // stops here on a mismatch.
    ASSERT_EQ(back.root()->members.size(), obj.members.size());
    for (std::size_t k = 0; k < obj.members.size(); ++k)
        EXPECT_EQ(back.root()->members[k].value, obj.members[k].value) << obj.members[k].name;
}

TEST(Nrbf, RefusesMalformedStreams) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Writes library 2 and then class "C" with id 1 and the given member count. The caller appends
    // the names, the member types, their extra information and the library id, and then the
    // values.
    auto cls = [](Bytes b, std::int32_t count) {
        b.u8(12).i32(2).str("lib");
        b.u8(5).i32(1).str("C").i32(count);
        return b;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", Bytes{}});
    cases.push_back({"no header", Bytes{}.u8(11)});
    {
        Bytes b;
        b.u8(0).i32(1).i32(-1).i32(2).i32(0).u8(11);
        cases.push_back({"version 2", b});
    }
    cases.push_back({"no end record", header()});
    // The stream is complete, but nothing in it defines the root id 1 that the header names.
    cases.push_back({"root missing", header().u8(11)});
    {
        Bytes b = header();
        b.u8(6).i32(1).str("just a string").u8(11);
        cases.push_back({"root is a string", b});
    }
    // The count claims 2147483647 members and no bytes follow, so it cannot be taken as an amount
    // to reserve.
    cases.push_back({"huge member count", cls(header(), 0x7FFFFFFF)});
    cases.push_back({"negative member count", cls(header(), -1)});
    {
        Bytes b = header();
        b.u8(6).i32(1);
        // Each byte gives seven bits of the length, lowest first: four times 7 bits plus the 4
        // bits of 0x0F make 32 set bits.
        b.u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x0F);  // 2^32 - 1
        cases.push_back({"string length too big", b});
    }
    {
        Bytes b = header();
        // The length prefix may take five bytes at most, and here the fifth still announces
        // another.
        b.u8(6).i32(1).u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x01);
        cases.push_back({"string length of six bytes", b});
    }
    {
        Bytes b = cls(header(), 2).str("a").str("b").u8(1).u8(1).i32(2);
        // A run of three nulls for a class with two members.
        b.u8(13).u8(3).u8(11);
        cases.push_back({"null run longer than the members", b});
    }
    {
        Bytes b = cls(header(), 1).str("a").u8(2).i32(2);
        // A reference may point forward to an object that comes later, so a missing target such as
        // 99 is certain only once the stream has ended.
        b.u8(9).i32(99).u8(11);
        cases.push_back({"reference to a missing object", b});
    }
    {
        Bytes b = cls(header(), 1).str("a").u8(2).i32(2);
        // The string claims id 1, which the class holding it already has.
        b.u8(6).i32(1).str("same id").u8(11);
        cases.push_back({"object id used twice", b});
    }
    {
        Bytes b = header();
        // Record 1 borrows the member layout of an earlier object, here 5, which does not exist.
        b.u8(1).i32(1).i32(5).u8(11);
        cases.push_back({"class id of no class", b});
    }
    {
        Bytes b = header();
        b.u8(5).i32(1).str("C").i32(0).i32(7).u8(11);
        cases.push_back({"unknown library", b});
    }
    {
        Bytes b = cls(header(), 1).str("a").u8(0).u8(1).i32(2).u8(2).u8(11);
        cases.push_back({"boolean that is 2", b});
    }
    {
        Bytes b = cls(header(), 1).str("a").u8(0).u8(17).i32(2).u8(11);
        cases.push_back({"primitive type Null for a member", b});
    }
    {
        Bytes b = cls(header(), 1).str("a").u8(9).i32(2).u8(11);
        cases.push_back({"member type 9", b});
    }
    {
        Bytes b = cls(header(), 1).str("a").u8(2).i32(2).u8(21).u8(11);
        cases.push_back({"method call record", b});
    }
    {
        Bytes b = header();
        // These 32 bytes, header included, describe 2147483647 items, so the size of the input
        // puts no bound on the memory a reader would need.
        b.u8(16).i32(1).i32(0x7FFFFFFF).u8(14).i32(0x7FFFFFFF).u8(11);
        cases.push_back({"array of two billion nulls", b});
    }
    for (const auto& k : cases) {
        EXPECT_THROW(nrbf::read(k.bytes.b), nrbf::FormatError) << k.what;
    }
}

TEST(Nrbf, DeepNestingIsRefusedWithoutRecursion) {
    // A chain of objects each holding the next in place.
    Bytes b = header();
    // The library id lies far above the object ids used below, so the two cannot clash.
    b.u8(12).i32(1000000).str("lib");
    b.u8(5).i32(1).str("N").i32(1).str("next").u8(2).i32(1000000);
    // Each object reuses the layout of object 1, and its one member is the next record. Ids 2 to
    // 19999 and the root make the 19999 nodes expected at the end.
    for (int id = 2; id < 20000; ++id) b.u8(1).i32(id).i32(1);
    b.u8(10);
    b.u8(11);
    EXPECT_THROW(nrbf::read(b.b), nrbf::FormatError);
    // Within the limit the same chain reads.
    nrbf::ReadLimits roomy;
    // The limit has to lie above the depth of the chain, about 20000.
    roomy.maxDepth = 30000;
    const nrbf::Graph g = nrbf::read(b.b, roomy);
    EXPECT_EQ(g.nodes.size(), 19999u);
}

TEST(Nrbf, CyclesReadWithoutHarm) {
    Bytes b = header();
    b.u8(12).i32(9).str("lib");
    b.u8(5).i32(1).str("N").i32(1).str("self").u8(2).i32(9);
    b.u8(9).i32(1).u8(11);
    const nrbf::Graph g = nrbf::read(b.b);
    // Following the member's reference must lead back to the very same object, not to a copy.
    EXPECT_EQ(g.classOf(g.root()->members[0].value), g.root());
}

// Thousands of damaged versions of a valid profile: each either reads or is
// refused with a FormatError, and the profile mapping never crashes.
TEST(Nrbf, MutatedAndTruncatedProfilesNeverCrash) {
    const std::vector<std::uint8_t> good = handMadeProfile();
    // The fixed seed gives the same damage in each run, so a failure can be repeated.
    std::mt19937 rng(20240601);
    int refused = 0, read = 0;
    for (int round = 0; round < 6000; ++round) {
        std::vector<std::uint8_t> bytes = good;
        switch (round % 4) {
            case 0:  // truncate
                // The new length lies between 0 and one less than the full size, so at least one
                // byte is lost and the stream may become empty.
                bytes.resize(rng() % bytes.size());
                break;
            case 1:  // flip a few bytes
                for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k)
                    bytes[rng() % bytes.size()] = std::uint8_t(rng());
                break;
            case 2: {  // overwrite a stretch with one of the interesting values
                // 5, 9, 13 and 14 are record types for a class, a reference and null runs, while
                // 0x7F and 0x80 lie on either side of the continuation bit in a length prefix.
                const std::uint8_t values[] = {0x00, 0x7F, 0x80, 0xFF, 5, 9, 13, 14};
                const std::size_t at = rng() % bytes.size();
                const std::size_t len = 1 + rng() % 6;
                for (std::size_t k = at; k < std::min(bytes.size(), at + len); ++k)
                    bytes[k] = values[rng() % 8];
                break;
            }
            default: {  // drop or duplicate a stretch
                const std::size_t at = rng() % bytes.size();
                const std::size_t len = 1 + rng() % 16;
                if (rng() % 2) {
                    bytes.erase(bytes.begin() + at,
                                bytes.begin() + std::min(bytes.size(), at + len));
                } else {
                    // The stretch is copied first because a vector must not insert a range of its
                    // own elements into itself.
                    std::vector<std::uint8_t> copy(
                        bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + len));
                    bytes.insert(bytes.begin() + at, copy.begin(), copy.end());
                }
                break;
            }
        }
        // Only FormatError counts as a refusal. Another exception type would leave the loop and
        // fail the test, whether it came from the reader or from the mapping.
        try {
            const nrbf::Graph g = nrbf::read(bytes);
            (void)corvalixConfig::fromGraph(g);
            ++read;
        } catch (const nrbf::FormatError&) {
            ++refused;
        }
    }
    EXPECT_EQ(read + refused, 6000);
    // Guards against damage that has no effect, which would let the test pass without trying
    // anything.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace domino::testing
