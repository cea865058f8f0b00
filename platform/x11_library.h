// libX11's own calls, looked up at run time: the program does not link the
// library; SDL loads it for its X11 video.
#pragma once
#include <dlfcn.h>

namespace plat::x11 {

// The library as SDL has loaded it (null when it has not), or, with `load`,
// loaded here if need be. Either way it stays loaded.
inline void* Library(bool load) { return dlopen("libX11.so.6", RTLD_NOW | (load ? RTLD_LOCAL : RTLD_NOLOAD)); }

// Points fn at the library's call `name`; false when it has none.
template <typename Fn>
bool Find(void* library, Fn*& fn, const char* name) {
    fn = reinterpret_cast<Fn*>(dlsym(library, name));
    return fn != nullptr;
}

}  // namespace plat::x11
