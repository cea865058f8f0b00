// A list of pointers with, beside it, an array of the same pointers in the
// same order. Changes and the list's own iterators work as on the list
// (the iterators read, so that every change goes through this class);
// Walk goes through the array, where the pointers lie side by side, rather
// than from node to node, so that no step waits on the link of the one
// before.
#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <list>
#include <vector>

template <class T>
class cPointerList {
public:
    using List = std::list<T*>;
    using value_type = T*;
    using iterator = typename List::const_iterator;
    using const_iterator = typename List::const_iterator;

    cPointerList() = default;
    cPointerList(const cPointerList& other) { *this = other; }
    cPointerList& operator=(const cPointerList& other) {
        if (this == &other) return *this;
        clear();
        for (T* t : other.m_List) push_back(t);
        return *this;
    }
    ~cPointerList() = default;

    iterator begin() const { return m_List.cbegin(); }
    iterator end() const { return m_List.cend(); }
    size_t size() const { return m_List.size(); }
    bool empty() const { return m_List.empty(); }
    T* front() const { return m_List.front(); }
    T* back() const { return m_List.back(); }

    void push_back(T* t) {
        m_List.push_back(t);
        m_vOrder.push_back({std::prev(m_List.end()), t});
    }
    // The node's entry leaves the array: closed up at once, or left as a
    // hole while a walk goes on (the walk closes it).
    iterator erase(iterator node) {
        const auto at = std::find_if(m_vOrder.begin(), m_vOrder.end(), [node](const Entry& e) { return e.node == node; });
        if (at != m_vOrder.end()) {
            if (m_nWalks > 0) {
                *at = {m_List.end(), nullptr};
                m_bHoles = true;
            } else {
                m_vOrder.erase(at);
            }
        }
        return m_List.erase(node);
    }
    // Until the matching Release, an erase leaves a hole in the array, as
    // during a walk, and Release closes all the holes in one pass: for a
    // caller that takes out many elements in a row. Walks go on as ever
    // meanwhile.
    void Hold() { ++m_nWalks; }
    void Release() {
        if (--m_nWalks == 0) CloseHoles();
    }
    void clear() {
        m_List.clear();
        if (m_nWalks > 0) {
            for (Entry& e : m_vOrder) e = {m_List.end(), nullptr};
            m_bHoles = true;
        } else {
            m_vOrder.clear();
        }
    }

    // Calls `f` with every pointer in order that `meets` gives true for,
    // meeting what a walk of the list meets when it steps its iterator on
    // before each element: `f` may take out the element it was called with
    // and others (those ahead are not met), and may append elements, which
    // are met in their turn, except that the walk ends after the element
    // that was the last when it was reached. `f` gives true to end the
    // walk at once. `meets` only reads: it is asked of the elements between
    // two calls of `f` in one tight loop, whose reads of one element wait on
    // nothing of the one before.
    template <class Meets, class F>
    void Walk(Meets meets, F f) {
        ++m_nWalks;
        for (size_t i = 0;; ++i) {
            const Entry* const order = m_vOrder.data();
            const size_t n = m_vOrder.size();
            for (; i < n; ++i)
                if (order[i].item && meets(order[i].item)) break;
            if (i >= n || f(order[i].item)) break;
            // Appended by `f` to what was the last element: not met.
            if (m_vOrder.size() != n && OnlyHoles(i + 1, n)) break;
        }
        if (--m_nWalks == 0) CloseHoles();
    }

private:
    // A hole, taken out during a walk: the list's end() and no pointer
    // (null pointers are never met by the walks).
    struct Entry {
        iterator node;
        T* item;
    };
    void CloseHoles() {
        if (!m_bHoles) return;
        const iterator hole = m_List.end();
        std::erase_if(m_vOrder, [hole](const Entry& e) { return e.node == hole; });
        m_bHoles = false;
    }
    bool OnlyHoles(size_t from, size_t to) const {
        const iterator hole = m_List.end();
        return std::all_of(m_vOrder.begin() + static_cast<std::ptrdiff_t>(from),
                           m_vOrder.begin() + static_cast<std::ptrdiff_t>(to),
                           [hole](const Entry& e) { return e.node == hole; });
    }

    List m_List;
    std::vector<Entry> m_vOrder;
    int m_nWalks = 0;       // walks and holds under way
    bool m_bHoles = false;  // an entry became a hole during a walk or a hold
};
