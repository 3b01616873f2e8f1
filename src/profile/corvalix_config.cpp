/*
 * Turns the profile record into an nrbf object graph and back. Tables of names and member pointers
 * drive both directions, so a field listed once is both written and read. The constructor takes
 * the kept fields from a ClientConfig and then sets the configured address; toGraph hands the
 * record to GraphBuilder, which adds a node for it and for each nested record present. On the way
 * back fromGraph lets GraphReader check each listed member and gives a record only when all of
 * them fit.
 */
#include "profile/corvalix_config.h"

#include <variant>

#include "profile/server_address.h"

namespace domino {

namespace {

using nrbf::MemberType;
using nrbf::PrimitiveType;
using nrbf::Value;

// One member of a record kept in the file: its name and where it lives.
template <typename T>
struct Field {
    // Written to the file and used to find the member again, so renaming one makes reading fail
    // for files written under the old name.
    const char* name;
    // The alternative held tells the member's type. A further type needs its own branch in both
    // GraphBuilder::member and GraphReader::take.
    std::variant<NullableString T::*, int32_t T::*, bool T::*, float T::*, std::optional<Rule> T::*,
                 std::optional<Stats> T::*>
        at;
};

// The order here is the order in which members are written; reading looks them up by name.
const Field<Rule> kRuleFields[] = {
    {"maxPoints", &Rule::maxPoints},
    {"accOwnPoints", &Rule::accOwnPoints},
    {"force66OnFirstMatch", &Rule::force66OnFirstMatch},
    {"winOnTie", &Rule::winOnTie},
    {"firstTeamWins", &Rule::firstTeamWins},
    {"RoundRobinStart", &Rule::RoundRobinStart},
};

const Field<Stats> kStatsFields[] = {
    {"played_sessions", &Stats::played_sessions},
    {"rounds_won", &Stats::rounds_won},
    {"rounds_lost", &Stats::rounds_lost},
    {"rounds_tie", &Stats::rounds_tie},
    {"games_won", &Stats::games_won},
    {"games_lost", &Stats::games_lost},
    {"zapatos_won", &Stats::zapatos_won},
    {"zapatos_lost", &Stats::zapatos_lost},
    {"games_abandoned", &Stats::games_abandoned},
    {"average_play_time", &Stats::average_play_time},
};

using C = corvalixConfig;
// The braces do not shield their comma from the preprocessor, so the entry arrives as several
// arguments and __VA_ARGS__ puts it back together. For an Absent field such as reconnect it
// expands to nothing.
#define DOMINO_CONFIG_FILE_FIELD(type, name, init, file, back, shown) \
    DOMINO_CONFIG_IF_IN_FILE_##file({#name, &C::name}, )
const Field<C> kConfigFields[] = {DOMINO_CONFIG_FIELDS(DOMINO_CONFIG_FILE_FIELD)};
#undef DOMINO_CONFIG_FILE_FIELD

// Builds graph nodes for records; nested records get the next free ids.
class GraphBuilder {
  public:
    explicit GraphBuilder(nrbf::Graph& g) : graph_(g) {}

    template <typename T, std::size_t N>
    std::int32_t add(const char* className, const T& record, const Field<T> (&fields)[N]) {
        // The id is taken before the members are visited, so a record is numbered ahead of those
        // nested in it: the configuration gets 1, its customRules 2 and its stats 3, or stats 2
        // when there are no custom rules.
        const std::int32_t id = nextId_++;
        nrbf::ClassObject obj;
        obj.className = className;
        obj.libraryName = kProfileLibrary;
        // A nested record makes member call add again, which inserts into graph_.nodes. The object
        // is built in a local and moved in afterwards, so no reference into the nodes is held
        // meanwhile.
        for (const auto& f : fields) obj.members.push_back(member(record, f));
        graph_.nodes.emplace(id, std::move(obj));
        return id;
    }

  private:
    template <typename T>
    nrbf::Member member(const T& record, const Field<T>& f) {
        nrbf::Member m;
        m.name = f.name;
        // The visit hands over the member pointer with its real type, and the constexpr branches
        // choose the file's type from that.
        std::visit(
            [&](auto ptr) {
                using V = std::remove_cvref_t<decltype(record.*ptr)>;
                const V& v = record.*ptr;
                if constexpr (std::is_same_v<V, NullableString>) {
                    // The type is declared even when the value is null, so an unset string still
                    // appears as a string member.
                    m.type = MemberType::string();
                    m.value = v ? Value(*v) : Value(nrbf::Null{});
                } else if constexpr (std::is_same_v<V, int32_t>) {
                    m.type = MemberType::primitiveOf(PrimitiveType::Int32);
                    m.value = v;
                } else if constexpr (std::is_same_v<V, bool>) {
                    m.type = MemberType::primitiveOf(PrimitiveType::Boolean);
                    m.value = v;
                } else if constexpr (std::is_same_v<V, float>) {
                    m.type = MemberType::primitiveOf(PrimitiveType::Single);
                    m.value = v;
                } else if constexpr (std::is_same_v<V, std::optional<Rule>>) {
                    m.type = MemberType::classOf("Rule", kProfileLibrary);
                    // The nested node is in the graph before the reference to its id is stored; an
                    // empty optional adds no node and uses up no id.
                    m.value = v ? Value(nrbf::Reference{add("Rule", *v, kRuleFields)})
                                : Value(nrbf::Null{});
                } else {
                    m.type = MemberType::classOf("Stats", kProfileLibrary);
                    m.value = v ? Value(nrbf::Reference{add("Stats", *v, kStatsFields)})
                                : Value(nrbf::Null{});
                }
            },
            f.at);
        return m;
    }

