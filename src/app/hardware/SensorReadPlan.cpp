/*
 * Flattens a discovery's source trees into nodes addressed by index, then evaluates them against
 * one poll's readings. The constructor sends each descriptor and aggregate leaf through compile(),
 * with a temporary Lookup that gives equal names one shared slot. A Poll resolves the HID values
 * when constructed but fetches an SMC key only on first use and keeps the answer. Its three
 * queries can therefore run in any order and still judge the same readings.
 */
#include "app/hardware/SensorReadPlan.h"

#include <algorithm>
#include <variant>

#include "app/hardware/SensorCatalog.h"

namespace tavelin {

// Only while building: names to their index in the plan's lists.
struct SensorReadPlan::Lookup
{
    std::map<std::string, std::uint32_t, std::less<>> keys;
    std::map<std::string, std::uint32_t, std::less<>> hidNames;
};

namespace {

std::uint32_t indexOf(const std::string& name,
                      std::map<std::string, std::uint32_t, std::less<>>& lookup,
                      std::vector<std::string>& names)
{
    // The list's size is the slot push_back fills next, so a new name gets its own position and a
    // known one keeps its earlier index.
    const auto [it, added] = lookup.try_emplace(name, static_cast<std::uint32_t>(names.size()));
    if (added)
        names.push_back(name);
    return it->second;
}

} // namespace

SensorReadPlan::SensorReadPlan(const SensorDiscovery& discovery)
{
    Lookup lookup;
    m_descriptors.reserve(discovery.descriptors.size());
    // Entry i holds the root node of descriptor i, which is what lets Poll::descriptor() take a
    // discovery index.
    for (const auto& descriptor : discovery.descriptors)
        m_descriptors.push_back(compile(descriptor.source, lookup));
    for (const auto& [aggregate, leaves] : discovery.aggregateLeafSources) {
        std::vector<std::uint32_t> nodes;
        nodes.reserve(leaves.size());
        // Leaves get nodes of their own even when a descriptor has an equal source; they share its
        // key slot, so no second read follows.
        for (const auto& leaf : leaves)
            nodes.push_back(compile(leaf, lookup));
        m_aggregateLeaves.emplace_back(aggregate, std::move(nodes));
    }
}

std::uint32_t SensorReadPlan::compile(const SensorSource& source, Lookup& lookup)
{
    Node node;
    if (const auto* key = std::get_if<SensorSource::Smc>(&source.value)) {
        node.kind = Node::Kind::smc;
        node.graphicsKey = SensorCatalog::isGraphicsKey(key->key);
        node.index = indexOf(key->key, lookup.keys, m_keys);
    } else if (const auto* service = std::get_if<SensorSource::Hid>(&source.value)) {
        node.kind = Node::Kind::hid;
        node.index = indexOf(service->name, lookup.hidNames, m_hidNames);
    } else {
        const bool isAverage = std::holds_alternative<SensorSource::Average>(source.value);
        const auto& members = isAverage ? std::get<SensorSource::Average>(source.value).sources
                                        : std::get<SensorSource::Hottest>(source.value).sources;
        // Children are collected locally because nested aggregates append their own runs to
        // m_children during the recursion, and each run must stay contiguous. In an empty plan, a
        // chip source over two cores and three GPU keys stores runs of 2 and 3 first, so its own
        // pair starts at index 5.
        std::vector<std::uint32_t> children;
        children.reserve(members.size());
        for (const auto& member : members)
            children.push_back(compile(member, lookup));
        node.kind = isAverage ? Node::Kind::average : Node::Kind::hottest;
        node.index = static_cast<std::uint32_t>(m_children.size());
        node.count = static_cast<std::uint32_t>(children.size());
        m_children.insert(m_children.end(), children.begin(), children.end());
    }
    // Appended after its children, so a node's id is higher than those of its members.
    m_nodes.push_back(node);
    return static_cast<std::uint32_t>(m_nodes.size() - 1);
}

SensorReadPlan::Poll::Poll(const SensorReadPlan& plan,
                           const HardwareReader& hardware,
                           const std::map<std::string, double>& hid)
    : m_plan(plan)
    , m_hardware(hardware)
    , m_smc(plan.m_keys.size())
    , m_fetched(plan.m_keys.size(), false)
{
    m_hid.reserve(plan.m_hidNames.size());
    // Follows the order of m_hidNames, so a node's index applies to m_hid directly.
    for (const auto& name : plan.m_hidNames) {
        const auto found = hid.find(name);
        m_hid.push_back(found == hid.end() ? std::nullopt : std::optional<double>(found->second));
    }
}

std::optional<double> SensorReadPlan::Poll::raw(std::uint32_t id)
{
    // Valid for leaf nodes only: an aggregate's index points into m_children, not into a list of
    // readings.
    const Node& node = m_plan.m_nodes[id];
    if (node.kind == Node::Kind::hid)
        return m_hid[node.index];
    if (!m_fetched[node.index]) {
        // Kept apart from the value because nullopt is also a possible answer: a key that gave
        // nothing is not asked again in this Poll.
        m_fetched[node.index] = true;
        m_smc[node.index] = m_hardware.number(m_plan.m_keys[node.index]);
    }
    return m_smc[node.index];
}

std::optional<double> SensorReadPlan::Poll::value(std::uint32_t id)
{
    const Node& node = m_plan.m_nodes[id];
    // HID nodes keep graphicsKey at its default of false, so they get the ordinary limits, as in
    // SensorCatalog::read.
    if (node.kind == Node::Kind::smc || node.kind == Node::Kind::hid)
        return SensorCatalog::acceptLeaf(raw(id), node.graphicsKey);
    SensorCatalog::MemberValues members;
    for (std::uint32_t i = 0; i < node.count; ++i)
        members.add(value(m_plan.m_children[node.index + i]));
    return members.result(node.kind == Node::Kind::average);
}

std::optional<double> SensorReadPlan::Poll::descriptor(std::size_t index)
{
    return value(m_plan.m_descriptors.at(index));
}

std::set<std::string> SensorReadPlan::Poll::degradedAggregates()
{
    std::set<std::string> degraded;
    for (const auto& [aggregate, leaves] : m_plan.m_aggregateLeaves) {
        // Checking stops at the first leaf that yields nothing.
        if (std::any_of(leaves.begin(), leaves.end(), [&](std::uint32_t leaf) { return !value(leaf); }))
            degraded.insert(aggregate);
    }
    return degraded;
}

bool SensorReadPlan::Poll::everyLeafRaw(const std::string& aggregate,
                                        const std::function<bool(std::optional<double>)>& test)
{
    const auto entry = std::find_if(m_plan.m_aggregateLeaves.begin(), m_plan.m_aggregateLeaves.end(),
                                    [&](const auto& candidate) { return candidate.first == aggregate; });
    // std::all_of is true for an empty range, so an aggregate without leaves has to be refused
    // here.
    if (entry == m_plan.m_aggregateLeaves.end() || entry->second.empty())
        return false;
    return std::all_of(entry->second.begin(), entry->second.end(), [&](std::uint32_t leaf) {
        const auto kind = m_plan.m_nodes[leaf].kind;
        // The kind is checked first because raw() must not be called with an aggregate node.
        return (kind == Node::Kind::smc || kind == Node::Kind::hid) && test(raw(leaf));
    });
}

} // namespace tavelin
