// The i3 IPC framing and the connection's behaviour against a fake sway:
// answers matched to their requests, events in order, a bounded wait whose
// late answer is never taken for the next one, and a sway that vanishes.
#include "FakeSway.h"

#include "platform/wayland/sway/IpcFrame.h"
#include "platform/wayland/sway/SwayIpc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace platform::wayland::sway;
using namespace std::chrono_literals;
using fake::FakeSway;
using fake::processUntil;

namespace {

// Checks the framing by itself first, then a SwayIpc connected to a fake server on a socket pair.
// The framing tests feed bytes straight into a FrameReader, whole, cut up or malformed. The
// connection tests give SwayIpc the client end, script the server's answers in a lambda that runs
// on the server's thread, and turn Qt's loop with processUntil to let callbacks, events and the
// loss report arrive. This helper builds a header by hand, so that encodeFrame is not checked
// against itself.
QByteArray header(std::uint32_t length, std::uint32_t type)
{
    QByteArray out("i3-ipc");
    for (std::uint32_t v : {length, type})
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    return out;
}

} // namespace

TEST(IpcFrame, LittleEndianHeaderThenPayload)
{
    EXPECT_EQ(encodeFrame(ipc::getTree, "{}"), header(2, 4) + "{}");
    // The explicit size of 14 is needed because the zero bytes would otherwise end the literal
    // after the magic.
    EXPECT_EQ(encodeFrame(0x80000005u, ""), QByteArray("i3-ipc\0\0\0\0\x05\0\0\x80", 14));
}

TEST(IpcFrame, MessagesCutAnywhereComeOutWhole)
{
    const QByteArray stream = encodeFrame(ipc::runCommand, R"([{"success":true}])")
        + encodeFrame(ipc::bindingEvent, QByteArray(70000, 'x')) + encodeFrame(ipc::getConfig, "");
    // A header is 14 bytes (6 of magic, 4 of length, 4 of type), so step 14 first delivers a
    // header with none of its payload, and steps 1 and 3 cut inside the magic and the numbers.
    for (int step : {1, 3, 14, 4096}) {
        FrameReader reader;
        std::vector<IpcMessage> got;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            ASSERT_TRUE(reader.append(stream.constData() + at, static_cast<std::size_t>(std::min<qsizetype>(step, stream.size() - at))));
            // One append can complete several messages. The stream is 70060 bytes, so with step
            // 4096 the last 428 bytes finish both the second and the third.
            while (auto m = reader.next())
                got.push_back(*m);
        }
        ASSERT_EQ(got.size(), 3u) << "step " << step;
        EXPECT_EQ(got[0].payload, R"([{"success":true}])");
        EXPECT_EQ(got[1].type, ipc::bindingEvent);
        EXPECT_EQ(got[1].payload.size(), 70000);
        EXPECT_EQ(got[2].type, ipc::getConfig);
        EXPECT_TRUE(got[2].payload.isEmpty());
    }
}

TEST(IpcFrame, ForeignBytesBreakTheStreamForGood)
{
    FrameReader wrongMagic;
    EXPECT_FALSE(wrongMagic.append("i3-ipX", 6));
    // These 16 bytes are a well-formed frame, refused only because of what came before it.
    EXPECT_FALSE(wrongMagic.append(encodeFrame(0, "{}").constData(), 16));
    EXPECT_FALSE(wrongMagic.next());

    // Judged on the header alone: nobody waits for 4 GiB to arrive.
    FrameReader absurd;
    const QByteArray huge = header(0xfffffff0u, 0);
    EXPECT_FALSE(absurd.append(huge.constData(), static_cast<std::size_t>(huge.size())));

    FrameReader laterGarbage;
    const QByteArray good = encodeFrame(0, "{}") + "garbage-after-a-good-frame";
    laterGarbage.append(good.constData(), static_cast<std::size_t>(good.size()));
    // The complete frame ahead of the garbage is still handed out, although the stream ends up
    // broken.
    EXPECT_TRUE(laterGarbage.next());
    EXPECT_TRUE(laterGarbage.broken());
}

TEST(SwayIpc, BoundedCallReturnsItsAnswerAndEventsFollowFromTheLoopInOrder)
{
    // The lambda needs the object whose constructor it is passed to, so it goes through this
    // pointer. It is set before any request is sent, and so before the server's thread can use it.
    FakeSway* sway = nullptr;
    FakeSway fakeSway([&](const IpcMessage& request) -> std::optional<QByteArray> {
        // Two events overtake the answer on the wire.
        sway->sendEvent(ipc::windowEvent, "first");
        sway->sendEvent(ipc::bindingEvent, "second");
        return "answer to " + QByteArray::number(request.type);
    });
    sway = &fakeSway;
    SwayIpc ipc(fakeSway.takeClientEnd());
    std::vector<QByteArray> events;
    ipc.onEvent = [&](const IpcMessage& m) { events.push_back(m.payload); };

    const auto reply = ipc.call(ipc::getTree, {}, 20s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload, "answer to 4");
    EXPECT_TRUE(events.empty()) << "events are handed out from the loop, not inside the call";
    ASSERT_TRUE(processUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<QByteArray>{"first", "second"}));
}

