// The paths of one archive or manifest as a tree: every folder stored once, however many names
// pass through it, so the tree holds memory in proportion to the bytes of the names and not to
// their depth times their length. A node is found from its parent and its own name as a
// case-insensitive file system compares names (see name_case.h), and remembers how the first
// name to reach it spelled it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NameTree {
public:
    using Node = std::uint32_t;
    static constexpr Node kRoot = 0;  // the folder the paths are relative to
    static constexpr Node kNone = ~Node{0};

    // What a node stands for: a folder only some deeper name implies, or an entry of its own.
    enum class Kind : std::uint8_t { Implied, Folder, File };

    NameTree();

    // The child of `parent` whose name folds to `folded`, or kNone.
    Node Find(Node parent, std::string_view folded) const;
    // A new child of `parent` (which has none folding to `folded`) spelled `name`; kNone for a
    // name longer than 255 bytes (a folded one than 65535), and when the tree would pass its
    // limit of 4 GiB of names or 2 billion nodes.
    Node Add(Node parent, std::string_view name, std::string_view folded, Kind kind);

    // The nodes, the root included: node n < Size() is a parent only of nodes after it.
    std::size_t Size() const { return nodes_.size(); }
    std::string_view Name(Node node) const;
    // The path from the root to `node`, components joined by '/'.
    std::string Path(Node node) const;
    Kind KindOf(Node node) const { return nodes_[node].kind; }
    void SetKind(Node node, Kind kind) { nodes_[node].kind = kind; }

private:
    struct Entry {
        Node parent = kNone;
        std::uint32_t text = 0;        // its name then its folded name, in text_
        std::uint16_t foldedSize = 0;  // folding may make a name longer
        std::uint8_t nameSize = 0;
        Kind kind = Kind::Implied;
    };

    static std::uint32_t Hash(Node parent, std::string_view folded);
    std::string_view Folded(const Entry& e) const;
    void Place(std::vector<Node>& slots, Node node) const;
    void Grow();

    std::vector<Entry> nodes_;
    std::string text_;
    std::vector<Node> slots_;  // open addressing by hash: node indices, kRoot for an empty slot
    std::size_t used_ = 0;     // slots that hold a node
};
