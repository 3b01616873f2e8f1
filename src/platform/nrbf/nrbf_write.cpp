// Writing a Graph as an MS-NRBF stream, laid out the way readers of the
// format expect: the root class instance first, its strings in place, the
// objects it refers to after it, one null record per null member.
#include <algorithm>
#include <bit>
#include <deque>
#include <set>

#include "platform/nrbf/nrbf.h"

namespace domino::nrbf {

namespace {

class Out {
  public:
    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void type(RecordType t) { u8(std::uint8_t(t)); }
    // Integers are widened to 64 bits and floats reinterpreted bit for bit, then the low sizeof(T)
    // bytes go out, lowest first on any host: 0x01020304 becomes 04 03 02 01, and int16 -1 becomes
    // FF FF.
    template <typename T>
    void little(T v) {
        std::uint64_t bits;
        if constexpr (std::is_same_v<T, float>) {
            bits = std::bit_cast<std::uint32_t>(v);
        } else if constexpr (std::is_same_v<T, double>) {
            bits = std::bit_cast<std::uint64_t>(v);
        } else {
            bits = static_cast<std::uint64_t>(v);
        }
        for (std::size_t i = 0; i < sizeof(T); ++i) u8(std::uint8_t(bits >> (8 * i)));
    }
    void i32(std::int32_t v) { little(v); }
    // The UTF-8 bytes after their length in 7-bit groups, low group first.
    void lengthPrefixed(const std::string& s) {
        if (s.size() > 0x7FFFFFFFu) throw FormatError("string too long");
        std::uint32_t n = std::uint32_t(s.size());
        // The top bit of a byte says that another group follows. 300 gives AC 02: the low group
        // 0x2C with the top bit set, then 2. An empty string still needs its one 0 byte, hence the
        // test at the end of the loop.
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            u8(b);
        } while (n);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

// Writes one graph breadth first. Objects referred to are queued instead of nested, which keeps a
// library record from landing among another class's members and lets cyclic graphs end. An
// instance serves a single run, since run moves the bytes out while the id, library and layout
// tables keep their contents.
class Writer {
  public:
    // Invented ids start above the graph's highest, to keep the two apart: nodes 1 and 5 give 6.
    // This relies on the nodes being ordered by id.
    explicit Writer(const Graph& g) : graph_(g) {
        nextId_ = 1;
        if (!g.nodes.empty()) nextId_ = std::max<std::int32_t>(1, g.nodes.rbegin()->first + 1);
    }

    std::vector<std::uint8_t> run() {
        const ClassObject* root = graph_.root();
        if (!root) throw FormatError("the root is not a class instance");
        out_.type(RecordType::SerializedStreamHeader);
        out_.i32(graph_.rootId);
        out_.i32(-1);
        out_.i32(1);
        out_.i32(0);
        enqueue(graph_.rootId);
        // Writing a node may queue more ids, so the loop ends once everything reachable from the
        // root is out. Nodes that nothing reachable refers to are not written.
        while (!queue_.empty()) {
            const std::int32_t id = queue_.front();
            queue_.pop_front();
            writeNode(id, graph_.nodes.at(id));
        }
        out_.type(RecordType::MessageEnd);
        return std::move(out_.bytes);
    }

  private:
    // An id is marked when queued, not when written, so two references to one object, or an object
    // that refers to itself, still give one record. A dangling id throws here, before the
    // reference to it is written.
    void enqueue(std::int32_t id) {
        if (!graph_.nodes.count(id)) throw FormatError("reference to missing object");
        if (queued_.insert(id).second) queue_.push_back(id);
    }

    std::int32_t freshId() { return nextId_++; }

    // The first use of a name also emits its BinaryLibrary record. Because of that side effect
    // this may be called only between records, not once a class record has been started.
    std::int32_t library(const std::string& name) {
        auto it = libraries_.find(name);
        if (it != libraries_.end()) return it->second;
        const std::int32_t id = freshId();
        out_.type(RecordType::BinaryLibrary);
        out_.i32(id);
        out_.lengthPrefixed(name);
        libraries_.emplace(name, id);
        return id;
    }

    // A string node keeps the id the graph gave it, because references use that id. Strings held
    // directly in members or array items get a fresh one in writeValueRecord.
    void writeNode(std::int32_t id, const Node& node) {
        if (const auto* s = std::get_if<std::string>(&node)) {
            out_.type(RecordType::BinaryObjectString);
            out_.i32(id);
            out_.lengthPrefixed(*s);
        } else if (const auto* obj = std::get_if<ClassObject>(&node)) {
            writeClass(id, *obj);
        } else {
            writeArray(id, std::get<ArrayObject>(node));
        }
    }

