// Builds loosely typed values out of fuzzer bytes: anything at all, or
// window-list entries that are mostly well formed with a few keys bent.
#pragma once

#include "tests/fuzz/FuzzInput.h"
#include "platform/Value.h"
#include "platform/WindowServer.h"

#include <bit>
#include <limits>

namespace fuzz {

// Turns a stream of fuzzer bytes into platform values, drawing a small number to pick a case and
// then more bytes to fill it. Arbitrary values nest by recursion with a depth limit, while window
// entries choose key by key between leaving out, bending and filling in, and use the arbitrary
// builder for the bent ones. Numbers come mostly from short tables of edge cases. The draws share
// one input, so the order of calls decides what given bytes become.
class ValueBuilder {
public:
    explicit ValueBuilder(FuzzInput& in) : in_(in) {}

    platform::Value any(int depth = 0)
    {
        // From depth 3 on the draw stays in 0 to 4, the cases that hold no other value, so the
        // recursion ends: a list in a list in a list holds only plain values.
        switch (in_.below(depth >= 3 ? 5 : 8)) {
        case 0:
            return {};
        case 1:
            return in_.flag();
        case 2:
            return integer();
        case 3:
            return real();
        case 4:
            return in_.text(64);
        case 5: {
            platform::Dict dict;
            // An assignment evaluates its right side first, so the value's bytes are read before
            // the key's. A repeated key overwrites, so five turns may leave fewer than five
            // entries.
            for (std::uint32_t n = in_.below(6); n > 0; --n)
                dict[key()] = any(depth + 1);
            return dict;
        }
        case 6: {
            platform::List list;
            for (std::uint32_t n = in_.below(6); n > 0; --n)
                list.push_back(any(depth + 1));
            return list;
        }
        default:
            return platform::AXGeometry{int(in_.below(4)), real(), real()};
        }
    }

    // A window-list entry: each key absent, of its usual kind with a made-up
    // value, or any value at all.
    platform::Value entry()
    {
        if (in_.below(16) == 0)
            return any();
        namespace key = platform::windowkey;
        platform::Dict dict;
        auto field = [&](const char* name, auto usual) {
            // 0 leaves the key out, 1 gives it any value, and 2 to 7 the usual kind. Starting at
            // depth 1 takes one level off the nesting.
            const std::uint32_t choice = in_.below(8);
            if (choice == 0)
                return;
            dict[name] = choice == 1 ? any(1) : usual();
        };
        field(key::number, [&] { return platform::Value(std::int64_t(in_.below(10))); });
        field(key::ownerPID, [&] {
            // The last one, 2147483648, is one more than a signed 32-bit integer can hold.
            const std::int64_t pids[] = {500, 501, 502, 503, 0, -1, 1, std::int64_t(1) << 31};
            return platform::Value(pids[in_.below(8)]);
        });
        field(key::ownerName, [&] {
            const char* names[] = {"Editor", "Terminal", "Quorvex", "Dock", ""};
            const std::uint32_t i = in_.below(6);
            return i < 5 ? platform::Value(names[i]) : platform::Value(in_.text(32));
        });
        field(key::name, [&] { return platform::Value(in_.text(32)); });
        field(key::layer, [&] { return in_.below(4) ? platform::Value(0) : integer(); });
        field(key::bounds, [&] {
            platform::Dict bounds;
            for (const char* name : {key::x, key::y, key::width, key::height}) {
                const std::uint32_t choice = in_.below(8);
                if (choice == 0)
                    continue;
                bounds[name] = choice == 1 ? any(2) : choice == 2 ? real() : platform::Value(std::int64_t(in_.below(4000)) - 1000);
            }
            return platform::Value(bounds);
        });
        field(key::alpha, [&] { return in_.below(4) ? platform::Value(1.0) : real(); });
        field(key::isOnScreen, [&] { return platform::Value(in_.flag()); });
        return dict;
    }

    platform::Value integer()
    {
        // 2^32 has its low 32 bits clear, so cutting it to 32 bits yields 0.
        const std::int64_t edges[] = {0, 1, -1, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max(), std::int64_t(1) << 32, 101, 100};
        const std::uint32_t i = in_.below(9);
        return i < 8 ? edges[i] : static_cast<std::int64_t>(in_.u64());
    }

    double real()
    {
        const double edges[] = {0.0, -0.0, 1.0, 0.5, 1e308, -1e308, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), 101.0, 100.5};
        const std::uint32_t i = in_.below(11);
        // Any 64-bit pattern may come out here, so this also gives NaNs with odd payloads and
        // subnormal numbers.
        return i < 10 ? edges[i] : std::bit_cast<double>(in_.u64());
    }

private:
    std::string key()
    {
        namespace key = platform::windowkey;
        const char* known[] = {key::number, key::ownerPID, key::ownerName, key::name,  key::layer,  key::bounds,
                               key::alpha,  key::isOnScreen, key::x,        key::y,     key::width, key::height};
        const std::uint32_t i = in_.below(13);
        return i < 12 ? known[i] : in_.text(16);
    }

    FuzzInput& in_;
};

} // namespace fuzz
