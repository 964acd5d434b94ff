/*
 * Keeps the nodes in a vector, their spellings in one shared string, and an open-addressed table
 * of node indices that finds a child by its parent and folded name. Add appends the text and the
 * node, then enters it in the table; Find probes in the same order as Place, and Path climbs the
 * parent links. No node is removed or renumbered, so an index stays valid when the storage grows.
 */
#include "files/name_tree.h"

#include <functional>
#include <limits>

namespace {
// Room for 48 nodes: adding the 49th doubles the table, as 49 * 4 > 64 * 3.
constexpr std::size_t kFirstSlots = 64;  // a power of two
}  // namespace

// The root has index 0 and is never entered in the table, so that value can mark an empty slot.
NameTree::NameTree() : nodes_(1), slots_(kFirstSlots, kRoot) {}

std::uint32_t NameTree::Hash(Node parent, std::string_view folded) {
    std::uint64_t h = std::hash<std::string_view>{}(folded) ^ (parent * 0x9E3779B97F4A7C15ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

std::string_view NameTree::Folded(const Entry& e) const {
    return std::string_view(text_).substr(e.text + e.nameSize, e.foldedSize);
}

std::string_view NameTree::Name(Node node) const {
    const Entry& e = nodes_[node];
    return std::string_view(text_).substr(e.text, e.nameSize);
}

std::string NameTree::Path(Node node) const {
    std::vector<Node> way;
    for (; node != kRoot && node != kNone; node = nodes_[node].parent) way.push_back(node);
    std::string path;
    for (auto it = way.rbegin(); it != way.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += Name(*it);
    }
    return path;
}

NameTree::Node NameTree::Find(Node parent, std::string_view folded) const {
    const std::uint32_t hash = Hash(parent, folded);
    const std::size_t mask = slots_.size() - 1;
    // Ends because Add keeps a quarter of the slots empty; with no removals, an empty slot proves
    // the name absent.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Node n = slots_[i];
        if (n == kRoot) return kNone;
        const Entry& e = nodes_[n];
        if (e.parent == parent && Folded(e) == folded) return n;
    }
}

void NameTree::Place(std::vector<Node>& slots, Node node) const {
    const std::size_t mask = slots.size() - 1;
    const Entry& e = nodes_[node];
    std::size_t i = Hash(e.parent, Folded(e)) & mask;
    while (slots[i] != kRoot) i = (i + 1) & mask;
    slots[i] = node;
}

// The mask changes with the size, so each node has to be placed again by its hash.
void NameTree::Grow() {
    std::vector<Node> slots(slots_.size() * 2, kRoot);
    for (const Node n : slots_)
        if (n != kRoot) Place(slots, n);
    slots_ = std::move(slots);
}

NameTree::Node NameTree::Add(Node parent, std::string_view name, std::string_view folded,
                             Kind kind) {
    // Checked before anything changes, so a refused name leaves the tree as it was.
    if (name.size() > std::numeric_limits<std::uint8_t>::max() ||
        folded.size() > std::numeric_limits<std::uint16_t>::max() ||
        text_.size() + name.size() + folded.size() > std::numeric_limits<std::uint32_t>::max() ||
        nodes_.size() >= kNone / 2)
        return kNone;
    // At most three slots in four in use: probes stay short.
    if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
    Entry e;
    e.parent = parent;
    e.text = static_cast<std::uint32_t>(text_.size());
    e.nameSize = static_cast<std::uint8_t>(name.size());
    e.foldedSize = static_cast<std::uint16_t>(folded.size());
    e.kind = kind;
    text_ += name;
    text_ += folded;
    const Node node = static_cast<Node>(nodes_.size());
    nodes_.push_back(e);
    Place(slots_, node);
    ++used_;
    return node;
}
