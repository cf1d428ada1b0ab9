#pragma once

// An xcb reply owned until the end of its scope: xcb hands replies over to be freed with free().
#include <cstdlib>
#include <memory>

namespace quorvel::windows {

template <class T>
using X11Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
X11Reply<T> owned(T* reply) {
    return X11Reply<T>(reply, &std::free);
}

}  // namespace quorvel::windows
