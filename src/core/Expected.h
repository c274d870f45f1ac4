#pragma once

#include <tl/expected.hpp>

namespace tavelin {

// A failure the caller must handle is a return value. Aliased so that moving to std::expected
// under C++23 changes only this file.
template <class T, class E>
using Expected = tl::expected<T, E>;

template <class E>
using Unexpected = tl::unexpected<E>;

template <class E>
Unexpected<std::decay_t<E>> makeUnexpected(E&& e)
{
    return Unexpected<std::decay_t<E>>(std::forward<E>(e));
}

} // namespace tavelin
