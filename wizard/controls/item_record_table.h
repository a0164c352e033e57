// The records a control keeps beside the items of its tree view, found by
// item handle. Records live in blocks that never move and are reused once
// their item is gone, so adding one allocates nothing by itself and its
// address holds while its item lives; a handle leads to its record through
// one array of chain heads. A tree of 100,000 items costs a few large
// allocations instead of three small ones per item.
//
// Items made one after another mostly have handles that count up in their
// low bits: they get neighbouring heads and neighbouring records, so walks
// over them touch few cache lines. Only handles that agree in all their
// low bits share a chain, so chains stay short however the handles grow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

template <typename Handle, typename Record>
class ItemRecordTable {
public:
    ItemRecordTable() = default;
    ItemRecordTable(const ItemRecordTable&) = delete;
    ItemRecordTable& operator=(const ItemRecordTable&) = delete;

    std::size_t Size() const { return m_count; }

    // The record of `handle`, or nullptr.
    Record* Find(Handle handle) const
    {
        if (m_count == 0)
            return nullptr;
        for (Node* node = m_heads[home(handle)]; node != nullptr; node = node->next) {
            if (node->handle == handle)
                return &node->record;
        }
        return nullptr;
    }

    // A record in its initial state for `handle` (a record it had before
    // starts afresh).
    Record* Add(Handle handle)
    {
        if (Record* existing = Find(handle)) {
            *existing = Record{};
            return existing;
        }
        if (m_count + 1 > m_heads.size())
            grow();
        Node* node = take();
        node->handle = handle;
        Node*& head = m_heads[home(handle)];
        node->next = head;
        head = node;
        ++m_count;
        return &node->record;
    }

    // Forgets the record of `handle`; its storage goes to a later Add.
    void Remove(Handle handle)
    {
        if (m_count == 0)
            return;
        for (Node** link = &m_heads[home(handle)]; *link != nullptr; link = &(*link)->next) {
            Node* node = *link;
            if (node->handle != handle)
                continue;
            *link = node->next;
            node->record = Record{};
            node->next = m_free;
            m_free = node;
            --m_count;
            return;
        }
    }

    // Forgets every record and frees their storage.
    void Clear()
    {
        m_heads = std::vector<Node*>();
        m_blocks = std::vector<std::unique_ptr<Block>>();
        m_free = nullptr;
        m_count = 0;
        m_blockSize = 0;
        m_blockUsed = 0;
    }

private:
    struct Node {
        Handle handle{};
        Node* next = nullptr;
        Record record{};
    };

    static constexpr std::size_t kFirstHeads = 64;
    static constexpr std::size_t kFirstBlock = 64;
    static constexpr std::size_t kLargestBlock = 8192;

    std::size_t home(Handle handle) const
    {
        const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
        return static_cast<std::size_t>(value ^ (value >> 32)) & (m_heads.size() - 1);
    }

    // Twice the heads: at most one record per head on average.
    void grow()
    {
        // Made before the old heads are let go: a failed allocation leaves
        // the table as it was.
        std::vector<Node*> old(m_heads.empty() ? kFirstHeads : m_heads.size() * 2, nullptr);
        old.swap(m_heads);
        for (Node* chain : old) {
            while (chain != nullptr) {
                Node* next = chain->next;
                Node*& head = m_heads[home(chain->handle)];
                chain->next = head;
                head = chain;
                chain = next;
            }
        }
    }

    Node* take()
    {
        if (m_free != nullptr) {
            Node* node = m_free;
            m_free = node->next;
            return node;
        }
        if (m_blockUsed == m_blockSize) {
            // Blocks double up to a size that keeps a small tree small and
            // a large one in few allocations.
            // The table changes only once the block is had: a failed
            // allocation leaves it as it was.
            const std::size_t size = m_blockSize == 0 ? kFirstBlock : std::min(m_blockSize * 2, kLargestBlock);
            auto block = std::make_unique<Block>(size);
            m_blocks.push_back(std::move(block));
            m_blockSize = size;
            m_blockUsed = 0;
        }
        Node* node = m_blocks.back()->Make(m_blockUsed);
        ++m_blockUsed;
        return node;
    }

    std::vector<Node*> m_heads;
    // Raw storage for nodes: a node is made when it is first taken, so the
    // pages of a block's unused end are never touched.
    class Block {
    public:
        explicit Block(std::size_t size)
            : m_nodes(static_cast<Node*>(::operator new(size * sizeof(Node), std::align_val_t{alignof(Node)})))
        {
        }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block()
        {
            std::destroy_n(m_nodes, m_made);
            ::operator delete(m_nodes, std::align_val_t{alignof(Node)});
        }
        // Nodes are made in order, each once; one whose record cannot be
        // made is not counted, so it is never destroyed.
        Node* Make(std::size_t index)
        {
            Node* node = ::new (static_cast<void*>(m_nodes + index)) Node{};
            m_made = index + 1;
            return node;
        }

    private:
        Node* m_nodes;
        std::size_t m_made = 0;
    };

    std::vector<std::unique_ptr<Block>> m_blocks;
    std::size_t m_blockSize = 0;
    std::size_t m_blockUsed = 0;
    Node* m_free = nullptr;
    std::size_t m_count = 0;
};
