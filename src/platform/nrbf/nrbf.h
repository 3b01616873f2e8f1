#pragma once
// The .NET Remoting Binary Format (MS-NRBF): an object graph as a stream of
// records. This is the in-memory form of such a graph, shared by the reader
// and the writer.
//
// A graph is a set of nodes keyed by object id: class instances, strings
// (BinaryObjectString) and single-dimension arrays. Members and array items
// hold either a primitive value, a string value, null, or a Reference to
// another node. The reader resolves references to strings into plain string
// values, so only references to class instances and arrays remain.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace domino::nrbf {

// RecordTypeEnumeration.
enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

// BinaryTypeEnumeration: how a member's value is laid out.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// PrimitiveTypeEnumeration.
enum class PrimitiveType : std::uint8_t {
    None = 0,  // not a primitive member
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

struct Null {
    bool operator==(const Null&) const = default;
};
struct Reference {
    std::int32_t id = 0;
    bool operator==(const Reference&) const = default;
};

// Char and Decimal primitives are kept as their text; TimeSpan as its int64
// ticks; DateTime as its raw 64 bits.
using Value =
    std::variant<Null, bool, std::uint8_t, std::int8_t, std::int16_t, std::uint16_t, std::int32_t,
                 std::uint32_t, std::int64_t, std::uint64_t, float, double, std::string, Reference>;

// The declared type of one member.
struct MemberType {
    BinaryType binary = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    std::string libraryName;                        // Class

    static MemberType primitiveOf(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static MemberType string() { return {BinaryType::String, PrimitiveType::None, {}, {}}; }
    static MemberType classOf(std::string name, std::string library) {
        return {BinaryType::Class, PrimitiveType::None, std::move(name), std::move(library)};
    }
    bool operator==(const MemberType&) const = default;
};

struct Member {
    std::string name;
    MemberType type;
    Value value;
};

struct ClassObject {
    std::string className;
    // The library the class comes from; null for a system class.
    std::optional<std::string> libraryName;
    // False when the class record carried no member types (ClassWithMembers,
    // SystemClassWithMembers); the member types are then Object.
    bool typed = true;
    std::vector<Member> members;

    const Member* find(const std::string& name) const;
};

struct ArrayObject {
    RecordType kind = RecordType::ArraySingleObject;  // one of the three ArraySingle* kinds
    PrimitiveType primitive = PrimitiveType::None;    // for ArraySinglePrimitive
    std::vector<Value> items;
};

using Node = std::variant<ClassObject, std::string, ArrayObject>;

struct Graph {
    std::int32_t rootId = 1;
    std::map<std::int32_t, Node> nodes;

    const ClassObject* root() const { return classAt(rootId); }
    const ClassObject* classAt(std::int32_t id) const;
    // The class a member's value refers to; nullptr for null or anything else.
    const ClassObject* classOf(const Value& v) const;
};

// Raised by the reader for input that is not a well-formed graph, and by the
// writer for a graph it cannot express.
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Limits the reader enforces whatever the input claims.
struct ReadLimits {
    std::size_t maxBytes = 64u << 20;  // whole stream
    std::size_t maxNodes = 1u << 20;   // records that make a node
    std::size_t maxItems = 1u << 18;   // member and array slots in total
    std::size_t maxDepth = 256;        // objects nested inline
};

Graph read(const std::vector<std::uint8_t>& bytes, const ReadLimits& limits = {});

// Writes the graph: header, the root class instance, its strings inline,
// then every node it references (breadth first), then the end record.
// Class members typed Class are written as references to nodes written later;
// each class's first instance carries its member names and types and later
// instances of it refer to that record.
std::vector<std::uint8_t> write(const Graph& graph);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one per
// maximal ill-formed subpart, as the format's own platform decodes strings.
// Well-formed text comes back unchanged.
std::string utf8Replacing(std::string_view bytes);

}  // namespace domino::nrbf