    // The key under which a class's layout is remembered for ClassWithId.
    static std::string layoutKey(const ClassObject& obj) {
        // Zero bytes end the names so that neighbours can't run together: "ab", "c" and "a", "bc"
        // stay different. The marker keeps a class without a library apart from one whose library
        // name is empty.
        std::string key = obj.className + '\0' + obj.libraryName.value_or("\x01system") + '\0';
        for (const auto& m : obj.members) {
            key += m.name + '\0' + char(m.type.binary) + char(m.type.primitive) + m.type.className +
                   '\0' + m.type.libraryName + '\0';
        }
        return key;
    }

    void writeClass(std::int32_t id, const ClassObject& obj) {
        if (!obj.typed) throw FormatError("class members need their types to be written");
        // Libraries first: the class's own and those of its members' classes.
        std::optional<std::int32_t> libId;
        if (obj.libraryName) libId = library(*obj.libraryName);
        // Called for the record it may emit. The id is looked up again below, where the class
        // record is already open and no other record may start.
        for (const auto& m : obj.members)
            if (m.type.binary == BinaryType::Class) library(m.type.libraryName);

        const std::string key = layoutKey(obj);
        // A known layout is not spelled out again; the id of the first object that wrote it stands
        // for it. If that was object 1, object 4 emits ClassWithId, 4, 1 and then its values.
        if (auto it = layouts_.find(key); it != layouts_.end()) {
            out_.type(RecordType::ClassWithId);
            out_.i32(id);
            out_.i32(it->second);
        } else {
            layouts_.emplace(key, id);
            out_.type(libId ? RecordType::ClassWithMembersAndTypes
                            : RecordType::SystemClassWithMembersAndTypes);
            out_.i32(id);
            out_.lengthPrefixed(obj.className);
            out_.i32(std::int32_t(obj.members.size()));
            // The format wants all names, then all type bytes, then the extra type details, so
            // these three loops can't be merged.
            for (const auto& m : obj.members) out_.lengthPrefixed(m.name);
            for (const auto& m : obj.members) out_.u8(std::uint8_t(m.type.binary));
            for (const auto& m : obj.members) {
                switch (m.type.binary) {
                    case BinaryType::Primitive:
                    case BinaryType::PrimitiveArray:
                        out_.u8(std::uint8_t(m.type.primitive));
                        break;
                    case BinaryType::SystemClass:
                        out_.lengthPrefixed(m.type.className);
                        break;
                    case BinaryType::Class:
                        out_.lengthPrefixed(m.type.className);
                        out_.i32(libraries_.at(m.type.libraryName));
                        break;
                    default:
                        break;
                }
            }
            if (libId) out_.i32(*libId);
        }
        // Primitive members are bare bytes, since the layout already gives their type; the others
        // need a record that says what follows. Values carry no names, so their order must match
        // the layout.
        for (const auto& m : obj.members) {
            if (m.type.binary == BinaryType::Primitive) {
                writePrimitive(m.type.primitive, m.value);
            } else {
                writeValueRecord(m.value);
            }
        }
    }

    void writeArray(std::int32_t id, const ArrayObject& array) {
        out_.type(array.kind);
        out_.i32(id);
        out_.i32(std::int32_t(array.items.size()));
        // The element type is given once, followed by bare values. There is no room for a null
        // record here, so a null item makes writePrimitive throw.
        if (array.kind == RecordType::ArraySinglePrimitive) {
            out_.u8(std::uint8_t(array.primitive));
            for (const auto& item : array.items) writePrimitive(array.primitive, item);
            return;
        }
        // In arrays, consecutive nulls travel as one run.
        for (std::size_t i = 0; i < array.items.size();) {
            std::size_t run = 0;
            while (i + run < array.items.size() &&
                   std::holds_alternative<Null>(array.items[i + run]))
                ++run;
            // A single null takes the plain ObjectNull record. Up to 255 the count fits in one
            // byte, from 256 it needs an int32. Three nulls and then "a" give one record with
            // count 3 and one string record.
            if (run >= 2) {
                if (run < 256) {
                    out_.type(RecordType::ObjectNullMultiple256);
                    out_.u8(std::uint8_t(run));
                } else {
                    out_.type(RecordType::ObjectNullMultiple);
                    out_.i32(std::int32_t(run));
                }
                i += run;
            } else {
                writeValueRecord(array.items[i]);
                ++i;
            }
        }
    }

