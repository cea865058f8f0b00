// What a test feeds the layer's own dialogs in place of a person, as the
// desktop would give it.
#pragma once
#include <string>

#include "platform/testing.h"

namespace orvtest::dialog_events {

using E = plat::testing::DialogEvent;

inline E Key(int vk, bool shift = false) {
    E e;
    e.kind = E::Key;
    e.vk = vk;
    e.shift = shift;
    return e;
}
// Text the desktop gives is UTF-8.
inline E Text(const char8_t* utf8) {
    E e;
    e.kind = E::Text;
    e.text = reinterpret_cast<const char*>(utf8);
    return e;
}
inline E Compose(const char8_t* utf8) {
    E e;
    e.kind = E::Compose;
    e.text = reinterpret_cast<const char*>(utf8);
    return e;
}
// A click at the centre of the item.
inline E Click(int item) {
    E e;
    e.kind = E::Click;
    e.item = item;
    return e;
}
inline E Close() {
    E e;
    e.kind = E::Close;
    return e;
}

}  // namespace orvtest::dialog_events
