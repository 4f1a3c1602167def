// Wraps libxcb's request and reply entry points; the bench executable's
// definitions come first in symbol lookup, so libxcb and its extension
// libraries call these, and these call libxcb's own.
#include "bench/RoundTripCounter.h"

#include <xcb/xcbext.h>

#include <dlfcn.h>

#include <atomic>

namespace {

// Stands in front of libxcb's send and wait functions and tallies what passes on one watched
// connection. The send wrappers call the real function first, since its result is the sequence
// number to note; the wait wrappers do their accounting before calling on, because the real call
// may block. A wait adds a round trip only when its request lies beyond the horizon, which then
// moves up to the newest request sent. The wrappers share these atomics; watch() resets them, and
// the figures stay readable after stop().
std::atomic<xcb_connection_t*> watched{nullptr};
std::atomic<std::uint64_t> trips{0};
std::atomic<std::uint64_t> sent{0};
// The newest request sent on the watched connection, and the newest one
// that had been sent when the latest round trip began.
std::atomic<std::uint64_t> newest{0};
std::atomic<std::uint64_t> horizon{0};

template <class F>
F real(const char* name)
{
    // RTLD_NEXT searches past this executable; an ordinary lookup would find the wrapper itself
    // and recurse.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void noteSent(xcb_connection_t* c, std::uint64_t sequence)
{
    // Sequence 0 is what libxcb returns when the connection is in error, so nothing was sent.
    if (c != watched.load() || sequence == 0)
        return;
    ++sent;
    if (sequence > newest.load())
        newest = sequence;
}

void noteWait(xcb_connection_t* c, std::uint64_t sequence)
{
    if (c != watched.load())
        return;
    // libxcb widens 32-bit sequence numbers the same way: the newest request
    // with these low bits.
    const std::uint64_t n = newest.load();
    // With newest 0x100000005 and sequence 0xfffffffe the joined value is 0x1fffffffe, past the
    // newest, so 2^32 comes off and 0xfffffffe remains.
    std::uint64_t full = (n & ~std::uint64_t(0xffffffff)) | (sequence & 0xffffffff);
    if (full > n && full >= (std::uint64_t(1) << 32))
        full -= std::uint64_t(1) << 32;
    // Requests 1 to 3 sent together: the wait for 1 counts and moves the horizon to 3, so the
    // waits for 2 and 3 add nothing. A request 4 sent afterwards counts again.
    if (full > horizon.load()) {
        ++trips;
        horizon = n;
    }
}

} // namespace

namespace bench {

void RoundTripCounter::watch(xcb_connection_t* connection)
{
    trips = 0;
    sent = 0;
    newest = 0;
    horizon = 0;
    // Set last, so that after a stop() nothing is counted before the figures are back at zero.
    watched = connection;
}

void RoundTripCounter::stop()
{
    watched = nullptr;
}

std::uint64_t RoundTripCounter::roundTrips()
{
    return trips.load();
}

std::uint64_t RoundTripCounter::requests()
{
    return sent.load();
}

} // namespace bench

extern "C" {

unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector, const xcb_protocol_request_t* request)
{
    using F = unsigned int (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*);
    // Looked up at the first call and kept for the later ones.
    static const F next = real<F>("xcb_send_request");
    const unsigned int sequence = next(c, flags, vector, request);
    noteSent(c, sequence);
    return sequence;
}

uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector, const xcb_protocol_request_t* request)
{
    using F = uint64_t (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*);
    static const F next = real<F>("xcb_send_request64");
    const uint64_t sequence = next(c, flags, vector, request);
    noteSent(c, sequence);
    return sequence;
}

unsigned int xcb_send_request_with_fds(xcb_connection_t* c, int flags, struct iovec* vector,
                                       const xcb_protocol_request_t* request, unsigned int numFds, int* fds)
{
    using F = unsigned int (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*, unsigned int, int*);
    static const F next = real<F>("xcb_send_request_with_fds");
    const unsigned int sequence = next(c, flags, vector, request, numFds, fds);
    noteSent(c, sequence);
    return sequence;
}

uint64_t xcb_send_request_with_fds64(xcb_connection_t* c, int flags, struct iovec* vector,
                                     const xcb_protocol_request_t* request, unsigned int numFds, int* fds)
{
    using F = uint64_t (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*, unsigned int, int*);
    static const F next = real<F>("xcb_send_request_with_fds64");
    const uint64_t sequence = next(c, flags, vector, request, numFds, fds);
    noteSent(c, sequence);
    return sequence;
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e)
{
    using F = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
    static const F next = real<F>("xcb_wait_for_reply");
    noteWait(c, request);
    return next(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e)
{
    using F = void* (*)(xcb_connection_t*, uint64_t, xcb_generic_error_t**);
    static const F next = real<F>("xcb_wait_for_reply64");
    noteWait(c, request);
    return next(c, request, e);
}

xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie)
{
    using F = xcb_generic_error_t* (*)(xcb_connection_t*, xcb_void_cookie_t);
    static const F next = real<F>("xcb_request_check");
    // A void request has no reply, but learning whether it failed means waiting for the server
    // too.
    noteWait(c, cookie.sequence);
    return next(c, cookie);
}

} // extern "C"