    void writeValueRecord(const Value& v) {
        if (std::holds_alternative<Null>(v)) {
            out_.type(RecordType::ObjectNull);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            out_.type(RecordType::BinaryObjectString);
            // The record needs an id even if nothing refers to the string. It comes from the
            // counter that library ids use, so the two can't clash.
            out_.i32(freshId());
            out_.lengthPrefixed(*s);
        } else if (const auto* ref = std::get_if<Reference>(&v)) {
            // Just the id goes here. The object itself follows from the queue, unless it was
            // queued before.
            enqueue(ref->id);
            out_.type(RecordType::MemberReference);
            out_.i32(ref->id);
        } else {
            const PrimitiveType p = primitiveOf(v);
            out_.type(RecordType::MemberPrimitiveTyped);
            out_.u8(std::uint8_t(p));
            writePrimitive(p, v);
        }
    }

    // Goes by the C++ alternative alone, so an int64 gives Int64, not TimeSpan. TimeSpan,
    // DateTime, Char and Decimal are reached only through a declared member or array type. Nulls,
    // strings and references are handled by writeValueRecord before this call.
    static PrimitiveType primitiveOf(const Value& v) {
        struct Visitor {
            PrimitiveType operator()(bool) const { return PrimitiveType::Boolean; }
            PrimitiveType operator()(std::uint8_t) const { return PrimitiveType::Byte; }
            PrimitiveType operator()(std::int8_t) const { return PrimitiveType::SByte; }
            PrimitiveType operator()(std::int16_t) const { return PrimitiveType::Int16; }
            PrimitiveType operator()(std::uint16_t) const { return PrimitiveType::UInt16; }
            PrimitiveType operator()(std::int32_t) const { return PrimitiveType::Int32; }
            PrimitiveType operator()(std::uint32_t) const { return PrimitiveType::UInt32; }
            PrimitiveType operator()(std::int64_t) const { return PrimitiveType::Int64; }
            PrimitiveType operator()(std::uint64_t) const { return PrimitiveType::UInt64; }
            PrimitiveType operator()(float) const { return PrimitiveType::Single; }
            PrimitiveType operator()(double) const { return PrimitiveType::Double; }
            PrimitiveType operator()(const Null&) const { return none(); }
            PrimitiveType operator()(const std::string&) const { return none(); }
            PrimitiveType operator()(const Reference&) const { return none(); }
            static PrimitiveType none() { throw FormatError("value has no primitive type"); }
        };
        return std::visit(Visitor{}, v);
    }

    // The match is exact, with no widening: an int32 value under an Int64 member throws.
    template <typename T>
    const T& expect(const Value& v) {
        const T* p = std::get_if<T>(&v);
        if (!p) throw FormatError("value does not match its member's primitive type");
        return *p;
    }

    void writePrimitive(PrimitiveType p, const Value& v) {
        switch (p) {
            case PrimitiveType::Boolean:
                return out_.u8(expect<bool>(v) ? 1 : 0);
            case PrimitiveType::Byte:
                return out_.u8(expect<std::uint8_t>(v));
            case PrimitiveType::SByte:
                return out_.little(expect<std::int8_t>(v));
            // The bytes go out with no length in front, unlike a string: "é" is just C3 A9.
            case PrimitiveType::Char: {
                const auto& s = expect<std::string>(v);
                if (s.empty() || s.size() > 4) throw FormatError("a char is one UTF-8 character");
                out_.bytes.insert(out_.bytes.end(), s.begin(), s.end());
                return;
            }
            case PrimitiveType::Decimal:
                return out_.lengthPrefixed(expect<std::string>(v));
            case PrimitiveType::Double:
                return out_.little(expect<double>(v));
            case PrimitiveType::Single:
                return out_.little(expect<float>(v));
            case PrimitiveType::Int16:
                return out_.little(expect<std::int16_t>(v));
            case PrimitiveType::UInt16:
                return out_.little(expect<std::uint16_t>(v));
            case PrimitiveType::Int32:
                return out_.little(expect<std::int32_t>(v));
            case PrimitiveType::UInt32:
                return out_.little(expect<std::uint32_t>(v));
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
                return out_.little(expect<std::int64_t>(v));
            case PrimitiveType::UInt64:
            case PrimitiveType::DateTime:
                return out_.little(expect<std::uint64_t>(v));
            default:
                throw FormatError("not a primitive type that can be written");
        }
    }

    const Graph& graph_;
    Out out_;
    std::deque<std::int32_t> queue_;
    std::set<std::int32_t> queued_;
    std::map<std::string, std::int32_t> libraries_;
    std::map<std::string, std::int32_t> layouts_;
    std::int32_t nextId_ = 1;
};

}  // namespace

// The writer lives for this call only, so it can hold the graph by reference, and a throw discards
// the partial bytes with it.
std::vector<std::uint8_t> write(const Graph& graph) {
    return Writer(graph).run();
}

}  // namespace domino::nrbf
