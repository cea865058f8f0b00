#include "core/pointer_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <list>
#include <vector>

namespace {

// What the walk's step does when it meets element `at`.
enum Act { kAppend, kEraseSelf, kErase, kStop };
struct Action {
    int at;
    Act act;
    int arg = 0;  // the value appended, or the element taken out
};

// The elements live here; the lists hold pointers to them.
struct Pool {
    std::deque<int> values;
    int* Make(int v) { return &values.emplace_back(v); }
    int* Find(int v) {
        auto it = std::find(values.begin(), values.end(), v);
        return it == values.end() ? nullptr : &*it;
    }
};

template <class L>
void EraseValue(L& list, int* p) {
    auto it = std::find(list.begin(), list.end(), p);
    if (it != list.end()) list.erase(it);
}

// One step of the scripted walk; true ends it. Negative values are never
// met.
template <class L>
bool Step(L& list, Pool& pool, int* p, const std::vector<Action>& script, std::vector<int>& met) {
    met.push_back(*p);
    bool stop = false;
    for (const Action& a : script) {
        if (a.at != *p) continue;
        switch (a.act) {
        case kAppend: list.push_back(pool.Find(a.arg) ? pool.Find(a.arg) : pool.Make(a.arg)); break;
        case kEraseSelf: EraseValue(list, p); break;
        case kErase: EraseValue(list, pool.Find(a.arg)); break;
        case kStop: stop = true; break;
        }
    }
    return stop;
}

template <class L>
std::vector<int> Values(const L& list) {
    std::vector<int> v;
    for (const int* p : list) v.push_back(*p);
    return v;
}

// What a walk of the whole array meets.
std::vector<int> Walked(cPointerList<int>& list) {
    std::vector<int> met;
    list.Walk([](const int*) { return true; }, [&](const int* p) {
        met.push_back(*p);
        return false;
    });
    return met;
}

// Every change a step may make, walked through the array and through the
// list the way the hit walks stepped their iterators: the same elements
// met in the same order, the same list after, and an array that matches
// the list again once the walk is over.
TEST(PointerList, AWalkMeetsWhatAWalkOfTheListMeets) {
    struct Case {
        const char* what;
        std::vector<Action> script;
    };
    const Case cases[] = {
        {"appended during a walk", {{1, kAppend, 10}, {10, kAppend, 11}, {11, kAppend, 12}}},
        {"appended to the last", {{4, kAppend, 10}}},
        {"appended to what became the last", {{2, kErase, 4}, {3, kAppend, 10}}},
        {"appended to one met last", {{1, kAppend, 10}, {10, kAppend, 11}}},
        {"taken out itself", {{0, kEraseSelf}, {2, kEraseSelf}, {4, kEraseSelf}}},
        {"taken out ahead and behind", {{1, kErase, 4}, {3, kErase, 0}, {3, kErase, 1}}},
        {"taken out itself, then appended", {{4, kEraseSelf}, {4, kAppend, 10}, {2, kEraseSelf}, {2, kAppend, 11}}},
        {"ended by a step", {{2, kAppend, 10}, {3, kStop}}},
        {"one never met appends nothing", {{-3, kAppend, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pool pool;
        std::list<int*> reference;
        cPointerList<int> list;
        for (int v : {0, 1, 2, -3, 3, 4}) {
            int* p = pool.Make(v);
            reference.push_back(p);
            list.push_back(p);
        }
        std::vector<int> expected;
        for (auto it = reference.begin(); it != reference.end();) {
            int* p = *it++;
            if (*p >= 0 && Step(reference, pool, p, c.script, expected)) break;
        }
        std::vector<int> met;
        list.Walk([](const int* p) { return *p >= 0; },
                  [&](int* p) { return Step(list, pool, p, c.script, met); });
        EXPECT_EQ(met, expected);
        EXPECT_EQ(Values(list), Values(reference));
        std::vector<int> again;
        list.Walk([](const int*) { return true; }, [&](const int* p) {
            again.push_back(*p);
            return false;
        });
        EXPECT_EQ(again, Values(reference));
    }
}

// Taken out while held, elements leave holes that walks pass over; a hold
// that ends during a walk leaves the walk's holes to the walk; and an array
// closed up after both matches the list.
TEST(PointerList, ErasesWhileHeldAreMetLikeErasesOfTheList) {
    Pool pool;
    std::list<int*> reference;
    cPointerList<int> list;
    for (int v = 0; v < 7; ++v) {
        int* p = pool.Make(v);
        reference.push_back(p);
        list.push_back(p);
    }
    auto erase = [&](int v) {
        EraseValue(list, pool.Find(v));
        reference.remove(pool.Find(v));
    };
    list.Hold();
    erase(0);
    erase(3);
    EXPECT_EQ(Walked(list), Values(reference));
    int* added = pool.Make(9);
    list.push_back(added);
    reference.push_back(added);
    // Met while walking: 1, 2, 4 (5 and 6 taken out on the way), 9.
    std::vector<int> met;
    list.Walk([](const int*) { return true; }, [&](int* p) {
        met.push_back(*p);
        if (*p == 1) {
            erase(5);
            list.Release();
        }
        if (*p == 2) erase(6);
        return false;
    });
    EXPECT_EQ(met, (std::vector<int>{1, 2, 4, 9}));
    EXPECT_EQ(Walked(list), Values(reference));
    EXPECT_EQ(Values(list), Values(reference));
    erase(2);
    erase(9);
    EXPECT_EQ(Walked(list), (std::vector<int>{1, 4}));
}

// Outside walks the array closes up at once; a copy has an array of its
// own; a null pointer is kept in the list but never met.
TEST(PointerList, CopiesAndChangesOutsideWalksKeepTheArrayInStep) {
    Pool pool;
    cPointerList<int> list;
    for (int v = 0; v < 5; ++v) list.push_back(pool.Make(v));
    list.push_back(nullptr);
    const cPointerList<int> copy = list;
    EraseValue(list, pool.Find(1));
    EraseValue(list, pool.Find(3));
    list.push_back(pool.Make(7));
    EXPECT_EQ(Walked(list), (std::vector<int>{0, 2, 4, 7}));
    cPointerList<int> other = copy;
    EXPECT_EQ(Walked(other), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(other.size(), 6u);
    EXPECT_EQ(other.back(), nullptr);
    list.clear();
    EXPECT_TRUE(Walked(list).empty());
    EXPECT_TRUE(list.empty());
}

}  // namespace
