#include "core/ordered_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Large enough that the walks ask for several lines of each element.
struct Elem {
    int id = 0;
    char pad[200] = {};
};

using List = cOrderedList<Elem>;

// The ids as the list holds them and as a walk meets them: the same.
void ExpectSameOrder(List& list) {
    std::vector<int> held, walked;
    for (const Elem& e : list) held.push_back(e.id);
    list.ForEach([&](Elem& e) { walked.push_back(e.id); });
    EXPECT_EQ(held, walked);
    EXPECT_EQ(held.size(), list.size());
}

List Numbered(int n) {
    List list;
    for (int i = 0; i < n; ++i) list.emplace_back().id = i;
    return list;
}

std::vector<int> Ids(const List& list) {
    std::vector<int> ids;
    for (const Elem& e : list) ids.push_back(e.id);
    return ids;
}

TEST(OrderedList, SweepTakesOutWhatItsStepAsksAndKeepsTheOrder) {
    List list = Numbered(10);
    std::vector<int> stepped;
    list.Sweep([&](Elem& e) {
        stepped.push_back(e.id);
        return e.id % 3 == 0;
    });
    EXPECT_EQ(stepped, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 4, 5, 7, 8}));
    ExpectSameOrder(list);
}

// What a step does to the other elements shows in the same sweep as it
// would in a walk of the list: an element appended is stepped in its
// turn, one taken out ahead is never stepped, one taken out behind is gone.
TEST(OrderedList, ChangesDuringASweepShowAsInTheList) {
    List list = Numbered(8);
    std::vector<int> stepped;
    list.Sweep([&](Elem& e) {
        stepped.push_back(e.id);
        switch (e.id) {
        case 1: list.erase(list.find(&*std::next(list.begin(), 5))); break;  // 5, ahead
        case 2: list.emplace_back().id = 100; break;
        case 3: list.erase(list.begin()); break;  // 0, behind
        case 6: return true;
        case 100: list.emplace_back().id = 101; return true;
        default: break;
        }
        return false;
    });
    EXPECT_EQ(stepped, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 100, 101}));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4, 7, 101}));
    ExpectSameOrder(list);
}

TEST(OrderedList, AStepThatErasesItsOwnElementTakesItOutOnce) {
    List list = Numbered(4);
    list.Sweep([&](Elem& e) {
        if (e.id == 1) {
            list.erase(list.find(&e));
            return true;
        }
        return false;
    });
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 2, 3}));
    ExpectSameOrder(list);
}

TEST(OrderedList, ClearDuringASweepEndsIt) {
    List list = Numbered(5);
    int steps = 0;
    list.Sweep([&](Elem&) {
        if (++steps == 2) list.clear();
        return false;
    });
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(list.empty());
    list.emplace_back().id = 7;
    ExpectSameOrder(list);
}

TEST(OrderedList, FindAndCopyFollowTheList) {
    List list = Numbered(3);
    const Elem outside;
    EXPECT_EQ(list.find(&outside), list.end());
    EXPECT_EQ(list.find(&list.back()), std::prev(list.end()));
    list.resize(5);
    list.resize(2);
    List copy = list;
    EXPECT_EQ(Ids(copy), (std::vector<int>{0, 1}));
    ExpectSameOrder(copy);
    // The copy's walks go over its own elements.
    copy.ForEach([](Elem& e) { e.id += 10; });
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1}));
    EXPECT_EQ(Ids(copy), (std::vector<int>{10, 11}));
}

// Random appends, erases and sweeps that append and erase as they go: the
// walks and the list never part.
TEST(OrderedList, RandomChangesKeepWalksAndListTogether) {
    std::mt19937 rng(42);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    List list;
    int next = 0;
    auto eraseAny = [&] {
        if (list.empty()) return;
        list.erase(std::next(list.begin(), pick(static_cast<int>(list.size()))));
    };
    for (int round = 0; round < 300; ++round) {
        switch (pick(3)) {
        case 0:
            for (int i = pick(6); i > 0; --i) list.emplace_back().id = next++;
            break;
        case 1: eraseAny(); break;
        default:
            list.Sweep([&](Elem&) {
                const int r = pick(10);
                if (r == 0) list.emplace_back().id = next++;
                if (r == 1) eraseAny();  // at times the stepped one itself
                return r == 2;
            });
            break;
        }
        ExpectSameOrder(list);
        if (HasFailure()) return;
    }
}

}  // namespace
