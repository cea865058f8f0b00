// A list whose elements stay where they were made (others hold pointers to
// them) with, beside it, an array of the same nodes in the same order. The
// walks go through the array: they need not chase one node's link to find
// the next, and the memory is asked for elements a few places ahead while
// the current one is worked on.
//
// Every change goes through this class, so a walk of the array meets what a
// walk of the list would meet: an element appended meanwhile at its end,
// and an element taken out meanwhile not at all.
#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <list>
#include <utility>
#include <vector>

// Asks the memory for the `Bytes` bytes at `p` ahead of their use, one
// request a cache line (p need not start one).
template <size_t Bytes>
inline void PrefetchBytes(const void* p) {
    constexpr size_t kLine = 64;
    const char* c = static_cast<const char*>(p);
#pragma GCC unroll 32
    for (size_t o = 0; o < Bytes; o += kLine) __builtin_prefetch(c + o);
    __builtin_prefetch(c + Bytes - 1);
}

// The walks' default: the whole element.
struct PrefetchWhole {
    template <class T>
    void operator()(const T& t) const {
        PrefetchBytes<sizeof(T)>(&t);
    }
};

template <class T>
class cOrderedList {
public:
    using List = std::list<T>;
    using iterator = typename List::iterator;
    using const_iterator = typename List::const_iterator;

    cOrderedList() = default;
    cOrderedList(const cOrderedList& other) { *this = other; }
    cOrderedList& operator=(const cOrderedList& other) {
        if (this == &other) return *this;
        clear();
        for (const T& t : other.m_List) emplace_back(t);
        return *this;
    }
    ~cOrderedList() = default;

    iterator begin() { return m_List.begin(); }
    iterator end() { return m_List.end(); }
    const_iterator begin() const { return m_List.begin(); }
    const_iterator end() const { return m_List.end(); }
    size_t size() const { return m_List.size(); }
    bool empty() const { return m_List.empty(); }
    T& front() { return m_List.front(); }
    T& back() { return m_List.back(); }
    const T& front() const { return m_List.front(); }
    const T& back() const { return m_List.back(); }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        T& t = m_List.emplace_back(std::forward<Args>(args)...);
        m_vOrder.push_back(std::prev(m_List.end()));
        return t;
    }
    void push_back(const T& t) { emplace_back(t); }

    // The node's entry leaves the array: closed up at once, or left as a
    // hole while a sweep walks the array (the sweep closes it).
    iterator erase(iterator node) {
        // Elements mostly go near the end, where the newest are.
        const auto at = std::find(m_vOrder.rbegin(), m_vOrder.rend(), node);
        if (at != m_vOrder.rend()) {
            if (m_nSweeps > 0) {
                *at = m_List.end();
                m_bHoles = true;
            } else {
                m_vOrder.erase(std::next(at).base());
            }
        }
        return m_List.erase(node);
    }
    // The element at `t`, found through the array; end() when it is not
    // in the list.
    iterator find(const T* t) {
        for (auto at = m_vOrder.rbegin(); at != m_vOrder.rend(); ++at)
            if (*at != m_List.end() && &**at == t) return *at;
        return m_List.end();
    }
    void clear() {
        m_List.clear();
        if (m_nSweeps > 0) {
            std::fill(m_vOrder.begin(), m_vOrder.end(), m_List.end());
            m_bHoles = true;
        } else {
            m_vOrder.clear();
        }
    }
    void resize(size_t n) {
        while (size() > n) erase(std::prev(end()));
        while (size() < n) emplace_back();
    }

    // Calls `f` with every element in order; `f` neither adds elements nor
    // takes any out. `ahead` is called with an element a few places on,
    // before it is reached, to ask the memory for the part the walk reads
    // (see PrefetchBytes); by default the whole element.
    template <class F, class Ahead = PrefetchWhole>
    void ForEach(F f, Ahead ahead = {}) {
        const size_t n = m_vOrder.size();
        const iterator* order = m_vOrder.data();
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n && order[i + kAhead] != m_List.end()) ahead(*order[i + kAhead]);
            if (order[i] != m_List.end()) f(*order[i]);
        }
    }

    // Calls `step` with every element in order; one for which it gives true
    // is taken out of the list right after, before the next is stepped.
    // `step` may append elements (they are stepped in their turn) and take
    // out others through erase, but starts no sweep of its own.
    template <class Step, class Ahead = PrefetchWhole>
    void Sweep(Step step, Ahead ahead = {}) {
        ++m_nSweeps;
        size_t kept = 0;
        for (size_t i = 0; i < m_vOrder.size(); ++i) {
            const iterator node = m_vOrder[i];
            if (node == m_List.end()) continue;
            if (i + kAhead < m_vOrder.size() && m_vOrder[i + kAhead] != m_List.end()) ahead(*m_vOrder[i + kAhead]);
            const bool goes = step(*node);
            // Taken out by `step` itself: its entry is a hole already.
            if (m_vOrder[i] == m_List.end()) continue;
            if (goes) {
                m_List.erase(node);
                continue;
            }
            // Moved up: the old entry becomes a hole, so that an erase
            // finds the node in one entry only.
            if (kept != i) {
                m_vOrder[kept] = node;
                m_vOrder[i] = m_List.end();
            }
            ++kept;
        }
        m_vOrder.resize(kept);
        // Elements kept earlier in this sweep and taken out later in it
        // left holes among the kept entries.
        if (m_bHoles) std::erase(m_vOrder, m_List.end());
        m_bHoles = false;
        --m_nSweeps;
    }

private:
    // How many elements ahead a walk asks for.
    static constexpr size_t kAhead = 4;

    List m_List;
    std::vector<iterator> m_vOrder;
    int m_nSweeps = 0;
    bool m_bHoles = false;  // an entry of the array became a hole during the sweep
};
