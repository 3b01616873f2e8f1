// Reading an MS-NRBF stream into a Graph. Every length and count is checked
// against the bytes left and the limits before anything is allocated, and
// objects nested inline are followed with an explicit stack, so no input can
// make the reader overrun, allocate without bound or recurse deeply.
#include <bit>
#include <cstring>
#include <set>

#include "platform/nrbf/nrbf.h"

namespace domino::nrbf {

namespace {

// A forward-only view over the input bytes. Each read goes through take(), which makes it the
// single place where the end of the stream is enforced.
class Cursor {
  public:
    Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t remaining() const { return size_ - pos_; }
    std::size_t position() const { return pos_; }

    const std::uint8_t* take(std::size_t n) {
        // Compares with what is left instead of testing pos_ + n, which could wrap for a huge n.
        // Since pos_ moves only after this test, it never exceeds size_ and remaining() cannot
        // underflow.
        if (n > remaining()) fail("unexpected end of stream");
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    std::uint8_t u8() { return *take(1); }
    // Builds the value byte by byte, lowest first, so the result does not depend on the host's
    // byte order or on alignment: 0x34 0x12 read as a 16-bit integer gives 0x1234. Floating types
    // reuse the assembled bits unchanged, and signed types take them as two's complement, so 0xFF
    // 0xFF as int16 is -1.
    template <typename T>
    T little() {
        const std::uint8_t* p = take(sizeof(T));
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t(p[i]) << (8 * i);
        if constexpr (std::is_same_v<T, float>) {
            return std::bit_cast<float>(std::uint32_t(v));
        } else if constexpr (std::is_same_v<T, double>) {
            return std::bit_cast<double>(v);
        } else {
            return static_cast<T>(v);
        }
    }
    std::int32_t i32() { return little<std::int32_t>(); }

    // A count that must be non-negative; each counted thing takes at least
    // minBytes bytes of what is left, so a forged count fails here.
    std::size_t count(std::size_t minBytes) {
        const std::int32_t n = i32();
        if (n < 0) fail("negative count");
        // Dividing what remains avoids the overflow that n * minBytes could hit. With 10 bytes
        // left and minBytes 1, a count of 11 fails. A minBytes of 0 skips this test, and the
        // caller must then bound the count by other means.
        if (minBytes > 0 && std::size_t(n) > remaining() / minBytes)
            fail("count exceeds the stream");
        return std::size_t(n);
    }

    // LengthPrefixedString: the byte length in 7-bit groups (at most five
    // bytes, at most 2^31 - 1), then that many bytes of UTF-8.
    std::string lengthPrefixed() {
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            if (i == 5) fail("string length too long");
            const std::uint8_t b = u8();
            // Four earlier groups supply 28 bits, so the fifth may add only 3 to stay within 31.
            // The mask also covers the continuation bit, so a length cannot go on past this byte.
            if (i == 4 && (b & 0xF8) != 0) fail("string length out of range");
            // Groups arrive lowest first: 0xAC 0x02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
            length |= std::uint32_t(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        // The length is checked against the stream here, before a string of that size is built.
        const std::uint8_t* p = take(length);
        return utf8Replacing(std::string_view(reinterpret_cast<const char*>(p), length));
    }

    // Reports the position after the bytes consumed so far, which is usually just past the
    // offending value. Being noreturn, it lets callers end a branch with it and not return a
    // value.
    [[noreturn]] void fail(const std::string& what) const {
        throw FormatError(what + " at byte " + std::to_string(pos_));
    }

  private:
    // Not owned: the input vector must outlive the cursor.
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The layout of a class as its first record declared it, kept so that later ClassWithId records
// can reuse it. memberNames and memberTypes run in parallel when typed is true; otherwise
// memberTypes stays empty and must not be indexed.
struct ClassMeta {
    std::string name;
    std::optional<std::string> library;
    bool typed = true;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;
};

// Accepts the values PrimitiveType declares, leaving out None and the gap at 4. Null and String
// pass here, so callers about to read a raw value reject those two themselves.
bool validPrimitive(std::uint8_t p) {
    return p >= 1 && p <= 18 && p != 4;
}

// The slots a node still waits for: members of a class or items of an array.
struct Frame {
    // The node is named by id and looked up again for each slot. next is the first unfilled slot
    // and stays at or below count.
    std::int32_t id;
    std::size_t next = 0;
    std::size_t count = 0;
};

// Turns one stream into one Graph in two passes. The first creates nodes as their records arrive
// and fills slots through the frame stack; the second, resolve(), runs once all ids are known. An
// instance serves for a single run(), because that moves the graph out.
class Reader {
  public:
    Reader(const std::vector<std::uint8_t>& bytes, const ReadLimits& limits)
        : in_(bytes.data(), bytes.size()), limits_(limits) {
        // Checked before a single record is read, so an oversized stream costs no parsing.
        if (bytes.size() > limits.maxBytes) in_.fail("stream too large");
    }

    Graph run() {
        readHeader();
        while (true) {
            const std::uint8_t type = in_.u8();
            // The end record is accepted only here, between complete top-level objects. Met while
            // a frame is still open, it reaches fillFrames() and is refused as an unexpected
            // record.
            if (type == std::uint8_t(RecordType::MessageEnd)) break;
            if (type == std::uint8_t(RecordType::BinaryLibrary)) {
                readLibrary();
                continue;
            }
            if (!startNode(RecordType(type))) in_.fail("unexpected record " + std::to_string(type));
            // Completes the object and everything nested in it before the next top-level record,
            // so the frame stack is empty at each turn of this loop.
            fillFrames();
        }
        // Has to wait for the end record, since a reference may name an object that appears later
        // in the stream.
        resolve();
        if (!graph_.root()) throw FormatError("the root object is not a class instance");
        // graph_ is a member, so it would be copied without the explicit move.
        return std::move(graph_);
    }

  private:
    void readHeader() {
        if (in_.u8() != std::uint8_t(RecordType::SerializedStreamHeader))
            in_.fail("missing stream header");
        graph_.rootId = in_.i32();
        in_.i32();  // header id
        const std::int32_t major = in_.i32();
        const std::int32_t minor = in_.i32();
        if (major != 1 || minor != 0) in_.fail("unsupported format version");
    }

    void readLibrary() {
        const std::int32_t id = in_.i32();
        std::string name = in_.lengthPrefixed();
        if (!libraries_.emplace(id, std::move(name)).second) in_.fail("library id used twice");
    }

    // The strict lookup, used for a class's own library: that library must have been declared
    // before the class record. Member types use a lenient lookup in readMemberTypes() instead.
    std::optional<std::string> libraryName(std::int32_t id) {
        auto it = libraries_.find(id);
        if (it == libraries_.end()) in_.fail("unknown library id " + std::to_string(id));
        return it->second;
    }

    // Class instances and the arrays filled by frames are added before their slots are filled, so
    // their ids are taken from the start and a nested object reusing one is refused. The map never
    // moves its elements, so pointers into a node survive later insertions.
    Node& addNode(std::int32_t id, Node node) {
        if (graph_.nodes.size() >= limits_.maxNodes) in_.fail("too many objects");
        auto [it, fresh] = graph_.nodes.emplace(id, std::move(node));
        if (!fresh) in_.fail("object id " + std::to_string(id) + " used twice");
        return it->second;
    }

    void reserveSlots(std::size_t n) {
        // slots_ never exceeds maxItems, so the subtraction cannot wrap, while slots_ + n might.
        // With a limit of 100 and 90 slots taken, 10 more pass and 11 fail.
        if (n > limits_.maxItems - slots_) in_.fail("too many members");
        slots_ += n;
    }

    // ClassInfo: object id, name, member count, member names.
    std::int32_t readClassInfo(ClassMeta& meta) {
        const std::int32_t id = in_.i32();
        meta.name = in_.lengthPrefixed();
        // Each name takes at least its one length byte, hence a minimum of 1 per member. The slot
        // limit is then applied before the names are reserved.
        const std::size_t n = in_.count(1);
        reserveSlots(n);
        meta.memberNames.reserve(n);
        for (std::size_t i = 0; i < n; ++i) meta.memberNames.push_back(in_.lengthPrefixed());
        return id;
    }

    // MemberTypeInfo: one BinaryTypeEnumeration per member, then the extra
    // information of those that need it, in member order.
    void readMemberTypes(ClassMeta& meta) {
        const std::size_t n = meta.memberNames.size();
        // All the kind bytes come first and the extra information follows as a block, so this
        // pointer keeps serving the loop while the cursor moves on. For kinds 0 and 4 the stream
        // holds both bytes, then a primitive type byte for the first member, then a class name and
        // library id for the second.
        const std::uint8_t* kinds = in_.take(n);
        meta.memberTypes.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (kinds[i] > 7) in_.fail("invalid member type");
            MemberType& t = meta.memberTypes[i];
            t.binary = BinaryType(kinds[i]);
            switch (t.binary) {
                case BinaryType::Primitive:
                case BinaryType::PrimitiveArray: {
                    const std::uint8_t p = in_.u8();
                    // Null and String are refused because readPrimitive() has no raw layout for
                    // them.
                    if (!validPrimitive(p) || p == std::uint8_t(PrimitiveType::Null) ||
                        p == std::uint8_t(PrimitiveType::String))
                        in_.fail("invalid primitive type");
                    t.primitive = PrimitiveType(p);
                    break;
                }
                case BinaryType::SystemClass:
                    t.className = in_.lengthPrefixed();
                    break;
                case BinaryType::Class:
                    t.className = in_.lengthPrefixed();
                    // The library may be declared later in the stream; keep its id's name if known.
                    {
                        const std::int32_t lib = in_.i32();
                        auto it = libraries_.find(lib);
                        // An id not yet declared leaves libraryName empty and is not an error.
                        if (it != libraries_.end()) t.libraryName = it->second;
                    }
                    break;
                default:
                    break;
            }
        }
    }

    // Creates the instance with each slot Null and opens the frame that will fill it. Callers must
    // have reserved the slots already: readClassInfo() does so for a class with its own layout,
    // startNode() for a ClassWithId.
    void beginClass(std::int32_t id, const ClassMeta& meta) {
        ClassObject obj;
        obj.className = meta.name;
        obj.libraryName = meta.library;
        obj.typed = meta.typed;
        obj.members.resize(meta.memberNames.size());
        for (std::size_t i = 0; i < meta.memberNames.size(); ++i) {
            obj.members[i].name = meta.memberNames[i];
            // Without declared types the member keeps the defaults, Object and None, which makes
            // fillFrames() read each of its slots as a record.
            if (meta.typed) obj.members[i].type = meta.memberTypes[i];
        }
        const std::size_t count = obj.members.size();
        addNode(id, std::move(obj));
        pushFrame(id, count);
    }

    void pushFrame(std::int32_t id, std::size_t count) {
        // Depth is the number of open frames, so this bounds nesting without using the call stack.
        // An object with no slots gets a frame too, and the next turn of fillFrames() drops it.
        if (frames_.size() >= limits_.maxDepth) in_.fail("objects nested too deeply");
        frames_.push_back({id, 0, count});
    }

    // Reads a record that makes a node (class instance, string, array) and,
    // for those with members or items, pushes the frame that fills them.
    // Returns the new node's id through lastId_; false if the record is not one.
    bool startNode(RecordType type) {
        switch (type) {
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembers: {
                ClassMeta meta;
                const std::int32_t id = readClassInfo(meta);
                meta.typed = type == RecordType::ClassWithMembersAndTypes ||
                             type == RecordType::SystemClassWithMembersAndTypes;
                if (meta.typed) readMemberTypes(meta);
                // The class's library id comes after the member types, so it can only be read at
                // this point. System class records carry none, and their library stays null.
                if (type == RecordType::ClassWithMembersAndTypes ||
                    type == RecordType::ClassWithMembers)
                    meta.library = libraryName(in_.i32());
                // Stores a copy, since beginClass() still needs meta. The key is the instance's
                // own object id, which is what a later ClassWithId names as its class.
                if (!metas_.emplace(id, meta).second) in_.fail("class id used twice");
                lastId_ = id;
                beginClass(id, meta);
                return true;
            }
            case RecordType::ClassWithId: {
                const std::int32_t id = in_.i32();
                const std::int32_t metaId = in_.i32();
                auto it = metas_.find(metaId);
                if (it == metas_.end()) in_.fail("class record refers to an unknown class");
                // The repeated layout is charged again for each instance. Such a record is only 9
                // bytes with its type byte, yet it can ask for as many slots as the class has
                // members, so the stream's size alone would not bound the memory.
                reserveSlots(it->second.memberNames.size());
                lastId_ = id;
                beginClass(id, it->second);
                return true;
            }
            case RecordType::BinaryObjectString: {
                const std::int32_t id = in_.i32();
                addNode(id, in_.lengthPrefixed());
                lastId_ = id;
                return true;
            }
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                const std::int32_t id = in_.i32();
                ArrayObject array;
                array.kind = type;
                // Items of an object or string array may be null runs taking no
                // bytes each, so their length is bounded by the limit alone.
                const std::size_t length = in_.count(0);
                reserveSlots(length);
                if (type == RecordType::ArraySinglePrimitive) {
                    const std::uint8_t p = in_.u8();
                    if (!validPrimitive(p) || p == std::uint8_t(PrimitiveType::Null) ||
                        p == std::uint8_t(PrimitiveType::String))
                        in_.fail("invalid primitive type");
                    array.primitive = PrimitiveType(p);
                    // Every primitive takes at least one byte.
                    if (length > in_.remaining()) in_.fail("array exceeds the stream");
                    // Primitive items are raw values with no record around them, so they are read
                    // in this loop and the array needs no frame.
                    array.items.reserve(length);
                    for (std::size_t i = 0; i < length; ++i)
                        array.items.push_back(readPrimitive(array.primitive));
                    addNode(id, std::move(array));
                } else {
                    // Null is the first alternative of Value, so new items start as Null; the null
                    // runs in fillFrames() rely on that.
                    array.items.resize(length);
                    addNode(id, std::move(array));
                    pushFrame(id, length);
                }
                lastId_ = id;
                return true;
            }
            default:
                return false;
        }
    }

    // Reads the bare value with no type byte; the caller has already taken the type from a member,
    // an array header or a typed record. The alternative stored in the Value follows the C++ type
    // returned here, so TimeSpan becomes int64 and DateTime uint64.
    Value readPrimitive(PrimitiveType p) {
        switch (p) {
            case PrimitiveType::Boolean: {
                const std::uint8_t b = in_.u8();
                if (b > 1) in_.fail("invalid boolean");
                return b == 1;
            }
            case PrimitiveType::Byte:
                return in_.u8();
            case PrimitiveType::SByte:
                return in_.little<std::int8_t>();
            case PrimitiveType::Char: {
                const std::uint8_t lead = in_.u8();
                // The lead byte decides how many bytes follow: 0x41 stands alone, while 0xE2 takes
                // two more, so 0xE2 0x82 0xAC is read as one three-byte character.
                std::size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
                std::string s(1, char(lead));
                const std::uint8_t* rest = in_.take(extra);
                s.append(reinterpret_cast<const char*>(rest), extra);
                return utf8Replacing(s);
            }
            case PrimitiveType::Decimal:
                return in_.lengthPrefixed();
            case PrimitiveType::Double:
                return in_.little<double>();
            case PrimitiveType::Single:
                return in_.little<float>();
            case PrimitiveType::Int16:
                return in_.little<std::int16_t>();
            case PrimitiveType::UInt16:
                return in_.little<std::uint16_t>();
            case PrimitiveType::Int32:
                return in_.little<std::int32_t>();
            case PrimitiveType::UInt32:
                return in_.little<std::uint32_t>();
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
                return in_.little<std::int64_t>();
            case PrimitiveType::UInt64:
            case PrimitiveType::DateTime:
                return in_.little<std::uint64_t>();
            default:
                in_.fail("invalid primitive type");
        }
    }

    // Fills the open frames' slots until none is left. A slot of a primitive
    // member is raw bytes; any other slot is a record.
    void fillFrames() {
        while (!frames_.empty()) {
            Frame& f = frames_.back();
            // Reached once the last slot is done, including anything nested in it, because nested
            // frames sit above this one and are emptied first.
            if (f.next == f.count) {
                frames_.pop_back();
                continue;
            }
            Node& node = graph_.nodes.at(f.id);
            Value* slot = nullptr;
            // Stays null for array items, which therefore go down the record path; arrays of
            // primitives never get a frame.
            const MemberType* type = nullptr;
            if (auto* obj = std::get_if<ClassObject>(&node)) {
                slot = &obj->members[f.next].value;
                type = &obj->members[f.next].type;
            } else {
                slot = &std::get<ArrayObject>(node).items[f.next];
            }
            // The declared type already says how to read the value, so no record byte precedes it.
            // Taking one here would shift everything that follows.
            if (type && type->binary == BinaryType::Primitive &&
                type->primitive != PrimitiveType::None) {
                *slot = readPrimitive(type->primitive);
                ++f.next;
                continue;
            }
            std::uint8_t rt = in_.u8();
            // Library declarations may stand in front of a slot's record. They fill no slot, so
            // reading goes on until another kind of record turns up.
            while (rt == std::uint8_t(RecordType::BinaryLibrary)) {
                readLibrary();
                rt = in_.u8();
            }
            switch (RecordType(rt)) {
                case RecordType::ObjectNull:
                    *slot = Null{};
                    ++f.next;
                    break;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    const std::size_t n = rt == std::uint8_t(RecordType::ObjectNullMultiple256)
                                              ? in_.u8()
                                              : in_.count(0);
                    // A run may end exactly at the last slot but not go past it: with 5 slots and
                    // next at 2, at most 3 nulls fit. A zero run is refused as well, so each
                    // accepted run makes progress.
                    if (n == 0 || n > f.count - f.next) in_.fail("null run overruns its object");
                    // Slots are already Null; a run skips them.
                    f.next += n;
                    break;
                }
                case RecordType::MemberReference:
                    *slot = Reference{in_.i32()};
                    ++f.next;
                    break;
                // The record names its own primitive type, which is how a primitive value gets
                // into a slot declared Object.
                case RecordType::MemberPrimitiveTyped: {
                    const std::uint8_t p = in_.u8();
                    if (!validPrimitive(p) || p == std::uint8_t(PrimitiveType::Null) ||
                        p == std::uint8_t(PrimitiveType::String))
                        in_.fail("invalid primitive type");
                    *slot = readPrimitive(PrimitiveType(p));
                    ++f.next;
                    break;
                }
                case RecordType::BinaryObjectString: {
                    // Kept as a node too: later members may refer to it.
                    ++f.next;
                    // The string is copied into the slot at once, so no Reference is left for
                    // resolve() to replace. startNode() pushes no frame for a string.
                    Value* target = slot;
                    startNode(RecordType::BinaryObjectString);
                    *target = std::get<std::string>(graph_.nodes.at(lastId_));
                    break;
                }
                default: {
                    // An object written in place: the slot refers to it, and its
                    // own members are filled before this frame goes on.
                    ++f.next;
                    // startNode() may push a frame, and growing frames_ can move its elements and
                    // leave f dangling, so next is advanced first and f is not touched again.
                    // target stays valid: it points into a map node whose member or item vector is
                    // not resized after creation.
                    Value* target = slot;
                    if (!startNode(RecordType(rt)))
                        in_.fail("unexpected record " + std::to_string(rt));
                    *target = Reference{lastId_};
                    break;
                }
            }
        }
    }