TEST(SwayIpc, AnswersGoToTheirRequestsWhenSentAndBoundedCallsMix)
{
    FakeSway fakeSway([](const IpcMessage& request) -> std::optional<QByteArray> { return request.payload + "!"; });
    SwayIpc ipc(fakeSway.takeClientEnd());
    std::vector<QByteArray> answers;
    ipc.send(ipc::runCommand, "a", [&](std::optional<IpcMessage> m) { answers.push_back(m ? m->payload : "none"); });
    ipc.send(ipc::runCommand, "b", [&](std::optional<IpcMessage> m) { answers.push_back(m ? m->payload : "none"); });
    // The frames carry a type but no request number, and all four requests have the same type, so
    // only their order tells the answers apart. "a!" and "b!" come in ahead of "c!", and the call
    // has to leave them for their callbacks instead of returning the first answer it reads.
    const auto waited = ipc.call(ipc::runCommand, "c", 20s);
    ipc.send(ipc::runCommand, "d", [&](std::optional<IpcMessage> m) { answers.push_back(m ? m->payload : "none"); });
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->payload, "c!");
    ASSERT_TRUE(processUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<QByteArray>{"a!", "b!", "d!"}));
}

TEST(SwayIpc, AnAnswerThatCameTooLateIsNeverTakenForTheNextOne)
{
    // The first request is answered only once the second has arrived.
    FakeSway* sway = nullptr;
    FakeSway fakeSway([&](const IpcMessage& request) -> std::optional<QByteArray> {
        if (request.payload == "slow")
            return std::nullopt;
        // Same type as the answer that follows, so the type cannot show that this one is stale.
        sway->sendRaw(encodeFrame(0, "late answer to slow"));
        return "answer to " + request.payload;
    });
    sway = &fakeSway;
    SwayIpc ipc(fakeSway.takeClientEnd());

    // Running out of time does not cancel the request: its answer is still owed, and the next call
    // has to discard it.
    EXPECT_FALSE(ipc.call(ipc::runCommand, "slow", 50ms));
    EXPECT_TRUE(ipc.connected());
    const auto second = ipc.call(ipc::runCommand, "quick", 20s);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->payload, "answer to quick");
}

TEST(SwayIpc, AVanishedSwayFailsWhatWaitsReportsOnceAndAnswersNothingMore)
{
    FakeSway fakeSway([](const IpcMessage&) -> std::optional<QByteArray> { return std::nullopt; });
    SwayIpc ipc(fakeSway.takeClientEnd());
    int lost = 0;
    std::vector<bool> answered;
    ipc.onLost = [&] { ++lost; };
    ipc.send(ipc::getTree, {}, [&](std::optional<IpcMessage> m) { answered.push_back(m.has_value()); });
    // Makes sure the request has reached the server, so that what fails below is a waiting answer
    // and not the sending.
    ASSERT_TRUE(fakeSway.waitForRequests(1));

    fakeSway.vanish();
    ASSERT_TRUE(processUntil([&] { return lost == 1; }));
    EXPECT_EQ(answered, std::vector<bool>{false});
    EXPECT_FALSE(ipc.connected());

    const auto start = std::chrono::steady_clock::now();
    // The 20s bound must not be used up; the 10s limit below leaves room for a slow machine.
    EXPECT_FALSE(ipc.call(ipc::getTree, {}, 20s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "a dead connection must not be waited on";
    // Sending on a lost connection still calls back, with no message, so a caller waiting for its
    // callback is not left hanging. onLost does not fire a second time.
    ipc.send(ipc::getTree, {}, [&](std::optional<IpcMessage> m) { answered.push_back(m.has_value()); });
    ASSERT_TRUE(processUntil([&] { return answered.size() == 2; }));
    EXPECT_FALSE(answered[1]);
    EXPECT_EQ(lost, 1);
}

TEST(SwayIpc, BytesThatAreNotIpcEndTheConnection)
{
    FakeSway fakeSway([](const IpcMessage&) -> std::optional<QByteArray> { return std::nullopt; });
    SwayIpc ipc(fakeSway.takeClientEnd());
    bool lost = false;
    int events = 0;
    ipc.onLost = [&] { lost = true; };
    ipc.onEvent = [&](const IpcMessage&) { ++events; };
    // Sent in one write, so the valid event and the foreign bytes can reach the client in the same
    // read.
    fakeSway.sendRaw(encodeFrame(ipc::bindingEvent, "{}") + "HTTP/1.1 200 OK\r\n\r\n");
    ASSERT_TRUE(processUntil([&] { return lost; }));
    EXPECT_EQ(events, 1) << "the good frame before the garbage still counts";
    EXPECT_FALSE(ipc.connected());
}

TEST(SwayIpc, ConnectingWhereNothingListensSaysWhy)
{
    std::string error;
    EXPECT_FALSE(SwayIpc::connectTo("/nonexistent/sway-ipc.sock", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(SwayIpc::connectTo("", error));
    // Longer than a Unix socket address can hold (108 bytes on Linux), so it has to be refused and
    // not cut short.
    EXPECT_FALSE(SwayIpc::connectTo(std::string(200, 'x'), error));
}
