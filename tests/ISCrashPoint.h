#pragma once

#include <atomic>
#include <cstdlib>
#include <optional>

// The crash children's death: the count-th time the running operation reaches the chosen point,
// the child ends on the spot (no destructor, no flush), as a kill would end it. Hooks call
// reach() from any thread.
namespace ISCrashPoint {

// The child's exit code when it died at the point; its parent test looks for it.
constexpr int kCrashed = 86;

template <class Point> class At
{
public:
    static void choose(std::optional<Point> point, int count = 1)
    {
        s_point = point;
        s_count = count;
    }
    static void reach(Point point)
    {
        if (point == s_point && ++s_reached == s_count)
            std::_Exit(kCrashed);
    }

private:
    static inline std::optional<Point> s_point;
    static inline int s_count = 1;
    static inline std::atomic<int> s_reached{0};
};

} // namespace ISCrashPoint