    // Replaces a reference to a string with a copy of its text, and leaves a reference to a class
    // or array as it is. An id without a node is an error, so each Reference in a returned graph
    // has a target.
    void resolveValue(Value& v) {
        auto* ref = std::get_if<Reference>(&v);
        if (!ref) return;
        auto it = graph_.nodes.find(ref->id);
        if (it == graph_.nodes.end())
            throw FormatError("reference to missing object " + std::to_string(ref->id));
        if (auto* s = std::get_if<std::string>(&it->second)) v = *s;
    }

    // Changes only the slots inside nodes, never the map, so iterating is unaffected. The string
    // nodes themselves remain in the graph.
    void resolve() {
        for (auto& [id, node] : graph_.nodes) {
            if (auto* obj = std::get_if<ClassObject>(&node)) {
                for (auto& m : obj->members) resolveValue(m.value);
            } else if (auto* array = std::get_if<ArrayObject>(&node)) {
                for (auto& item : array->items) resolveValue(item);
            }
        }
    }

    Cursor in_;
    ReadLimits limits_;
    Graph graph_;
    std::map<std::int32_t, std::string> libraries_;
    // Keyed by the object id of the instance whose record declared the layout.
    std::map<std::int32_t, ClassMeta> metas_;
    std::vector<Frame> frames_;
    // Member and array slots reserved over the whole stream, compared with maxItems in
    // reserveSlots().
    std::size_t slots_ = 0;
    // Set by startNode() and valid until its next call.
    std::int32_t lastId_ = 0;
};

}  // namespace

// Checks each sequence by its lead byte and then its continuation bytes, copying it whole or
// writing one replacement. The result can be longer than the input, since a single bad byte
// becomes three.
std::string utf8Replacing(std::string_view in) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out.push_back(char(b));
            ++i;
            continue;
        }
        // The number of continuation bytes and the range of the first one.
        int extra = 0;
        // Only the first continuation byte has a narrower range, which shuts out overlong forms,
        // surrogates and values above U+10FFFF. For example, 0xE0 0x80 fails because 0x80 is below
        // 0xA0.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        } else {
            // Stray continuation bytes and the leads 0xC0, 0xC1 and 0xF5 to 0xFF cannot start a
            // sequence, so each is replaced on its own.
            out += kReplacement;
            ++i;
            continue;
        }
        // k counts the bytes accepted so far, lead included. The loop stops at the first byte out
        // of range or at the end of the input, so a cut-off sequence ends up as a replacement too.
        std::size_t k = 1;
        for (; k <= std::size_t(extra) && i + k < in.size(); ++k) {
            const auto c = static_cast<unsigned char>(in[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) break;
        }
        if (k == std::size_t(extra) + 1) {
            out.append(in.substr(i, k));
        } else {
            out += kReplacement;  // the maximal subpart read so far
        }
        // Skips only the accepted bytes; the one that broke the sequence is examined afresh. 0xE2
        // 0x82 0x41 gives one U+FFFD and then "A", while 0xED 0xA0 0x80 gives three U+FFFD,
        // because 0xA0 is already outside the range after 0xED.
        i += k;
    }
    return out;
}

// The graph holds copies of everything it needs, so bytes may be released once this returns.
Graph read(const std::vector<std::uint8_t>& bytes, const ReadLimits& limits) {
    return Reader(bytes, limits).run();
}

// Returns the first match when names repeat, as the reader does not reject duplicates. The pointer
// is good only while the members vector is left unchanged.
const Member* ClassObject::find(const std::string& name) const {
    for (const auto& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

// Gives nullptr both for an unknown id and for an id that belongs to a string or an array.
const ClassObject* Graph::classAt(std::int32_t id) const {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : std::get_if<ClassObject>(&it->second);
}

const ClassObject* Graph::classOf(const Value& v) const {
    const auto* ref = std::get_if<Reference>(&v);
    return ref ? classAt(ref->id) : nullptr;
}

}  // namespace domino::nrbf