    // Held by reference, so the graph must outlive the builder.
    nrbf::Graph& graph_;
    // Numbering starts afresh with each builder, so one graph needs a single builder or ids would
    // repeat.
    std::int32_t nextId_ = 1;
};

// Reads records back from graph nodes; false on any member that is missing
// or holds a value of another kind.
class GraphReader {
  public:
    explicit GraphReader(const nrbf::Graph& g) : graph_(g) {}

    template <typename T, std::size_t N>
    bool read(const nrbf::ClassObject& obj, const char* className, const Field<T> (&fields)[N],
              T& out) {
        // Keeps a node of one kind from being read as another, for example a Stats node where a
        // Rule is expected.
        if (obj.className != className) return false;
        for (const auto& f : fields) {
            const nrbf::Member* m = obj.find(f.name);
            // Stops at the first member that fails, when earlier ones are already stored in out;
            // callers must use out only after true. Members of the node that the table does not
            // list are ignored.
            if (!m || !take(m->value, out, f)) return false;
        }
        return true;
    }

  private:
    template <typename T>
    bool take(const Value& value, T& out, const Field<T>& f) {
        return std::visit(
            [&](auto ptr) -> bool {
                using V = std::remove_cvref_t<decltype(out.*ptr)>;
                V& v = out.*ptr;
                if constexpr (std::is_same_v<V, NullableString>) {
                    // Null is a valid value for a string and clears it, unlike for the numbers and
                    // flags below.
                    if (std::holds_alternative<nrbf::Null>(value)) {
                        v.reset();
                        return true;
                    }
                    const auto* s = std::get_if<std::string>(&value);
                    if (s) v = *s;
                    return s != nullptr;
                } else if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, bool> ||
                                     std::is_same_v<V, float>) {
                    // The kind must match exactly and nothing is converted: an Int32 of 0 is
                    // refused for a bool or a float.
                    const auto* p = std::get_if<V>(&value);
                    if (p) v = *p;
                    return p != nullptr;
                } else {
                    using R = typename V::value_type;
                    if (std::holds_alternative<nrbf::Null>(value)) {
                        v.reset();
                        return true;
                    }
                    const nrbf::ClassObject* nested = graph_.classOf(value);
                    if (!nested) return false;
                    // Read into a record of its own, so the member changes only when the whole
                    // nested record was read.
                    R record;
                    bool ok;
                    if constexpr (std::is_same_v<R, Rule>) {
                        ok = read(*nested, "Rule", kRuleFields, record);
                    } else {
                        ok = read(*nested, "Stats", kStatsFields, record);
                    }
                    if (ok) v = record;
                    return ok;
                }
            },
            f.at);
    }

    const nrbf::Graph& graph_;
};

}  // namespace

corvalixConfig::corvalixConfig(const ClientConfig& d) {
// A kept field such as alert becomes "alert = d.alert;". Fields marked Null or Address expand to
// nothing, so oldCustomRules keeps its empty initial value and is written as null.
#define DOMINO_CONFIG_COPY(type, name, init, file, back, shown) \
    DOMINO_CONFIG_IF_KEPT_##file(name = d.name;)
    DOMINO_CONFIG_FIELDS(DOMINO_CONFIG_COPY)
#undef DOMINO_CONFIG_COPY
    assignServerAddress(*this, configuredServerAddress());
}

nrbf::Graph corvalixConfig::toGraph() const {
    nrbf::Graph graph;
    GraphBuilder builder(graph);
    // The root's id comes from add, after the nested records are in the graph as well.
    graph.rootId = builder.add("corvalixConfig", *this, kConfigFields);
    return graph;
}

std::optional<corvalixConfig> corvalixConfig::fromGraph(const nrbf::Graph& graph) {
    const nrbf::ClassObject* root = graph.root();
    if (!root) return std::nullopt;
    corvalixConfig config;
    GraphReader reader(graph);
    // One missing or mismatched member, nested ones included, discards the whole record, so a
    // half-filled one does not reach the caller.
    if (!reader.read(*root, "corvalixConfig", kConfigFields, config)) return std::nullopt;
    return config;
}

}  // namespace domino
