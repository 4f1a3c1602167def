// The i3 IPC wire format sway speaks: "i3-ipc", payload length and message
// type (both 32-bit little-endian), then the JSON payload.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::wayland::sway {

namespace ipc {
constexpr std::uint32_t runCommand = 0;
constexpr std::uint32_t subscribe = 2;
constexpr std::uint32_t getTree = 4;
constexpr std::uint32_t getConfig = 9;
constexpr std::uint32_t getBindingState = 12;

// Events carry the high bit; replies never do.
constexpr std::uint32_t eventFlag = 0x80000000u;
constexpr std::uint32_t workspaceEvent = eventFlag | 0;
constexpr std::uint32_t windowEvent = eventFlag | 3;
constexpr std::uint32_t bindingEvent = eventFlag | 5;
constexpr std::uint32_t shutdownEvent = eventFlag | 6;

inline bool isEvent(std::uint32_t type) { return (type & eventFlag) != 0; }
} // namespace ipc

struct IpcMessage {
    std::uint32_t type = 0;
    QByteArray payload;
};

QByteArray encodeFrame(std::uint32_t type, const QByteArray& payload);

// Cuts a byte stream into messages, however the reads split it.
class FrameReader {
public:
    // A tree of thousands of windows stays far below this; anything larger
    // is not sway talking.
    static constexpr std::uint32_t maxPayload = 64u << 20;

    // False once the stream is not i3 IPC (wrong magic, absurd length): it
    // stays so, since no later byte can be trusted to start a message.
    bool append(const char* data, std::size_t size);
    std::optional<IpcMessage> next();
    bool broken() const { return broken_; }

private:
    void check();

    QByteArray buffer_;
    bool broken_ = false;
};

} // namespace platform::wayland::sway
