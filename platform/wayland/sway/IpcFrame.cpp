// Encoding and decoding of i3 IPC frames.
#include "platform/wayland/sway/IpcFrame.h"

#include <cstring>

namespace platform::wayland::sway {

namespace {
// Builds outgoing frames and cuts incoming bytes back into messages. The reader's buffer starts at
// a frame boundary as long as the stream is intact: append adds bytes and judges the header, next
// removes one complete frame. One append can complete several frames, so next is to be called
// until it returns nothing.
constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr int magicSize = sizeof(magic);
constexpr int headerSize = magicSize + 8;

void putLittle(QByteArray& out, std::uint32_t value)
{
    // Lowest byte first: 258 goes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint32_t getLittle(const char* in)
{
    std::uint32_t value = 0;
    // Without the unsigned cast a byte of 0x80 or more would sign-extend and overwrite the higher
    // bits.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}
} // namespace

QByteArray encodeFrame(std::uint32_t type, const QByteArray& payload)
{
    QByteArray out;
    out.reserve(headerSize + payload.size());
    out.append(magic, magicSize);
    putLittle(out, static_cast<std::uint32_t>(payload.size()));
    putLittle(out, type);
    out.append(payload);
    return out;
}

bool FrameReader::append(const char* data, std::size_t size)
{
    if (broken_)
        return false;
    buffer_.append(data, static_cast<qsizetype>(size));
    check();
    return !broken_;
}

void FrameReader::check()
{
    // The magic is judged as soon as its bytes are in, so garbage is caught
    // before a bogus length makes us wait for it.
    const qsizetype have = std::min<qsizetype>(buffer_.size(), magicSize);
    if (std::memcmp(buffer_.constData(), magic, static_cast<std::size_t>(have)) != 0) {
        broken_ = true;
        return;
    }
    if (buffer_.size() >= headerSize && getLittle(buffer_.constData() + magicSize) > maxPayload)
        broken_ = true;
}

std::optional<IpcMessage> FrameReader::next()
{
    if (broken_ || buffer_.size() < headerSize)
        return std::nullopt;
    const std::uint32_t length = getLittle(buffer_.constData() + magicSize);
    // An incomplete frame stays in the buffer untouched until more bytes arrive.
    if (buffer_.size() < headerSize + static_cast<qsizetype>(length))
        return std::nullopt;
    IpcMessage message;
    message.type = getLittle(buffer_.constData() + magicSize + 4);
    message.payload = buffer_.mid(headerSize, length);
    buffer_.remove(0, headerSize + length);
    // The following header may already be buffered, so it is judged now; if it is bad, this
    // message is still delivered and later calls return nothing.
    check();
    return message;
}

} // namespace platform::wayland::sway
